// The catalogue check: each broken catalogue gives exactly its finding, and
// for every erro a run over a matching submission shows the harm the finding
// foretells, so the check and the run cannot drift apart.
#include "catalog/CsvTabela.h"
#include "catalog/Verificacao.h"
#include "dbf/DbfWriter.h"
#include "platform/Clock.h"
#include "platform/ReadOnlyFile.h"
#include "rulebook/CatalogueCheck.h"
#include "tests/support/CatalogueWriter.h"
#include "tests/support/TestSupport.h"
#include "validation/Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace ledra::test {
namespace {

using dbf::FieldSpec;
using validation::CatalogueCheck;
using validation::Severity;

// One catalogue file as columns and rows of texts, so a case can break any
// column or cell before it is written.
struct Table {
    // Cells are texts in column order, so a case can hold a number that the column cannot
    // represent or a name in the wrong case. Nothing is judged here; the DBF writer first sees the
    // cells in write.
    std::vector<FieldSpec> columns;
    std::vector<std::vector<std::string>> rows;
    // Runs parallel to rows: write takes the deletion mark of record i from deleted[i]. add and
    // removeIf therefore change both vectors together, and code that empties rows by hand must
    // empty this one too, as companyListWithoutRows does.
    std::vector<bool> deleted;

    // Matches the name exactly, case included, and throws when there is none, so a misspelt column
    // in a case ends the test instead of breaking the wrong cell. After removeColumn the indexes
    // of the later columns move down by one.
    std::size_t col(const std::string& name) const {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name == name) return i;
        throw std::logic_error("no column " + name);
    }
    void add(std::vector<std::string> row, bool isDeleted = false) {
        // Brings the row to the width of the table: missing cells become empty texts and surplus
        // ones are dropped. cell and removeColumn index rows without a check and depend on this.
        row.resize(columns.size());
        rows.push_back(std::move(row));
        deleted.push_back(isDeleted);
    }
    // The first row whose cells in the given columns hold the given texts.
    std::vector<std::string>& row(const std::vector<std::pair<std::string, std::string>>& match) {
        // An empty match fits the first row. The reference points into rows, so a later add or
        // removeIf can leave it dangling; the cases use it at once. Column names in the match go
        // through col and throw when unknown.
        for (auto& r : rows)
            if (std::all_of(match.begin(), match.end(),
                            [&](const auto& m) { return r[col(m.first)] == m.second; }))
                return r;
        // A row is found by what its cells hold now. Once a case has changed a key cell, the old
        // text no longer finds the row and this throws; look it up by the new text.
        throw std::logic_error("no such row");
    }
    // Its record number, from 1.
    int number(const std::vector<std::pair<std::string, std::string>>& match) {
        // row returns a reference into the vector's own storage, so its distance from data() is
        // the index: the second row gives 1, plus 1 is record 2. Rows marked deleted count as
        // well, since they are still written to the file. It is not const because row is not, and
        // for that reason some cases take the Catalogue by value.
        return static_cast<int>(&row(match) - rows.data()) + 1;
    }
    std::string& cell(const std::vector<std::pair<std::string, std::string>>& match, const std::string& column) {
        return row(match)[col(column)];
    }
    void removeIf(const std::function<bool(const std::vector<std::string>&)>& pred) {
        // Walks from the last row to the first, so an erase shifts rows that were already looked
        // at. Testing before decrementing lets the unsigned index stop after row 0 without
        // wrapping round.
        for (std::size_t i = rows.size(); i-- > 0;)
            if (pred(rows[i])) {
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
                // The mark goes with its row; leaving it would move the marks of the later rows
                // onto their neighbours.
                deleted.erase(deleted.begin() + static_cast<std::ptrdiff_t>(i));
            }
    }
    // Takes the column out of the definition and its cell out of each row, so the remaining cells
    // stay under their own columns. The index is fetched before the column is erased, because col
    // could not find it afterwards.
    void removeColumn(const std::string& name) {
        const std::size_t c = col(name);
        columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(c));
        for (auto& r : rows) r.erase(r.begin() + static_cast<std::ptrdiff_t>(c));
    }
    void write(const std::string& path) const {
        dbf::DbfWriter w(columns);
        // Rows marked deleted are written too, with their mark, so a row's place in the vector
        // stays its record number in the file.
        for (std::size_t i = 0; i < rows.size(); ++i) w.addRecord(rows[i], deleted[i]);
        w.writeFile(path);
    }
};

// Binary mode keeps the text byte for byte, with no translation of line ends. The stream is a
// temporary, so the file is closed and complete when the statement ends.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// AT_SOB comes first, so its six rules are records 1 to 6 of tabelas.dbf and its six values
// records 1 to 6 of anexos.dbf. With eight tables of six rows both files hold 48 records, and a
// row that a case appends is record 49.
const char* const kTables[] = {"AT_SOB", "SA_SOB", "AT_MOR", "SA_MOR", "AT_INV", "SA_INV", "BE_REN", "SB_REN"};

// The fields every table of the test catalogue has, with the rules that
// make a sound catalogue: each rule kind once, a depende, a numeric domain.
std::vector<FieldSpec> submissionFields() {
    // The order here is the ORDEM of the rules, 1 to 6. A run compares a submission with the rules
    // by position, so a change here must be made in the rules and in kGoodRecord as well.
    return {{"COD_EMP", 'C', 5}, {"SEXO", 'C', 1},      {"TABUA", 'C', 8},
            {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8}, {"PERIODIC", 'N', 1}};
}

// Starts as a catalogue in which the check finds nothing. A case breaks it in memory, and write
// then puts it on disk; the same object, still broken, later gives the row numbers the findings
// must carry.
struct Catalogue {
    Table tabelas{tabelasColumns(), {}, {}};
    Table anexos{anexosColumns(10), {}, {}};
    Table empresas{companyColumns(), {}, {}};

    Catalogue() {
        for (const char* t : kTables) {
            //                tabela ramo    campo        depende tipo tam  dom nulo data pos zeros ordem zesq soma
            tabelas.add({t, "LEDRA", "COD_EMP", "", "1", "5", "0", "0", "0", "0", "0", "1", "1", "0"});
            // DOMINIO is 1, so the field's values must be listed in anexos, here M and F. The
            // other fields with DOMINIO 1 are TABUA and PERIODIC.
            tabelas.add({t, "LEDRA", "SEXO", "", "1", "1", "1", "0", "0", "0", "0", "2", "0", "0"});
            // DEPENDE names SEXO, so a value of TABUA is valid together with the SEXO of the same
            // record. The anexos rows below carry that SEXO in VALOR2.
            tabelas.add({t, "LEDRA", "TABUA", "SEXO", "1", "8", "1", "0", "0", "0", "0", "3", "0", "0"});
            tabelas.add({t, "LEDRA", "DATA_NASC", "", "1", "8", "0", "0", "1", "0", "0", "4", "0", "0"});
            tabelas.add({t, "LEDRA", "DATA_INGR", "", "1", "8", "0", "0", "1", "0", "1", "5", "0", "0"});
            // A number has TAMANHO 0 and its domain values are still texts. The spelling counts:
            // the value 1 must be listed as "1", as numberValueWithALeadingZero shows with "01".
            tabelas.add({t, "LEDRA", "PERIODIC", "", "3", "0", "1", "0", "0", "0", "0", "6", "0", "0"});
            anexos.add({t, "LEDRA", "SEXO", "M", ""});
            anexos.add({t, "LEDRA", "SEXO", "F", ""});
            // AT2000M is listed with the qualifier M and AT2000F with F. kGoodRecord carries the
            // first pair; the record named female in cases carries the second.
            anexos.add({t, "LEDRA", "TABUA", "AT2000M", "M"});
            anexos.add({t, "LEDRA", "TABUA", "AT2000F", "F"});
            anexos.add({t, "LEDRA", "PERIODIC", "1", ""});
            anexos.add({t, "LEDRA", "PERIODIC", "2", ""});
        }
        // Company 00001 is the one the test records carry in COD_EMP, and it is the first row,
        // whose INIVIG gives the period its year. The second row lets cases tell a broken first
        // row from a broken later one.
        empresas.add({"00001", "SEGURADORA TESTE", "2026", "2026"});
        empresas.add({"00002", "OUTRA SEGURADORA", "2026", "2026"});
    }

