// The service's pages: what a browser shows of a run must be the run's facts,
// worded from its outcome, and nothing a client sent or a file held may ever
// reach the page as markup.
#include "web/Pages.h"

#include "listing/Receipt.h"
#include "platform/Encoding.h"
#include "submission/Submission.h"
#include "tests/validation/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace ledra::web {
namespace {

using test::RunFixture;
using Record = std::vector<std::string>;

const std::string kId = "0123456789abcdef0123456789abcdef";

// The text a browser shows of an element's escaped content.
std::string unescaped(std::string html) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, ch] : entities) {
        std::string out;
        std::size_t at = 0;
        for (std::size_t found; (found = html.find(entity, at)) != std::string::npos; at = found + std::strlen(entity))
            out += html.substr(at, found - at) + ch;
        html = out + html.substr(at);
    }
    return html;
}

// The content of the element with that id (no nested element of its tag).
std::string element(const std::string& page, const std::string& tag, const std::string& id) {
    const std::string open = "<" + tag + " ";
    const std::size_t idAt = page.find("id=\"" + id + "\"");
    if (idAt == std::string::npos) return {};
    const std::size_t start = page.rfind(open, idAt);
    const std::size_t contentAt = page.find('>', idAt) + 1;
    const std::size_t end = page.find("</" + tag + ">", contentAt);
    if (start == std::string::npos || end == std::string::npos) return {};
    return page.substr(contentAt, end - contentAt);
}

// Where a page's elements do not nest: every element but the void ones is
// closed, in the order opened. Empty when they do.
std::string nestingFault(const std::string& page) {
    static const std::set<std::string> kVoid = {"meta", "link", "input", "br", "img", "hr"};
    std::vector<std::string> open;
    const std::regex tag("<(/?)([a-zA-Z][a-zA-Z0-9]*)[^>]*?(/?)>");
    for (std::sregex_iterator it(page.begin(), page.end(), tag), end; it != end; ++it) {
        const std::string name = (*it)[2];
        if ((*it)[3].length() > 0 || kVoid.count(name)) continue;
        if ((*it)[1].length() == 0) {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            return "</" + name + "> closes " + (open.empty() ? std::string("nothing") : "<" + open.back() + ">");
        } else {
            open.pop_back();
        }
    }
    return open.empty() ? std::string() : "<" + open.back() + "> is never closed";
}

// A small survival catalogue and a pair of files, validated through the
// piece every front end runs a submission with.
struct ValidatedPair {
    RunFixture fx;
    submission::Result result;
    std::string terminal;  // what the command line would print

    ValidatedPair(std::vector<Record> active, std::vector<Record> exits) {
        fx.addTable("AT_SOB", test::atSobFields());
        fx.addTable("SA_SOB", test::saSobFields());
        auto& cpf = fx.rule("AT_SOB", "CPF");
        cpf.nulo = "0";
        cpf.zerosesq = "1";
        fx.rule("AT_SOB", "DATA_NASC").data = "1";
        fx.rule("SA_SOB", "MOT_SAIDA").dominio = "1";
        fx.domain.push_back({"SA_SOB", "MOT_SAIDA", "100", ""});
        fx.writeCatalogue();
        submission::Request request;
        request.input.kind = 0;
        request.input.activePath = fx.writeInput("at.dbf", test::atSobFields(), active);
        request.input.exitsPath = fx.writeInput("sa.dbf", test::saSobFields(), exits);
        request.env.catalogFolder = fx.dir.folder();
        request.env.formats = &fx.formats;
        request.env.clock = &fx.clock;
        std::ostringstream out;
        request.terminalReport = &out;
        result = submission::runSubmission(request);
        terminal = out.str();
    }

    std::string page(bool receipt = true) const { return resultPage({kId, &result, "at.dbf", "sa.dbf", receipt}); }
};

const Record kGoodActive{"00001", "52998224725", "19800101", "20200101", "VGA", "M"};
const Record kGoodExit{"00001", "19500101", "20250101", "20250105", "100", "M"};
const Record kBadCpfActive{"00001", "12345678900", "19800101", "20200101", "VGA", "M"};
const Record kBadReasonExit{"00001", "19500101", "20250101", "20250105", "999", "F"};

