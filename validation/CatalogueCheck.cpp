/*
 * Checks the files of a rule catalogue before a run uses them and collects findings that tell
 * which rows or columns the run would refuse, ignore or misread. Checker reads the structure rules
 * first and keeps them in memory. The permitted values are then matched to those rules by pointer,
 * and the company list takes its expected code width from them, so the order of the steps matters.
 * A file that cannot be read becomes a finding instead of ending the check. The findings are
 * sorted by file and row at the end, and their severities decide the exit status.
 */
#include "validation/CatalogueCheck.h"

#include "base/Error.h"
#include "validation/CatalogueFiles.h"
#include "validation/CatalogueIdentity.h"
#include "validation/CompanyList.h"
#include "validation/Run.h"
#include "validation/Validators.h"
#include "validation/ValueText.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace ledra::validation {

namespace {

int countOf(const std::vector<CatalogueFinding>& findings, Severity s) {
    return static_cast<int>(
        std::count_if(findings.begin(), findings.end(), [s](const CatalogueFinding& f) { return f.severity == s; }));
}

} // namespace

int CatalogueCheck::erros() const { return countOf(findings, Severity::Erro); }

int CatalogueCheck::avisos() const { return countOf(findings, Severity::Aviso); }

int CatalogueCheck::informacoes() const { return countOf(findings, Severity::Informacao); }

// One such finding is enough. The mark is kept apart from the severity because an unreadable file
// is also an Erro, and exitStatus has to tell the two apart.
bool CatalogueCheck::unreadable() const {
    return std::any_of(findings.begin(), findings.end(), [](const CatalogueFinding& f) { return f.unreadable; });
}

// The worst result wins, so the order of the tests matters: an unreadable file is also counted by
// erros() and would answer 2 if that test came first. Two warnings and no error give 1; findings
// of Informacao alone give 0.
int CatalogueCheck::exitStatus() const {
    if (unreadable()) return 3;
    if (erros() > 0) return 2;
    return avisos() > 0 ? 1 : 0;
}

namespace {

constexpr const char* kTabelasFile = kStructureFile;
constexpr const char* kAnexosFile = kDomainFile;

std::string inQuotes(std::string_view s) { return "'" + std::string(s) + "'"; }

std::string number(std::int64_t v) {
    std::string s;
    appendInt(s, v);
    return s;
}

// Works on a copy, so the caller's text stays as read and can still be quoted in a message beside
// its upper-case form.
std::string upperCopy(std::string_view s) {
    std::string u(s);
    upperAscii(u);
    return u;
}

// Looks at ASCII letters only. An accented byte lies outside a to z whether char is signed or not,
// so it does not count as lower case here.
bool hasLower(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Empty text answers false, although all_of alone would answer true for it.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Cuts blanks and control characters from the end only; leading ones stay, because checkValue
// reports them. The cast matters: where char is signed, an accented byte such as C7 hex is
// negative and would pass for a blank without it.
std::string_view trimRight(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
    return s;
}

// The eight tables of the four kinds, and which of them a name is: exactly
// (as the load compares it, trimmed) or only once upper-cased.
struct TableNames {
    // Two names per kind, in the order of kKinds: active table, then exits table. The index in
    // this list is the table number that RowPlace::table, checkTable and fieldOf work with, so
    // kind 1 (counted from 0) has the numbers 2 and 3.
    std::vector<std::string> names;
    TableNames() {
        for (const Kind& k : kKinds) {
            names.emplace_back(k.activeTable);
            names.emplace_back(k.exitsTable);
        }
    }
    // Compares letter by letter and answers the index in names, or -1. The caller does the
    // trimming.
    int exact(std::string_view trimmed) const {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == trimmed) return static_cast<int>(i);
        return -1;
    }
    // Only the text asked for is upper-cased, not the names it is compared with. It also finds a
    // name that exact would find, so place tries exact first to tell the two cases apart.
    int nearly(std::string_view trimmed) const { return exact(upperCopy(trimmed)); }
    std::string list() const {
        std::string s;
        for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
        return s;
    }
};

// Ledra is what ramoApplies accepts. Near is refused by it but equals kRamoLedra once trimmed and
// upper-cased, so the row may be a misspelling or another product line. Other is everything else.
enum class Ramo { Ledra, Near, Other };

// The test of the load comes first, so Near can only be a cell that the load itself does not take.
Ramo classifyRamo(std::string_view cell) {
    if (ramoApplies(cell)) return Ramo::Ledra;
    return upperCopy(trimView(cell)) == kRamoLedra ? Ramo::Near : Ramo::Other;
}

// Where a row of either catalogue file stands: which of the eight tables it
// is meant for and whether the load takes it.
struct RowPlace {
    std::int64_t record = 0;
    bool deleted = false;
    std::string tabela;   // as read
    // An index into TableNames::names. It is set for a misspelled name too, so that such a row is
    // still checked against the table it was meant for; tableExact keeps the difference.
    int table = -1;       // one of the eight as meant (exactly or once upper-cased), -1 none
    bool tableExact = false;
    Ramo ramo = Ramo::Other;
    std::string ramoText; // trimmed
    bool applies() const { return table >= 0 && tableExact && ramo == Ramo::Ledra; }
};

struct TabelasRow {
    RowPlace place;
    StructureRow row;
    // Needed beside row.campoTrim because checkRule can only report a name that is too long from
    // the uncut cell.
    std::string campoCell;  // the whole cell, not cut to 10
    // Set by checkTable, not while reading: every row of ramo LEDRA gets it, and a Near row only
    // if it fills a position without a rule. Until checkTable has run for the row's table it is
    // false, and fieldOf, codEmpWidth and the depende check pass over the row.
    bool meant = false;     // counted as a rule of its table
};

struct AnexosRow {
    RowPlace place;
    DomainCells cells;
    // Kept beside the cells the load works with, so that checkValue can see characters beyond the
    // key widths and quote the value as written.
    std::string valor1Cell, valor2Cell;  // whole cells
    // Points into Checker::tabelas_, so that vector must not grow or be reordered while these rows
    // are in use. Null when no rule matches.
    const TabelasRow* field = nullptr;   // the structure row it belongs to, as meant
};

// Holds the state of one check. The steps share tabelas_, tabelasRead_ and the widths taken from
// it, and add their findings to out_.
class Checker {
public:
    // The folder is copied, but formats is kept as a pointer, so what it points to must live until
    // run has ended.
    Checker(const platform::FilePath& folder, int currentYear, const FormatSettings* formats)
        : folder_(folder), formats_(formats), currentYear_(currentYear) {}