    // Record number (from 1) of the tabelas row of AT_SOB's field.
    int atSob(const std::string& campo) const {
        // Looks at cells 0 and 2, TABELA and CAMPO, and not at the RAMO, so it also finds a row
        // whose RAMO a case has broken or set to another product line. A case that changes TABELA
        // must use Table::number instead. In the sound catalogue SEXO gives 2 and PERIODIC gives
        // 6.
        for (std::size_t i = 0; i < tabelas.rows.size(); ++i)
            if (tabelas.rows[i][0] == "AT_SOB" && tabelas.rows[i][2] == campo) return static_cast<int>(i) + 1;
        throw std::logic_error("no AT_SOB rule " + campo);
    }
    // Wants the value as it stands after the break: with F changed to f, atSobValue("SEXO", "f")
    // gives 2, while asking for "F" throws. VALOR1 is compared whole, leading blanks included.
    int atSobValue(const std::string& campo, const std::string& valor) const {
        for (std::size_t i = 0; i < anexos.rows.size(); ++i)
            if (anexos.rows[i][0] == "AT_SOB" && anexos.rows[i][2] == campo && anexos.rows[i][3] == valor)
                return static_cast<int>(i) + 1;
        throw std::logic_error("no AT_SOB value " + campo + " " + valor);
    }
    // Gives a cell to assign to. The row is found by TABELA and CAMPO, so after a case has
    // overwritten one of these, a second call for the same field throws or finds another row.
    std::string& rule(const std::string& campo, const std::string& column) {
        return tabelas.cell({{"TABELA", "AT_SOB"}, {"CAMPO", campo}}, column);
    }
    // Finds the row by CAMPO and VALOR1 as they stand, so a case that changes several cells of one
    // row must leave these two to the last.
    std::string& value(const std::string& campo, const std::string& valor, const std::string& column) {
        return anexos.cell({{"TABELA", "AT_SOB"}, {"CAMPO", campo}, {"VALOR1", valor}}, column);
    }

    // A sound catalogue is labelled; none: no VERSAO.TXT.
    std::optional<std::string> label = std::string("2026.1");

    // Writes all the catalogue files into one folder under the names the check reports. Without a
    // label VERSAO.TXT is not created, and the check then adds a finding of its own, so the cases
    // keep the label in place.
    void write(const TempDir& dir) const {
        tabelas.write(dir.file("tabelas.dbf"));
        anexos.write(dir.file("anexos.dbf"));
        empresas.write(dir.file("DadosOrn.DBF"));
        if (label) writeText(dir.file("VERSAO.TXT"), *label + "\r\n");
    }
};

// The check and the runs share one day, and so the years a date may carry:
// 1900 to 2031.
const platform::FixedClock kClock{DateTime{{2026, 12, 22}, 10, 20, 30}};

// A validation run of the survival kind over an active file of one record.
struct RunResult {
    // The run fills host and outcome in place, so what it put there before an exception is still
    // available to a check. An empty error means that the run returned normally, which a rejected
    // structure also does.
    RecordingHost host;
    validation::RunOutcome outcome;
    std::string error;

    // Throws for a field the run did not judge. Returning an empty outcome instead would let a
    // check for zero errors pass on a field that was not looked at.
    const validation::FieldOutcome& field(const std::string& name) const {
        for (const auto& f : outcome.active.fields)
            if (f.name == name) return f;
        throw std::logic_error("no field " + name + " in the outcome");
    }
    // Compares whole lines, and the text names AT_SOB, so it answers for runs of kind 0, the kind
    // runOn uses.
    bool structureRejected() const {
        return std::find(host.lines.begin(), host.lines.end(), "Erro: estrutura incorreta na tabela AT_SOB")
               != host.lines.end();
    }
};

using Record = std::vector<std::string>;
// In the order of submissionFields. With the sound catalogue no field of this record counts an
// erroNulo or erroDom, so an error in a case's run comes from the break alone.
const Record kGoodRecord{"00001", "M", "AT2000M", "19800101", "20200101", "1"};

