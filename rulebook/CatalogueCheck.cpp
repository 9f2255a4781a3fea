/*
 * Runs the whole catalogue check and holds the steps its files share: judging columns, placing a
 * row by table and product line, and recording findings. verificaCatalogo builds a Checker for a
 * single run, which takes the rule files, the company list and the label in turn, then sums up the
 * rows of other product lines and sorts everything by file and row. Findings pass through add into
 * out_, and their severities and unreadable marks later decide the exit status.
 */
#include "rulebook/CatalogueCheck.h"

#include "base/Error.h"
#include "rulebook/CatalogueChecker.h"
#include "rulebook/CatalogueIdentity.h"

#include <algorithm>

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

bool CatalogueCheck::unreadable() const {
    return std::any_of(findings.begin(), findings.end(), [](const CatalogueFinding& f) { return f.unreadable; });
}

// The worst result wins, so the order of the tests matters. An unreadable file also carries an
// Erro, yet gives 3 and not 2; one Erro beside five Avisos gives 2.
int CatalogueCheck::exitStatus() const {
    if (unreadable()) return 3;
    if (erros() > 0) return 2;
    return avisos() > 0 ? 1 : 0;
}

namespace catalogue_check {

namespace {

// The first test is the one the load itself uses, so Ledra means exactly the rows it takes. Near
// is a cell the load refuses although it equals the product line's name once trimmed and
// upper-cased.
Ramo classifyRamo(std::string_view cell) {
    if (ramoApplies(cell)) return Ramo::Ledra;
    return upperCopy(trimView(cell)) == kRamoLedra ? Ramo::Near : Ramo::Other;
}

} // namespace

CatalogueCheck Checker::run() {
    checkTabelas();
    checkAnexos();
    checkCompanies();
    checkLabel();
    // Has to follow the file checks, because it reports what placeFindings gathered in otherLines_
    // along the way.
    otherLinesFindings();
    // A stable sort keeps the findings of one row in the order they were added. Findings about a
    // whole file have row 0 and so come before those of its rows.
    std::stable_sort(out_.findings.begin(), out_.findings.end(),
                     [](const CatalogueFinding& a, const CatalogueFinding& b) {
                         const int fa = fileOrder(a.file), fb = fileOrder(b.file);
                         if (fa != fb) return fa < fb;
                         return a.row < b.row;
                     });
    // out_ is a member, so it is moved out explicitly to avoid a copy. The Checker has no findings
    // left afterwards and serves for one run.
    return std::move(out_);
}

int Checker::fileOrder(const std::string& f) {
    if (f == kTabelasFile) return 0;
    if (f == kAnexosFile) return 1;
    if (f == kCatalogueLabelFile) return 3;
    // Any other name is taken as the company list, which sorts between the rule files and the
    // label.
    return 2;
}

// The label is no rule: a catalogue without one works the same, and is
// known by its digest alone.
void Checker::checkLabel() {
    // A failure to read the label becomes a finding instead of ending the check. It then counts as
    // an unreadable file and gives status 3, while a missing label is only information and changes
    // no status.
    try {
        if (!readCatalogueLabel(folder_))
            add(kCatalogueLabelFile, 0, {}, Severity::Informacao, "rotulo_ausente",
                "o cat\xE1logo n\xE3o tem r\xF3tulo (VERSAO.TXT ausente ou vazio): os resultados o identificam "
                "s\xF3 pelo resumo SHA-256 dos tr\xEAs arquivos");
    } catch (const std::exception& e) {
        unreadable(kCatalogueLabelFile, e);
    }
}

void Checker::add(const char* file, std::int64_t row, std::vector<std::string> columns, Severity s,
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
void Checker::otherLinesFindings() {
    // Both maps are ordered, so the text comes out the same for the same files. Records 3 and 7 of
    // a product line X read "'X': linhas 3, 7", and several product lines are joined by "; ".
    for (const auto& [file, lines] : otherLines_) {
        std::size_t rows = 0;
        std::string which;
        for (const auto& [ramo, records] : lines) {
            rows += records.size();
            which += (which.empty() ? "" : "; ") + inQuotes(ramo) + (records.size() == 1 ? ": linha " : ": linhas ");
            constexpr std::size_t kShown = 10;
            // At most ten records are written out per product line; the total in rows still counts
            // them all.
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

void Checker::unreadable(const char* file, const std::exception& e) {
    std::string message = std::string("o arquivo n\xE3o pode ser lido: ") + e.what();
    const std::string reason = reasonOf(e);
    if (!reason.empty()) message += " (motivo: " + reason + ")";
    add(file, 0, {}, Severity::Erro, "arquivo_ilegivel", std::move(message));
    // add takes no such mark, so it is set on the finding just appended; nothing may be added
    // between the two calls.
    out_.findings.back().unreadable = true;
}

// --- columns ---------------------------------------------------------------

// False when the rows cannot be read the way the load reads them.
bool Checker::checkColumns(CatalogueFile& f, const char* file, const std::vector<ColumnKind>& kinds) {
    bool ok = true;
    // kinds is read with the column's own index, so it needs an entry for each column of the file,
    // in the same order. The loop goes on after a fault so that one check reports all columns.
    for (std::size_t i = 0; i < f.columnCount(); ++i) {
        const char* name = f.columnName(static_cast<int>(i));
        const dbf::DbfField* c = f.table().FindField(name);
        if (!c) {
            add(file, 0, {name}, Severity::Erro, "coluna_ausente",
                "coluna ausente: a execu\xE7\xE3o termina com \"" + f.table().Name() + ": Field '" + name
                    + "' not found\"");
            ok = false;
            continue;
        }
        const int t = c->DataType();
        if (kinds[i] == ColumnKind::Text && t != dbf::ftString) {
            add(file, 0, {name}, Severity::Erro, "coluna_tipo",
                std::string("a coluna precisa ser de texto (C), e \xE9 do tipo ") + dbf::fieldTypeName(t)
                    + ": nomes e valores nunca coincidem com o texto que a execu\xE7\xE3o compara");
            ok = false;
        } else if (kinds[i] == ColumnKind::Number && t == dbf::ftString) {
            // Only a warning, and ok stays true: cells that hold an integer in digits still load,
            // so the rows are worth checking.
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
bool Checker::minWidth(CatalogueFile& f, const char* file, const char* column, int width, const std::string& why) {
    const dbf::DbfField* c = f.table().FindField(column);
    // A missing or non-text column passes here, since checkColumns is the step that reports those;
    // a second finding would only repeat it.
    if (!c || c->DataType() != dbf::ftString || c->Size() >= width) return true;
    add(file, 0, {column}, Severity::Erro, "coluna_estreita",
        "a coluna tem " + number(c->Size()) + " caracteres e precisa de pelo menos " + number(width) + ": "
            + why);
    return false;
}

// --- rows ------------------------------------------------------------------

RowPlace Checker::place(CatalogueFile& f, dbf::DbfField& tabela, dbf::DbfField& ramo) {
    RowPlace p;
    p.record = f.table().RecNo();
    p.deleted = f.table().CurrentDeleted();
    p.tabela = tabela.AsString();
    const std::string_view t = trimView(p.tabela);
    p.table = tables_.exact(t);
    // Must be set before the fallback below. A name that matches only once upper-cased then gets
    // its table's index while tableExact stays false, which keeps applies() false.
    p.tableExact = p.table >= 0;
    if (p.table < 0) p.table = tables_.nearly(t);
    p.ramo = classifyRamo(ramo.AsStringView());
    // Trimmed because it is the key under which other product lines are grouped: cells that differ
    // only in surrounding blanks share one group.
    p.ramoText = std::string(trimView(ramo.AsStringView()));
    return p;
}

// Findings every catalogue row shares: deleted, another product line, a
// table that is none of the eight, a table name in other letters.
// Answers whether the row is meant for one of the eight tables.
bool Checker::placeFindings(const char* file, const RowPlace& p) {
    // Does not end the checks, as a deleted row is still read by the run. It comes before the
    // product line test, so deleted rows of other lines are reported too.
    if (p.deleted)
        add(file, p.record, {}, Severity::Aviso, "linha_apagada",
            "linha marcada como apagada: a execu\xE7\xE3o a l\xEA como qualquer outra (apagar n\xE3o a tira do "
            "cat\xE1logo)");
    if (p.ramo == Ramo::Other) {
        // A row of another product line is remembered only when its table is one of the eight;
        // otherwise it is passed over without a finding. Near rows go on to the tests below.
        if (p.table >= 0) otherLines_[file][p.ramoText].push_back(p.record);
        return false;
    }
    if (p.table < 0) {
        add(file, p.record, {"tabela"}, Severity::Aviso, "tabela_desconhecida",
            "a tabela " + inQuotes(trimView(p.tabela)) + " n\xE3o \xE9 nenhuma das oito (" + tables_.list()
                + "): a linha nunca \xE9 lida");
        return false;
    }
    if (!p.tableExact)
        add(file, p.record, {"tabela"}, Severity::Erro, "tabela_grafia",
            inQuotes(trimView(p.tabela)) + " n\xE3o \xE9 o nome " + inQuotes(tables_.names[p.table])
                + ": a execu\xE7\xE3o compara o nome letra a letra, mai\xFAsculas distintas, e n\xE3o usa esta linha; "
                  "escreva " + tables_.names[p.table]);
    // A misspelt table name also ends here with true, so the row is still checked as a rule of the
    // table it was meant for, although the load skips it.
    return true;
}

} // namespace catalogue_check

// The clock is read once, so every year in one check is judged against the same current year.
CatalogueCheck verificaCatalogo(const platform::FilePath& folder, const platform::Clock& clock,
                                const FormatSettings* formats) {
    return catalogue_check::Checker(folder, clock.now().date.year, formats).run();
}

} // namespace ledra::validation