    // checkTabelas has to come first, as the next two steps read what it leaves behind.
    // otherLinesFindings comes after both catalogue files because their rows fill otherLines_. The
    // result is moved out, so an object serves for one run only.
    CatalogueCheck run() {
        checkTabelas();
        checkAnexos();
        checkCompanies();
        checkLabel();
        otherLinesFindings();
        // Needed because findings do not arise in file order: checkAnexos also adds some for
        // tabelas.dbf. Row 0 stands for the whole file and so comes before its rows. A stable sort
        // keeps findings of the same row in the order they were made.
        std::stable_sort(out_.findings.begin(), out_.findings.end(),
                         [](const CatalogueFinding& a, const CatalogueFinding& b) {
                             const int fa = fileOrder(a.file), fb = fileOrder(b.file);
                             if (fa != fb) return fa < fb;
                             return a.row < b.row;
                         });
        return std::move(out_);
    }

private:
    // Gives the order of the files in the result: structure, values, company list, label. Any name
    // not tested here gets 2, which is how the company list finds its place.
    static int fileOrder(const std::string& f) {
        if (f == kTabelasFile) return 0;
        if (f == kAnexosFile) return 1;
        if (f == kCatalogueLabelFile) return 3;
        return 2;
    }

    // The label is no rule: a catalogue without one works the same, and is
    // known by its digest alone.
    void checkLabel() {
        try {
            if (!readCatalogueLabel(folder_))
                add(kCatalogueLabelFile, 0, {}, Severity::Informacao, "rotulo_ausente",
                    "o cat\xE1logo n\xE3o tem r\xF3tulo (VERSAO.TXT ausente ou vazio): os resultados o identificam "
                    "s\xF3 pelo resumo SHA-256 dos tr\xEAs arquivos");
        } catch (const std::exception& e) {
            // A label that exists but fails to read counts as an unreadable file and leads to exit
            // status 3, while a missing one is only information.
            unreadable(kCatalogueLabelFile, e);
        }
    }

    // Every finding is made here. Row 0 means that it concerns the file and not one row; an empty
    // list of columns means that no single column is to blame.
    void add(const char* file, std::int64_t row, std::vector<std::string> columns, Severity s,
             const char* code, std::string message) {
        CatalogueFinding f;
        f.file = file;
        f.row = row;
        f.columns = std::move(columns);
        f.severity = s;
        f.code = code;
        f.message = std::move(message);
        out_.findings.push_back(std::move(f));
    }

    // A catalogue may serve several product lines: their rows are no fault,
    // only worth a line of information per file.
    void otherLinesFindings() {
        // One finding per file, however many product lines it serves. With 12 rows of one line and
        // 1 of another, the total is 13, the first ten record numbers of the larger group are
        // followed by an ellipsis, and the groups are separated by a semicolon.
        for (const auto& [file, lines] : otherLines_) {
            std::size_t rows = 0;
            std::string which;
            for (const auto& [ramo, records] : lines) {
                rows += records.size();
                which += (which.empty() ? "" : "; ") + inQuotes(ramo) + (records.size() == 1 ? ": linha " : ": linhas ");
                constexpr std::size_t kShown = 10;
                for (std::size_t i = 0; i < records.size() && i < kShown; ++i)
                    which += (i ? ", " : "") + std::to_string(records[i]);
                if (records.size() > kShown) which += ", ...";
            }
            add(file.c_str(), 0, {"ramo"}, Severity::Informacao, "outro_ramo",
                std::to_string(rows) + (rows == 1 ? " linha" : " linhas") + " de outras linhas de produtos ("
                    + which + (rows == 1 ? ") n\xE3o se aplica" : ") n\xE3o se aplicam")
                    + ": valem s\xF3 as linhas de ramo LEDRA");
        }
    }

    void unreadable(const char* file, const std::exception& e) {
        std::string message = std::string("o arquivo n\xE3o pode ser lido: ") + e.what();
        const std::string reason = reasonOf(e);
        if (!reason.empty()) message += " (motivo: " + reason + ")";
        add(file, 0, {}, Severity::Erro, "arquivo_ilegivel", std::move(message));
        // Marks the finding that add has just appended, so nothing may be added between the two
        // calls.
        out_.findings.back().unreadable = true;
    }

    // --- columns ---------------------------------------------------------

    enum class ColumnKind { Text, Number };

