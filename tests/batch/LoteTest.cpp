// qvd-lote run as the user runs it, on trees of submissions written in the
// test: the rows it gives for every kind and every fault, the same summary
// whatever the workers or the parts, an interrupt and --retomar, a manifest's
// refusals, the join's refusals, an output that cannot be written.
#include "batch/Batch.h"
#include "platform/ExecutableFolder.h"
#include "platform/FilePath.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace {

namespace fs = std::filesystem;
using ledra::batch::Row;
using ledra::test::SeamVariable;
using ledra::test::TempDir;
using ledra::test::utf8Path;
using Result = ledra::test::ChildResult;

// Examples, catalogue files and programs are looked for beside the running test executable.
// lotePath and criticaPath join folder and program name with nothing between them, so they need
// executableFolder's text to end in a separator.
fs::path binFolder() { return utf8Path(ledra::platform::executableFolder()); }
std::string lotePath() { return ledra::platform::executableFolder() + ledra::test::programFile("qvd-lote"); }
std::string criticaPath() { return ledra::platform::executableFolder() + ledra::test::programFile("qvd-critica"); }

// Creates the missing parents and replaces a file already there. Binary mode keeps line ends and
// Windows-1252 bytes as given on every platform, and the temporary stream is closed when the
// statement ends, so a child started next reads the complete text.
void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The shipped examples of a kind, as the build wrote them with the
// project's DBF writer, copied (other suites open the build's own files).
void copyPair(const fs::path& folder, const std::string& active, const std::string& exits,
              const std::string& activeAs = {}, const std::string& exitsAs = {}) {
    // copy_file throws when the target exists, so a pair goes into a folder once under a given
    // name; two different kinds can share a folder. An empty activeAs or exitsAs keeps the
    // example's own name.
    fs::create_directories(folder);
    fs::copy_file(binFolder() / "examples" / (active + ".DBF"), folder / (activeAs.empty() ? active + ".DBF" : activeAs));
    fs::copy_file(binFolder() / "examples" / (exits + ".DBF"), folder / (exitsAs.empty() ? exits + ".DBF" : exitsAs));
}

// A catalogue of its own and a root "envios" of submissions.
struct Tree {
    // Declared first because catalog and root are built from its path; members are initialised in
    // the order of their declaration.
    TempDir dir;
    fs::path catalog = dir.path() / "catalogo";
    fs::path root = dir.path() / "envios";

    // The catalogue is copied, not used in place, because some tests append bytes to it or relabel
    // it, and the build's own must stay as it was. A file the build did not make is skipped. The
    // root is not created here: it comes into being with the first submission copied below it.
    Tree() {
        fs::create_directories(catalog);
        for (const char* f : {"tabelas.dbf", "anexos.dbf", "DadosOrn.DBF", "VERSAO.TXT"})
            if (fs::exists(binFolder() / f)) fs::copy_file(binFolder() / f, catalog / f);
    }
    // Only forms the path, as UTF-8 text fit for an argument; nothing is created, so a test can
    // check afterwards whether the program made the folder.
    std::string out(const std::string& name) const { return ledra::platform::utf8Text(dir.path() / name); }
    // Takes the arguments by value so that it can put the tree's own catalogue ahead of them. Runs
    // of --juntar call runChild directly instead, as they are given no catalogue.
    Result lote(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--catalogo", ledra::platform::utf8Text(catalog)});
        return ledra::test::runChild(lotePath(), args);
    }
    // Every kind in a folder of its own.
    void everyKind() const {
        // In order of identifier these come out as inv, mor, ren, sob, whatever the order of
        // copying. Tests that stop or block the batch at a certain submission count on that order.
        copyPair(root / "sob", "AT_SOB", "SA_SOB");
        copyPair(root / "mor", "AT_MOR", "SA_MOR");
        copyPair(root / "inv", "AT_INV", "SA_INV");
        copyPair(root / "ren", "BE_REN", "SB_REN");
    }
    // A receipt of the survival example, made by qvd-critica.
    std::string receipt() const {
        // Made over the build's examples and not over a copy in the tree. It still matches any
        // submission made by copyPair, since the copies have the same bytes, and it stops matching
        // once those bytes change.
        const fs::path r = dir.path() / "recibo.json";
        const Result made = ledra::test::runChild(
            criticaPath(), {"--tipo", "0", "--ativos", ledra::platform::utf8Text(binFolder() / "examples" / "AT_SOB.DBF"), "--saidas",
                            ledra::platform::utf8Text(binFolder() / "examples" / "SA_SOB.DBF"), "--catalogo",
                            ledra::platform::utf8Text(catalog), "--comprovante", ledra::platform::utf8Text(r)});
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a string cannot do. Status 1 is what the shipped examples give when they are
        // validated.
        EXPECT_EQ(made.status, 1) << made.err;
        return ledra::test::readFile(r);
    }
};

