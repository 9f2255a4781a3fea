// The batch's summary: lote.json (which --juntar reads back), lote.csv in a
// spreadsheet's form, and lote.html, a page that needs nothing beside it.
#include "batch/Batch.h"

#include "base/Version.h"
#include "listing/TextFormats.h"
#include "platform/Encoding.h"
#include "rulebook/Kind.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>
#include <cstdio>
#include <map>

namespace ledra::batch {
namespace {

using Json = nlohmann::ordered_json;

// Written to lote.json as "versaoDoLote" and compared for equality by readSummaryJson, so raising
// it makes files written under the earlier number unreadable here.
constexpr int kSummaryVersion = 1;

// A kind that findKind doesn't know gives an empty name, so a row with an unknown kind can still
// be written.
std::string kindName(int kind) {
    const validation::Kind* k = validation::findKind(kind);
    return k ? k->name : "";
}

// The display name is held in Windows-1252 and has to be converted, because the CSV and the HTML
// page are written as UTF-8.
std::string kindDisplayName(int kind) {
    const validation::Kind* k = validation::findKind(kind);
    return k ? platform::cp1252ToUtf8(k->displayName) : "";
}

// The JSON form of a row, shared by rowJson and writeSummaryJson. rowOf reads these keys back by
// name, so a key renamed or dropped here must change there too. "nomeDoTipo" and "veredito" are
// derived from the kind and the status and are not read back.
Json rowObject(const Row& r) {
    Json j;
    j["identificador"] = r.id;
    j["tipo"] = r.kind;
    j["nomeDoTipo"] = kindName(r.kind);
    j["ativos"] = r.activeFile;
    j["saidas"] = r.exitsFile;
    j["comprovanteEntregue"] = r.receiptFile;
    j["pasta"] = r.folder;
    j["saidasGravadas"] = r.outputs;
    j["empresa"] = {{"codigo", r.companyCode}, {"nome", r.companyName}};
    j["registros"] = {{"ativos", r.activeRecords}, {"saidas", r.exitsRecords}};
    j["status"] = r.status;
    j["veredito"] = verdictText(r.status);
    j["erro"] = r.error;
    j["totais"] = {{"nulos", r.nulls},
                   {"dominio", r.domain},
                   {"semDataDeNascimento", r.birthMissing},
                   {"nascimentoPosterior", r.birthAfter},
                   {"mensagens", r.messages}};
    // Starts as an explicit array so that a row without rule totals is written as [] and not as
    // null.
    Json byRule = Json::array();
    for (const RuleTotal& t : r.byRule)
        byRule.push_back({{"tabela", t.table}, {"campo", t.field}, {"regra", t.rule}, {"quantidade", t.count}});
    j["porRegra"] = std::move(byRule);
    j["conferencia"] = {{"estado", r.receiptState}, {"texto", r.receiptText}};
    j["sha256"] = {{"catalogo", r.catalogueSha256},
                   {"ativos", r.activeSha256},
                   {"saidas", r.exitsSha256},
                   {"comprovante", r.receiptSha256}};
    j["limiteDetalhes"] = r.listingLimit;
    return j;
}

// The reverse of rowObject. Every key is fetched with at(), so a missing one throws an nlohmann
// exception, as does a value of the wrong type; both callers turn it into a runtime_error. Nothing
// gets a default, which means a field added here makes older files fail to read.
Row rowOf(const Json& j) {
    Row r;
    r.id = j.at("identificador").get<std::string>();
    r.kind = j.at("tipo").get<int>();
    r.activeFile = j.at("ativos").get<std::string>();
    r.exitsFile = j.at("saidas").get<std::string>();
    r.receiptFile = j.at("comprovanteEntregue").get<std::string>();
    r.folder = j.at("pasta").get<std::string>();
    r.outputs = j.at("saidasGravadas").get<std::vector<std::string>>();
    r.companyCode = j.at("empresa").at("codigo").get<std::string>();
    r.companyName = j.at("empresa").at("nome").get<std::string>();
    r.activeRecords = j.at("registros").at("ativos").get<std::int64_t>();
    r.exitsRecords = j.at("registros").at("saidas").get<std::int64_t>();
    r.status = j.at("status").get<int>();
    r.error = j.at("erro").get<std::string>();
    const Json& t = j.at("totais");
    r.nulls = t.at("nulos").get<std::int64_t>();
    r.domain = t.at("dominio").get<std::int64_t>();
    r.birthMissing = t.at("semDataDeNascimento").get<std::int64_t>();
    r.birthAfter = t.at("nascimentoPosterior").get<std::int64_t>();
    r.messages = t.at("mensagens").get<std::int64_t>();
    // The values are given by position, in RuleTotal's own order: table, field, rule, count.
    for (const Json& b : j.at("porRegra"))
        r.byRule.push_back({b.at("tabela").get<std::string>(), b.at("campo").get<std::string>(),
                            b.at("regra").get<std::string>(), b.at("quantidade").get<std::int64_t>()});
    r.receiptState = j.at("conferencia").at("estado").get<std::string>();
    r.receiptText = j.at("conferencia").at("texto").get<std::string>();
    const Json& h = j.at("sha256");
    r.catalogueSha256 = h.at("catalogo").get<std::string>();
    r.activeSha256 = h.at("ativos").get<std::string>();
    r.exitsSha256 = h.at("saidas").get<std::string>();
    r.receiptSha256 = h.at("comprovante").get<std::string>();
    r.listingLimit = j.at("limiteDetalhes").get<std::int64_t>();
    return r;
}

// The first three split the rows by status. The receipt counts are independent of them: a row can
// be clean and still have a receipt that differs.
struct Counts {
    std::int64_t clean = 0, findings = 0, errors = 0, same = 0, differ = 0, records = 0;
};

Counts countsOf(const std::vector<Row>& rows) {
    Counts c;
    // Each row adds to exactly one of clean, findings and errors, so the three add up to the
    // number of rows. Any status other than 0 and 1 goes to errors. A receipt state that is
    // neither "confere" nor "difere", such as "nenhum", is counted in neither receipt total.
    for (const Row& r : rows) {
        (r.status == 0 ? c.clean : r.status == 1 ? c.findings : c.errors) += 1;
        if (r.receiptState == "confere") ++c.same;
        if (r.receiptState == "difere") ++c.differ;
        c.records += r.activeRecords + r.exitsRecords;
    }
    return c;
}

// The chart's bars: every field and rule with findings in the batch, the
// largest first.
std::vector<RuleTotal> chartTotals(const std::vector<Row>& rows) {
    // Keyed by table, field and rule together, so the same field has separate sums for separate
    // rules, and the totals of different submissions for one key are added into one.
    std::map<std::tuple<std::string, std::string, std::string>, std::int64_t> sum;
    for (const Row& r : rows)
        for (const RuleTotal& t : r.byRule) sum[{t.table, t.field, t.rule}] += t.count;
    std::vector<RuleTotal> bars;
    for (const auto& [key, n] : sum) bars.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), n});
    // The map hands the bars over in key order and the stable sort keeps that order among equal
    // counts, so the chart comes out the same on every run. Counts 5, 9, 5 become 9 first, then
    // the two fives by table, field and rule.
    std::stable_sort(bars.begin(), bars.end(), [](const RuleTotal& a, const RuleTotal& b) { return a.count > b.count; });
    return bars;
}

