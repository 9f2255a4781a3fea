// The catalogue check of anexos.dbf: each allowed value, and whether the
// domain rule can ever find it.
#include "rulebook/CatalogueChecker.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace ledra::validation::catalogue_check {

namespace {

// Strips the end only, so a leading blank survives for checkValue to report. The cast keeps
// accented bytes: where char is signed, \xC9 would be negative and pass for a blank.
std::string_view trimRight(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
    return s;
}

} // namespace

// Needs checkTabelas to have run first: it reads tabelasRead_, campoKeyWidth_ and the rows in
// tabelas_ with their meant marks. The file is read whole into rows, then three passes follow:
// count the values of each field, judge each row, and look for domain rules left without a value.
void Checker::checkAnexos() {
    std::optional<AnexosFile> f;
    try {
        f.emplace(folder_ + kAnexosFile, formats_);
    } catch (const std::exception& e) {
        unreadable(kAnexosFile, e);
        return;
    }
    bool columnsOk =
        checkColumns(*f, kAnexosFile, std::vector<ColumnKind>(f->columnCount(), ColumnKind::Text));
    // minWidth stands before && so that it runs even when columnsOk is already false; swapped, one
    // bad column would hide the findings on the later ones.
    columnsOk = minWidth(*f, kAnexosFile, "tabela", 6, "os nomes das tabelas t\xEAm 6") && columnsOk;
    columnsOk = minWidth(*f, kAnexosFile, "ramo", static_cast<int>(kRamoLedra.size()), "o ramo LEDRA tem 5") && columnsOk;
    minWidth(*f, kAnexosFile, "valor1", static_cast<int>(kValor1Width),
             "a execu\xE7\xE3o procura o valor com 8 caracteres, e um valor mais curto nunca \xE9 encontrado");
    minWidth(*f, kAnexosFile, "valor2", static_cast<int>(kValor2Width),
             "a execu\xE7\xE3o procura o qualificador com 2 caracteres, e um mais curto nunca \xE9 encontrado");
    // columnsOk decides whether the rows are read at all, keysOk whether their values are matched
    // to fields. A narrow valor1 or valor2 clears only keysOk, so the rows are still read and
    // their tabela and ramo checked.
    bool keysOk = columnsOk;
    for (const auto& [c, width] : {std::pair{"valor1", kValor1Width}, std::pair{"valor2", kValor2Width}})
        if (const dbf::DbfField* fc = f->table().FindField(c))
            if (fc->Size() < static_cast<int>(width)) keysOk = false;
    if (const dbf::DbfField* c = f->table().FindField("campo"); c && tabelasRead_) {
        // Both widths are capped at kCampoKeyWidth, so columns of 12 and 10 agree at 10. A column
        // of 8 against one of 10 does not: the same name would carry two blanks fewer, and fieldOf
        // compares the blanks too.
        const int width = std::min<int>(c->Size(), kCampoKeyWidth);
        if (width != campoKeyWidth_) {
            add(kAnexosFile, 0, {"campo"}, Severity::Erro, "coluna_estreita",
                "campo guarda " + number(width) + " caracteres e campo de tabelas.dbf, " + number(campoKeyWidth_)
                    + ": a execu\xE7\xE3o liga o valor ao campo pelos nomes com os brancos que completam a coluna "
                      "(at\xE9 10), ent\xE3o nenhum valor encontra seu campo; d\xEA \xE0s duas colunas 10 caracteres");
            keysOk = false;
        }
    }
    if (!columnsOk) return;

    std::vector<AnexosRow> rows;
    try {
        CatalogueFile& t = *f;
        for (t.table().First(); !t.table().Eof(); t.table().Next()) {
            AnexosRow a;
            a.place = place(t, t[AnexosColumn::tabela], t[AnexosColumn::ramo]);
            if (!placeFindings(kAnexosFile, a.place)) continue;
            a.cells = readDomainCells(t);
            // The cells as the file gives them, beside the shortened ones in a.cells: checkValue
            // needs the full text to see that a value is too long.
            a.valor1Cell = t[AnexosColumn::valor1].AsString();
            a.valor2Cell = t[AnexosColumn::valor2].AsString();
            rows.push_back(std::move(a));
        }
        // Done after the last row and before any value is judged: if it throws, the collected rows
        // are abandoned and the file is reported as unreadable.
        t.table().CheckUnchanged();
        t.table().Close();
    } catch (const std::exception& e) {
        unreadable(kAnexosFile, e);
        return;
    }
    if (!tabelasRead_ || !keysOk) return;

    // Values per field, LEDRA rows first: a row of LEDRA in other letters
    // was meant for this system when its field has no other value.
    std::map<const TabelasRow*, int> values;
    // Only LEDRA rows are counted, and all of them before any row is judged, since the verdict on
    // a Near row depends on rows that may come later in the file. The field pointers lead into
    // tabelas_, which must not change while they are in use.
    for (AnexosRow& a : rows) {
        a.field = fieldOf(a.place.table, a.cells.campo);
        if (a.field && a.place.ramo == Ramo::Ledra) ++values[a.field];
    }
    for (AnexosRow& a : rows) {
        const std::int64_t rec = a.place.record;
        const std::string& table = tables_.names[static_cast<std::size_t>(a.place.table)];
        if (a.place.ramo == Ramo::Near) {
            // With no LEDRA value for a field under the domain rule, each Near row of that field
            // gets the error and goes on to checkValue as if it applied. A single LEDRA row for
            // the field turns these into warnings that end the row's checks.
            if (a.field && a.field->row.checkDomain && values[a.field] == 0) {
                add(kAnexosFile, rec, {"ramo"}, Severity::Erro, "ramo_grafia",
                    inQuotes(a.place.ramoText) + " n\xE3o \xE9 o ramo LEDRA: a execu\xE7\xE3o n\xE3o usa este valor, e o campo "
                        + a.field->row.campoTrim + " da tabela " + table + " fica sem valor permitido; escreva LEDRA");
            } else {
                add(kAnexosFile, rec, {"ramo"}, Severity::Aviso, "ramo_grafia",
                    "valor de ramo " + inQuotes(a.place.ramoText) + " n\xE3o se aplica (o ramo precisa ser LEDRA, em "
                    "mai\xFAsculas); n\xE3o d\xE1 para saber se \xE9 de outra linha de produtos (o campo tem outros "
                    "valores LEDRA): se devia valer, escreva LEDRA");
                continue;
            }
        }
        if (!a.field) {
            std::string hint;
            // fieldOf failed on the exact text, so this looser comparison ignores case and outer
            // blanks, only to show how tabelas.dbf writes the name: ' NOME' here finds 'NOME'
            // there. The value stays unmatched.
            const std::string wanted = upperCopy(trimView(a.cells.campo));
            for (const TabelasRow& r : tabelas_)
                if (r.meant && r.place.table == a.place.table && upperCopy(r.row.campoTrim) == wanted) {
                    hint = " (em tabelas.dbf est\xE1 " + inQuotes(r.row.campo) + ")";
                    break;
                }
            add(kAnexosFile, rec, {"tabela", "campo"}, Severity::Erro, "campo_sem_regra",
                inQuotes(a.cells.campo) + " n\xE3o \xE9 campo da tabela " + table + " em tabelas.dbf" + hint
                    + ": o campo precisa estar escrito igual nos dois arquivos, brancos inclu\xED""dos; o valor "
                      "nunca \xE9 consultado");
            continue;
        }
        checkValue(a, table);
    }
    for (const TabelasRow& r : tabelas_) {
        // values is keyed by row address, so &r finds the count made through fieldOf; a field
        // never counted reads as 0.
        if (!r.meant || !r.row.checkDomain || values[&r] > 0) continue;
        const bool nearRows = std::any_of(rows.begin(), rows.end(), [&](const AnexosRow& a) {
            return a.field == &r && a.place.ramo == Ramo::Near;
        });
        if (nearRows) continue;  // said on those rows
        add(kTabelasFile, r.place.record, {"dominio"}, Severity::Erro, "dominio_sem_valores",
            "regra de dom\xEDnio (dominio 1) sem nenhum valor permitido em anexos.dbf: todo valor do campo "
                + r.row.campoTrim + " conta erro");
    }
}