// Reads lote.json back with the batch's own reader, so that tests compare rows field by field and
// not as text.
ledra::batch::ReadSummary summaryOf(const std::string& folder) {
    return ledra::batch::readSummaryJson(ledra::test::readFile(utf8Path(folder) / "lote.json"));
}

// The rows with the fields that name where their outputs went cleared.
std::vector<Row> placeless(std::vector<Row> rows) {
    // Works on its own copy, so the caller's rows keep their folders. Needed to compare a joined
    // summary with a whole run: the joined rows point into the parts' folders, and everything else
    // in them must be equal.
    for (Row& r : rows) r.folder.clear();
    return rows;
}

// lote.csv without its last column, the outputs' folder.
std::vector<std::string> csvWithoutFolder(const std::string& folder) {
    std::vector<std::string> lines = ledra::test::linesOf(ledra::test::readFile(utf8Path(folder) / "lote.csv"));
    // Cuts at the last semicolon, which is right only while the folder is the last column and
    // holds no semicolon itself. A line without one is kept whole, since rfind then gives npos.
    for (std::string& l : lines) l = l.substr(0, l.rfind(';'));
    return lines;
}

// Every file under a folder, by its path relative to it.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
    // Keys use forward slashes on every platform, so two trees can be compared name by name.
    // Folders are not recorded: an empty one left behind makes no difference to a comparison.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().lexically_relative(folder).generic_string()] = ledra::test::readFile(e.path());
    return files;
}

// The moments a run writes (the report's clock lines, the summary's and the
// receipt's times, lote.json's) put aside.
std::string withoutClock(std::string text) {
    // The duration is matched with its key, so "duracaoSegundos": 0.25 and "duracaoSegundos":
    // 1.5e-2 both become a single #. Anything else that differs between two runs stays visible to
    // the comparison.
    static const std::regex moment(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d|\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d|"duracaoSegundos": [0-9.e+-]+)");
    return std::regex_replace(text, moment, "#");
}

struct Expected {
    const char* id;
    int status;
    const char* receipt;  // "nenhum", "confere", "difere"
    const char* error;    // a part of the row's error; "" for none
};