    // False when the rows cannot be read the way the load reads them.
    bool checkColumns(CatalogueFile& f, const char* file, const std::vector<ColumnKind>& kinds) {
        // Stays true as long as the rows can still be read for further checks. A missing column or
        // a text column of another type makes it false; trouble with a number column is reported
        // but does not stop the reading. The loop goes on after a fault, so all columns are
        // reported in one pass.
        bool ok = true;
        for (std::size_t i = 0; i < f.columnCount(); ++i) {
            const char* name = f.columnName(static_cast<int>(i));
            const dbf::DbfField* c = f.table().FindField(name);
            if (!c) {
                add(file, 0, {name}, Severity::Erro, "coluna_ausente",
                    "coluna ausente: a execu\xE7\xE3o termina com \"" + f.table().Name() + ": Field '" + name
                        + "' not found\"");
                ok = false;
                // c is null here, so the type tests below must be skipped.
                continue;
            }
            // kinds is indexed by column number, so it needs one entry for each column of f, in
            // the same order.
            const int t = c->DataType();
            if (kinds[i] == ColumnKind::Text && t != dbf::ftString) {
                add(file, 0, {name}, Severity::Erro, "coluna_tipo",
                    std::string("a coluna precisa ser de texto (C), e \xE9 do tipo ") + dbf::fieldTypeName(t)
                        + ": nomes e valores nunca coincidem com o texto que a execu\xE7\xE3o compara");
                ok = false;
            } else if (kinds[i] == ColumnKind::Number && t == dbf::ftString) {
                add(file, 0, {name}, Severity::Aviso, "coluna_numerica_em_texto",
                    "coluna de n\xFAmero gravada como texto (C): a carga aceita s\xF3 c\xE9lulas com um inteiro em "
                    "d\xEDgitos; qualquer outro texto numa linha que vale encerra a execu\xE7\xE3o");
            } else if (kinds[i] == ColumnKind::Number && t != dbf::ftInteger && t != dbf::ftLargeint
                       && t != dbf::ftFloat) {
                add(file, 0, {name}, Severity::Erro, "coluna_tipo",
                    std::string("a coluna precisa ser num\xE9rica (N), e \xE9 do tipo ") + dbf::fieldTypeName(t)
                        + ": a carga n\xE3o l\xEA dela o n\xFAmero que a regra espera");
            }
        }
        return ok;
    }

    // False when the column is too narrow for what the run looks for in it.
    bool minWidth(CatalogueFile& f, const char* file, const char* column, int width, const std::string& why) {
        // A missing or non-text column answers true here because checkColumns has already reported
        // it; a second finding would only repeat the same cause.
        const dbf::DbfField* c = f.table().FindField(column);
        if (!c || c->DataType() != dbf::ftString || c->Size() >= width) return true;
        add(file, 0, {column}, Severity::Erro, "coluna_estreita",
            "a coluna tem " + number(c->Size()) + " caracteres e precisa de pelo menos " + number(width) + ": "
                + why);
        return false;
    }

    // --- rows --------------------------------------------------------------

    RowPlace place(CatalogueFile& f, dbf::DbfField& tabela, dbf::DbfField& ramo) {
        // Reads the current record of f, so it must be called before the table moves on. It only
        // classifies the row; placeFindings does the reporting.
        RowPlace p;
        p.record = f.table().RecNo();
        p.deleted = f.table().CurrentDeleted();
        p.tabela = tabela.AsString();
        const std::string_view t = trimView(p.tabela);
        p.table = tables_.exact(t);
        p.tableExact = p.table >= 0;
        // The second try is made only when the exact name fails. A hit here leaves tableExact
        // false, which placeFindings turns into the finding about spelling.
        if (p.table < 0) p.table = tables_.nearly(t);
        p.ramo = classifyRamo(ramo.AsStringView());
        p.ramoText = std::string(trimView(ramo.AsStringView()));
        return p;
    }

    // Findings every catalogue row shares: deleted, another product line, a
    // table that is none of the eight, a table name in other letters.
    // Answers whether the row is meant for one of the eight tables.
    bool placeFindings(const char* file, const RowPlace& p) {
        // A deleted row is reported and then goes through all the other checks, since the run
        // reads it like any other.
        if (p.deleted)
            add(file, p.record, {}, Severity::Aviso, "linha_apagada",
                "linha marcada como apagada: a execu\xE7\xE3o a l\xEA como qualquer outra (apagar n\xE3o a tira do "
                "cat\xE1logo)");
        if (p.ramo == Ramo::Other) {
            // Rows of another product line are remembered only if their table is one of the eight.
            // Others are dropped without a finding, as they cannot concern this system.
            if (p.table >= 0) otherLines_[file][p.ramoText].push_back(p.record);
            return false;
        }
        // Reached by Ledra and Near rows alike, as only Other has returned by now. Answering false
        // keeps -1 from being used as an index into the table names later.
        if (p.table < 0) {
            add(file, p.record, {"tabela"}, Severity::Aviso, "tabela_desconhecida",
                "a tabela " + inQuotes(trimView(p.tabela)) + " n\xE3o \xE9 nenhuma das oito (" + tables_.list()
                    + "): a linha nunca \xE9 lida");
            return false;
        }
        // Reported as an error, yet the row is still answered as meant for the table. Its other
        // cells are checked too, and the position it holds does not show up as a gap besides.
        if (!p.tableExact)
            add(file, p.record, {"tabela"}, Severity::Erro, "tabela_grafia",
                inQuotes(trimView(p.tabela)) + " n\xE3o \xE9 o nome " + inQuotes(tables_.names[p.table])
                    + ": a execu\xE7\xE3o compara o nome letra a letra, mai\xFAsculas distintas, e n\xE3o usa esta linha; "
                      "escreva " + tables_.names[p.table]);
        return true;
    }

    // --- tabelas.dbf -------------------------------------------------------

