#pragma once
// Inside the catalogue check: the steps every file shares and the class that
// holds them. Each file has its own source: tabelas.dbf in
// StructureRulesCheck.cpp, anexos.dbf in DomainValuesCheck.cpp, DadosOrn.DBF
// in CompanyListCheck.cpp; the steps they share and the order of the whole
// check are in CatalogueCheck.cpp.
#include "base/FormatSettings.h"
#include "dbf/DbfTable.h"
#include "platform/FilePath.h"
#include "rulebook/Catalogue.h"
#include "rulebook/CatalogueCheck.h"
#include "rulebook/CatalogueFiles.h"
#include "rulebook/ValueText.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ledra::validation::catalogue_check {

inline constexpr const char* kTabelasFile = kStructureFile;
inline constexpr const char* kAnexosFile = kDomainFile;

inline std::string inQuotes(std::string_view s) { return "'" + std::string(s) + "'"; }

inline std::string number(std::int64_t v) {
    std::string s;
    appendInt(s, v);
    return s;
}

inline std::string upperCopy(std::string_view s) {
    std::string u(s);
    upperAscii(u);
    return u;
}

inline bool hasLower(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The eight tables of the four kinds, and which of them a name is: exactly
// (as the load compares it, trimmed) or only once upper-cased.
struct TableNames {
    std::vector<std::string> names;
    TableNames() {
        for (const Kind& k : kKinds) {
            names.emplace_back(k.activeTable);
            names.emplace_back(k.exitsTable);
        }
    }
    int exact(std::string_view trimmed) const {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == trimmed) return static_cast<int>(i);
        return -1;
    }
    int nearly(std::string_view trimmed) const { return exact(upperCopy(trimmed)); }
    std::string list() const {
        std::string s;
        for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
        return s;
    }
};

enum class Ramo { Ledra, Near, Other };

// Where a row of either catalogue file stands: which of the eight tables it
// is meant for and whether the load takes it.
struct RowPlace {
    std::int64_t record = 0;
    bool deleted = false;
    std::string tabela;   // as read
    int table = -1;       // one of the eight as meant (exactly or once upper-cased), -1 none
    bool tableExact = false;
    Ramo ramo = Ramo::Other;
    std::string ramoText; // trimmed
    bool applies() const { return table >= 0 && tableExact && ramo == Ramo::Ledra; }
};

struct TabelasRow {
    RowPlace place;
    StructureRow row;
    std::string campoCell;  // the whole cell, not cut to 10
    bool meant = false;     // counted as a rule of its table
};

struct AnexosRow {
    RowPlace place;
    DomainCells cells;
    std::string valor1Cell, valor2Cell;  // whole cells
    const TabelasRow* field = nullptr;   // the structure row it belongs to, as meant
};

class Checker {
public:
    Checker(const platform::FilePath& folder, int currentYear, const FormatSettings* formats)
        : folder_(folder), formats_(formats), currentYear_(currentYear) {}

    CatalogueCheck run();

private:
    static int fileOrder(const std::string& f);

    // --- every file (CatalogueCheck.cpp) -----------------------------------

    void add(const char* file, std::int64_t row, std::vector<std::string> columns, Severity s,
             const char* code, std::string message);
    void otherLinesFindings();
    void unreadable(const char* file, const std::exception& e);

    enum class ColumnKind { Text, Number };

    bool checkColumns(CatalogueFile& f, const char* file, const std::vector<ColumnKind>& kinds);
    bool minWidth(CatalogueFile& f, const char* file, const char* column, int width, const std::string& why);
    RowPlace place(CatalogueFile& f, dbf::DbfField& tabela, dbf::DbfField& ramo);
    bool placeFindings(const char* file, const RowPlace& p);

    // --- tabelas.dbf (StructureRulesCheck.cpp) -----------------------------

    void checkTabelas();
    void checkTable(int table);
    void flag(const TabelasRow& r, const char* column, const CatInt& v);
    void checkRule(const TabelasRow& r, const std::string& table);
    const TabelasRow* fieldOf(int table, const std::string& campo) const;

    // --- anexos.dbf (DomainValuesCheck.cpp) --------------------------------

    void checkAnexos();
    void checkValue(const AnexosRow& a, const std::string& table);

    // --- DadosOrn.DBF (CompanyListCheck.cpp) -------------------------------

    void checkCompanies();
    void checkLabel();
    std::string unusableYear(std::string_view year) const;
    int codEmpWidth() const;

    platform::FilePath folder_;
    const FormatSettings* formats_;
    int currentYear_;
    int codEmpWidth_ = 0;
    CatalogueCheck out_;
    // Rows of other product lines: their records by file and product line.
    std::map<std::string, std::map<std::string, std::vector<std::int64_t>>> otherLines_;
    TableNames tables_;
    std::vector<TabelasRow> tabelas_;
    bool tabelasRead_ = false;
    int campoKeyWidth_ = static_cast<int>(kCampoKeyWidth);
};

} // namespace ledra::validation::catalogue_check