// One tree holds good submissions, faulty ones and things to be passed over, and a single run must
// give a row for each of the first two. The faults must stay in their own rows: the batch ends
// with status 3, yet every other submission is validated and has its outputs.
TEST(LoteTest, TreeOfEveryKindWithFaultsGivesTheRowsExpected) {
    Tree t;
    t.everyKind();
    // Two kinds in one folder, names in lower case: one row each, outputs
    // in a folder per kind.
    copyPair(t.root / "duas", "AT_SOB", "SA_SOB", "at_sob.dbf", "Sa_Sob.Dbf");
    // With two kinds in a folder each row's identifier gains # and the number of its kind, here
    // envios/duas#0 and envios/duas#3; a folder with one kind keeps the plain path.
    copyPair(t.root / "duas", "BE_REN", "SB_REN");
    // Half a pair is still a submission: it must give a row of status 3 naming the absent file,
    // and not vanish from the summary.
    writeText(t.root / "falta" / "AT_MOR.DBF", ledra::test::readFile(binFolder() / "examples" / "AT_MOR.DBF"));
    copyPair(t.root / "naodbf", "AT_SOB", "SA_SOB");
    // Has to follow copyPair, which would throw on finding the name taken; writeText replaces the
    // copied table.
    writeText(t.root / "naodbf" / "AT_SOB.DBF", "isto não é uma tabela\n");
    // A folder where a table should be: it cannot be read as a file (tests
    // run as root, where a mode of 000 stops nothing).
    fs::create_directories(t.root / "ilegivel" / "AT_SOB.DBF");
    fs::copy_file(binFolder() / "examples" / "SA_SOB.DBF", t.root / "ilegivel" / "SA_SOB.DBF");
    const std::string receipt = t.receipt();
    copyPair(t.root / "recibo" / "bom", "AT_SOB", "SA_SOB");
    // The mixed case is deliberate: the receipt must be found by its name in any case, and the row
    // expects "confere".
    writeText(t.root / "recibo" / "bom" / "Comprovante.JSON", receipt);
    copyPair(t.root / "recibo" / "errado", "AT_SOB", "SA_SOB");
    // Searching from AT_SOB.DBF picks the active file's digest, not another's. The offset 11 is
    // the 8 characters of "sha256" with its quotes plus the 3 of the colon, the space and the
    // opening quote; 64 hexadecimal digits follow.
    const std::string digest = receipt.substr(receipt.find("\"sha256\"", receipt.find("AT_SOB.DBF")) + 11, 64);
    std::string wrong = receipt;
    // 64 characters replace 64, so the receipt remains well formed and is refused only when its
    // digest is compared with the file's, which the row must report as the active file.
    wrong.replace(wrong.find(digest), 64, std::string(64, '0'));
    writeText(t.root / "recibo" / "errado" / "comprovante.json", wrong);
    copyPair(t.root / "recibo" / "ilegivel", "AT_SOB", "SA_SOB");
    // Not valid JSON. A receipt that cannot be understood counts as one that differs, and the
    // submission itself is still validated, with status 1.
    writeText(t.root / "recibo" / "ilegivel" / "comprovante.json", "{");
    // A receipt of one kind where the folder holds two names the kind.
    writeText(t.root / "duas" / "comprovante-0.json", receipt);
    // The batch's own outputs inside the root are passed over.
    copyPair(t.root / "saida", "AT_MOR", "SA_MOR");
#ifndef _WIN32
    // The pair lies outside the root and is reachable only through the link. No envios/atalho row
    // is expected, so the walk must not follow links to folders.
    copyPair(t.dir.path() / "fora", "AT_INV", "SA_INV");
    fs::create_directory_symlink(t.dir.path() / "fora", t.root / "atalho");
#endif

    const Result r = t.lote({"--saida", ledra::platform::utf8Text(t.root / "saida"), ledra::platform::utf8Text(t.root)});
    EXPECT_EQ(r.status, 3) << r.err;
    // Listed in the order the summary must have, since rows are matched to it by position.
    const Expected expected[] = {
        {"envios/duas#0", 1, "confere", ""},
        {"envios/duas#3", 1, "nenhum", ""},
        {"envios/falta", 3, "nenhum", "falta o arquivo de saídas SA_MOR.DBF"},
        {"envios/ilegivel", 3, "nenhum", "AT_SOB.DBF"},
        {"envios/inv", 1, "nenhum", ""},
        {"envios/mor", 1, "nenhum", ""},
        {"envios/naodbf", 3, "nenhum", "not DBF"},
        {"envios/recibo/bom", 1, "confere", ""},
        {"envios/recibo/errado", 1, "difere", "arquivo de ativos"},
        {"envios/recibo/ilegivel", 1, "difere", "recusado"},
        {"envios/ren", 1, "nenhum", ""},
        {"envios/sob", 1, "nenhum", ""},
    };
    const auto s = summaryOf(ledra::platform::utf8Text(t.root / "saida"));
    // Fatal, because the loop below indexes expected by the row's position.
    ASSERT_EQ(s.rows.size(), std::size(expected));
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
        const Row& row = s.rows[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(row.id, e.id);
        EXPECT_EQ(row.status, e.status) << row.error;
        EXPECT_EQ(row.receiptState, e.receipt) << row.receiptText;
        // The expected fragment is sought in the row's error when the submission failed and in the
        // receipt's text otherwise: a receipt that differs is not a failure and leaves the status
        // at 1.
        const std::string said = row.status == 3 ? row.error : row.receiptText;
        if (*e.error) EXPECT_NE(said.find(e.error), std::string::npos) << said;
        else EXPECT_EQ(row.error, "");
        if (row.status != 3) {
            EXPECT_GT(row.activeRecords, 0);
            EXPECT_FALSE(row.byRule.empty());
            // A row's folder is relative to the output folder, and its outputs are names within
            // that folder.
            for (const std::string& name : row.outputs) EXPECT_TRUE(fs::is_regular_file(t.root / "saida" / row.folder / name)) << name;
        }
    }
    // Each kind's folder takes the catalogue's name for the active table in capitals, though the
    // file itself was copied as at_sob.dbf.
    EXPECT_EQ(s.rows[0].folder, "envios/duas/AT_SOB");
    EXPECT_EQ(s.rows[1].folder, "envios/duas/BE_REN");
    EXPECT_EQ(s.rows[0].receiptFile, "envios/duas/comprovante-0.json");
    // A submission's report is the window's export: Windows-1252, CR LF.
    const std::string report = ledra::test::readFile(t.root / "saida" / "envios" / "sob" / "relatorio.txt");
    EXPECT_NE(report.find("\r\n"), std::string::npos);
    // \xED is the i with an acute accent in Windows-1252; the escape ends there because the t
    // after it is not a hexadecimal digit. In UTF-8 the letter would take two bytes and the search
    // would fail.
    EXPECT_NE(report.find("Fim Cr\xEDticas"), std::string::npos);
    // Every row's failure reaches the terminal too.
    EXPECT_NE(r.err.find("qvd-lote: envios/falta: não criticado: falta o arquivo de saídas SA_MOR.DBF"), std::string::npos);
    // A receipt that differs is announced as well, although its row has status 1.
    EXPECT_NE(r.err.find("qvd-lote: envios/recibo/errado: o comprovante não confere"), std::string::npos);

    const std::string csv = ledra::test::readFile(t.root / "saida" / "lote.csv");
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding.
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(csv.find("\r\nenvios/falta;"), std::string::npos);
    const std::string html = ledra::test::readFile(t.root / "saida" / "lote.html");
    EXPECT_NE(html.find("<svg"), std::string::npos);
    // Links are relative to the output folder, so the page still works when the whole folder is
    // moved.
    EXPECT_NE(html.find("href=\"envios/sob/relatorio.txt\""), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos);  // nothing from outside
}