    void checkTabelas() {
        // An optional, because opening may throw and the file has to outlive the try block that
        // opens it.
        std::optional<TabelasFile> f;
        try {
            f.emplace(folder_ + kTabelasFile, formats_);
        } catch (const std::exception& e) {
            unreadable(kTabelasFile, e);
            return;
        }
        // Number is the default and the four text columns are then set by name. The enumerators
        // serve as indexes, so TabelasColumn must follow the column order that columnName gives.
        std::vector<ColumnKind> kinds(f->columnCount(), ColumnKind::Number);
        for (TabelasColumn c : {TabelasColumn::tabela, TabelasColumn::ramo, TabelasColumn::campo,
                                TabelasColumn::depende})
            kinds[static_cast<std::size_t>(c)] = ColumnKind::Text;
        // With names cut short no row says what it was meant for.
        bool columnsOk = checkColumns(*f, kTabelasFile, kinds);
        // minWidth stands to the left of && on purpose: with columnsOk first, an earlier fault
        // would skip the call, and its finding would be lost.
        columnsOk = minWidth(*f, kTabelasFile, "tabela", 6, "os nomes das tabelas t\xEAm 6") && columnsOk;
        columnsOk = minWidth(*f, kTabelasFile, "ramo", static_cast<int>(kRamoLedra.size()), "o ramo LEDRA tem 5") && columnsOk;
        // Remembered for checkAnexos, which compares it with the width of its own campo column.
        // Capped at kCampoKeyWidth, as a name is not kept beyond that.
        if (const dbf::DbfField* c = f->table().FindField("campo")) campoKeyWidth_ = std::min<int>(c->Size(), kCampoKeyWidth);
        // Leaves tabelasRead_ false, so checkAnexos will not compare its values with rules that
        // were never loaded.
        if (!columnsOk) return;

        try {
            CatalogueFile& t = *f;
            for (t.table().First(); !t.table().Eof(); t.table().Next()) {
                TabelasRow r;
                r.place = place(t, t[TabelasColumn::tabela], t[TabelasColumn::ramo]);
                if (!placeFindings(kTabelasFile, r.place)) continue;
                r.campoCell = t[TabelasColumn::campo].AsString();
                const std::int64_t rec = r.place.record;
                // Handed to readStructureRow so that a number cell it cannot read becomes a
                // finding with this row's record and the column's name, instead of condemning the
                // whole file as unreadable.
                const BadCell bad = [&](TabelasColumn c, const std::exception& e) {
                    add(kTabelasFile, rec, {kTabelasColumns[static_cast<int>(c)]}, Severity::Erro, "valor_ilegivel",
                        std::string("a c\xE9lula n\xE3o \xE9 um n\xFAmero inteiro: a execu\xE7\xE3o termina com \"") + e.what() + "\"");
                };
                r.row = readStructureRow(t, r.place.table, r.place.tabela, &bad);
                tabelas_.push_back(std::move(r));
            }
            // Inside the try, so that a failure here also makes the file unreadable. The rows
            // gathered so far stay in tabelas_, but none of them is meant yet, so later steps do
            // not count them as rules.
            t.table().CheckUnchanged();
            t.table().Close();
        } catch (const std::exception& e) {
            unreadable(kTabelasFile, e);
            return;
        }
        // Set only after the whole file has been read. The tables are checked after that, because
        // gaps, duplicates and depende can only be judged with all rows present.
        tabelasRead_ = true;
        for (int table = 0; table < static_cast<int>(tables_.names.size()); ++table) checkTable(table);
    }