// Needs a.field set. valor1 and valor2 each go through a chain that stops at its first finding,
// but the two chains and the qualifier test are independent, so one row can get several findings.
void Checker::checkValue(const AnexosRow& a, const std::string& table) {
    const StructureRow& s = a.field->row;
    const std::int64_t rec = a.place.record;
    if (!s.checkDomain)
        add(kAnexosFile, rec, {"campo"}, Severity::Aviso, "valores_sem_dominio",
            "o campo " + s.campoTrim + " da tabela " + table + " n\xE3o tem a regra de dom\xEDnio (dominio 1): o "
            "valor nunca \xE9 consultado");

    const std::string_view v1 = trimRight(a.valor1Cell);
    if (hasLower(v1))
        add(kAnexosFile, rec, {"valor1"}, Severity::Erro, "valor_minusculo",
            "o valor " + inQuotes(v1) + " tem min\xFAsculas: a execu\xE7\xE3o procura o valor do arquivo em "
            "mai\xFAsculas, ent\xE3o este nunca \xE9 encontrado; escreva " + upperCopy(v1));
    else if (v1.size() > kValor1Width)
        add(kAnexosFile, rec, {"valor1"}, Severity::Erro, "valor_longo",
            "o valor " + inQuotes(v1) + " tem mais de 8 caracteres: a execu\xE7\xE3o guarda e compara s\xF3 "
                + inQuotes(a.cells.valor1) + ", e aceita qualquer valor que comece assim");
    else if (!v1.empty() && static_cast<unsigned char>(v1.front()) <= 32)
        add(kAnexosFile, rec, {"valor1"}, Severity::Erro, "valor_branco_inicial",
            "o valor " + inQuotes(v1) + " come\xE7""a com branco: a execu\xE7\xE3o tira os brancos do valor do arquivo, "
            "ent\xE3o este nunca \xE9 encontrado");
    else if (s.tipo && dbf::isFieldDataType(*s.tipo) && !dbf::canHaveSize(*s.tipo, 1)) {
        // A number, date or logical is looked up by its integer.
        std::int32_t n = 0;
        // The text must come back unchanged from the integer: '007' gives 7 and '+5' gives 5,
        // which differ from the cell, so both are reported. An empty valor1 is no integer and is
        // reported too.
        const bool integer = tryStrToInt(v1, n);
        if (!integer || number(n) != v1)
            add(kAnexosFile, rec, {"valor1"}, Severity::Erro, "valor_numerico_grafia",
                "o campo " + s.campoTrim + " n\xE3o \xE9 texto: a execu\xE7\xE3o procura o n\xFAmero escrito sem zeros nem "
                "sinal \xE0 esquerda e sem brancos"
                    + (integer ? " (" + number(n) + ")" : std::string(", e ") + inQuotes(v1) + " n\xE3o \xE9 um inteiro")
                    + ", ent\xE3o este valor nunca \xE9 encontrado");
    }

    const std::string_view v2 = trimRight(a.valor2Cell);
    if (hasLower(v2))
        add(kAnexosFile, rec, {"valor2"}, Severity::Erro, "valor_minusculo",
            "o qualificador " + inQuotes(v2) + " tem min\xFAsculas: a execu\xE7\xE3o o procura em mai\xFAsculas, ent\xE3o "
            "nunca \xE9 encontrado; escreva " + upperCopy(v2));
    else if (v2.size() > kValor2Width)
        add(kAnexosFile, rec, {"valor2"}, Severity::Erro, "valor_longo",
            "o qualificador " + inQuotes(v2) + " tem mais de 2 caracteres: a execu\xE7\xE3o guarda e compara s\xF3 "
                + inQuotes(a.cells.valor2) + ", e aceita qualquer qualificador que comece assim");

    const bool qualified = !trimView(a.valor2Cell).empty();
    // A qualifier and a depende must be both present or both absent. This is tested even without
    // the domain rule, and even when the qualifier was already reported above.
    if (s.dependeTrim.empty() && qualified)
        add(kAnexosFile, rec, {"valor2"}, Severity::Erro, "qualificador_sem_depende",
            "valor com qualificador " + inQuotes(trimView(a.valor2Cell)) + " para o campo " + s.campoTrim
                + ", que n\xE3o tem depende: a execu\xE7\xE3o procura com o qualificador em branco, ent\xE3o este valor "
                  "nunca \xE9 encontrado");
    else if (!s.dependeTrim.empty() && !qualified)
        add(kAnexosFile, rec, {"valor2"}, Severity::Erro, "depende_sem_qualificador",
            "valor sem qualificador para o campo " + s.campoTrim + ", que depende de " + s.dependeTrim
                + ": a execu\xE7\xE3o procura com o valor de " + s.dependeTrim + ", ent\xE3o este s\xF3 vale quando "
                + s.dependeTrim + " est\xE1 em branco");
}

} // namespace ledra::validation::catalogue_check