// The split of the work must not show in the result: the run with one worker is the reference, and
// a run with four workers and a join of four separate parts are held against it.
TEST(LoteTest, SameSummaryUnderOneAndManyWorkersAndAsFourPartsJoined) {
    Tree t;
    t.everyKind();
    copyPair(t.root / "b" / "c", "AT_SOB", "SA_SOB");
    copyPair(t.root / "b" / "d", "AT_MOR", "SA_MOR");
    copyPair(t.root / "duas", "AT_INV", "SA_INV");
    copyPair(t.root / "duas", "BE_REN", "SB_REN");
    // Only the exits file, so one row fails. That gives the whole runs and the join status 3, and
    // shows that a failed row survives the join.
    writeText(t.root / "falta" / "SA_SOB.DBF", ledra::test::readFile(binFolder() / "examples" / "SA_SOB.DBF"));
    const std::string rootArg = ledra::platform::utf8Text(t.root);

    const Result one = t.lote({"--trabalhos", "1", "--saida", t.out("um"), rootArg});
    const Result many = t.lote({"--trabalhos", "4", "--threads", "2", "--saida", t.out("varios"), rootArg});
    EXPECT_EQ(one.status, 3) << one.err;
    EXPECT_EQ(many.status, 3) << many.err;
    std::vector<std::string> parts;
    for (int k = 1; k <= 4; ++k) {
        const Result part = t.lote({"--parte", std::to_string(k) + "/4", "--saida", t.out("p" + std::to_string(k)), rootArg});
        // A part's status depends on which submissions fall to it, so each outcome of a run that
        // went through is accepted. Status 2, a usage error, is not.
        EXPECT_TRUE(part.status == 0 || part.status == 1 || part.status == 3) << part.err;
        parts.push_back(t.out("p" + std::to_string(k)));
    }
    std::vector<std::string> join = {"--juntar", "--saida", t.out("junto")};
    // The parts are handed over last to first, so the join has to order the rows itself.
    join.insert(join.end(), parts.rbegin(), parts.rend());
    const Result joined = ledra::test::runChild(lotePath(), join);
    EXPECT_EQ(joined.status, 3) << joined.err;

    const auto a = summaryOf(t.out("um")), b = summaryOf(t.out("varios")), c = summaryOf(t.out("junto"));
    // Four from everyKind, b/c and b/d, two from duas and one from falta.
    ASSERT_EQ(a.rows.size(), 9u);
    EXPECT_EQ(placeless(a.rows), placeless(b.rows));
    EXPECT_EQ(placeless(a.rows), placeless(c.rows));
    // Folders included: each is relative to its own output folder, so two whole runs agree on
    // them. The join is left out here because its rows lead into p1 to p4.
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(csvWithoutFolder(t.out("um")), csvWithoutFolder(t.out("varios")));
    EXPECT_EQ(csvWithoutFolder(t.out("um")), csvWithoutFolder(t.out("junto")));
    EXPECT_EQ(a.facts.digest, c.facts.digest);
    EXPECT_EQ(a.facts.catalogueSha256, c.facts.catalogueSha256);
    // The joined rows lead to where the parts left their outputs.
    for (const Row& r : c.rows)
        for (const std::string& name : r.outputs)
            EXPECT_TRUE(fs::is_regular_file(utf8Path(t.out("junto")) / utf8Path(r.folder) / name)) << r.folder;
    // Each submission is in exactly one part.
    std::size_t inParts = 0;
    // Together with the equality of the joined rows above, an equal total rules out a submission
    // done twice.
    for (const std::string& p : parts) inParts += summaryOf(p).rows.size();
    EXPECT_EQ(inParts, a.rows.size());
}