// Any rule other than "nulo" is worded as outside the domain.
const char* ruleWord(const std::string& rule) { return rule == "nulo" ? "não preenchido" : "fora do domínio"; }

// A state other than "nenhum" and "confere" reads as not matching, with the receipt's text after
// it when there is one.
std::string receiptWords(const Row& r) {
    if (r.receiptState == "nenhum") return "sem comprovante";
    if (r.receiptState == "confere") return "confere";
    return r.receiptText.empty() ? "não confere" : "não confere: " + r.receiptText;
}

std::string html(std::string_view s) { return listing::htmlText(s); }

// A link's path: each name's bytes outside the plain ones escaped.
std::string href(std::string_view path) {
    // Works byte by byte on the UTF-8 text, so a letter of two bytes gives two escapes: "ç" (C3
    // A7) becomes "%C3%A7". The slash stays as it is, because callers pass a folder and a file
    // name joined by one.
    std::string out;
    static const char* hex = "0123456789ABCDEF";
    for (const char ch : path) {
        // A plain char may be signed; without the cast a byte above 127 could shift to a negative
        // index into hex.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
                           || c == '.' || c == '/' || c == '~';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return html(out);
}

// Groups digits with dots, as Brazilian readers expect: 1234567 becomes "1.234.567". The sign is
// set aside first, so it never counts as a digit.
std::string thousands(std::int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A dot goes in where the digits still to come are a multiple of three. The test on i
        // keeps it off the front: "123" would otherwise become ".123".
        if (i && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

// The selectors are tied to what the writers below put out: tr.s0, tr.s1 and tr.s3 to the row's
// status, rect.nulo and rect.dominio to the rule's name used as the bar's class. In print the
// "saidas" column and the sorting hint are hidden.
const char* kStyle = R"(
body{font-family:"DejaVu Sans",Arial,Helvetica,sans-serif;margin:1.5em;color:#1d232b;background:#fff}
h1{font-size:1.45em;margin:0 0 .2em}
h2{font-size:1.15em;margin:1.4em 0 .5em}
p.facts{margin:.2em 0;color:#46505c;font-size:.92em}
.totais{display:flex;flex-wrap:wrap;gap:.6em;margin:1em 0}
.totais div{border:1px solid #c8d0d9;border-radius:4px;padding:.4em .7em;min-width:6em;font-size:.9em}
.totais b{display:block;font-size:1.35em}
table{border-collapse:collapse;width:100%;font-size:.86em}
th,td{border:1px solid #c8d0d9;padding:.3em .45em;text-align:left;vertical-align:top;overflow-wrap:break-word}
th{background:#e9eef3}
th button{all:unset;cursor:pointer;font-weight:bold}
th button:focus{outline:2px solid #2a6fb0}
th[aria-sort=ascending] button::after{content:" \25B2"}
th[aria-sort=descending] button::after{content:" \25BC"}
td.n{text-align:right;white-space:nowrap}
td.v{white-space:nowrap}
td.v div{white-space:normal}
tr.s0 td.v{color:#16632d;font-weight:bold}
tr.s1 td.v{color:#8a5300;font-weight:bold}
tr.s3 td.v{color:#a8101c;font-weight:bold}
.erro{color:#a8101c;font-weight:normal;font-size:.92em;overflow-wrap:anywhere}
.detalhe{font-size:.85em;color:#46505c;overflow-wrap:anywhere;max-width:26em}
td.saidas a{display:block;white-space:nowrap}
td.emp{min-width:10em}
.difere{color:#a8101c;font-weight:bold}
a{color:#1f5d99}
svg text{font-family:"DejaVu Sans",Arial,Helvetica,sans-serif;font-size:12px;fill:#1d232b}
svg rect.nulo{fill:#2a6fb0}
svg rect.dominio{fill:#d9822b}
.legenda span{display:inline-block;width:.9em;height:.9em;margin:0 .3em 0 1em;vertical-align:middle}
@media print{
 body{margin:0;font-size:8.5pt}
 table{font-size:7.5pt}
 th,td{padding:.2em .3em}
 td.emp{min-width:0}
 .saidas{display:none}
 .totais div{min-width:0;padding:.2em .5em}
 th button::after{content:""!important}
 a{color:#000;text-decoration:none}
 tr{break-inside:avoid}
 thead{display:table-header-group}
 .semimpressao{display:none}
}
)";

// Sorts the table by the column whose heading was pressed; the cells'
// data-v carry numbers as numbers. Without scripts the table stays in
// identifier order.
const char* kScript = R"(
(function(){
 var t=document.getElementById('envios');if(!t)return;
 var ths=t.tHead.rows[0].cells;
 for(var i=0;i<ths.length;i++)(function(c,th){
  var b=document.createElement('button');b.type='button';b.textContent=th.textContent;
  th.textContent='';th.appendChild(b);
  b.addEventListener('click',function(){
   var asc=th.getAttribute('aria-sort')!=='ascending';
   for(var k=0;k<ths.length;k++)ths[k].removeAttribute('aria-sort');
   th.setAttribute('aria-sort',asc?'ascending':'descending');
   var body=t.tBodies[0],rows=Array.prototype.slice.call(body.rows);
   rows.sort(function(x,y){
    var a=x.cells[c].getAttribute('data-v'),d=y.cells[c].getAttribute('data-v');
    if(a===null)a=x.cells[c].textContent;if(d===null)d=y.cells[c].textContent;
    var na=parseFloat(a),nd=parseFloat(d),r;
    if(!isNaN(na)&&!isNaN(nd)&&String(na)===a&&String(nd)===d)r=na-nd;else r=a<d?-1:a>d?1:0;
    return asc?r:-r;});
   for(var j=0;j<rows.length;j++)body.appendChild(rows[j]);
  });
 })(i,ths[i]);
})();
)";

// Draws the bars in the order given and scales them to the first one, so the list must arrive with
// the largest count first, as chartTotals returns it. An empty list gives a sentence in place of
// the drawing, which also keeps front() from being called on nothing.
std::string chartSvg(const std::vector<RuleTotal>& bars) {
    constexpr std::size_t kMostBars = 24;
    const std::size_t shown = std::min(bars.size(), kMostBars);
    if (shown == 0) return "<p>Nenhuma ocorrência de preenchimento ou de domínio no lote.</p>\n";
    const int labelWidth = 250, barWidth = 560, rowHeight = 22, top = 8;
    // Three bars, for example, need 8 + 3 * 22 + 8 = 82 units.
    const int height = top + static_cast<int>(shown) * rowHeight + 8;
    const std::int64_t most = bars.front().count;
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 "
                    + std::to_string(labelWidth + barWidth + 110) + " " + std::to_string(height)
                    + "\" width=\"100%\" style=\"max-width:" + std::to_string(labelWidth + barWidth + 110)
                    + "px\" aria-label=\"Ocorrências por campo e regra\">\n";
    for (std::size_t i = 0; i < shown; ++i) {
        const RuleTotal& b = bars[i];
        const int y = top + static_cast<int>(i) * rowHeight;
        // The largest count takes the full 560 units and the others their share: with a largest of
        // 2000, a count of 500 gets 140. A count of 1 would round down to 0, so the minimum of 1
        // keeps it visible. The product is made in double, where a large count cannot overflow.
        const int w = most > 0 ? std::max(1, static_cast<int>(static_cast<double>(b.count) * barWidth / static_cast<double>(most))) : 1;
        const std::string label = b.table + "." + b.field + " (" + ruleWord(b.rule) + ")";
        s += "<text x=\"" + std::to_string(labelWidth - 6) + "\" y=\"" + std::to_string(y + 15)
             + "\" text-anchor=\"end\">" + html(label) + "</text>";
        s += "<rect class=\"" + b.rule + "\" x=\"" + std::to_string(labelWidth) + "\" y=\"" + std::to_string(y + 3)
             + "\" width=\"" + std::to_string(w) + "\" height=\"16\"><title>" + html(label) + ": " + thousands(b.count)
             + "</title></rect>";
        // The count stands just right of its bar. The 110 units added to the drawing's width leave
        // room for it beside the longest one.
        s += "<text x=\"" + std::to_string(labelWidth + w + 6) + "\" y=\"" + std::to_string(y + 15) + "\">"
             + thousands(b.count) + "</text>\n";
    }
    s += "</svg>\n";
    // Bars past the limit are summed into one sentence so that their findings are not lost from
    // the page: of 30 bars, 24 are drawn and 6 are told of here.
    if (bars.size() > shown) {
        std::int64_t rest = 0;
        for (std::size_t i = shown; i < bars.size(); ++i) rest += bars[i].count;
        s += "<p>Mais " + std::to_string(bars.size() - shown) + " campos e regras, com " + thousands(rest)
             + " ocorrências ao todo (ver lote.csv e os relatórios).</p>\n";
    }
    return s;
}

// "2027-01-01T02:06:36" as a person reads it here: "01/01/2027 02:06:36".
std::string readableMoment(const std::string& iso) {
    // Text of any other shape, such as an empty string or a time with a zone at its end, is shown
    // as it came.
    if (iso.size() != 19 || iso[10] != 'T') return iso;
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) + " " + iso.substr(11);
}

// For a name that isn't one of the four known files the result points into the argument itself, so
// it must be used while that string is still alive.
const char* linkWord(const std::string& output) {
    if (output == kReportFile) return "relatório";
    if (output == kSummaryFile) return "resumo";
    if (output == kListingFile) return "ocorrências";
    if (output == kReceiptFile) return "comprovante";
    return output.c_str();
}

// A part number above zero comes first, then a join of parts; with neither, the rows are the whole
// batch. writeSummaryJson uses the same test on partK to choose between an object and null.
std::string partText(const SummaryFacts& f) {
    if (f.partK > 0) return "parte " + std::to_string(f.partK) + " de " + std::to_string(f.partN);
    if (!f.joinedParts.empty()) return std::to_string(f.joinedParts.size()) + " partes juntadas";
    return "lote inteiro";
}

} // namespace

const char* verdictText(int status) {
    return status == 0 ? "limpa" : status == 1 ? "com ocorrências" : "não criticado";
}

// One row with status 3 decides the result at once, whatever the others hold. Otherwise a row with
// findings, or a receipt that differs even on a clean row, gives 1. Statuses 0, 1, 3 give 3; an
// empty batch gives 0.
int batchStatus(const std::vector<Row>& rows) {
    int status = 0;
    for (const Row& r : rows) {
        if (r.status == 3) return 3;
        if (r.status == 1 || r.receiptState == "difere") status = 1;
    }
    return status;
}

// Shortens a receipt's text to its titles: "A: x | B: y" becomes "A, B". The parts are split at "
// | " and each is cut at its first ": "; a part without one gives up to its first 80 bytes.
std::string differingAreas(const std::string& text) {
    std::string titles;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(" | ", at);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(at, end - at);
        const std::size_t colon = part.find(": ");
        titles += (titles.empty() ? "" : ", ") + part.substr(0, colon == std::string::npos ? std::min<std::size_t>(part.size(), 80) : colon);
        // Steps over the three characters of " | ". After the last part this lands beyond the
        // text's end, which stops the loop.
        at = end + 3;
    }
    return titles;
}

// The strings must be valid UTF-8, since dump() throws on anything else. rowFromJson reads this
// form back.
std::string rowJson(const Row& row) { return rowObject(row).dump(2) + "\n"; }

// Broken JSON, a missing key and a wrong type all reach the caller as the same runtime_error, so
// callers need not know the JSON library.
Row rowFromJson(std::string_view text) {
    try {
        return rowOf(Json::parse(text));
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("não é a linha de um envio: ") + e.what());
    }
}

void writeSummaryJson(std::ostream& out, const SummaryFacts& f, const std::vector<Row>& rows) {
    const Counts c = countsOf(rows);
    Json j;
    j["versaoDoLote"] = kSummaryVersion;
    j["programa"] = {{"nome", "qvd-lote"}, {"versao", programVersion()}};
    j["lote"] = {{"origem", f.source}, {"sha256", f.digest}};
    // A missing label is written as null, which readSummaryJson turns back into an unset label.
    j["catalogo"] = {{"rotulo", f.catalogueLabel ? Json(*f.catalogueLabel) : Json(nullptr)}, {"sha256", f.catalogueSha256}};
    j["parte"] = f.partK > 0 ? Json{{"k", f.partK}, {"n", f.partN}} : Json(nullptr);
    j["partes"] = f.joinedParts;
    j["inicio"] = f.startedAt;
    j["fim"] = f.endedAt;
    // Cut, not rounded, to whole milliseconds: 12.3456 is written as 12.345.
    j["duracaoSegundos"] = static_cast<double>(static_cast<std::int64_t>(f.seconds * 1000)) / 1000.0;
    j["totais"] = {{"envios", rows.size()},      {"limpos", c.clean},          {"comOcorrencias", c.findings},
                   {"naoCriticados", c.errors},  {"comprovantesConferem", c.same}, {"comprovantesDiferem", c.differ},
                   {"registros", c.records}};
    j["status"] = batchStatus(rows);
    // "envios" must stay the last key and be empty here. The text below is cut at exactly that
    // ending, and ordered_json keeps keys in the order they were added.
    j["envios"] = Json::array();
    // The rows are put in one by one, each as the whole document's dump
    // would indent it, so that the batch's document is never held as a tree.
    std::string text = j.dump(2);
    const std::string emptyList = "\"envios\": []\n}";
    // Drops the empty list and the closing brace from the end, leaving the indent before "envios";
    // the list is then opened again and both are closed after the last row.
    text.resize(text.size() - emptyList.size());
    text += "\"envios\": [";
    out << text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        text = i ? ",\n    " : "\n    ";
        const std::string row = rowObject(rows[i]).dump(2);
        for (const char ch : row) {
            text += ch;
            // The rows sit two levels deep, hence four more spaces on each line. Line breaks
            // inside strings are escaped by dump(), so a raw one here is layout and no value is
            // altered.
            if (ch == '\n') text += "    ";
        }
        out << text;
    }
    out << (rows.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// Gives back the facts and rows that the summaries are built from. The stored totals and status
// are not read, because the writers work them out again from the rows; "partes" is not read
// either.
ReadSummary readSummaryJson(std::string_view text) {
    try {
        const Json j = Json::parse(text);
        // Checked before the other fields, so a file of another version is reported as such and
        // not as a missing key. This runtime_error is not an nlohmann exception, so it passes the
        // catch below with its own message.
        if (j.at("versaoDoLote").get<int>() != kSummaryVersion)
            throw std::runtime_error("lote.json de outra versão (" + j.at("versaoDoLote").dump() + ")");
        ReadSummary s;
        s.facts.source = j.at("lote").at("origem").get<std::string>();
        s.facts.digest = j.at("lote").at("sha256").get<std::string>();
        const Json& label = j.at("catalogo").at("rotulo");
        if (!label.is_null()) s.facts.catalogueLabel = label.get<std::string>();
        s.facts.catalogueSha256 = j.at("catalogo").at("sha256").get<std::string>();
        const Json& part = j.at("parte");
        if (!part.is_null()) {
            s.facts.partK = part.at("k").get<int>();
            s.facts.partN = part.at("n").get<int>();
        }
        s.facts.startedAt = j.at("inicio").get<std::string>();
        s.facts.endedAt = j.at("fim").get<std::string>();
        s.facts.seconds = j.at("duracaoSegundos").get<double>();
        for (const Json& r : j.at("envios")) s.rows.push_back(rowOf(r));
        return s;
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("não é um lote.json: ") + e.what());
    }
}

// The values in the loop follow the heading's order, and the two lists of 16 columns must change
// together.
void writeSummaryCsv(std::ostream& stream, const std::vector<Row>& rows) {
    const listing::CsvStyle style = listing::CsvStyle::spreadsheet(';');
    // The byte order mark comes ahead of the heading, so that spreadsheet programs such as Excel
    // take the file as UTF-8.
    std::string out(listing::kUtf8ByteOrderMark);
    listing::appendCsvRow(out,
                          {"identificador", "empresa", "nome da empresa", "tipo", "registros de ativos",
                           "registros de saídas", "veredito", "status", "não preenchidos", "fora do domínio",
                           "sem data de nascimento", "nascimento posterior", "mensagens", "comprovante", "erro", "pasta"},
                          style);
    for (const Row& r : rows) {
        // Writes what the previous turn left, first the heading and then one row at a time, so
        // memory holds a single line. The last line goes out after the loop, which also gives an
        // empty batch its heading.
        stream << out;
        out.clear();
        listing::appendCsvRow(out,
                              {r.id, r.companyCode, r.companyName, kindDisplayName(r.kind), std::to_string(r.activeRecords),
                               std::to_string(r.exitsRecords), verdictText(r.status), std::to_string(r.status),
                               std::to_string(r.nulls), std::to_string(r.domain), std::to_string(r.birthMissing),
                               std::to_string(r.birthAfter), std::to_string(r.messages), receiptWords(r), r.error,
                               r.folder},
                              style);
    }
    stream << out;
}

// Builds the page in s and passes it to out in pieces: the head goes out with the first row, each
// row when the next begins, and the last row with the chart and script at the end.
void writeSummaryHtml(std::ostream& out, const SummaryFacts& f, const std::vector<Row>& rows) {
    const Counts c = countsOf(rows);
    const int status = batchStatus(rows);
    std::string s = "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                    "<title>Lote QVD: "
                    + thousands(static_cast<std::int64_t>(rows.size())) + " envios</title>\n<style>" + kStyle
                    + "</style>\n</head>\n<body>\n";
    s += "<h1>Crítica do lote</h1>\n";
    s += "<p class=\"facts\">" + html(partText(f)) + "; catálogo "
         + html(f.catalogueLabel ? *f.catalogueLabel + " (" + f.catalogueSha256.substr(0, 16) + ")" : f.catalogueSha256.substr(0, 16))
         + "; qvd-lote " + html(programVersion()) + "</p>\n";
    s += "<p class=\"facts\">Início " + html(readableMoment(f.startedAt)) + ", fim " + html(readableMoment(f.endedAt)) + "; lote de " + html(f.source)
         + " " + html(f.digest.substr(0, 16)) + "</p>\n";
    s += "<div class=\"totais\">";
    const auto box = [&](const std::string& label, std::int64_t n) {
        s += "<div>" + html(label) + "<b>" + thousands(n) + "</b></div>";
    };
    box("Envios", static_cast<std::int64_t>(rows.size()));
    box("Limpos", c.clean);
    box("Com ocorrências", c.findings);
    box("Não criticados", c.errors);
    box("Comprovantes que conferem", c.same);
    box("Comprovantes que não conferem", c.differ);
    box("Registros", c.records);
    s += "</div>\n<p>Resultado do lote: <b>"
         + std::string(status == 0 ? "todos os envios limpos"
                       : status == 1 ? "há envios com ocorrências ou comprovantes que não conferem"
                                     : "há envios que não puderam ser criticados")
         + "</b> (status " + std::to_string(status) + ").</p>\n";

    s += "<h2>Envios</h2>\n<p class=\"semimpressao\">Clique no título de uma coluna para ordenar.</p>\n";
    s += "<table id=\"envios\">\n<thead><tr><th>Identificador</th><th>Empresa</th><th>Tipo</th><th>Registros</th>"
         "<th>Veredito</th><th>Não preenchidos</th><th>Fora do domínio</th><th>Sem data de nascimento</th>"
         "<th>Nascimento posterior</th><th>Comprovante</th><th class=\"saidas\">Saídas</th></tr></thead>\n<tbody>\n";
    for (const Row& r : rows) {
        out << s;
        s.clear();
        // data-v holds the bare number for the sorting script. Read from the cell's text, 1234
        // would be "1.234", which the script would take for a decimal and place below 999.
        const auto num = [&](std::int64_t n) {
            return "<td class=\"n\" data-v=\"" + std::to_string(n) + "\">" + thousands(n) + "</td>";
        };
        // A long identifier may break after each "/".
        std::string id = html(r.id);
        // Done after escaping, or the tag itself would be escaped. The search resumes 6 characters
        // on, past the slash and the 5 characters of "<wbr>": "a/b" becomes "a/<wbr>b". The data-v
        // below keeps the identifier without breaks.
        for (std::size_t at = id.find('/'); at != std::string::npos; at = id.find('/', at + 6)) id.insert(at + 1, "<wbr>");
        s += "<tr class=\"s" + std::to_string(r.status) + "\"><td data-v=\"" + html(r.id) + "\">" + id + "</td>";
        // Without a company code the cell stays empty, even if there is a name.
        s += "<td class=\"emp\">" + html(r.companyCode.empty() ? std::string() : r.companyCode + " - " + r.companyName) + "</td>";
        const validation::Kind* k = validation::findKind(r.kind);
        s += "<td>" + html(k ? platform::cp1252ToUtf8(k->displayName) : std::string()) + "</td>";
        s += num(r.activeRecords + r.exitsRecords);
        // Sorts by status number, as the cell's text may also hold an error message.
        s += "<td class=\"v\" data-v=\"" + std::to_string(r.status) + "\">" + html(verdictText(r.status));
        if (!r.error.empty()) s += "<div class=\"erro\">" + html(r.error) + "</div>";
        s += "</td>";
        s += num(r.nulls) + num(r.domain) + num(r.birthMissing) + num(r.birthAfter);
        s += "<td data-v=\"" + r.receiptState + "\">";
        // A differing receipt shows just the titles of its areas, with the full text in the
        // tooltip; other states use the same words as the CSV.
        if (r.receiptState == "difere")
            s += "<span class=\"difere\" title=\"" + html(r.receiptText) + "\">não confere</span><div class=\"detalhe\">"
                 + html(differingAreas(r.receiptText)) + "</div>";
        else
            s += html(receiptWords(r));
        s += "</td><td class=\"saidas\">";
        bool first = true;
        for (const std::string& name : r.outputs) {
            s += std::string(first ? "" : " ") + "<a href=\"" + href(r.folder + "/" + name) + "\">" + html(linkWord(name)) + "</a>";
            first = false;
        }
        s += "</td></tr>\n";
    }
    s += "</tbody>\n</table>\n";
    s += "<h2>Ocorrências por campo e regra</h2>\n<p class=\"legenda\">"
         "<span style=\"background:#2a6fb0\"></span>não preenchido<span style=\"background:#d9822b\"></span>fora do "
         "domínio</p>\n";
    s += chartSvg(chartTotals(rows));
    // The script runs as soon as it is read and looks for the table by its id, so it has to come
    // after it. Placed earlier it would find nothing and quietly leave the columns unsortable.
    s += "<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
    out << s;
}

} // namespace ledra::batch
