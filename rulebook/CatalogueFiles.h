#pragma once
// How "tabelas.dbf" and "anexos.dbf" are read: their columns, the test that
// a row belongs to this system, the widths of the lookup keys and the reading
// of one row. The run's catalogue load and the catalogue check
// (qvd-catalogo --verificar) both read through here, so what the check says
// of a row is what the load does with it.
#include "dbf/DbfTable.h"
#include "rulebook/Catalogue.h"
#include "rulebook/ValueText.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace ledra::validation {

// campo and depende are kept to their first 10 characters; a domain value
// to 8 (valor1) and its qualifier to 2 (valor2), the lengths of the keys the
// field checks build.
inline constexpr std::size_t kCampoKeyWidth = 10;
inline constexpr std::size_t kValor1Width = 8;
inline constexpr std::size_t kValor2Width = 2;

// The product line whose rows apply; compared with the trimmed cell, letter
// case significant.
inline constexpr std::string_view kRamoLedra = "LEDRA";
inline bool ramoApplies(std::string_view ramo) { return trimView(ramo) == kRamoLedra; }

// The columns the load reads, in the order it first asks for them.
enum class TabelasColumn : int {
    tabela, ramo, campo, depende, tipo, tamanho, dominio, nulo, data, positivo, zeros,
    ordem, zerosesq, soma
};
inline constexpr const char* kTabelasColumns[] = {
    "tabela", "ramo", "campo", "depende", "tipo", "tamanho", "dominio", "nulo", "data",
    "positivo", "zeros", "ordem", "zerosesq", "soma"};
enum class AnexosColumn : int { tabela, ramo, campo, valor1, valor2 };
inline constexpr const char* kAnexosColumns[] = {"tabela", "ramo", "campo", "valor1", "valor2"};

// A number column of "tabelas.dbf" and the structure-row member it fills.
struct NumberColumn {
    TabelasColumn column;
    CatInt StructureRow::*member;
};
extern const NumberColumn kNumberColumns[10];

// A catalogue number: none for a blank cell (a blank text included), else
// the value as an integer; the conversion's error for anything else.
CatInt readCatInt(dbf::DbfField& f);

// One catalogue file opened as the run opens it (rows marked deleted read
// like any other), its columns found by name at their first use, so a file
// is asked only for the columns some row needs and a missing one fails with
// the reader's own text.
class CatalogueFile {
public:
    CatalogueFile(const char* objectName, const char* const* columnNames, std::size_t columnCount,
                  const platform::FilePath& path, const FormatSettings* formats);
    dbf::DbfTable& table() { return table_; }
    const char* columnName(int index) const { return names_[index]; }
    std::size_t columnCount() const { return cache_.size(); }

    dbf::DbfField& column(int index) {
        dbf::DbfField*& f = cache_[static_cast<std::size_t>(index)];
        if (!f) f = &table_.FieldByName(names_[index]);
        return *f;
    }
    dbf::DbfField& operator[](TabelasColumn c) { return column(static_cast<int>(c)); }
    dbf::DbfField& operator[](AnexosColumn c) { return column(static_cast<int>(c)); }

private:
    dbf::DbfTable table_;
    const char* const* names_;
    std::vector<dbf::DbfField*> cache_;
};

// "tabelas.dbf" (object tbTabelas) and "anexos.dbf" (tbAnexos), opened.
struct TabelasFile : CatalogueFile {
    TabelasFile(const platform::FilePath& path, const FormatSettings* formats)
        : CatalogueFile("tbTabelas", kTabelasColumns, std::size(kTabelasColumns), path, formats) {}
};
struct AnexosFile : CatalogueFile {
    AnexosFile(const platform::FilePath& path, const FormatSettings* formats)
        : CatalogueFile("tbAnexos", kAnexosColumns, std::size(kAnexosColumns), path, formats) {}
};

// The structure row the load keeps of the current "tabelas.dbf" record once
// its tabela (read text, table number) and ramo have made it apply. A number
// cell that does not convert ends the load with the conversion's error;
// badCell, when given, is told instead and the cell is kept without value.
using BadCell = std::function<void(TabelasColumn, const std::exception&)>;
StructureRow readStructureRow(CatalogueFile& tabelas, std::int32_t tabela, std::string tabelaText,
                              const BadCell* badCell = nullptr);

// The cells of the current "anexos.dbf" record as the load keys them: campo
// cut to 10 characters, valor1 to 8, valor2 to 2.
struct DomainCells {
    std::string campo, valor1, valor2;
};
DomainCells readDomainCells(CatalogueFile& anexos);

} // namespace ledra::validation
