// The catalogue check of tabelas.dbf: each table's rules, as the load reads
// them and as the structure check and the field rules use them.
#include "rulebook/CatalogueChecker.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace ledra::validation::catalogue_check {

// Has to run before checkAnexos, which relies on what is left here: tabelas_, campoKeyWidth_ and
// tabelasRead_. Rules are judged only once all rows are in memory, because gaps, repeated
// positions and depende are questions about a table as a whole.
void Checker::checkTabelas() {
    std::optional<TabelasFile> f;
    try {
        f.emplace(folder_ + kTabelasFile, formats_);
    } catch (const std::exception& e) {
        unreadable(kTabelasFile, e);
        return;
    }
    std::vector<ColumnKind> kinds(f->columnCount(), ColumnKind::Number);
    for (TabelasColumn c : {TabelasColumn::tabela, TabelasColumn::ramo, TabelasColumn::campo,
                            TabelasColumn::depende})
        kinds[static_cast<std::size_t>(c)] = ColumnKind::Text;
    // With names cut short no row says what it was meant for.
    bool columnsOk = checkColumns(*f, kTabelasFile, kinds);
    columnsOk = minWidth(*f, kTabelasFile, "tabela", 6, "os nomes das tabelas t\xEAm 6") && columnsOk;
    columnsOk = minWidth(*f, kTabelasFile, "ramo", static_cast<int>(kRamoLedra.size()), "o ramo LEDRA tem 5") && columnsOk;
    // Set before the early return, but checkAnexos compares it only when tabelasRead_ is true. A
    // column of 12 counts as 10, the most a name's key holds.
    if (const dbf::DbfField* c = f->table().FindField("campo")) campoKeyWidth_ = std::min<int>(c->Size(), kCampoKeyWidth);
    if (!columnsOk) return;

    try {
        CatalogueFile& t = *f;
        for (t.table().First(); !t.table().Eof(); t.table().Next()) {
            TabelasRow r;
            r.place = place(t, t[TabelasColumn::tabela], t[TabelasColumn::ramo]);
            if (!placeFindings(kTabelasFile, r.place)) continue;
            // The name before it is cut to the key width; checkRule measures its length here,
            // since r.row.campo no longer shows the excess.
            r.campoCell = t[TabelasColumn::campo].AsString();
            const std::int64_t rec = r.place.record;
            // Turns a cell that is not an integer into a finding on its own record and column,
            // quoting the message the run would end with.
            const BadCell bad = [&](TabelasColumn c, const std::exception& e) {
                add(kTabelasFile, rec, {kTabelasColumns[static_cast<int>(c)]}, Severity::Erro, "valor_ilegivel",
                    std::string("a c\xE9lula n\xE3o \xE9 um n\xFAmero inteiro: a execu\xE7\xE3o termina com \"") + e.what() + "\"");
            };
            r.row = readStructureRow(t, r.place.table, r.place.tabela, &bad);
            tabelas_.push_back(std::move(r));
        }
        // If this throws, tabelas_ keeps its rows but tabelasRead_ stays false, so no rule is
        // judged and checkAnexos does not match values against them.
        t.table().CheckUnchanged();
        t.table().Close();
    } catch (const std::exception& e) {
        unreadable(kTabelasFile, e);
        return;
    }
    tabelasRead_ = true;
    // Goes by the table names, not by the rows found, so a table without a single row is reported
    // too. tabelas_ no longer grows from here, which keeps the row pointers taken by checkTable
    // and fieldOf valid.
    for (int table = 0; table < static_cast<int>(tables_.names.size()); ++table) checkTable(table);
}