// Writes the submission into the catalogue's own folder and runs over it. A case must therefore
// call this after the check, or the check would see a folder with one more file. Other fields may
// be given when the file has to fit a broken rule.
RunResult runOn(const TempDir& dir, const Record& record = kGoodRecord,
          const std::vector<FieldSpec>& fields = submissionFields()) {
    dbf::DbfWriter w(fields);
    w.addRecord(record);
    w.writeFile(dir.file("AT_SOB.DBF"));
    RunResult r;
    // The environment holds a pointer to these settings, so they must live until the run has
    // ended; a temporary would not do.
    const FormatSettings formats = FormatSettings::brazilian();
    // Kind 0 goes with the AT_SOB file. exitsPath is left as it is, so these runs are given no
    // file of exits.
    validation::RunInput in;
    in.kind = 0;
    in.activePath = dir.file("AT_SOB.DBF");
    validation::RunEnvironment env;
    env.catalogFolder = dir.folder();
    env.formats = &formats;
    // The same clock that the check receives, so both accept the same years.
    env.clock = &kClock;
    try {
        // An exception becomes the text in error and does not leave the function, because for
        // several cases that text is the harm they look for.
        validation::executaCritica(in, env, r.host, &r.outcome);
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    return r;
}

struct Expected {
    // Compared field by field with a finding of the check. The message is left out: the test asks
    // just that there is one.
    std::string file;
    int row;  // 0: the whole file
    std::string code;
    Severity severity;
    // Spelled as the finding spells them, since the comparison is exact: lower case for
    // tabelas.dbf and anexos.dbf ("depende"), upper case for DadosOrn.DBF ("FIMVIG").
    std::vector<std::string> columns;
};

// The parts are used in order: breakIt changes a sound catalogue, the files are written and
// checked, expected is asked about the broken catalogue, and harm runs a submission over the same
// folder.
struct Case {
    const char* name;
    // Receives a fresh sound catalogue for each case, so no break carries over into another.
    std::function<void(Catalogue&)> breakIt;
    // The findings, given the catalogue as broken (for row numbers).
    std::function<std::vector<Expected>(const Catalogue&)> expected;
    // For an erro: what a run over a matching submission shows.
    std::function<void(const TempDir&)> harm;
};

// GoogleTest finds this by the argument's type and prints the case's name; without it a failure
// would show the struct as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Gives one line per finding for the failure messages, such as "tabelas.dbf:2 tipo_invalido [tipo
// ] " followed by the message, so a failed case shows what the check did find.
std::string describe(const CatalogueCheck& c) {
    std::string s;
    for (const auto& f : c.findings) {
        s += f.file + ":" + std::to_string(f.row) + " " + f.code + " [";
        for (const auto& col : f.columns) s += col + " ";
        s += "] " + f.message + "\n";
    }
    return s;
}

const Severity E = Severity::Erro;
const Severity A = Severity::Aviso;
const Severity I = Severity::Informacao;

std::vector<Case> cases() {
    using Rows = std::vector<Expected>;
    // A rejected structure is a normal end of the run: it writes its line and throws nothing. The
    // empty error is checked first, so a run that broke off for another reason does not pass for a
    // rejection.
    auto structureRejected = [](const TempDir& dir) {
        const RunResult r = runOn(dir);
        EXPECT_EQ(r.error, "");
        EXPECT_TRUE(r.structureRejected()) << r.host.text();
    };
    // Despite the name the error must equal the text in full. The text is captured by value,
    // because the returned function is called long after this one has returned.
    auto endsWith = [](std::string text) {
        return [text](const TempDir& dir) {
            const RunResult r = runOn(dir);
            EXPECT_EQ(r.error, text);
        };
    };
    // A record that the sound catalogue passes counts a domain error.
    auto domainError = [](std::string field, Record record) {
        // The file has one record, so the count must be exactly 1. The two ASSERTs come first
        // because field throws when the run did not get as far as judging the fields.
        return [field, record](const TempDir& dir) {
            const RunResult r = runOn(dir, record);
            ASSERT_EQ(r.error, "");
            ASSERT_FALSE(r.structureRejected());
            EXPECT_EQ(r.field(field).erroDom, 1) << field;
        };
    };
    // The run writes the first row's year into its period line as it stands.
    auto periodReads = [](std::string year) {
        // The period is the second line the run writes; the size is checked before it is indexed.
        // Host lines are single-byte text, so the accented letters are one byte each, unlike the
        // UTF-8 of the command's output.
        return [year](const TempDir& dir) {
            const RunResult r = runOn(dir);
            ASSERT_GE(r.host.lines.size(), 2u);
            EXPECT_EQ(r.host.lines[1], "Per\xEDodo de an\xE1lise: 01/01/" + year + " a 31/12/" + year);
        };
    };
    // Differs from kGoodRecord in SEXO and in the TABUA that goes with it. It is for the cases
    // that spoil the value F, which a record with M would not touch.
    const Record female{"00001", "F", "AT2000F", "19800101", "20200101", "1"};

    // The test compares the whole list of findings by position, so a case's change must cause no
    // side finding. Where one change would drag in a second fault, the case adjusts another cell
    // as well.
    return {
        {"tabelasColumnMissing", [](Catalogue& c) { c.tabelas.removeColumn("DEPENDE"); },
         [](const Catalogue&) { return Rows{{"tabelas.dbf", 0, "coluna_ausente", E, {"depende"}}}; },
         endsWith("tbTabelas: Field 'depende' not found")},
        {"tabelasTextColumnNumeric", [](Catalogue& c) { c.tabelas.columns[0] = {"TABELA", 'N', 10}; },
         [](const Catalogue&) { return Rows{{"tabelas.dbf", 0, "coluna_tipo", E, {"tabela"}}}; },
         structureRejected},
        {"tabelasNameColumnNarrow", [](Catalogue& c) { c.tabelas.columns[0].length = 5; },
         [](const Catalogue&) { return Rows{{"tabelas.dbf", 0, "coluna_estreita", E, {"tabela"}}}; },
         structureRejected},
        {"numberColumnAsText",
         [](Catalogue& c) { c.tabelas.columns[c.tabelas.col("SOMA")] = {"SOMA", 'C', 2}; },
         [](const Catalogue&) { return Rows{{"tabelas.dbf", 0, "coluna_numerica_em_texto", A, {"soma"}}}; }, nullptr},
        {"numberCellOutOfRange",
         [](Catalogue& c) {
             // The column is widened so that the eleven digits fit and reach the reader whole. It
             // stays numeric: the value itself is at fault, being far above 2147483647, the most a
             // 32-bit Integer holds. The zeros in the other rows remain readable.
             c.tabelas.columns[c.tabelas.col("SOMA")] = {"SOMA", 'N', 12};
             c.rule("SEXO", "SOMA") = "99999999999";
         },
         [](const Catalogue& c) { return Rows{{"tabelas.dbf", c.atSob("SEXO"), "valor_ilegivel", E, {"soma"}}}; },
         endsWith("Overflow while converting variant of type (Int64) into type (Integer)")},
        {"tabelaInLowerCase", [](Catalogue& c) { c.rule("SEXO", "TABELA") = "at_sob"; },
         [](Catalogue c) {
             // number needs a Catalogue it may modify, hence the parameter by value. atSob would
             // throw here, since no AT_SOB row for SEXO is left; the row is looked up under its
             // broken name and is still record 2.
             return Rows{{"tabelas.dbf", c.tabelas.number({{"TABELA", "at_sob"}}), "tabela_grafia", E, {"tabela"}}};
         },
         structureRejected},
        {"ramoInLowerCaseLeavesAGap", [](Catalogue& c) { c.rule("SEXO", "RAMO") = "ledra"; },
         [](const Catalogue& c) { return Rows{{"tabelas.dbf", c.atSob("SEXO"), "ramo_grafia", E, {"ramo"}}}; },
         structureRejected},
        {"ramoInLowerCaseBeyondTheTable",
         [](Catalogue& c) {
             // The row would take position 7, after the six that are in use. Losing it leaves 1 to
             // 6 complete, so the finding is an aviso; the case before loses SEXO at position 2,
             // which leaves a hole and is an erro.
             c.tabelas.add({"AT_SOB", "Ledra", "COD_FUNDO", "", "1", "4", "0", "0", "0", "0", "0", "7", "0", "0"});
         },
         [](const Catalogue& c) { return Rows{{"tabelas.dbf", c.atSob("COD_FUNDO"), "ramo_grafia", A, {"ramo"}}}; },
         nullptr},
        {"otherRamo",
         [](Catalogue& c) {
             // A row of another RAMO is not a misspelling of LEDRA, so it is information. The
             // finding has row 0 because one line covers the whole file, however many such rows
             // there are.
             c.tabelas.add({"AT_SOB", "PREV", "COD_FUNDO", "", "1", "4", "0", "0", "0", "0", "0", "7", "0", "0"});
         },
         [](const Catalogue&) { return Rows{{"tabelas.dbf", 0, "outro_ramo", I, {"ramo"}}}; },
         nullptr},
        {"unknownTable",
         [](Catalogue& c) {
             c.tabelas.add({"AT_XYZ", "LEDRA", "COD_EMP", "", "1", "5", "0", "0", "0", "0", "0", "1", "1", "0"});
         },
         [](const Catalogue& c) {
             // The row was appended last, so its record number is the number of rows, 49. The
             // order is that of the broken catalogue; before the break the result would be 48.
             return Rows{{"tabelas.dbf", static_cast<int>(c.tabelas.rows.size()), "tabela_desconhecida", A, {"tabela"}}};
         },
         nullptr},
        {"deletedRule", [](Catalogue& c) { c.tabelas.deleted[static_cast<std::size_t>(c.atSob("SEXO") - 1)] = true; },
         [](const Catalogue& c) { return Rows{{"tabelas.dbf", c.atSob("SEXO"), "linha_apagada", A, {}}}; }, nullptr},
        {"campoInLowerCase", [](Catalogue& c) { c.rule("SEXO", "CAMPO") = "sexo"; },
         [](Catalogue c) {
             // Looks the row up by its new CAMPO, "sexo", since the old one is gone. It is still
             // record 2: a break in a cell does not move the row.
             const int row = c.tabelas.number({{"TABELA", "AT_SOB"}, {"CAMPO", "sexo"}});
             return Rows{{"tabelas.dbf", row, "campo_grafia", E, {"campo"}}};
         },
         structureRejected},
        {"campoWithABlankInside", [](Catalogue& c) { c.rule("DATA_INGR", "CAMPO") = "DATA INGR"; },
         [](Catalogue c) {
             const int row = c.tabelas.number({{"TABELA", "AT_SOB"}, {"CAMPO", "DATA INGR"}});
             return Rows{{"tabelas.dbf", row, "campo_grafia", E, {"campo"}}};
         },
         structureRejected},
        {"positionTwice",
         [](Catalogue& c) {
             // A second rule for position 6, which PERIODIC already holds. It has DOMINIO 0,
             // unlike PERIODIC, and that difference lets the run show which of the two rules does
             // the judging. The finding names the later row, record 49.
             c.tabelas.add({"AT_SOB", "LEDRA", "PERIOD_X", "", "3", "0", "0", "1", "0", "0", "0", "6", "0", "0"});
         },
         [](const Catalogue& c) {
             return Rows{{"tabelas.dbf", c.atSob("PERIOD_X"), "posicao_repetida", E, {"tabela", "ordem"}}};
         },
         [](const TempDir& dir) {
             // A file written after the second rule passes the structure
             // check, and is judged by the first rule's domain.
             auto fields = submissionFields();
             // Index 5 is PERIODIC, the sixth field. Only its name changes; type and width still
             // fit both rules.
             fields[5].name = "PERIOD_X";
             // The 7 is not among the values 1 and 2 of PERIODIC, while PERIOD_X asks for no
             // domain. One erroDom counted under PERIODIC therefore proves that the first rule was
             // applied to a column named after the second.
             const RunResult r = runOn(dir, {"00001", "M", "AT2000M", "19800101", "20200101", "7"}, fields);
             ASSERT_EQ(r.error, "");
             EXPECT_FALSE(r.structureRejected()) << r.host.text();
             EXPECT_EQ(r.field("PERIODIC").erroDom, 1);
         }},
        {"positionGap", [](Catalogue& c) { c.rule("PERIODIC", "ORDEM") = "7"; },
         [](const Catalogue&) { return Rows{{"tabelas.dbf", 0, "posicao_lacuna", E, {"tabela", "ordem"}}}; },
         structureRejected},
        {"positionZero",
         [](Catalogue& c) {
             // Positions start at 1. Here the six sound rules still fill 1 to 6, so the added rule
             // with ORDEM 0 is the one thing wrong, and the run rejects the structure all the
             // same.
             c.tabelas.add({"AT_SOB", "LEDRA", "DATA_X", "", "1", "8", "0", "1", "0", "0", "0", "0", "0", "0"});
         },
         [](const Catalogue& c) { return Rows{{"tabelas.dbf", c.atSob("DATA_X"), "ordem_invalida", E, {"ordem"}}}; },
         structureRejected},
        {"tableWithoutRules",
         [](Catalogue& c) {
             // Both files lose their AT_SOB rows. Values left in anexos without a rule are a fault
             // of their own, as valueForNoField shows, and this case is to give a single finding.
             c.tabelas.removeIf([](const auto& r) { return r[0] == "AT_SOB"; });
             c.anexos.removeIf([](const auto& r) { return r[0] == "AT_SOB"; });
         },
         [](const Catalogue&) { return Rows{{"tabelas.dbf", 0, "tabela_sem_regras", E, {"tabela"}}}; },
         structureRejected},
        {"tipoNoFieldHas", [](Catalogue& c) { c.rule("SEXO", "TIPO") = "2"; },
         [](const Catalogue& c) { return Rows{{"tabelas.dbf", c.atSob("SEXO"), "tipo_invalido", E, {"tipo"}}}; },
         structureRejected},
        {"tamanhoNoTextHas", [](Catalogue& c) { c.rule("SEXO", "TAMANHO") = "0"; },
         [](const Catalogue& c) {
             // SEXO is a text, TIPO 1, and a text needs a width. The finding names both columns
             // because neither is wrong by itself: TAMANHO 0 is right for the number PERIODIC.
             return Rows{{"tabelas.dbf", c.atSob("SEXO"), "tamanho_invalido", E, {"tipo", "tamanho"}}};
         },
         structureRejected},
        {"tamanhoOfANumber", [](Catalogue& c) { c.rule("PERIODIC", "TAMANHO") = "1"; },
         [](const Catalogue& c) {
             // The reverse of the case before: a number must have TAMANHO 0, even though the DBF
             // column PERIODIC is one digit wide.
             return Rows{{"tabelas.dbf", c.atSob("PERIODIC"), "tamanho_invalido", E, {"tipo", "tamanho"}}};
         },
         structureRejected},
        {"flagOutsideZeroAndOne", [](Catalogue& c) { c.rule("SEXO", "NULO") = "2"; },
         [](const Catalogue& c) { return Rows{{"tabelas.dbf", c.atSob("SEXO"), "flag_valor", A, {"nulo"}}}; }, nullptr},
        {"flagWithoutValue", [](Catalogue& c) { c.rule("SEXO", "ZEROS") = ""; },
         [](const Catalogue& c) { return Rows{{"tabelas.dbf", c.atSob("SEXO"), "flag_sem_valor", A, {"zeros"}}}; },
         nullptr},
        {"lengthRuleOnANumber", [](Catalogue& c) { c.rule("PERIODIC", "ZEROSESQ") = "1"; },
         [](const Catalogue& c) {
             return Rows{{"tabelas.dbf", c.atSob("PERIODIC"), "tamanho_em_nao_texto", A, {"zerosesq", "tipo"}}};
         },
         nullptr},
        {"yearMonthOnAWidthOf10",
         [](Catalogue& c) { c.rule("DATA_NASC", "TAMANHO") = "10"; },
         [](const Catalogue& c) {
             return Rows{{"tabelas.dbf", c.atSob("DATA_NASC"), "anomes_largura", A, {"data", "tamanho"}}};
         },
         nullptr},
        {"yearMonthOnADateField",
         [](Catalogue& c) {
             // The width is set to 0 together with the type, so the 8 that belonged to the text
             // does not stay behind and the change of type is the one thing reported.
             c.rule("DATA_INGR", "TIPO") = "9";
             c.rule("DATA_INGR", "TAMANHO") = "0";
         },
         [](const Catalogue& c) {
             return Rows{{"tabelas.dbf", c.atSob("DATA_INGR"), "anomes_em_data", A, {"data", "tipo"}}};
         },
         nullptr},
        {"dominioWithoutValues",
         [](Catalogue& c) { c.anexos.removeIf([](const auto& r) { return r[0] == "AT_SOB" && r[2] == "PERIODIC"; }); },
         [](const Catalogue& c) {
             // The rows are missing from anexos.dbf, yet the finding points to the rule in
             // tabelas.dbf that asks for them, record 6. With no value listed, even the 1 of
             // kGoodRecord counts as a domain error.
             return Rows{{"tabelas.dbf", c.atSob("PERIODIC"), "dominio_sem_valores", E, {"dominio"}}};
         },
         domainError("PERIODIC", kGoodRecord)},
        {"dependeNamesNoField", [](Catalogue& c) { c.rule("TABUA", "DEPENDE") = "SEXX"; },
         [](const Catalogue& c) { return Rows{{"tabelas.dbf", c.atSob("TABUA"), "depende_inexistente", E, {"depende"}}}; },
         endsWith("tbDados: Field 'SEXX' not found")},

        {"anexosColumnMissing", [](Catalogue& c) { c.anexos.removeColumn("VALOR2"); },
         [](const Catalogue&) { return Rows{{"anexos.dbf", 0, "coluna_ausente", E, {"valor2"}}}; },
         endsWith("tbAnexos: Field 'valor2' not found")},
        {"valor1ColumnNarrow", [](Catalogue& c) { c.anexos.columns[c.anexos.col("VALOR1")].length = 6; },
         [](const Catalogue&) { return Rows{{"anexos.dbf", 0, "coluna_estreita", E, {"valor1"}}}; },
         domainError("SEXO", kGoodRecord)},
        {"valor2ColumnNarrow", [](Catalogue& c) { c.anexos.columns[c.anexos.col("VALOR2")].length = 1; },
         [](const Catalogue&) { return Rows{{"anexos.dbf", 0, "coluna_estreita", E, {"valor2"}}}; },
         domainError("SEXO", kGoodRecord)},
        {"campoKeyNarrowerThanTabelas", [](Catalogue& c) { c.anexos.columns[c.anexos.col("CAMPO")].length = 9; },
         [](const Catalogue&) { return Rows{{"anexos.dbf", 0, "coluna_estreita", E, {"campo"}}}; },
         domainError("SEXO", kGoodRecord)},
        {"valueForNoField", [](Catalogue& c) { c.value("SEXO", "F", "CAMPO") = "SEX"; },
         [](const Catalogue& c) {
             // The value F has moved to a field SEX that has no rule. The domain of SEXO is left
             // with M alone, so the harm needs a record with F; kGoodRecord would pass.
             return Rows{{"anexos.dbf", c.atSobValue("SEX", "F"), "campo_sem_regra", E, {"tabela", "campo"}}};
         },
         domainError("SEXO", female)},
        {"valueInLowerCase", [](Catalogue& c) { c.value("SEXO", "F", "VALOR1") = "f"; },
         [](const Catalogue& c) { return Rows{{"anexos.dbf", c.atSobValue("SEXO", "f"), "valor_minusculo", E, {"valor1"}}}; },
         domainError("SEXO", female)},
        {"valueLongerThanTheKey", [](Catalogue& c) { c.value("TABUA", "AT2000M", "VALOR1") = "AT2000MXX"; },
         [](const Catalogue& c) {
             // The value has nine characters and the field TABUA is eight wide, so no submission
             // can carry it in full.
             return Rows{{"anexos.dbf", c.atSobValue("TABUA", "AT2000MXX"), "valor_longo", E, {"valor1"}}};
         },
         [](const TempDir& dir) {
             // The meant value cannot be told from any other of the same first 8.
             const RunResult r = runOn(dir, {"00001", "M", "AT2000MX", "19800101", "20200101", "1"});
             ASSERT_EQ(r.error, "");
             // Here the harm is an error that is not counted: AT2000MX is in no row of the
             // catalogue, yet it passes because it equals the first eight characters of AT2000MXX.
             // The other domain cases expect a count of 1.
             EXPECT_EQ(r.field("TABUA").erroDom, 0);
         }},
        {"valueWithALeadingBlank", [](Catalogue& c) { c.value("SEXO", "M", "VALOR1") = " M"; },
         [](const Catalogue& c) {
             return Rows{{"anexos.dbf", c.atSobValue("SEXO", " M"), "valor_branco_inicial", E, {"valor1"}}};
         },
         domainError("SEXO", kGoodRecord)},
        {"numberValueWithALeadingZero", [](Catalogue& c) { c.value("PERIODIC", "1", "VALOR1") = "01"; },
         [](const Catalogue& c) {
             // The number 1 of the record does not match the text "01", although both mean the
             // same number. That is why the spelling is an erro and the run counts a domain error.
             return Rows{{"anexos.dbf", c.atSobValue("PERIODIC", "01"), "valor_numerico_grafia", E, {"valor1"}}};
         },
         domainError("PERIODIC", kGoodRecord)},
        {"qualifierWithoutDepende", [](Catalogue& c) { c.value("SEXO", "M", "VALOR2") = "X"; },
         [](const Catalogue& c) {
             // SEXO depends on no other field, so nothing in a record can match the qualifier X,
             // and the value M is lost to it.
             return Rows{{"anexos.dbf", c.atSobValue("SEXO", "M"), "qualificador_sem_depende", E, {"valor2"}}};
         },
         domainError("SEXO", kGoodRecord)},
        {"dependeWithoutQualifier", [](Catalogue& c) { c.value("TABUA", "AT2000M", "VALOR2") = ""; },
         [](const Catalogue& c) {
             // The opposite of the case before: TABUA depends on SEXO, and an empty qualifier does
             // not stand for any SEXO. The record's M finds no AT2000M that goes with it.
             return Rows{{"anexos.dbf", c.atSobValue("TABUA", "AT2000M"), "depende_sem_qualificador", E, {"valor2"}}};
         },
         domainError("TABUA", kGoodRecord)},
        {"valueForAFieldWithoutDominio",
         [](Catalogue& c) { c.anexos.add({"AT_SOB", "LEDRA", "COD_EMP", "00001", ""}); },
         [](const Catalogue& c) {
             return Rows{{"anexos.dbf", static_cast<int>(c.anexos.rows.size()), "valores_sem_dominio", A, {"campo"}}};
         },
         nullptr},
        {"valueRamoInLowerCaseBesideOthers", [](Catalogue& c) { c.anexos.add({"AT_SOB", "ledra", "SEXO", "I", ""}); },
         [](const Catalogue& c) {
             // Ignoring this row costs the value I, but M and F remain for SEXO under LEDRA, so it
             // is an aviso. When no value of the field is left, as in the next case, the same
             // spelling is an erro.
             return Rows{{"anexos.dbf", static_cast<int>(c.anexos.rows.size()), "ramo_grafia", A, {"ramo"}}};
         },
         nullptr},
        {"onlyValueRamoInLowerCase",
         [](Catalogue& c) {
             // Both values of PERIODIC are misspelt, so its domain is empty for the run. This is
             // the one case with two findings, records 5 and 6 in file order, and the check does
             // not add a dominio_sem_valores on top.
             c.value("PERIODIC", "1", "RAMO") = "ledra";
             c.value("PERIODIC", "2", "RAMO") = "ledra";
         },
         [](const Catalogue& c) {
             return Rows{{"anexos.dbf", c.atSobValue("PERIODIC", "1"), "ramo_grafia", E, {"ramo"}},
                         {"anexos.dbf", c.atSobValue("PERIODIC", "2"), "ramo_grafia", E, {"ramo"}}};
         },
         domainError("PERIODIC", kGoodRecord)},
        {"valueOfAnotherRamo", [](Catalogue& c) { c.anexos.add({"AT_SOB", "PREV", "SEXO", "I", ""}); },
         [](const Catalogue&) {
             return Rows{{"anexos.dbf", 0, "outro_ramo", I, {"ramo"}}};
         },
         nullptr},

        {"companyListWithoutRows", [](Catalogue& c) { c.empresas.rows.clear(); c.empresas.deleted.clear(); },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 0, "sem_linhas", E, {}}}; },
         [](const TempDir& dir) {
             // An empty company list does not stop the run. It goes on with an empty year, which
             // shows as gaps in the period line, and with an empty company name.
             const RunResult r = runOn(dir);
             ASSERT_GE(r.host.lines.size(), 2u);
             EXPECT_EQ(r.host.lines[1], "Per\xEDodo de an\xE1lise: 01/01/ a 31/12/");
             EXPECT_EQ(r.outcome.nomeEmpresa, "");
         }},
        {"companyYearBlank", [](Catalogue& c) { c.empresas.rows[0][2] = ""; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 1, "inivig_invalido", E, {"INIVIG"}}}; },
         [](const TempDir& dir) {
             const RunResult r = runOn(dir);
             ASSERT_GE(r.host.lines.size(), 2u);
             EXPECT_EQ(r.host.lines[1], "Per\xEDodo de an\xE1lise: 01/01/ a 31/12/");
         }},
        {"companyYearNotANumber", [](Catalogue& c) { c.empresas.rows[0][2] = "20X6"; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 1, "inivig_invalido", E, {"INIVIG"}}}; },
         [](const TempDir& dir) {
             // The run copies the four characters without reading them as a number, so the X ends
             // up in the period line and no error is raised.
             const RunResult r = runOn(dir);
             ASSERT_GE(r.host.lines.size(), 2u);
             EXPECT_EQ(r.host.lines[1], "Per\xEDodo de an\xE1lise: 01/01/20X6 a 31/12/20X6");
         }},
        {"laterCompanyYearBlank", [](Catalogue& c) { c.empresas.rows[1][2] = ""; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 2, "inivig_invalido", A, {"INIVIG"}}}; }, nullptr},
        // A first year the run cannot use is written into the period as it
        // stands; one of the other rows is only never used.
        {"companyYearTwoDigits", [](Catalogue& c) { c.empresas.rows[0][2] = "26"; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 1, "inivig_invalido", E, {"INIVIG"}}}; },
         periodReads("26")},
        {"companyYearZeros", [](Catalogue& c) { c.empresas.rows[0][2] = "0000"; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 1, "inivig_invalido", E, {"INIVIG"}}}; },
         periodReads("0000")},
        {"companyYearNines", [](Catalogue& c) { c.empresas.rows[0][2] = "9999"; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 1, "inivig_invalido", E, {"INIVIG"}}}; },
         periodReads("9999")},
        {"companyYearBefore1900", [](Catalogue& c) { c.empresas.rows[0][2] = "1899"; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 1, "inivig_invalido", E, {"INIVIG"}}}; },
         periodReads("1899")},
        {"companyYearPastTheWindow", [](Catalogue& c) { c.empresas.rows[0][2] = "2032"; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 1, "inivig_invalido", E, {"INIVIG"}}}; },
         periodReads("2032")},
        {"laterCompanyYearPastTheWindow", [](Catalogue& c) { c.empresas.rows[1][2] = "9999"; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 2, "inivig_invalido", A, {"INIVIG"}}}; }, nullptr},
        {"laterCompanyYearTwoDigits", [](Catalogue& c) { c.empresas.rows[1][2] = "26"; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 2, "inivig_invalido", A, {"INIVIG"}}}; }, nullptr},
        {"firstCompanyYearDiffers", [](Catalogue& c) { c.empresas.rows[0][2] = "2025"; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 1, "inivig_diferente", A, {"INIVIG"}}}; }, nullptr},
        {"firstCompanyYearDiffersFromMostRows",
         [](Catalogue& c) {
             // The first row has 2025 and the other three have 2026, 2025 and 2026. Two of three
             // contradict it, which is a majority, so it is an aviso although one row agrees.
             c.empresas.rows[0][2] = "2025";
             c.empresas.add({"00003", "TERCEIRA SEGURADORA", "2025", "2026"});
             c.empresas.add({"00004", "QUARTA SEGURADORA", "2026", "2026"});
         },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 1, "inivig_diferente", A, {"INIVIG"}}}; }, nullptr},
        {"companyCodeTwice", [](Catalogue& c) { c.empresas.add({"00001", "NOME NOVO", "2026", "2026"}); },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 3, "codigo_repetido", E, {"COD_SEG"}}}; },
         [](const TempDir& dir) {
             const RunResult r = runOn(dir);
             // The run takes the name from the first row with the code, not from the newer one.
             // The text is 16 characters long, and the comparison stops there, so anything after
             // the name, such as padding, is left out.
             EXPECT_EQ(r.outcome.nomeEmpresa.substr(0, 16), "SEGURADORA TESTE");
         }},
        {"companyCodeColumnWider", [](Catalogue& c) { c.empresas.columns[0].length = 6; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 0, "codigo_largura", E, {"COD_SEG"}}}; },
         [](const TempDir& dir) {
             const RunResult r = runOn(dir);
             // The record's code is read correctly, but no name is found: the five characters
             // 00001 do not match a key column of six. The finding concerns the column, so its row
             // is 0.
             EXPECT_EQ(r.outcome.codEmpresa, "00001");
             EXPECT_EQ(r.outcome.nomeEmpresa, "");
         }},
        {"companyCodeWithoutItsZeros", [](Catalogue& c) { c.empresas.rows[0][0] = "1"; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 1, "codigo_incompleto", E, {"COD_SEG"}}}; },
         [](const TempDir& dir) {
             const RunResult r = runOn(dir);
             // The list has "1" and the record "00001". Codes are compared as texts, so the
             // company is not found and its name stays empty.
             EXPECT_EQ(r.outcome.nomeEmpresa, "");
         }},
        {"companyColumnMissing", [](Catalogue& c) { c.empresas.removeColumn("FIMVIG"); },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 0, "coluna_ausente", E, {"FIMVIG"}}}; },
         endsWith("tbDadosOrn: Field 'FIMVIG' not found")},
        {"companyColumnNotText", [](Catalogue& c) { c.empresas.columns[2] = {"INIVIG", 'N', 4}; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 0, "coluna_tipo", E, {"INIVIG"}}}; },
         endsWith("tbDadosOrn: Type mismatch for field 'INIVIG', expecting: String actual: Integer")},
        {"companyDeleted", [](Catalogue& c) { c.empresas.deleted[1] = true; },
         [](const Catalogue&) { return Rows{{"DadosOrn.DBF", 2, "linha_apagada", A, {}}}; }, nullptr},
    };
}