// The order of the runs matters. Each set of outputs is made while the tree or the catalogue is in
// one state, and the state is then changed, so that p1 can be joined with parts that disagree with
// it in a single respect.
TEST(LoteTest, JoinRefusesAMissingOrRepeatedPartAndPartsOfAnotherBatchOrCatalogue) {
    Tree t;
    t.everyKind();
    const std::string rootArg = ledra::platform::utf8Text(t.root);
    // Only usage errors are ruled out here; what the validation found does not matter to the
    // join's checks.
    for (int k = 1; k <= 2; ++k)
        ASSERT_NE(t.lote({"--parte", std::to_string(k) + "/2", "--saida", t.out("p" + std::to_string(k)), rootArg}).status, 2);
    // Another batch: one submission more.
    copyPair(t.root / "outra", "AT_SOB", "SA_SOB");
    ASSERT_NE(t.lote({"--parte", "2/2", "--saida", t.out("outro"), rootArg}).status, 2);
    // Another catalogue: the same files relabelled are the same catalogue,
    // a byte more in one is another.
    fs::remove(t.root / "outra" / "AT_SOB.DBF");
    // With the extra submission gone, the batch is again the one p1 belongs to, so the next part
    // differs from it only by its catalogue. The folder goes last, since fs::remove takes only an
    // empty one.
    fs::remove(t.root / "outra" / "SA_SOB.DBF");
    fs::remove(t.root / "outra");
    {
        std::ofstream(t.catalog / "DadosOrn.DBF", std::ios::binary | std::ios::app) << ' ';
    }
    ASSERT_NE(t.lote({"--parte", "2/2", "--saida", t.out("catalogo"), rootArg}).status, 2);
    // A whole run, made without --parte, to be offered to the join as if it were a part.
    ASSERT_NE(t.lote({"--saida", t.out("inteiro"), rootArg}).status, 2);

    struct Case {
        std::vector<std::string> parts;
        const char* said;
    };
    // Names are output folders of the runs above, turned into paths by out; "nada" was never made.
    const Case cases[] = {
        {{"p1"}, "falta a parte 2 de 2"},
        {{"p1", "p1"}, "a parte 1 de 2 foi dada duas vezes"},
        {{"p1", "outro"}, "é parte de outro lote"},
        {{"p1", "catalogo"}, "foi criticada com outro catálogo"},
        {{"inteiro"}, "não é uma parte de um lote"},
        {{"nada"}, "não foi possível ler"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--juntar", "--saida", t.out("junto")};
        for (const std::string& p : c.parts) args.push_back(t.out(p));
        const Result r = ledra::test::runChild(lotePath(), args);
        SCOPED_TRACE(c.said);
        // Either status will do, as the cases include a file that cannot be read as well as sets
        // that are refused; the message tells them apart.
        EXPECT_TRUE(r.status == 2 || r.status == 3) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // All cases share one output folder, so a summary left by any refusal would also fail the
        // cases after it.
        EXPECT_FALSE(fs::exists(utf8Path(t.out("junto")) / "lote.json"));
    }
    // Into a part's own folder, whose lote.json the join would replace.
    const Result over = ledra::test::runChild(lotePath(), {"--juntar", "--saida", t.out("p1"), t.out("p2"), t.out("p1")});
    EXPECT_EQ(over.status, 2) << over.err;
    EXPECT_NE(over.err.find("cujo lote.json"), std::string::npos) << over.err;
    // Also shows that the refused join left p1 untouched, since its lote.json is read again here.
    const Result good = ledra::test::runChild(lotePath(), {"--juntar", "--saida", t.out("junto"), t.out("p2"), t.out("p1")});
    EXPECT_EQ(good.status, 1) << good.err;
}

#ifdef _WIN32
constexpr const char* kInterrupt = "ctrl-c";
#else
constexpr const char* kInterrupt = "SIGINT";
#endif

std::vector<std::string> temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        // The length check excludes a file called just .tmp and keeps size() - 4 from wrapping
        // round on shorter names. For .a.tmp, of 6 characters, the comparison starts at position
        // 2.
        if (name.size() > 4 && name.front() == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0) found.push_back(name);
    }
    return found;
}

// For each point a fresh output folder is filled by a run that is stopped there, then completed
// with --retomar, and at last compared file by file with a run that was never stopped. One worker
// keeps the order fixed, so that it is known how many submissions were complete.
TEST(LoteTest, InterruptThenResumeEndsWithTheOutputsOfOneUninterruptedRun) {
    Tree t;
    t.everyKind();
    copyPair(t.root / "z", "AT_SOB", "SA_SOB");
    const std::string rootArg = ledra::platform::utf8Text(t.root);
    const Result whole = t.lote({"--trabalhos", "1", "--saida", t.out("inteiro"), rootArg});
    ASSERT_EQ(whole.status, 1) << whole.err;

    // Each point of a submission's run, and the batch's own before lote.*.
    const char* const points[] = {"walk@3", "commit@3", "written@3", "lote"};
    for (const char* point : points) {
        SCOPED_TRACE(point);
        // The part before @ names the folder: walk@3 gives parado-walk. "lote" has no @, so find
        // gives npos and substr keeps the whole word.
        const std::string out = t.out(std::string("parado-") + std::string(point).substr(0, std::string(point).find('@')));
        {
            // Set within this block only, so that the resumed run below is not stopped at the same
            // point.
            SeamVariable seam(std::string(point) + ":" + kInterrupt);
            const Result stopped = t.lote({"--trabalhos", "1", "--saida", out, rootArg});
            EXPECT_EQ(stopped.status, 130) << stopped.err;
            EXPECT_NE(stopped.err.find("qvd-lote: lote interrompido"), std::string::npos) << stopped.err;
        }
        // The summary is the mark of a finished batch, so an interrupted one must not leave it.
        EXPECT_FALSE(fs::exists(utf8Path(out) / "lote.json"));
        EXPECT_EQ(temporaries(utf8Path(out)), std::vector<std::string>{});
        const Result resumed = t.lote({"--trabalhos", "1", "--retomar", "--saida", out, rootArg});
        EXPECT_EQ(resumed.status, whole.status) << resumed.err;
        // Stopped at the third of five submissions, the batch has two complete ones to take over,
        // even at written@3. Stopped before the summary, it has all five.
        const std::string said = std::string(point) == "lote" ? "5 retomados" : "2 retomados";
        EXPECT_NE(resumed.out.find(said), std::string::npos) << resumed.out;

        const auto expected = filesUnder(utf8Path(t.out("inteiro")));
        const auto got = filesUnder(utf8Path(out));
        // Equal counts, with every expected name found below, mean the two sets of names are the
        // same: nothing missing and nothing extra left by the interruption.
        ASSERT_EQ(got.size(), expected.size());
        for (const auto& [name, text] : expected) {
            ASSERT_TRUE(got.count(name)) << name;
            EXPECT_EQ(withoutClock(got.at(name)), withoutClock(text)) << name;
        }
    }
}