// Works in three passes: LEDRA rows fix the positions in use, Near rows are accepted or set aside
// against them, and the accepted rows of both sorts are checked. The meant marks it leaves are
// what checkRule, fieldOf and checkAnexos go by.
void Checker::checkTable(int table) {
    const std::string& name = tables_.names[static_cast<std::size_t>(table)];
    std::set<std::int32_t> firm;
    std::int32_t maxFirm = 0;
    for (TabelasRow& r : tabelas_) {
        if (r.place.table != table || r.place.ramo != Ramo::Ledra) continue;
        r.meant = true;
        // A LEDRA row without a usable ordem is still meant and gets its own finding later, but it
        // holds no position, so a Near row may fill the one it leaves open.
        if (r.row.ordem && *r.row.ordem >= 1) {
            firm.insert(*r.row.ordem);
            maxFirm = std::max(maxFirm, *r.row.ordem);
        }
    }
    // A row whose product line is LEDRA in other letters does not apply.
    // Where it gives the table a position no rule has, it was meant for
    // this system; anywhere else it may belong to another product line.
    for (TabelasRow& r : tabelas_) {
        if (r.place.table != table || r.place.ramo != Ramo::Near) continue;
        const std::optional<std::int32_t> pos = r.row.ordem;
        // With LEDRA positions 1, 2 and 4, a Near row at 3 fills the gap, one at 2 finds it taken
        // and one at 5 lies past maxFirm. With firm empty, any position from 1 up is accepted.
        // firm is not extended here, so two Near rows at 3 are both accepted and the later one is
        // reported as a repeated position.
        const bool fillsGap = pos && *pos >= 1 && !firm.count(*pos) && (firm.empty() || *pos < maxFirm);
        if (fillsGap) {
            r.meant = true;
            add(kTabelasFile, r.place.record, {"ramo"}, Severity::Erro, "ramo_grafia",
                inQuotes(r.place.ramoText) + " n\xE3o \xE9 o ramo LEDRA: a execu\xE7\xE3o compara o ramo letra a letra e "
                "n\xE3o usa esta linha, e a posi\xE7\xE3o " + number(*pos) + " da tabela " + name
                    + " fica sem regra (todo arquivo " + name + " seria recusado por estrutura incorreta); "
                      "escreva LEDRA");
        } else {
            std::string why = pos && firm.count(*pos)
                                  ? "a posi\xE7\xE3o " + number(*pos) + " j\xE1 tem regra LEDRA"
                                  : "a linha fica fora das posi\xE7\xF5""es 1 a " + number(maxFirm) + " da tabela";
            add(kTabelasFile, r.place.record, {"ramo"}, Severity::Aviso, "ramo_grafia",
                "linha de ramo " + inQuotes(r.place.ramoText) + " n\xE3o se aplica (o ramo precisa ser LEDRA, "
                "em mai\xFAsculas); n\xE3o d\xE1 para saber se \xE9 de outra linha de produtos (" + why
                    + "): se devia valer, escreva LEDRA");
        }
    }

    std::map<std::int32_t, const TabelasRow*> byPosition;
    for (const TabelasRow& r : tabelas_) {
        if (r.place.table != table || !r.meant) continue;
        // Runs before the ordem test, so a row with a bad position still has its name, type and
        // flags checked.
        checkRule(r, name);
        if (!r.row.ordem || *r.row.ordem < 1) {
            add(kTabelasFile, r.place.record, {"ordem"}, Severity::Erro, "ordem_invalida",
                (r.row.ordem ? "ordem " + number(*r.row.ordem) : std::string("ordem sem valor"))
                    + ": a posi\xE7\xE3o do campo conta de 1; a verifica\xE7\xE3o de estrutura falha nesta linha e "
                      "todo arquivo " + name + " \xE9 recusado por estrutura incorreta");
            continue;
        }
        // emplace keeps the first row of a position: if records 3 and 7 both have ordem 2, record
        // 7 gets the finding and its text names record 3.
        auto [it, fresh] = byPosition.emplace(*r.row.ordem, &r);
        if (!fresh)
            add(kTabelasFile, r.place.record, {"tabela", "ordem"}, Severity::Erro, "posicao_repetida",
                "a posi\xE7\xE3o " + number(*r.row.ordem) + " da tabela " + name + " j\xE1 \xE9 da linha "
                    + number(it->second->place.record) + " (" + it->second->row.campoTrim
                    + "): duas regras para um campo deixam outra posi\xE7\xE3o do arquivo sem regra");
    }
    if (byPosition.empty()) {
        add(kTabelasFile, 0, {"tabela"}, Severity::Erro, "tabela_sem_regras",
            "nenhuma linha LEDRA para a tabela " + name + ": todo arquivo " + name
                + " com campos \xE9 recusado por estrutura incorreta");
        return;
    }
    std::int32_t expected = 1;
    for (const auto& [pos, row] : byPosition) {
        // expected is the lowest position not yet accounted for, which works because the map is
        // walked in position order. Positions 1, 2 and 5 reach 5 with expected at 3 and report 3
        // to 4; positions 1 and 3 report the single position 2.
        if (pos > expected) {
            const std::string gap = pos - 1 == expected ? "a posi\xE7\xE3o " + number(expected)
                                                        : "as posi\xE7\xF5""es " + number(expected) + " a " + number(pos - 1);
            add(kTabelasFile, 0, {"tabela", "ordem"}, Severity::Erro, "posicao_lacuna",
                "a tabela " + name + " n\xE3o tem regra para " + gap + " (as posi\xE7\xF5""es v\xE3o de 1 em diante, sem "
                "lacunas): todo arquivo " + name + " \xE9 recusado por estrutura incorreta");
        }
        expected = pos + 1;
    }
}