    // Goes over the rows of one table in steps that build on each other: collect the positions of
    // LEDRA rows, decide which Near rows were meant, check each meant rule, and last look for gaps
    // between the positions.
    void checkTable(int table) {
        const std::string& name = tables_.names[static_cast<std::size_t>(table)];
        // The positions that rows of ramo LEDRA already hold. A row whose table name is misspelled
        // counts as well, since place.table is the table as meant.
        std::set<std::int32_t> firm;
        std::int32_t maxFirm = 0;
        for (TabelasRow& r : tabelas_) {
            if (r.place.table != table || r.place.ramo != Ramo::Ledra) continue;
            r.meant = true;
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
            // With LEDRA rows at 1, 2 and 4, a Near row at 3 fills the gap and is an error; one at
            // 2 (taken) or 5 (past the end) gets only a warning. If the table has no LEDRA
            // position at all, any position from 1 on counts. firm is not extended here, so two
            // Near rows at 3 are both meant and the second is reported below as a repeat.
            const bool fillsGap = pos && *pos >= 1 && !firm.count(*pos) && (firm.empty() || *pos < maxFirm);
            if (fillsGap) {
                r.meant = true;
                add(kTabelasFile, r.place.record, {"ramo"}, Severity::Erro, "ramo_grafia",
                    inQuotes(r.place.ramoText) + " n\xE3o \xE9 o ramo LEDRA: a execu\xE7\xE3o compara o ramo letra a letra e "
                    "n\xE3o usa esta linha, e a posi\xE7\xE3o " + number(*pos) + " da tabela " + name
                        + " fica sem regra (todo arquivo " + name + " seria recusado por estrutura incorreta); "
                          "escreva LEDRA");
            } else {
                // Tells the two harmless cases apart for the message. A row without ordem falls
                // into the second, as pos is tested before it is read.
                std::string why = pos && firm.count(*pos)
                                      ? "a posi\xE7\xE3o " + number(*pos) + " j\xE1 tem regra LEDRA"
                                      : "a linha fica fora das posi\xE7\xF5""es 1 a " + number(maxFirm) + " da tabela";
                add(kTabelasFile, r.place.record, {"ramo"}, Severity::Aviso, "ramo_grafia",
                    "linha de ramo " + inQuotes(r.place.ramoText) + " n\xE3o se aplica (o ramo precisa ser LEDRA, "
                    "em mai\xFAsculas); n\xE3o d\xE1 para saber se \xE9 de outra linha de produtos (" + why
                        + "): se devia valer, escreva LEDRA");
            }
        }

        // Sorted by position, which the search for gaps relies on. The pointers stay valid because
        // tabelas_ no longer grows.
        std::map<std::int32_t, const TabelasRow*> byPosition;
        for (const TabelasRow& r : tabelas_) {
            if (r.place.table != table || !r.meant) continue;
            // Called before the position is judged, so a row with a bad ordem still has its name,
            // type and flags checked.
            checkRule(r, name);
            if (!r.row.ordem || *r.row.ordem < 1) {
                add(kTabelasFile, r.place.record, {"ordem"}, Severity::Erro, "ordem_invalida",
                    (r.row.ordem ? "ordem " + number(*r.row.ordem) : std::string("ordem sem valor"))
                        + ": a posi\xE7\xE3o do campo conta de 1; a verifica\xE7\xE3o de estrutura falha nesta linha e "
                          "todo arquivo " + name + " \xE9 recusado por estrutura incorreta");
                // Positions below 1 stay out of the map: the search for gaps counts from 1.
                continue;
            }
            // emplace leaves the first row in place when the position is taken, so each later
            // repeat is reported against that first row.
            auto [it, fresh] = byPosition.emplace(*r.row.ordem, &r);
            if (!fresh)
                add(kTabelasFile, r.place.record, {"tabela", "ordem"}, Severity::Erro, "posicao_repetida",
                    "a posi\xE7\xE3o " + number(*r.row.ordem) + " da tabela " + name + " j\xE1 \xE9 da linha "
                        + number(it->second->place.record) + " (" + it->second->row.campoTrim
                        + "): duas regras para um campo deixam outra posi\xE7\xE3o do arquivo sem regra");
        }
        // Also true when the table has rows but none with a valid ordem; those rows then have
        // their own findings as well.
        if (byPosition.empty()) {
            add(kTabelasFile, 0, {"tabela"}, Severity::Erro, "tabela_sem_regras",
                "nenhuma linha LEDRA para a tabela " + name + ": todo arquivo " + name
                    + " com campos \xE9 recusado por estrutura incorreta");
            return;
        }
        // The next position that should come. With rules at 1, 2 and 5, the 5 meets an expected 3
        // and the gap is reported as 3 to 4; with 1 and 3 it is the single position 2. Rules
        // missing after the last one cannot be seen here, as nothing tells how many there should
        // be.
        std::int32_t expected = 1;
        for (const auto& [pos, row] : byPosition) {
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

    // Only a warning, because a value other than 0 or 1 does not stop the run: the rule it stands
    // for is just not switched on.
    void flag(const TabelasRow& r, const char* column, const CatInt& v) {
        if (!v)
            add(kTabelasFile, r.place.record, {column}, Severity::Aviso, "flag_sem_valor",
                "indicador sem valor: n\xE3o liga regra nenhuma (a execu\xE7\xE3o compara com 0 e 1)");
        else if (*v != 0 && *v != 1)
            add(kTabelasFile, r.place.record, {column}, Severity::Aviso, "flag_valor",
                "indicador " + number(*v) + ": s\xF3 0 e 1 t\xEAm efeito, este n\xE3o liga regra nenhuma");
    }

    // Judges one structure row by itself, except for depende, which is looked up among the meant
    // rows of the same table. checkTable must therefore have set meant for the whole table first.
    void checkRule(const TabelasRow& r, const std::string& table) {
        const StructureRow& s = r.row;
        const std::int64_t rec = r.place.record;
        const std::string_view full = trimView(r.campoCell);
        // A chain, so a name gets one finding at most. Length is measured on the whole cell, since
        // campoTrim is already cut; the later tests look at the name as the load keeps it.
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
                       // Lower case has been dealt with above, so what fails here is something
                       // like an inner blank, a hyphen or an accented letter.
                       return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                   })) {
            add(kTabelasFile, rec, {"campo"}, Severity::Erro, "campo_grafia",
                "o nome " + inQuotes(s.campoTrim) + " tem caracteres que um nome de campo DBF n\xE3o tem (s\xF3 letras "
                "A a Z, algarismos e _)");
        }

        // Also guards the reads of s.tipo below: the size is judged only when the type is a known
        // one, so a bad type does not bring a second finding about its size.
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

        // A type that is not text has no length of its own to match, so the comparison fails for
        // filled values. tipoOk keeps a row with an invalid type from being reported here again.
        if (s.checkLength && tipoOk && !s.isText)
            add(kTabelasFile, rec, {"zerosesq", "tipo"}, Severity::Aviso, "tamanho_em_nao_texto",
                "regra de tamanho (zerosesq 1) em campo que n\xE3o \xE9 texto: o texto do valor \xE9 comparado com o "
                "tamanho " + number(s.tamanho.value_or(0)) + ", ent\xE3o todo valor preenchido conta erro");
        if (s.checkDate && equals(s.tipo, dbf::ftDate))
            add(kTabelasFile, rec, {"data", "tipo"}, Severity::Aviso, "anomes_em_data",
                "regra de ano e m\xEAs (data 1) num campo de data (tipo 9): o texto de um campo D \xE9 a data no "
                "formato regional (dd/mm/aaaa), que n\xE3o come\xE7""a por AAAAMM, ent\xE3o toda data preenchida conta "
                "erro; as datas dos arquivos s\xE3o texto de 8 caracteres (tipo 1)");
        // Widths 6 and 8 pass without a finding: 202403 and 20240315 both begin with year and
        // month. A missing tamanho has been reported above and is left out.
        if (s.checkDate && s.isText && s.tamanho && *s.tamanho != 6 && *s.tamanho != 8)
            add(kTabelasFile, rec, {"data", "tamanho"}, Severity::Aviso, "anomes_largura",
                "regra de ano e m\xEAs (data 1) num campo de " + number(*s.tamanho) + " caracteres: a regra l\xEA "
                "AAAAMM no in\xED""cio do valor, feita para campos de 6 (AAAAMM) ou 8 (AAAAMMDD)");

