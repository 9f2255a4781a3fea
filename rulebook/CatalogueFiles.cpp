/*
 * Opens a catalogue table and turns its current record into plain values. The constructor leaves
 * the table open with no field looked up yet, and the row readers take cells from whichever record
 * the table stands on, so moving between records is the caller's part. Text cells are copied out
 * and cut to key width, number cells are filled through kNumberColumns, and the flags come last
 * because they are worked out from both.
 */
#include "rulebook/CatalogueFiles.h"

namespace ledra::validation {

const NumberColumn kNumberColumns[10] = {
    {TabelasColumn::tipo, &StructureRow::tipo},         {TabelasColumn::tamanho, &StructureRow::tamanho},
    {TabelasColumn::dominio, &StructureRow::dominio},   {TabelasColumn::nulo, &StructureRow::nulo},
    {TabelasColumn::data, &StructureRow::data},         {TabelasColumn::positivo, &StructureRow::positivo},
    {TabelasColumn::zeros, &StructureRow::zeros},       {TabelasColumn::ordem, &StructureRow::ordem},
    {TabelasColumn::zerosesq, &StructureRow::zerosesq}, {TabelasColumn::soma, &StructureRow::soma}};

CatInt readCatInt(dbf::DbfField& f) {
    const dbf::Value v = f.AsVariant();
    if (dbf::isNull(v)) return std::nullopt;
    // Text of blanks alone gives no value here, while " 12 " goes on to the conversion untrimmed.
    if (const auto* s = std::get_if<std::string_view>(&v))
        if (trimView(*s).empty()) return std::nullopt;
    return valueToInt32(v);
}

// columnNames is kept as a pointer, not copied, so the array must outlive the object. When Open
// throws, no object is left behind.
CatalogueFile::CatalogueFile(const char* objectName, const char* const* columnNames,
                             std::size_t columnCount, const platform::FilePath& path,
                             const FormatSettings* formats)
    : table_(objectName), names_(columnNames), cache_(columnCount, nullptr) {
    table_.SetFormats(formats);
    table_.SetFileName(path);
    table_.Open();
}

StructureRow readStructureRow(CatalogueFile& f, std::int32_t tabela, std::string tabelaText,
                              const BadCell* badCell) {
    StructureRow r;
    r.tabela = tabela;
    r.registro = f.table().RecNo();
    // A cell shorter than the width is taken whole, and blanks inside the width stay in campo;
    // campoTrim is the copy without them.
    r.campo = std::string(f[TabelasColumn::campo].AsStringView().substr(0, kCampoKeyWidth));
    r.depende = std::string(f[TabelasColumn::depende].AsStringView().substr(0, kCampoKeyWidth));
    for (const NumberColumn& n : kNumberColumns) {
        if (!badCell) {
            r.*n.member = readCatInt(f[n.column]);
            continue;
        }
        dbf::DbfField& cell = f[n.column];  // a missing column is no bad cell
        try {
            r.*n.member = readCatInt(cell);
        } catch (const std::exception& e) {
            (*badCell)(n.column, e);
        }
    }
    r.nometab = std::move(tabelaText);

    r.campoTrim = std::string(trimView(r.campo));
    r.dependeTrim = std::string(trimView(r.depende));
    // nulo raises its flag with 0, the other columns with 1.
    r.checkNull = equals(r.nulo, 0);
    r.isText = equals(r.tipo, 1);
    r.checkLength = equals(r.zerosesq, 1);
    r.checkDate = equals(r.data, 1);
    r.zeroDate = equals(r.zeros, 1);
    r.checkDomain = equals(r.dominio, 1);
    r.isCpf = r.campoTrim == "CPF";
    r.isBirthDate = r.campoTrim == "DATA_NASC";
    return r;
}

DomainCells readDomainCells(CatalogueFile& f) {
    DomainCells c;
    c.campo = std::string(f[AnexosColumn::campo].AsStringView().substr(0, kCampoKeyWidth));
    c.valor1 = std::string(f[AnexosColumn::valor1].AsStringView().substr(0, kValor1Width));
    c.valor2 = std::string(f[AnexosColumn::valor2].AsStringView().substr(0, kValor2Width));
    return c;
}

} // namespace ledra::validation