void Checker::flag(const TabelasRow& r, const char* column, const CatInt& v) {
    // Tests for a missing value, not for zero: a stored 0 is a valid flag and passes without a
    // finding.
    if (!v)
        add(kTabelasFile, r.place.record, {column}, Severity::Aviso, "flag_sem_valor",
            "indicador sem valor: n\xE3o liga regra nenhuma (a execu\xE7\xE3o compara com 0 e 1)");
    else if (*v != 0 && *v != 1)
        add(kTabelasFile, r.place.record, {column}, Severity::Aviso, "flag_valor",
            "indicador " + number(*v) + ": s\xF3 0 e 1 t\xEAm efeito, este n\xE3o liga regra nenhuma");
}

// Call it only after checkTable has settled the meant marks of the table, since the depende test
// searches them. The tests on the name form one chain and those on type and size another, each
// giving at most one finding; the later tests add to these.
void Checker::checkRule(const TabelasRow& r, const std::string& table) {
    const StructureRow& s = r.row;
    const std::int64_t rec = r.place.record;
    const std::string_view full = trimView(r.campoCell);
    // Length is tested before letters, on the full cell, because the tests after it see only the
    // shortened campoTrim. A long name in lower case is therefore reported for its length alone.
    if (s.campoTrim.empty()) {
        add(kTabelasFile, rec, {"campo"}, Severity::Erro, "campo_grafia",
            "campo em branco: nenhum campo de arquivo tem nome vazio, a estrutura nunca confere");
    } else if (full.size() > kCampoKeyWidth) {
        add(kTabelasFile, rec, {"campo"}, Severity::Erro, "campo_grafia",
            "o nome " + inQuotes(full) + " tem mais de 10 caracteres: a carga guarda s\xF3 " + inQuotes(s.campoTrim)
                + ", e um nome de campo DBF tem no m\xE1ximo 10");
    } else if (hasLower(s.campoTrim)) {
        add(kTabelasFile, rec, {"campo"}, Severity::Erro, "campo_grafia",
            "o nome " + inQuotes(s.campoTrim) + " tem min\xFAsculas: o leitor d\xE1 os nomes dos campos em "
            "mai\xFAsculas, ent\xE3o nunca coincide; escreva " + upperCopy(s.campoTrim));
    } else if (!std::all_of(s.campoTrim.begin(), s.campoTrim.end(), [](char c) {
                   return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
               })) {
        add(kTabelasFile, rec, {"campo"}, Severity::Erro, "campo_grafia",
            "o nome " + inQuotes(s.campoTrim) + " tem caracteres que um nome de campo DBF n\xE3o tem (s\xF3 letras "
            "A a Z, algarismos e _)");
    }

    // Guards the reads of *s.tipo: the size test and its message run only when the type is present
    // and known.
    const bool tipoOk = s.tipo && dbf::isFieldDataType(*s.tipo);
    if (!tipoOk)
        add(kTabelasFile, rec, {"tipo"}, Severity::Erro, "tipo_invalido",
            (s.tipo ? "o tipo " + number(*s.tipo) + " n\xE3o \xE9 c\xF3""digo de nenhum tipo de campo"
                    : std::string("tipo sem valor: n\xE3o confere com tipo de campo nenhum"))
                + " (1 texto, 3 inteiro, 25 inteiro grande, 6 com decimais, 5 l\xF3gico, 9 data, 16 memo): "
                  "todo arquivo " + table + " \xE9 recusado por estrutura incorreta");
    else if (!s.tamanho || !dbf::canHaveSize(*s.tipo, *s.tamanho))
        add(kTabelasFile, rec, {"tipo", "tamanho"}, Severity::Erro, "tamanho_invalido",
            (s.tamanho ? "tamanho " + number(*s.tamanho) : std::string("tamanho sem valor"))
                + ": nenhum campo do tipo " + number(*s.tipo) + " tem esse tamanho ("
                + (dbf::canHaveSize(*s.tipo, 1) ? "um campo de texto tem de 1 a 4095" : "este tipo tem 0")
                + "): todo arquivo " + table + " \xE9 recusado por estrutura incorreta");

    flag(r, "dominio", s.dominio);
    flag(r, "nulo", s.nulo);
    flag(r, "data", s.data);
    flag(r, "zeros", s.zeros);
    flag(r, "zerosesq", s.zerosesq);

    if (s.checkLength && tipoOk && !s.isText)
        add(kTabelasFile, rec, {"zerosesq", "tipo"}, Severity::Aviso, "tamanho_em_nao_texto",
            "regra de tamanho (zerosesq 1) em campo que n\xE3o \xE9 texto: o texto do valor \xE9 comparado com o "
            "tamanho " + number(s.tamanho.value_or(0)) + ", ent\xE3o todo valor preenchido conta erro");
    // A value such as 15/03/2020 begins with 15/03/, where the rule takes year and month.
    if (s.checkDate && equals(s.tipo, dbf::ftDate))
        add(kTabelasFile, rec, {"data", "tipo"}, Severity::Aviso, "anomes_em_data",
            "regra de ano e m\xEAs (data 1) num campo de data (tipo 9): o texto de um campo D \xE9 a data no "
            "formato regional (dd/mm/aaaa), que n\xE3o come\xE7""a por AAAAMM, ent\xE3o toda data preenchida conta "
            "erro; as datas dos arquivos s\xE3o texto de 8 caracteres (tipo 1)");
    if (s.checkDate && s.isText && s.tamanho && *s.tamanho != 6 && *s.tamanho != 8)
        add(kTabelasFile, rec, {"data", "tamanho"}, Severity::Aviso, "anomes_largura",
            "regra de ano e m\xEAs (data 1) num campo de " + number(*s.tamanho) + " caracteres: a regra l\xEA "
            "AAAAMM no in\xED""cio do valor, feita para campos de 6 (AAAAMM) ou 8 (AAAAMMDD)");

    if (s.checkDomain && !s.dependeTrim.empty()) {
        // Compared in capitals on both sides, so a field name in lower case, already reported on
        // its own row, does not count as missing here.
        const std::string wanted = upperCopy(s.dependeTrim);
        const bool found = std::any_of(tabelas_.begin(), tabelas_.end(), [&](const TabelasRow& o) {
            return o.meant && o.place.table == r.place.table && upperCopy(o.row.campoTrim) == wanted;
        });
        if (!found)
            add(kTabelasFile, rec, {"depende"}, Severity::Erro, "depende_inexistente",
                "depende " + inQuotes(s.dependeTrim) + " n\xE3o \xE9 campo da tabela " + table
                    + ": a execu\xE7\xE3o termina com \"tbDados: Field '" + s.dependeTrim
                    + "' not found\" no primeiro registro");
    }
}

// Gives the first matching row in file order, or null; checkAnexos uses the pointer as the key of
// its counts. The exact comparison includes padding blanks. The second raises only the rule's
// name: a rule 'nome' takes the values of 'NOME', but a rule 'NOME' does not take those of 'nome'.
const TabelasRow* Checker::fieldOf(int table, const std::string& campo) const {
    for (const TabelasRow& r : tabelas_)
        // A name in lower case is reported on its own row; its values
        // and its depende belong to it as meant.
        if (r.meant && r.place.table == table && (r.row.campo == campo || upperCopy(r.row.campo) == campo))
            return &r;
    return nullptr;
}

} // namespace ledra::validation::catalogue_check
