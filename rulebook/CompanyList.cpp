/*
 * Keeps one table for the company list, which open must make ready before anoAnalise or find is
 * called; both start again from the first row, so their order is free, but each moves the record
 * seen through table().
 */
#include "rulebook/CompanyList.h"

#include "rulebook/ValueText.h"

namespace ledra::validation {

CompanyList::CompanyList(const FormatSettings* formats)
    : table_("tbDadosOrn", false, kCompanyFields) {
    table_.SetFormats(formats);
}

void CompanyList::open(const platform::FilePath& folder) {
    table_.SetFileName(folder + kCompanyListFile);
    table_.Open();
}

std::string CompanyList::anoAnalise() {
    table_.First();
    std::string ano;
    if (!table_.Eof()) ano = trimView(table_.FieldByName("INIVIG").AsStringView());
    // A list without rows is checked too, before its empty year is returned.
    table_.CheckUnchanged();
    return ano;
}

std::int64_t CompanyList::find(std::string_view code, std::string* name) {
    dbf::DbfField& codSeg = table_.FieldByName("COD_SEG");
    dbf::DbfField& empresa = table_.FieldByName("EMPRESA");
    for (table_.First(); !table_.Eof(); table_.Next()) {
        if (codSeg.AsStringView() == code) {
            if (name) *name = empresa.AsString();
            return table_.RecNo();
        }
    }
    return 0;
}

} // namespace ledra::validation