// The verdict, the report and the fields with findings, for a clean run and
// one with findings in each file.
TEST(ResultPage, ShowsTheVerdictTheReportAndTheFieldsOfARealRun) {
    struct Case {
        const char* what;
        std::vector<Record> active, exits;
        int status;
        std::vector<std::string> rows;  // "table field nulo dom" of the fields table; none: no table
    };
    const std::vector<Case> cases = {
        {"clean", {kGoodActive}, {kGoodExit}, 0, {}},
        {"findings in both files", {kGoodActive, kBadCpfActive}, {kBadReasonExit, kGoodExit}, 1,
         {"AT_SOB CPF 0 1", "SA_SOB MOT_SAIDA 0 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ValidatedPair run(c.active, c.exits);
        ASSERT_EQ(listing::verdictStatus(run.result.outcome), c.status);
        const std::string page = run.page();
        EXPECT_EQ(nestingFault(page), "");

        EXPECT_EQ(unescaped(element(page, "p", "veredito")),
                  std::string("Resultado: <strong>") + listing::verdictName(c.status) + "</strong> (situação de saída "
                      + std::to_string(c.status) + ")");
        // The report exactly as the command line prints it, accents in UTF-8.
        EXPECT_EQ(unescaped(element(page, "pre", "relatorio")), run.terminal);
        EXPECT_NE(run.terminal.find("Início do processamento"), std::string::npos);

        std::vector<std::string> rows;
        const std::string table = element(page, "table", "campos");
        const std::regex row("<tr><td>([^<]*)</td><td>([^<]*)</td><td class=\"num\">(\\d+)</td><td class=\"num\">(\\d+)</td></tr>");
        for (std::sregex_iterator it(table.begin(), table.end(), row), end; it != end; ++it)
            rows.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str());
        EXPECT_EQ(rows, c.rows);
        if (c.rows.empty()) {
            EXPECT_EQ(element(page, "p", "campos"), "Nenhum campo com ocorrências.");
        }
    }
}

// A hand-made outcome carrying markup in every text the page shows: the
// uploads' names, the identifier, the report, the company, the error, its
// place and reason, the message boxes, an output that failed, a field and
// its table.
submission::Result hostileResult() {
    submission::Result r;
    validation::RunOutcome& o = r.outcome;
    o.started = true;
    o.kind = 0;
    o.codEmpresa = "<i>1";
    o.nomeEmpresa = "A & B \"<script>alert(1)</script>\"";
    o.error = "Erro <b>fatal</b> em 'x'";
    o.errorReason = "motivo <img src=x onerror=alert(1)>";
    o.errorPlace = validation::ErrorPlace{validation::Role::Active, "<at>.dbf", 3, "CPF", "<svg onload=alert(1)>"};
    o.messages = {"caixa <marquee>"};
    o.active.tableName = "AT<SOB";
    o.active.fields = {{"CPF</td>", 1, 2, 3}};
    r.reportLines = {"Arquivo: <script>alert('r')</script>", "Empresa: A & B"};
    r.failures = {{submission::OutputKind::Report, "N\xE3o foi poss\xEDvel gravar '<r>.txt'", "disco <cheio>"}};
    r.receiptWithheld = "porque <não>";
    r.status = submission::kExitError;
    return r;
}

TEST(ResultPage, EscapesEveryTextItShows) {
    const submission::Result r = hostileResult();
    const std::string hostileName = "\"><script>alert('nome')</script>";
    const std::string page = resultPage({"\"><a href=x>", &r, hostileName, "sa<b>.dbf", false});
    EXPECT_EQ(nestingFault(page), "");
    // No tag of the page's own comes from the run or the request.
    for (const char* tag : {"<script>", "<img", "<svg onload", "<marquee", "<b>", "<i>", "<a href=x", "<at>",
                            "<r>", "<cheio>", "CPF</td>", "<não>", "<SOB"})
        EXPECT_EQ(page.find(tag), std::string::npos) << tag;
    for (const char* text : {"&lt;script&gt;alert(&#39;r&#39;)&lt;/script&gt;", "A &amp; B &quot;&lt;script&gt;",
                             "Erro &lt;b&gt;fatal&lt;/b&gt; em &#39;x&#39;", "motivo &lt;img src=x onerror=alert(1)&gt;",
                             "&lt;svg onload=alert(1)&gt;", "caixa &lt;marquee&gt;", "AT&lt;SOB", "CPF&lt;/td&gt;",
                             "&quot;&gt;&lt;script&gt;alert(&#39;nome&#39;)&lt;/script&gt;", "sa&lt;b&gt;.dbf",
                             "Não foi possível gravar &#39;&lt;r&gt;.txt&#39;", "disco &lt;cheio&gt;",
                             "porque &lt;não&gt;", "/api/v1/criticas/&quot;&gt;&lt;a href=x&gt;/relatorio.txt"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
}

// Characters that are no text: a line break or an escape in an upload's name
// or a record, and the bytes Windows-1252 leaves undefined.
TEST(ResultPage, ShowsControlCharactersAsReplacements) {
    submission::Result r;
    r.outcome.started = true;
    r.outcome.kind = 0;
    r.reportLines = {std::string("a\x1B[2Jb\x81" "c\x7F" "d")};
    const std::string page = resultPage({kId, &r, "at\r\n.dbf", "sa\x01.dbf", false});
    EXPECT_EQ(element(page, "pre", "relatorio"), "a\xEF\xBF\xBD[2Jb\xEF\xBF\xBD" "c\xEF\xBF\xBD" "d\n");
    EXPECT_EQ(element(page, "dd", "nome-ativos"), "at\xEF\xBF\xBD\n.dbf");
    EXPECT_EQ(element(page, "dd", "nome-saidas"), "sa\xEF\xBF\xBD.dbf");
    EXPECT_EQ(page.find('\x1B'), std::string::npos);
    EXPECT_EQ(page.find('\x7F'), std::string::npos);
}

// An error that ended the run is told with its place and the system's
// reason, the words the window's error box uses; the fields it never
// reached are not called clean.
TEST(ResultPage, TellsTheErrorItsPlaceAndReason) {
    submission::Result r;
    r.outcome.started = true;
    r.outcome.kind = 1;
    r.outcome.error = "Erro na leitura do arquivo 'SA_MOR.DBF'";
    r.outcome.errorReason = "Erro de entrada e sa\xED" "da";
    r.outcome.errorPlace = validation::ErrorPlace{validation::Role::Exits, "SA_MOR.DBF", 7, "", ""};
    const std::string page = resultPage({kId, &r, "AT_MOR.DBF", "SA_MOR.DBF", false});
    EXPECT_EQ(unescaped(element(page, "p", "veredito")), "Resultado: <strong>erro</strong> (situação de saída 3)");
    EXPECT_EQ(unescaped(element(page, "div", "erro-da-critica")),
              "\n<p><strong>Erro:</strong> Erro na leitura do arquivo 'SA_MOR.DBF'</p>\n"
              "<p>Local: arquivo de saídas 'SA_MOR.DBF', registro 7</p>\n<p>Motivo: Erro de entrada e saída</p>\n");
    // No file's fields were checked: none is said to be free of findings.
    EXPECT_EQ(element(page, "p", "campos"), "Nenhum campo foi criticado.");
}

// Each file whose size disagrees with its header is told, by its role.
TEST(ResultPage, WarnsOfAFileCutShort) {
    submission::Result r;
    r.outcome.started = true;
    r.outcome.kind = 0;
    r.outcome.exits.path = "SA_SOB.DBF";
    r.outcome.exits.fileSize = validation::FileSizeFact{10, 9, 37};
    r.outcome.active.fileSize = validation::FileSizeFact{5, 5, 0};
    const std::string page = resultPage({kId, &r, "AT_SOB.DBF", "SA_SOB.DBF", false});
    EXPECT_EQ(element(page, "div", "avisos"),
              "\n<p>Aviso: tamanho do arquivo de saídas &#39;SA_SOB.DBF&#39; não confere com o cabeçalho (cabeçalho: "
              "10 registros, arquivo: 9 registros inteiros, mais 37 bytes de um registro incompleto); só os registros "
              "inteiros foram lidos.</p>\n");
}

// The download links are the API's, under the result's identifier; the
// receipt's only when the run has one, and why not otherwise.
TEST(ResultPage, LinksTheOutputsByTheResultsIdentifier) {
    submission::Result r;
    r.outcome.started = true;
    r.outcome.kind = 0;
    r.receiptWithheld = "a crítica não chegou a um veredito";
    for (const bool receipt : {true, false}) {
        SCOPED_TRACE(receipt);
        const std::string list = element(resultPage({kId, &r, "a", "b", receipt}), "ul", "baixar");
        std::vector<std::string> links;
        const std::regex href("href=\"([^\"]*)\"");
        for (std::sregex_iterator it(list.begin(), list.end(), href), end; it != end; ++it) links.push_back((*it)[1]);
        std::vector<std::string> expected;
        for (const char* file : {"relatorio.txt", "ocorrencias.csv", "resumo.json"})
            expected.push_back("/api/v1/criticas/" + kId + "/" + file);
        if (receipt) expected.push_back("/api/v1/criticas/" + kId + "/comprovante.json");
        EXPECT_EQ(links, expected);
        EXPECT_EQ(list.find("não chegou a um veredito") != std::string::npos, !receipt);
    }
}

// The chart of the monthly table: one bar per month and sex, as high as its
// share of the scale, each titled with its month, sex, total and reasons.
TEST(ResultPage, DrawsTheMonthlyTableAsBars) {
    struct Case {
        const char* what;
        int kind;
        std::size_t month, reason;  // the cell filled, from 0
        std::int32_t m, f;
        std::string maleTitle, femaleTitle;
    };
    const std::vector<Case> cases = {
        {"survival, March, reason 200", 0, 2, 1, 10, 5, "MAR, masculino: 10 (motivo 200: 10)",
         "MAR, feminino: 5 (motivo 200: 5)"},
        {"income, December, reason 3 as it stands", 3, 11, 2, 0, 2, "DEZ, masculino: 0", "DEZ, feminino: 2 (motivo 3: 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        submission::Result r;
        r.outcome.started = r.outcome.completed = true;
        r.outcome.kind = c.kind;
        r.outcome.exits.blockWritten = true;
        r.outcome.monthly[c.month][c.reason] = {c.m, c.f};
        // A reason the report's table leaves out is no part of the chart.
        if (c.kind == 3) r.outcome.monthly[c.month][5] = {1000, 1000};
        const std::string withChart = resultPage({kId, &r, "a", "b", false});
        EXPECT_EQ(nestingFault(withChart), "");
        const std::string svg = element(withChart, "svg", "grafico");

        const std::regex bar("<rect class=\"barra-(m|f)\"[^>]* y=\"([0-9.]+)\" width=\"[0-9.]+\" height=\"([0-9.]+)\"><title>([^<]*)</title></rect>");
        std::vector<std::string> titles;
        std::vector<double> heights;
        for (std::sregex_iterator it(svg.begin(), svg.end(), bar), end; it != end; ++it) {
            titles.push_back((*it)[4]);
            heights.push_back(std::stod((*it)[3]));
        }
        ASSERT_EQ(titles.size(), 24u);
        EXPECT_EQ(titles[2 * c.month], c.maleTitle);
        EXPECT_EQ(titles[2 * c.month + 1], c.femaleTitle);
        EXPECT_EQ(titles[c.month == 0 ? 2 : 0], "JAN, masculino: 0");
        // The scale's top is the tallest bar's count when it is 1, 2 or 5
        // times a power of ten: that bar fills the plot, the other its share.
        const double tallest = std::max(heights[2 * c.month], heights[2 * c.month + 1]);
        const double other = std::min(heights[2 * c.month], heights[2 * c.month + 1]);
        EXPECT_NEAR(tallest, 260.0, 0.1);
        EXPECT_NEAR(other, 260.0 * std::min(c.m, c.f) / std::max(c.m, c.f), 0.1);
    }

    // No exits block in the report, no chart.
    submission::Result none;
    none.outcome.started = true;
    none.outcome.kind = 0;
    EXPECT_EQ(resultPage({kId, &none, "a", "b", false}).find("<svg"), std::string::npos);
}

// The form: the four kinds by their names, the two files, the button; the
// fields the service reads; an error escaped.
TEST(FormPage, OffersTheKindsAndTheTwoFilesAndShowsAnErrorEscaped) {
    const std::string page = formPage();
    EXPECT_EQ(nestingFault(page), "");
    EXPECT_NE(page.find("<form class=\"painel\" id=\"envio\" method=\"post\" action=\"/criticar\" "
                        "enctype=\"multipart/form-data\">"),
              std::string::npos);
    for (const validation::Kind& k : validation::kKinds) {
        const std::string code = std::to_string(k.code);
        EXPECT_NE(page.find("<label for=\"tipo-" + code + "\"><input type=\"radio\" name=\"tipo\" id=\"tipo-" + code
                            + "\" value=\"" + code + "\" required> " + platform::cp1252ToUtf8(k.displayName)
                            + "</label>"),
                  std::string::npos)
            << k.name;
    }
    EXPECT_NE(page.find("Sobrevivência"), std::string::npos);
    for (const char* input : {"<label class=\"rotulo\" for=\"ativos\">Arquivo de Ativos</label><input type=\"file\" "
                              "id=\"ativos\" name=\"ativos\"",
                              "<label class=\"rotulo\" for=\"saidas\">Arquivo de Saídas</label><input type=\"file\" "
                              "id=\"saidas\" name=\"saidas\"",
                              ">Criticar</button>"})
        EXPECT_NE(page.find(input), std::string::npos) << input;
    EXPECT_NE(page.find("<div class=\"erro\" id=\"erro\" role=\"alert\" tabindex=\"-1\" hidden></div>"),
              std::string::npos);

    const std::string withError = formPage("O campo \"tipo\" <falta> & 'mais'");
    EXPECT_EQ(element(withError, "div", "erro"), "O campo &quot;tipo&quot; &lt;falta&gt; &amp; &#39;mais&#39;");
}

} // namespace
} // namespace ledra::web
