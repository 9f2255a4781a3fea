#pragma once
// The company list "DadosOrn.DBF" as the run reads it: the year of the
// period of analysis from its first row, and company names by code. The run
// and the catalogue check read it through here.
#include "dbf/DbfTable.h"
#include "rulebook/Catalogue.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ledra::validation {

class CompanyList {
public:
    explicit CompanyList(const FormatSettings* formats);

    // Opens the list in folder (with its trailing separator); the reader's
    // error when it cannot, or when a column lacks or is not text.
    void open(const platform::FilePath& folder);
    void close() { table_.Close(); }
    dbf::DbfTable& table() { return table_; }

    // INIVIG of the first row (deleted or not), trimmed; empty when the list
    // has no row.
    std::string anoAnalise();
    // The first row whose COD_SEG equals code byte for byte (nothing
    // trimmed): its record number, and its EMPRESA as read into *name; 0 and
    // *name untouched when none does.
    std::int64_t find(std::string_view code, std::string* name);

private:
    dbf::DbfTable table_;
};

} // namespace ledra::validation