struct Interrupt {
    const char* seamName;  // as the test seam takes it
    int status;
    const char* shown;     // as the stderr line names it
};
#ifdef _WIN32
const Interrupt kInterrupts[] = {{"ctrl-c", 130, "Ctrl+C"}, {"ctrl-break", 130, "Ctrl+Break"}};
#else
// The shell's convention of 128 plus the signal's number: SIGINT is 2, SIGTERM 15 and SIGHUP 1.
const Interrupt kInterrupts[] = {{"SIGINT", 130, "SIGINT"}, {"SIGTERM", 143, "SIGTERM"}, {"SIGHUP", 129, "SIGHUP"}};
#endif

TEST(LoteTest, EveryInterruptEndsTheBatchWithItsOwnStatus) {
    Tree t;
    t.everyKind();
    for (const Interrupt& i : kInterrupts) {
        SCOPED_TRACE(i.seamName);
        const std::string out = t.out(std::string("s-") + i.seamName);
        // Comes at the second of four submissions with two workers, so others may be under way or
        // still waiting; no temporary file of theirs may remain either.
        SeamVariable seam(std::string("walk@2:") + i.seamName);
        const Result r = t.lote({"--trabalhos", "2", "--saida", out, ledra::platform::utf8Text(t.root)});
        EXPECT_EQ(r.status, i.status) << r.err;
        EXPECT_NE(r.err.find(std::string("qvd-lote: lote interrompido (") + i.shown + ")"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(utf8Path(out) / "lote.json"));
        EXPECT_EQ(temporaries(utf8Path(out)), std::vector<std::string>{});
    }
}

// The steps build on one another: they share the tree and the output folder, and each run is
// compared with what the step before it left. Moving or removing a step changes the counts of
// those after it.
TEST(LoteTest, ResumeRedoesWhatChangedSinceTheOutputsWereWritten) {
    Tree t;
    t.everyKind();
    const std::string rootArg = ledra::platform::utf8Text(t.root);
    ASSERT_EQ(t.lote({"--saida", t.out("s"), rootArg}).status, 1);
    struct Step {
        const char* what;
        // A plain function pointer, so the lambdas in the table can capture nothing and get the
        // tree as their argument.
        void (*change)(const Tree&);
        std::vector<std::string> more;
        const char* said;  // the resumed count, or "" for none
    };
    // With four submissions, a change to one leaves 3 to take over, while a change to the cap or
    // to the catalogue's bytes concerns them all and leaves none. The last two steps repeat
    // --limite-detalhes 5 because a return to the default cap would itself force everything to be
    // redone.
    const Step steps[] = {
        {"nothing changed", [](const Tree&) {}, {}, "4 retomados"},
        // One byte more past the exits file's end marker: the same records,
        // other bytes.
        {"a file's bytes",
         [](const Tree& tree) { std::ofstream(tree.root / "sob" / "SA_SOB.DBF", std::ios::binary | std::ios::app) << '\x1A'; },
         {}, "3 retomados"},
        {"a receipt handed in", [](const Tree& tree) { writeText(tree.root / "mor" / "comprovante.json", "{}"); }, {}, "3 retomados"},
        {"the listing's cap", [](const Tree&) {}, {"--limite-detalhes", "5"}, ""},
        // The catalogue's label is not its identity.
        {"the catalogue's label", [](const Tree& tree) { writeText(tree.catalog / "VERSAO.TXT", "outro\r\n"); }, {"--limite-detalhes", "5"},
         "4 retomados"},
        {"the catalogue's bytes",
         [](const Tree& tree) { std::ofstream(tree.catalog / "DadosOrn.DBF", std::ios::binary | std::ios::app) << ' '; },
         {"--limite-detalhes", "5"}, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(t);
        std::vector<std::string> args = {"--retomar", "--saida", t.out("s"), rootArg};
        args.insert(args.end(), step.more.begin(), step.more.end());
        const Result r = t.lote(args);
        EXPECT_EQ(r.status, 1) << r.err;
        // When nothing is taken over, the count is not printed at all, not even as zero.
        if (*step.said) EXPECT_NE(r.out.find(step.said), std::string::npos) << r.out;
        else EXPECT_EQ(r.out.find("retomados"), std::string::npos) << r.out;
    }
}

TEST(LoteTest, AnOutputThatCannotBeWrittenEndsTheBatchKeepingWhatIsComplete) {
    Tree t;
    t.everyKind();
    // A file where the submission's output folder must go.
    writeText(utf8Path(t.out("s")) / "envios" / "mor", "um arquivo\n");
    // With one worker inv is finished before mor meets the obstacle, which is what makes the check
    // for its linha.json certain.
    const Result r = t.lote({"--trabalhos", "1", "--saida", t.out("s"), ledra::platform::utf8Text(t.root)});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("não foi possível criar a pasta"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("mor"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qvd-lote: motivo: "), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_regular_file(utf8Path(t.out("s")) / "envios" / "inv" / "linha.json"));
    // Unlike a bad input, which becomes a row, an output that cannot be written ends the whole
    // batch without a summary.
    EXPECT_FALSE(fs::exists(utf8Path(t.out("s")) / "lote.json"));
}

TEST(LoteTest, AnOutputFolderThatIsTheInputsFolderNeverWritesOverTheReceipt) {
    Tree t;
    copyPair(t.root / "sob", "AT_SOB", "SA_SOB");
    writeText(t.root / "sob" / "comprovante.json", t.receipt());
    copyPair(t.root / "mor", "AT_MOR", "SA_MOR");
    const std::string receipt = ledra::test::readFile(t.root / "sob" / "comprovante.json");
    // --saida the roots' parent: each submission's folder is its own.
    const Result r = t.lote({"--saida", ledra::platform::utf8Text(t.dir.path()), ledra::platform::utf8Text(t.root)});
    EXPECT_EQ(r.status, 3) << r.err;
    // Compared byte for byte with the text read before the run, since a receipt written anew could
    // look much the same.
    EXPECT_EQ(ledra::test::readFile(t.root / "sob" / "comprovante.json"), receipt);
    EXPECT_NE(r.err.find("envios/sob: não criticado: as saídas do envio"), std::string::npos) << r.err;
    const auto s = summaryOf(ledra::platform::utf8Text(t.dir.path()));
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[0].status, 1);  // envios/mor, no receipt to meet
}

TEST(LoteTest, ManifestNamesSubmissionsAndRefusesABadIdentifier) {
    Tree t;
    copyPair(t.dir.path() / "dados" / "a", "AT_SOB", "SA_SOB");
    copyPair(t.dir.path() / "dados" / "b", "BE_REN", "SB_REN");
    const std::string receipt = t.receipt();
    writeText(t.dir.path() / "dados" / "a" / "recibo.json", receipt);
    // This manifest uses a byte order mark, semicolons and CR LF, and the one further down uses
    // commas and bare LF; both forms must be read. The rows also give the kind by name and by
    // number, leave a receipt empty and put a path in quotes.
    const std::string header = "\xEF\xBB\xBFidentificador;tipo;ativos;saidas;comprovante\r\n";
    writeText(t.dir.path() / "m.csv", header + "z/cia-2;renda;dados/b/BE_REN.DBF;dados/b/SB_REN.DBF;\r\n"
                                               "cia_1.x;0;dados/a/AT_SOB.DBF;\"dados/a/SA_SOB.DBF\";dados/a/recibo.json\r\n");
    const Result good = t.lote({"--saida", t.out("s"), "--manifesto", t.out("m.csv")});
    EXPECT_EQ(good.status, 1) << good.err;
    // A receipt the manifest names that is not there differs, with the
    // file's name and the system's reason.
    writeText(t.dir.path() / "falta.csv", "identificador,tipo,ativos,saidas,comprovante\nx,0,dados/a/AT_SOB.DBF,dados/a/SA_SOB.DBF,nada.json\n");
    const Result missing = t.lote({"--saida", t.out("f"), "--manifesto", t.out("falta.csv")});
    EXPECT_EQ(missing.status, 1) << missing.err;
    const auto f = summaryOf(t.out("f"));
    ASSERT_EQ(f.rows.size(), 1u);
    EXPECT_EQ(f.rows[0].receiptState, "difere");
    // rfind with position 0 can only match at the start, so this asks that the text begin with the
    // phrase.
    EXPECT_EQ(f.rows[0].receiptText.rfind("não foi possível ler o comprovante '", 0), 0u) << f.rows[0].receiptText;
    EXPECT_NE(f.rows[0].receiptText.find("nada.json' (motivo: "), std::string::npos) << f.rows[0].receiptText;
    const auto s = summaryOf(t.out("s"));
    ASSERT_EQ(s.rows.size(), 2u);
    // The manifest lists z/cia-2 first; the summary orders its rows by identifier.
    EXPECT_EQ(s.rows[0].id, "cia_1.x");
    EXPECT_EQ(s.rows[0].receiptState, "confere") << s.rows[0].receiptText;
    EXPECT_EQ(s.rows[1].id, "z/cia-2");
    EXPECT_TRUE(fs::is_regular_file(utf8Path(t.out("s")) / "z" / "cia-2" / "relatorio.txt"));

    struct Case {
        const char* row;
        const char* said;
    };
    // An identifier becomes folders below the output folder, so each name between slashes is
    // checked: a leading dot covers both . and .. and so keeps outputs from climbing out. Windows
    // device names are refused on every platform, in any case and with any extension, as in
    // Nul.a.b.
    const Case cases[] = {
        {".oculto", "começa por"},          {"a/../b", "começa por"},         {"a/./b", "começa por"},
        {"fim.", "termina em"},             {"a//b", "nome vazio"},           {"/a", "nome vazio"},
        {"a/", "nome vazio"},               {"com um espaço", "só pode ter"}, {"ação", "só pode ter"},
        {"a\\b", "só pode ter"},            {"CON", "dispositivo"},           {"x/lpt9.txt", "dispositivo"},
        {"Nul.a.b", "dispositivo"},         {"", "vazio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        writeText(t.dir.path() / "m.csv", std::string("identificador,tipo,ativos,saidas\n") + "bom,0,dados/a/AT_SOB.DBF,dados/a/SA_SOB.DBF\n"
                                              + c.row + ",0,dados/a/AT_SOB.DBF,dados/a/SA_SOB.DBF\n");
        const Result r = t.lote({"--saida", t.out("recusado"), "--manifesto", t.out("m.csv")});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("linha 3: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // The good row before the bad one must not have been started: the manifest is checked in
        // full before any output is made.
        EXPECT_FALSE(fs::exists(utf8Path(t.out("recusado"))));
    }
    // Bom repeats bom because identifiers differing only in case would share a folder on a file
    // system that ignores case. The last row has six fields under a header of four.
    const Case rows[] = {
        {"Bom,0,dados/a/AT_SOB.DBF,dados/a/SA_SOB.DBF", "repete o da linha 2"},
        {"outro,9,dados/a/AT_SOB.DBF,dados/a/SA_SOB.DBF", "tipo inválido"},
        {"outro,0,dados/a/AT_SOB.DBF,dados/a/SA_SOB.DBF,x,y", "mais campos"},
    };
    for (const Case& c : rows) {
        SCOPED_TRACE(c.row);
        writeText(t.dir.path() / "m.csv", std::string("identificador,tipo,ativos,saidas\n") + "bom,0,dados/a/AT_SOB.DBF,dados/a/SA_SOB.DBF\n"
                                              + c.row + "\n");
        const Result r = t.lote({"--saida", t.out("recusado"), "--manifesto", t.out("m.csv")});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
}

TEST(LoteTest, UsageErrorsAreStatusTwo) {
    Tree t;
    t.everyKind();
    // A second folder called envios. Identifiers begin with the root's name, so given together the
    // two roots could yield the same ones.
    fs::create_directories(t.dir.path() / "x" / "envios");
    const std::string rootArg = ledra::platform::utf8Text(t.root);
    const std::vector<std::vector<std::string>> cases = {
        {rootArg},                                                                           // no --saida
        {"--saida", t.out("s")},                                                            // nothing to validate
        {"--saida", t.out("s"), rootArg, ledra::platform::utf8Text(t.dir.path() / "x" / "envios")},  // two roots of one name
        {"--saida", t.out("s"), "--parte", "5/4", rootArg},
        {"--saida", t.out("s"), "--parte", "0/4", rootArg},
        {"--saida", t.out("s"), "--trabalhos", "0", rootArg},
        {"--saida", t.out("s"), ledra::platform::utf8Text(t.dir.path() / "nao-existe")},
        {"--saida", t.out("s"), "--manifesto", t.out("m.csv"), rootArg},
    };
    for (const auto& args : cases) {
        const Result r = t.lote(args);
        EXPECT_EQ(r.status, 2) << r.err;
        // The message must open with the program's name, as rfind at position 0 checks.
        EXPECT_EQ(r.err.rfind("qvd-lote: ", 0), 0u) << r.err;
    }
}

} // namespace