        // Compares in upper case on both sides, because a field name in lower case already has a
        // finding on its own row. depende is not looked at when the domain rule is off.
        if (s.checkDomain && !s.dependeTrim.empty()) {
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

    // --- anexos.dbf --------------------------------------------------------

    const TabelasRow* fieldOf(int table, const std::string& campo) const {
        // Compares campo with the blanks that fill the column, as the run does, and the first
        // match wins. Only the name from tabelas.dbf is upper-cased: cod_emp there is found by
        // COD_EMP in anexos.dbf, but not the other way round.
        for (const TabelasRow& r : tabelas_)
            // A name in lower case is reported on its own row; its values
            // and its depende belong to it as meant.
            if (r.meant && r.place.table == table && (r.row.campo == campo || upperCopy(r.row.campo) == campo))
                return &r;
        return nullptr;
    }

    // Checks the columns, reads the rows, then joins each value with its structure row. Two flags
    // steer it: without columnsOk no row is read; without keysOk the rows are read for the
    // findings of placeFindings, but not joined.
    void checkAnexos() {
        std::optional<AnexosFile> f;
        try {
            f.emplace(folder_ + kAnexosFile, formats_);
        } catch (const std::exception& e) {
            unreadable(kAnexosFile, e);
            return;
        }
        bool columnsOk =
            checkColumns(*f, kAnexosFile, std::vector<ColumnKind>(f->columnCount(), ColumnKind::Text));
        columnsOk = minWidth(*f, kAnexosFile, "tabela", 6, "os nomes das tabelas t\xEAm 6") && columnsOk;
        columnsOk = minWidth(*f, kAnexosFile, "ramo", static_cast<int>(kRamoLedra.size()), "o ramo LEDRA tem 5") && columnsOk;
        // The answer is not needed here: a narrow value column does not prevent reading the rows.
        // The loop below turns the same fault into keysOk.
        minWidth(*f, kAnexosFile, "valor1", static_cast<int>(kValor1Width),
                 "a execu\xE7\xE3o procura o valor com 8 caracteres, e um valor mais curto nunca \xE9 encontrado");
        minWidth(*f, kAnexosFile, "valor2", static_cast<int>(kValor2Width),
                 "a execu\xE7\xE3o procura o qualificador com 2 caracteres, e um mais curto nunca \xE9 encontrado");
        // Says whether values can be matched at all. If the widths are wrong, every row would fail
        // for the same reason, so the one finding on the column has to do.
        bool keysOk = columnsOk;
        for (const auto& [c, width] : {std::pair{"valor1", kValor1Width}, std::pair{"valor2", kValor2Width}})
            if (const dbf::DbfField* fc = f->table().FindField(c))
                if (fc->Size() < static_cast<int>(width)) keysOk = false;
        if (const dbf::DbfField* c = f->table().FindField("campo"); c && tabelasRead_) {
            // Both widths are capped, so columns of 10 and 12 count as equal. With 8 against 10,
            // COD_EMP is filled with one blank on one side and three on the other, and the two
            // never match.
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
                // Read again from the table besides the cells above, so that checkValue gets the
                // text in full width.
                a.valor1Cell = t[AnexosColumn::valor1].AsString();
                a.valor2Cell = t[AnexosColumn::valor2].AsString();
                rows.push_back(std::move(a));
            }
            t.table().CheckUnchanged();
            t.table().Close();
        } catch (const std::exception& e) {
            unreadable(kAnexosFile, e);
            return;
        }
        // Without the structure rows every value would look like one for an unknown field, so the
        // check ends here with what it has found so far.
        if (!tabelasRead_ || !keysOk) return;

        // Values per field, LEDRA rows first: a row of LEDRA in other letters
        // was meant for this system when its field has no other value.
        std::map<const TabelasRow*, int> values;
        // A pass of its own, because the next loop needs the final count of LEDRA values per
        // field. Near rows get their field too but are not counted.
        for (AnexosRow& a : rows) {
            a.field = fieldOf(a.place.table, a.cells.campo);
            if (a.field && a.place.ramo == Ramo::Ledra) ++values[a.field];
        }
        for (AnexosRow& a : rows) {
            const std::int64_t rec = a.place.record;
            const std::string& table = tables_.names[static_cast<std::size_t>(a.place.table)];
            if (a.place.ramo == Ramo::Near) {
                // A misspelled ramo is an error only where it leaves a field with a domain rule
                // without any value. The count does not grow here, so several Near rows of one
                // such field are all reported, and each goes on to checkValue.
                if (a.field && a.field->row.checkDomain && values[a.field] == 0) {
                    add(kAnexosFile, rec, {"ramo"}, Severity::Erro, "ramo_grafia",
                        inQuotes(a.place.ramoText) + " n\xE3o \xE9 o ramo LEDRA: a execu\xE7\xE3o n\xE3o usa este valor, e o campo "
                            + a.field->row.campoTrim + " da tabela " + table + " fica sem valor permitido; escreva LEDRA");
                } else {
                    add(kAnexosFile, rec, {"ramo"}, Severity::Aviso, "ramo_grafia",
                        "valor de ramo " + inQuotes(a.place.ramoText) + " n\xE3o se aplica (o ramo precisa ser LEDRA, em "
                        "mai\xFAsculas); n\xE3o d\xE1 para saber se \xE9 de outra linha de produtos (o campo tem outros "
                        "valores LEDRA): se devia valer, escreva LEDRA");
                    // This row may belong to another product line, so its value is not judged.
                    continue;
                }
            }
            // Only LEDRA rows get here: a Near row without a field has left the loop above.
            if (!a.field) {
                std::string hint;
                // Looks for the name again without blanks and in upper case. A hit shows that only
                // spelling or blanks differ, and the message quotes the other file's name so that
                // the difference can be seen.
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
        // The reverse view: fields with a domain rule but no value. The finding belongs to the row
        // in tabelas.dbf, and the final sort puts it there.
        for (const TabelasRow& r : tabelas_) {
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

    // Checks a value that already has its field: first whether the field uses values at all, then
    // valor1, then valor2, then whether a qualifier fits the field's depende.
    void checkValue(const AnexosRow& a, const std::string& table) {
        const StructureRow& s = a.field->row;
        const std::int64_t rec = a.place.record;
        if (!s.checkDomain)
            add(kAnexosFile, rec, {"campo"}, Severity::Aviso, "valores_sem_dominio",
                "o campo " + s.campoTrim + " da tabela " + table + " n\xE3o tem a regra de dom\xEDnio (dominio 1): o "
                "valor nunca \xE9 consultado");

        // Trimmed at the end only: blanks there just fill the column, while one at the start is a
        // fault reported below.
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
            // Writes the integer back as text and compares: 7 gives 7 and passes, while 007 also
            // gives 7 and is reported with the spelling to use. An empty value is reported as
            // well, as no number is written as empty text. For text fields this test is skipped.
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

        // A cell of blanks only counts as no qualifier. Field and value must agree: a qualifier
        // needs a field with depende, and a field with depende expects one.
        const bool qualified = !trimView(a.valor2Cell).empty();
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

    // --- DadosOrn.DBF --------------------------------------------------------

    void checkCompanies() {
        // Works in two stages. The file is first opened as a plain table to name every faulty
        // column; only when they are in order is it opened as CompanyList, which could otherwise
        // fail on the first of them.
        const char* file = kCompanyListFile;
        // The columns, as the file's own fields show them.
        {
            // The inner block and the Close at its end let go of the file before CompanyList opens
            // it again.
            dbf::DbfTable t("tbDadosOrn");
            t.SetFormats(formats_);
            t.SetFileName(folder_ + file);
            try {
                t.Open();
            } catch (const std::exception& e) {
                unreadable(file, e);
                return;
            }
            bool ok = true;
            for (const dbf::FixedField& fixed : kCompanyFields) {
                const char* name = fixed.name;
                const dbf::DbfField* c = t.FindField(name);
                if (!c) {
                    add(file, 0, {name}, Severity::Erro, "coluna_ausente",
                        "coluna ausente: a execu\xE7\xE3o n\xE3o abre a lista e termina com \"tbDadosOrn: Field '"
                            + std::string(name) + "' not found\"");
                    ok = false;
                } else if (c->DataType() != dbf::ftString) {
                    add(file, 0, {name}, Severity::Erro, "coluna_tipo",
                        "a coluna precisa ser de texto (C): a execu\xE7\xE3o n\xE3o abre a lista e termina com "
                        "\"tbDadosOrn: Type mismatch for field '" + std::string(name)
                            + "', expecting: String actual: " + dbf::fieldTypeName(c->DataType()) + "\"");
                    ok = false;
                }
            }
            // The code is compared with the submissions' COD_EMP byte for
            // byte, blanks that fill either column included.
            codEmpWidth_ = codEmpWidth();
            // ok is tested before c is used, because a missing column would leave it null. Without
            // a common COD_EMP width from the structure rows there is nothing to compare with.
            if (const dbf::DbfField* c = t.FindField("COD_SEG"); ok && codEmpWidth_ > 0 && c->Size() != codEmpWidth_) {
                add(file, 0, {"COD_SEG"}, Severity::Erro, "codigo_largura",
                    "a coluna tem " + number(c->Size()) + " caracteres e COD_EMP dos arquivos, " + number(codEmpWidth_)
                        + ": a execu\xE7\xE3o compara o c\xF3""digo com os brancos que completam as colunas, ent\xE3o "
                          "nenhuma empresa \xE9 encontrada; d\xEA \xE0 coluna " + number(codEmpWidth_) + " caracteres");
                // Switches off the length test on each row below, which would otherwise repeat
                // this one fault for every company.
                codEmpWidth_ = 0;
            }
            t.Close();
            if (!ok) return;
        }

        CompanyList list(formats_);
        struct Company {
            // The rows are copied out first, because the first row's year is compared with those
            // of all the others.
            std::int64_t record;
            bool deleted;
            std::string code, inivig;
        };
        std::vector<Company> companies;
        std::string ano;
        try {
            list.open(folder_);
            ano = list.anoAnalise();
            dbf::DbfTable& t = list.table();
            dbf::DbfField& codSeg = t.FieldByName("COD_SEG");
            dbf::DbfField& inivig = t.FieldByName("INIVIG");
            for (t.First(); !t.Eof(); t.Next())
                companies.push_back({t.RecNo(), t.CurrentDeleted(), codSeg.AsString(), inivig.AsString()});
            if (companies.empty()) {
                add(file, 0, {}, Severity::Erro, "sem_linhas",
                    "a lista de empresas n\xE3o tem linha: o per\xEDodo de an\xE1lise sai sem ano (\"01/01/ a 31/12/\") e "
                    "nenhuma empresa \xE9 encontrada");
            }
            for (const Company& c : companies) {
                if (c.deleted)
                    add(file, c.record, {}, Severity::Aviso, "linha_apagada",
                        "linha marcada como apagada: a execu\xE7\xE3o a l\xEA como qualquer outra (apagar n\xE3o a tira da "
                        "lista)");
                // Tells the first row by its record number. front() needs at least one company,
                // which holds inside this loop.
                const bool firstRow = c.record == companies.front().record;
                // For the first row this is the year as CompanyList gives it to the run; for the
                // others it is the trimmed cell. The views point into ano and companies, which
                // both outlive the loop.
                const std::string_view year = firstRow ? std::string_view(ano) : trimView(c.inivig);
                if (const std::string why = unusableYear(year); !why.empty()) {
                    if (firstRow)
                        add(file, c.record, {"INIVIG"}, Severity::Erro, "inivig_invalido",
                            why + ": o INIVIG da primeira linha \xE9 o ano do per\xEDodo de an\xE1lise (\"01/01/"
                                + std::string(year) + " a 31/12/" + std::string(year) + "\")");
                    else
                        add(file, c.record, {"INIVIG"}, Severity::Aviso, "inivig_invalido",
                            why + ": a execu\xE7\xE3o s\xF3 usa o da primeira linha, mas este n\xE3o serviria l\xE1");
                } else if (firstRow) {
                    // The run takes its year from the first row alone. Rows
                    // of companies that started earlier may carry an older
                    // year; a first row that most other rows contradict was
                    // probably not brought up to date.
                    std::map<std::string_view, int> others;
                    // Counts only other rows whose year could be used, so that blanks and typing
                    // errors have no say in what the majority is.
                    int usable = 0;
                    for (const Company& other : companies) {
                        const std::string_view otherYear = trimView(other.inivig);
                        if (other.record == c.record || !unusableYear(otherYear).empty()) continue;
                        ++others[otherYear];
                        ++usable;
                    }
                    // On a tie the smaller year wins, as the map is sorted and max_element keeps
                    // the first greatest.
                    const auto most = std::max_element(others.begin(), others.end(),
                                                       [](const auto& a, const auto& b) { return a.second < b.second; });
                    const auto same = others.find(year);
                    // Has to be strictly more than the rows that agree with the first. If it says
                    // 2023 and the others say 2024 three times and 2023 once, 3 beats 1 and the
                    // message says 3 of 4; at two against two there is no warning.
                    if (most != others.end() && most->second > (same == others.end() ? 0 : same->second))
                        add(file, c.record, {"INIVIG"}, Severity::Aviso, "inivig_diferente",
                            "INIVIG " + inQuotes(year) + " e, nas outras linhas, " + inQuotes(most->first) + " ("
                                + number(most->second) + " de " + number(usable)
                                + "): a execu\xE7\xE3o s\xF3 usa o da primeira linha, e o per\xEDodo de an\xE1lise sai "
                                  "\"01/01/" + std::string(year) + " a 31/12/" + std::string(year) + "\"");
                }
                // Trimmed, because blanks do not make a code complete: at a width of 5, 123
                // followed by two blanks counts as 3 and is reported, while 00123 passes.
                if (codEmpWidth_ > 0 && trimView(c.code).size() != static_cast<std::size_t>(codEmpWidth_))
                    add(file, c.record, {"COD_SEG"}, Severity::Erro, "codigo_incompleto",
                        "o c\xF3""digo " + inQuotes(c.code) + " n\xE3o preenche as " + number(codEmpWidth_)
                            + " posi\xE7\xF5""es: COD_EMP dos arquivos traz o c\xF3""digo com os zeros \xE0 esquerda, que "
                              "a execu\xE7\xE3o compara byte a byte, ent\xE3o esta empresa nunca \xE9 encontrada");
                // Asks the list itself, so the answer is the row the run would take. If records 2
                // and 7 share a code, the search gives 2 for both and only 7 is reported.
                const std::int64_t first = list.find(c.code, nullptr);
                if (first != c.record)
                    add(file, c.record, {"COD_SEG"}, Severity::Erro, "codigo_repetido",
                        "o c\xF3""digo " + inQuotes(c.code) + " j\xE1 est\xE1 na linha " + number(first)
                            + ": a execu\xE7\xE3o d\xE1 \xE0s remessas dessa empresa o nome da primeira, e esta linha nunca \xE9 "
                              "usada");
            }
            list.table().CheckUnchanged();
            list.close();
        } catch (const std::exception& e) {
            unreadable(file, e);
        }
    }

    // Why a year of the company list cannot be the run's year of analysis,
    // or empty when it can: four digits within the years a date may carry.
    std::string unusableYear(std::string_view year) const {
        // Tests from coarse to fine, so the digits are known to be four before they are turned
        // into a number below.
        if (year.empty()) return "INIVIG em branco";
        if (year.size() != 4 || !allDigits(year)) return "INIVIG " + inQuotes(year) + " n\xE3o \xE9 um ano de 4 algarismos";
        // Used only for the limits in the message; anoNaJanela makes the decision, from the same
        // current year.
        const AnoMesJanela w = anoMesJanela(currentYear_);
        const std::int32_t y = (year[0] - '0') * 1000 + (year[1] - '0') * 100 + (year[2] - '0') * 10 + (year[3] - '0');
        if (!anoNaJanela(y, currentYear_))
            return "INIVIG " + inQuotes(year) + " fora dos anos que a execu\xE7\xE3o aceita numa data (" + number(w.firstYear)
                   + " a " + number(w.lastYear) + ")";
        return {};
    }

    // The width of COD_EMP where every table's rule gives the same; 0 when
    // they differ or none does.
    int codEmpWidth() const {
        // 0 doubles as not found yet. Rules giving 5 and 5 answer 5, and 5 and 6 answer 0, as no
        // single width would then fit all tables. Only meant text rules with a tamanho are
        // counted, so the result is 0 if tabelas.dbf was not read.
        int width = 0;
        for (const TabelasRow& r : tabelas_) {
            if (!r.meant || r.row.campoTrim != "COD_EMP" || !r.row.isText || !r.row.tamanho) continue;
            if (width != 0 && width != *r.row.tamanho) return 0;
            width = *r.row.tamanho;
        }
        return width;
    }

    platform::FilePath folder_;
    const FormatSettings* formats_;
    int currentYear_;
    // 0 means that no width is known and turns off the checks of code length.
    int codEmpWidth_ = 0;
    CatalogueCheck out_;
    // Rows of other product lines: their records by file and product line.
    std::map<std::string, std::map<std::string, std::vector<std::int64_t>>> otherLines_;
    TableNames tables_;
    // Filled by checkTabelas and not resized after that, because byPosition, AnexosRow::field and
    // the value counts all hold pointers to its elements.
    std::vector<TabelasRow> tabelas_;
    // True only if tabelas.dbf was read to its end. An empty tabelas_ alone would not tell a file
    // without usable rows from one that failed.
    bool tabelasRead_ = false;
    int campoKeyWidth_ = static_cast<int>(kCampoKeyWidth);
};

} // namespace

// The clock is read once, so every year is judged against the same current year. Each call has its
// own Checker, and nothing carries over from one check to the next.
CatalogueCheck verificaCatalogo(const platform::FilePath& folder, const platform::Clock& clock,
                                const FormatSettings* formats) {
    return Checker(folder, clock.now().date.year, formats).run();
}

} // namespace ledra::validation