class CatalogueCheckCase : public ::testing::TestWithParam<Case> {};

TEST_P(CatalogueCheckCase, GivesExactlyItsFindingAndTheRunShowsTheHarm) {
    const Case& tc = GetParam();
    Catalogue c;
    // The order matters: break, write, check, and only then the harm, whose run puts AT_SOB.DBF
    // into the same folder. The catalogue must not change after it is written, or the expected row
    // numbers would no longer be those of the files.
    tc.breakIt(c);
    TempDir dir;
    c.write(dir);
    const CatalogueCheck check = validation::verificaCatalogo(dir.folder(), kClock);

    const std::vector<Expected> want = tc.expected(c);
    // Fatal on purpose of the loop below, which indexes the findings by the expected list and
    // would read past the end of a shorter one.
    ASSERT_EQ(check.findings.size(), want.size()) << describe(check);
    bool anyErro = false, anyAviso = false;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& f = check.findings[i];
        EXPECT_EQ(f.file, want[i].file) << describe(check);
        EXPECT_EQ(f.row, want[i].row) << describe(check);
        EXPECT_EQ(f.code, want[i].code) << describe(check);
        EXPECT_EQ(f.severity, want[i].severity) << describe(check);
        EXPECT_EQ(f.columns, want[i].columns) << describe(check);
        EXPECT_FALSE(f.message.empty());
        anyErro = anyErro || want[i].severity == Severity::Erro;
        anyAviso = anyAviso || want[i].severity == Severity::Aviso;
    }
    // The worst finding decides: 2 with an erro, otherwise 1 with an aviso, otherwise 0, so
    // information alone leaves 0. Status 3, for a file that could not be read, has its own tests
    // below.
    EXPECT_EQ(check.exitStatus(), anyErro ? 2 : anyAviso ? 1 : 0);
    // Every erro foretells a harm; an aviso needs none.
    ASSERT_EQ(anyErro, static_cast<bool>(tc.harm));
    // Comes last because an ASSERT that fails inside the harm leaves that function alone and does
    // not stop this one.
    if (tc.harm) tc.harm(dir);
}

// The name becomes part of the test's name, so GoogleTest requires it to be unique in the list and
// made of letters, digits and underscores, with no blanks.
INSTANTIATE_TEST_SUITE_P(BrokenCatalogues, CatalogueCheckCase, ::testing::ValuesIn(cases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CatalogueCheck, SoundCatalogueGivesNothingAndItsRunIsClean) {
    TempDir dir;
    Catalogue().write(dir);
    const CatalogueCheck check = validation::verificaCatalogo(dir.folder(), kClock);
    EXPECT_TRUE(check.findings.empty()) << describe(check);
    EXPECT_EQ(check.exitStatus(), 0);

    // The baseline for the harms: the same record over an unbroken catalogue raises no error.
    // Without it a domain error in a case could come from the record and not from the break.
    const RunResult r = runOn(dir);
    EXPECT_EQ(r.error, "");
    EXPECT_FALSE(r.structureRejected());
    for (const auto& f : r.outcome.active.fields) {
        EXPECT_EQ(f.erroNulo, 0) << f.name;
        EXPECT_EQ(f.erroDom, 0) << f.name;
    }
}

// The company list's years are held to the years a date may carry, which
// the clock passed in decides: 1900 to five years after the current one.
TEST(CatalogueCheck, CompanyYearsAtTheEndsOfTheWindowPass) {
    struct YearCase {
        const char* year;
        int currentYear;
        bool erro;
    };
    // For 2026 the window ends at 2031, so 2031 passes and 2032 does not. The last two move the
    // clock: in 2027 the end is 2032 and that year passes, in 2025 it is 2030 and 2031 is refused.
    const YearCase years[] = {{"1900", 2026, false}, {"1899", 2026, true},  {"2031", 2026, false},
                              {"2032", 2026, true},  {"2032", 2027, false}, {"2031", 2025, true}};
    for (const YearCase& y : years) {
        Catalogue c;
        // All rows get the same year, so none differs from the others and inivig_diferente cannot
        // mix into the result.
        for (auto& row : c.empresas.rows) row[2] = y.year;
        TempDir dir;
        c.write(dir);
        const platform::FixedClock clock{DateTime{{y.currentYear, 1, 1}, 0, 0, 0}};
        const CatalogueCheck check = validation::verificaCatalogo(dir.folder(), clock);
        const std::string trace = std::string("'") + y.year + "' in " + std::to_string(y.currentYear);
        if (!y.erro) {
            EXPECT_TRUE(check.findings.empty()) << trace << describe(check);
            continue;
        }
        // The first row's is an erro; the second's, the same year, an aviso.
        ASSERT_EQ(check.findings.size(), 2u) << trace << describe(check);
        EXPECT_EQ(check.findings[0].severity, Severity::Erro) << trace;
        EXPECT_EQ(check.findings[0].code, "inivig_invalido") << trace;
        EXPECT_EQ(check.findings[1].severity, Severity::Aviso) << trace;
        // The message states the window it applied. For the last case, the year 2031 seen in 2025,
        // it must contain "(1900 a 2030)".
        const std::string window = "(1900 a " + std::to_string(y.currentYear + 5) + ")";
        EXPECT_NE(check.findings[0].message.find(window), std::string::npos) << check.findings[0].message;
    }
}

// A company that started in an earlier year carries that year; only a first
// row that most of the others contradict is suspect, and a tie is not.
TEST(CatalogueCheck, LaterRowsOfOtherYearsAloneAreNoFinding) {
    // The first row has 2026, the second 2026 and the added one 2025 or 2024. One of two later
    // rows disagrees, which is the tie; compare firstCompanyYearDiffersFromMostRows, where two of
    // three do.
    for (const char* later : {"2025", "2024"}) {
        Catalogue c;
        c.empresas.add({"00003", "TERCEIRA SEGURADORA", later, "2026"});
        TempDir dir;
        c.write(dir);
        const CatalogueCheck check = validation::verificaCatalogo(dir.folder(), kClock);
        EXPECT_TRUE(check.findings.empty()) << later << describe(check);
    }
}

TEST(CatalogueCheck, AFileThatCannotBeReadGivesStatus3) {
    TempDir dir;
    Catalogue().write(dir);
    std::filesystem::remove(dir.file("anexos.dbf"));
    const CatalogueCheck check = validation::verificaCatalogo(dir.folder(), kClock);
    // Just one finding: the rules whose values were in the missing file do not each add a
    // dominio_sem_valores, so the cause is not buried under its consequences.
    ASSERT_EQ(check.findings.size(), 1u) << describe(check);
    EXPECT_EQ(check.findings[0].file, "anexos.dbf");
    EXPECT_EQ(check.findings[0].code, "arquivo_ilegivel");
    EXPECT_NE(check.findings[0].message.find("DbfTable.Open: Open error"), std::string::npos);
    EXPECT_NE(check.findings[0].message.find("(motivo: "), std::string::npos) << check.findings[0].message;
    EXPECT_EQ(check.exitStatus(), 3);
}

TEST(CatalogueCheck, AReadErrorPartWayGivesStatus3WithTheSystemsReason) {
    TempDir dir;
    Catalogue().write(dir);
    platform::setReadFault({"anexos.dbf", 400, EIO, -1});
    const CatalogueCheck check = validation::verificaCatalogo(dir.folder(), kClock);
    // The fault is state of the file layer, shared by the whole process. It is cleared before the
    // first ASSERT, since a failed ASSERT returns at once and would leave the fault set for the
    // tests that follow.
    platform::clearReadFault();
    ASSERT_FALSE(check.findings.empty());
    // The unreadable file is expected as the last finding. Others may come before it, so the
    // number of findings is not fixed, and the ASSERT above makes sure that there is a last one.
    const auto& f = check.findings.back();
    EXPECT_EQ(f.file, "anexos.dbf") << describe(check);
    EXPECT_EQ(f.code, "arquivo_ilegivel");
    EXPECT_TRUE(f.unreadable);
    EXPECT_NE(f.message.find("(motivo: "), std::string::npos) << f.message;
    EXPECT_EQ(check.exitStatus(), 3);
}

// The shipped catalogue, built from its sources, passes its own check: its
// rows of another product line are worth a line of information, no aviso.
TEST(CatalogueCheck, ShippedCatalogueHasNoErroAndNoAviso) {
    TempDir dir;
    for (const char* name : {"tabelas", "anexos", "DadosOrn"}) {
        const std::string src = std::string(QVD_SOURCE_DIR) + "/catalog/" + name + ".csv";
        // The company list has its extension in capitals, the other two in lower case. On a file
        // system that tells case apart, the names must be exactly these for the files to be found.
        const std::string target = dir.file(std::string(name) + (name[0] == 'D' ? ".DBF" : ".dbf"));
        catalogo::montaDbf(catalogo::leCsv(readFile(src), src)).writeFile(target);
    }
    // Its label lives beside its sources.
    writeText(dir.file("VERSAO.TXT"), readFile(std::string(QVD_SOURCE_DIR) + "/catalog/VERSAO.TXT"));
    const CatalogueCheck check = validation::verificaCatalogo(dir.folder(), kClock);
    EXPECT_EQ(check.erros(), 0) << describe(check);
    EXPECT_EQ(check.avisos(), 0) << describe(check);
    EXPECT_EQ(check.informacoes(), 2) << describe(check);
    for (const auto& f : check.findings) {
        EXPECT_EQ(f.code, "outro_ramo") << describe(check);
        EXPECT_EQ(f.severity, Severity::Informacao);
    }
    EXPECT_EQ(check.exitStatus(), 0);
}

// However many rows of other product lines a file holds, they make one line
// of information, which names them and leaves the status alone.
TEST(CatalogueCheck, RowsOfOtherProductLinesAreOneLineOfInformationPerFile) {
    // The three foreign rows of tabelas become records 49, 50 and 51. They share ORDEM 7, two of
    // them in one table, and still give no posicao_repetida, because rows of another RAMO take no
    // part in the other tests.
    Catalogue c;
    for (const char* field : {"COD_FUNDO", "COD_PLANO2"})
        c.tabelas.add({"AT_SOB", "PREV", field, "", "1", "4", "0", "0", "0", "0", "0", "7", "0", "0"});
    c.tabelas.add({"SA_SOB", "VIDA", "COD_FUNDO", "", "1", "4", "0", "0", "0", "0", "0", "7", "0", "0"});
    c.anexos.add({"AT_SOB", "PREV", "SEXO", "I", ""});
    TempDir dir;
    c.write(dir);
    const CatalogueCheck check = validation::verificaCatalogo(dir.folder(), kClock);
    ASSERT_EQ(check.findings.size(), 2u) << describe(check);
    // With 51 rows the message reads 'PREV': linhas 49, 50; 'VIDA': linha 51. Rows are grouped by
    // product line across tables, and the word linha is singular when a group has one row.
    const std::string tabelasRows = std::to_string(c.tabelas.rows.size());
    const auto& t = check.findings[0];
    EXPECT_EQ(t.file, "tabelas.dbf");
    EXPECT_EQ(t.row, 0);
    EXPECT_EQ(t.message, "3 linhas de outras linhas de produtos ('PREV': linhas "
                             + std::to_string(c.tabelas.rows.size() - 2) + ", " + std::to_string(c.tabelas.rows.size() - 1)
                             + "; 'VIDA': linha " + tabelasRows
                             + ") n\xE3o se aplicam: valem s\xF3 as linhas de ramo LEDRA");
    EXPECT_EQ(check.findings[1].file, "anexos.dbf");
    // rfind with start 0 can match at the beginning alone, so this asks whether the message starts
    // with the text. It also covers the singular "1 linha" for a file with one such row.
    EXPECT_EQ(check.findings[1].message.rfind("1 linha de outras linhas de produtos ('PREV': linha ", 0), 0u);
    EXPECT_EQ(check.exitStatus(), 0);

    std::ostringstream out, err;
    // The same folder through the command. The information is listed, and the closing line still
    // says that no problem was found. Findings hold single-byte text, while the command writes
    // UTF-8, so the accented words are searched for as UTF-8.
    EXPECT_EQ(catalogo::verificaCatalogo({"--verificar", dir.folder()}, out, err), 0);
    EXPECT_NE(out.str().find("informação"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Nenhum problema encontrado."), std::string::npos) << out.str();
    std::ostringstream json;
    EXPECT_EQ(catalogo::verificaCatalogo({"--json", "--verificar", dir.folder()}, json, err), 0);
    EXPECT_NE(json.str().find("\"informacoes\": 2"), std::string::npos) << json.str();
    EXPECT_NE(json.str().find("\"gravidade\": \"informação\""), std::string::npos) << json.str();
}

TEST(CatalogueCheck, TextListingIsAlignedAndJsonCarriesTheSameFindings) {
    Catalogue c;
    // An aviso in tabelas.dbf and an erro in anexos.dbf, both at record 2. The files are listed in
    // that order, not by severity, and the erro decides the status 2.
    c.rule("SEXO", "NULO") = "2";
    c.value("SEXO", "F", "VALOR1") = "f";
    TempDir dir;
    c.write(dir);
    std::ostringstream out, err;
    const int status = catalogo::verificaCatalogo({"--verificar", dir.folder()}, out, err);
    EXPECT_EQ(status, 2);
    std::istringstream lines(out.str());
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    // One line that is not checked here, the column headings, the two findings and the total.
    ASSERT_EQ(all.size(), 5u) << out.str();
    // The first 52 characters are four columns of 14, 8, 20 and 10. The message after them is not
    // compared, as its wording is free. The blanks typed in the next lines fit a record number of
    // one digit; both are 2 here.
    EXPECT_EQ(all[1].substr(0, 52), "Arquivo       Linha   Colunas             Gravidade ");
    EXPECT_EQ(all[2].substr(0, 52), "tabelas.dbf   " + std::to_string(c.atSob("SEXO")) + "       nulo                aviso     ");
    EXPECT_EQ(all[3].substr(0, 52), "anexos.dbf    " + std::to_string(c.atSobValue("SEXO", "f")) + "       valor1              erro      ");
    EXPECT_EQ(all[4], "Total: 1 erro, 1 aviso");
    EXPECT_NE(all[3].find("minúsculas"), std::string::npos);  // UTF-8 at the edge

    std::ostringstream json;
    EXPECT_EQ(catalogo::verificaCatalogo({"--json", "--verificar", dir.folder()}, json, err), 2);
    const std::string j = json.str();
    EXPECT_NE(j.find("\"codigo\": \"valor_minusculo\""), std::string::npos) << j;
    EXPECT_NE(j.find("\"gravidade\": \"aviso\""), std::string::npos) << j;
    EXPECT_NE(j.find("\"status\": 2"), std::string::npos) << j;

    std::ostringstream none;
    // A second folder is one argument too many. The command answers with its usage status, which
    // is not one of the results of a check.
    EXPECT_EQ(catalogo::verificaCatalogo({"--verificar", "a", "b"}, none, err), catalogo::kVerificacaoUso);
}

// A catalogue without a label works the same: the check says so in a line
// of information, which changes no status; a label file that is there but
// cannot be read is a file the check could not read.
TEST(CatalogueCheck, AMissingLabelIsInformationAnUnreadableOneStatus3) {
    // No file at all, and a file that holds nothing but blanks and line ends: both count as a
    // missing label and give the same finding.
    for (const std::optional<std::string>& label : {std::optional<std::string>(), std::optional<std::string>(" \r\n")}) {
        TempDir dir;
        Catalogue c;
        c.label = label;
        c.write(dir);
        const CatalogueCheck check = validation::verificaCatalogo(dir.folder(), kClock);
        ASSERT_EQ(check.findings.size(), 1u) << describe(check);
        EXPECT_EQ(check.findings[0].file, "VERSAO.TXT");
        EXPECT_EQ(check.findings[0].code, "rotulo_ausente");
        EXPECT_EQ(check.findings[0].severity, Severity::Informacao);
        EXPECT_EQ(check.exitStatus(), 0);
    }
    TempDir dir;
    Catalogue c;
    // Without the label write leaves the name VERSAO.TXT free. A file of that name would be in the
    // way of the directory made below.
    c.label.reset();
    c.write(dir);
    // A directory under the label's name is there but cannot be read as a file, which separates
    // this case from a missing label: the finding is marked unreadable and the status goes from 0
    // to 3.
    std::filesystem::create_directory(dir.file("VERSAO.TXT"));
    const CatalogueCheck check = validation::verificaCatalogo(dir.folder(), kClock);
    ASSERT_EQ(check.findings.size(), 1u) << describe(check);
    EXPECT_EQ(check.findings[0].file, "VERSAO.TXT");
    EXPECT_TRUE(check.findings[0].unreadable);
    EXPECT_EQ(check.exitStatus(), 3);
}

} // namespace
} // namespace ledra::test
