/*
 * Writes the submission form and the result page as whole HTML documents, built by appending
 * pieces to one string in page order. Both pages start with appendHead, which leaves the main
 * element open, and end with appendFoot, which closes it. Text reaches a page by two routes:
 * shown() for the run's Windows-1252 text and escaped() for text already in UTF-8; taking the
 * wrong one would garble accented letters. resultPage draws its content from the ResultView it is
 * given, and nothing is kept between calls.
 */
#include "web/Pages.h"

#include "listing/FindingListing.h"
#include "listing/OutcomeJson.h"
#include "listing/Receipt.h"
#include "listing/TextFormats.h"
#include "platform/Encoding.h"
#include "rulebook/Kind.h"
#include "web/Assets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace ledra::web {

namespace {

using platform::cp1252ToUtf8;

// Takes UTF-8 only; Windows-1252 text has to go through shown() instead.
void appendEscaped(std::string& out, std::string_view utf8) { listing::appendHtmlText(out, utf8); }
std::string escaped(std::string_view utf8) { return listing::htmlText(utf8); }

// Windows-1252 text of the run, escaped for the page. The five bytes the
// code page leaves undefined come out as C1 controls, which a page does not
// show either.
std::string shown(std::string_view cp1252) {
    // Decoding comes first, because the scan below looks for UTF-8 byte pairs, and escaping comes
    // last, so that it works on the final text.
    std::string utf8 = cp1252ToUtf8(cp1252);
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // U+0080 to U+009F are encoded as C2 80 to C2 9F. C2 is never a continuation byte in
        // UTF-8, so a byte-by-byte scan can't match in the middle of a character. C2 followed by
        // A0 or more is an ordinary character, such as C2 BA for º, and is kept.
        if (utf8[i] == '\xC2' && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80
            && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            // U+FFFD, the replacement character, so the reader sees that a byte stood here.
            out += "\xEF\xBF\xBD";
            // Skips the pair's second byte, which would otherwise be copied alone and leave
            // invalid UTF-8.
            ++i;
        } else {
            out += utf8[i];
        }
    }
    return escaped(out);
}

std::string number(std::int64_t v) { return std::to_string(v); }

// Leaves body and main open for the caller's sections; appendFoot has to follow to close them. The
// title is escaped here, so callers pass it as plain UTF-8.
void appendHead(std::string& out, std::string_view title, bool withScript) {
    out += "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"referrer\" content=\"no-referrer\">\n<title>";
    appendEscaped(out, title);
    out += "</title>\n<link rel=\"stylesheet\" href=\"/estilo.css\">\n";
    if (withScript) out += "<script src=\"/pagina.js\" defer></script>\n";
    out += "</head>\n<body>\n<header>\n<h1><a href=\"/\">Ledra QVD</a></h1>\n"
           "<p>Crítica dos arquivos de uma remessa de tábuas biométricas</p>\n</header>\n<main>\n";
}

void appendFoot(std::string& out) {
    out += "</main>\n<footer>\n<p>Ledra QVD: os mesmos arquivos dão o mesmo relatório aqui, na janela e "
           "na linha de comando (qvd-critica). Descrição da API: "
           "<a href=\"/api/v1/openapi.json\">/api/v1/openapi.json</a>.</p>\n</footer>\n</body>\n</html>\n";
}

// The class and the words of a verdict's line.
const char* verdictClass(int status) {
    // Any status other than 0 and 1 gets the error style.
    return status == 0 ? "limpa" : status == 1 ? "ocorrencias" : "erro";
}

// Returns a reference into the outcome, valid only as long as the outcome is. Any role but Active
// selects the exits file.
const validation::FileOutcome& fileOf(const validation::RunOutcome& o, validation::Role role) {
    return role == validation::Role::Active ? o.active : o.exits;
}

// What went wrong beside the report: the error that ended the run with its
// place and reason, the files whose size disagrees with their header, the
// message boxes, and the outputs that could not be written. The report's own
// lines are not repeated here.
void appendProblems(std::string& out, const submission::Result& r) {
    const validation::RunOutcome& o = r.outcome;
    // A run that never started has no outcome worth telling, so its first failure is the whole
    // message and the rest is skipped.
    if (r.notStarted && !r.failures.empty()) {
        out += "<div class=\"erro\" role=\"alert\">\n<p><strong>Erro:</strong> ";
        out += shown(r.failures.front().text);
        out += "</p>\n";
        if (!r.failures.front().reason.empty()) out += "<p>Motivo: " + shown(r.failures.front().reason) + "</p>\n";
        out += "</div>\n";
        return;
    }
    // The error and its reason are the run's Windows-1252 text and go through shown(), while the
    // place is worded by the listing code and only needs escaping.
    if (o.error) {
        out += "<div class=\"erro\" role=\"alert\" id=\"erro-da-critica\">\n<p><strong>Erro:</strong> ";
        out += shown(*o.error);
        out += "</p>\n";
        if (o.errorPlace) out += "<p>Local: " + escaped(listing::errorPlaceText(*o.errorPlace)) + "</p>\n";
        if (!o.errorReason.empty()) out += "<p>Motivo: " + shown(o.errorReason) + "</p>\n";
        out += "</div>\n";
    }
    // Size warnings and unwritten outputs are gathered first, so that the box around them is
    // written only when there is something to put in it.
    std::string warnings;
    for (const validation::Role role : validation::kRoles) {
        const validation::FileOutcome& f = fileOf(o, role);
        // A file without a recorded size gives no warning, as there is nothing to compare.
        if (f.fileSize && !f.fileSize->agrees())
            warnings += "<p>Aviso: " + escaped(listing::fileSizeWarning(f, role)) + ".</p>\n";
    }
    for (const auto& f : r.failures) {
        warnings += "<p>Não gravado: " + shown(f.text);
        if (!f.reason.empty()) warnings += " Motivo: " + shown(f.reason);
        warnings += "</p>\n";
    }
    if (!warnings.empty()) out += "<div class=\"aviso\" id=\"avisos\">\n" + warnings + "</div>\n";
    if (!o.messages.empty()) {
        out += "<section class=\"painel\" aria-labelledby=\"t-mensagens\">\n<h2 id=\"t-mensagens\">Mensagens da "
               "crítica</h2>\n<ul id=\"mensagens\">\n";
        for (const auto& m : o.messages) out += "<li>" + shown(m) + "</li>\n";
        out += "</ul>\n</section>\n";
    }
}

// Also runs for a run that never started, so a row whose value may be missing is left out: the
// kind when findKind knows no such code, the company when both its code and its name are empty.
void appendFacts(std::string& out, const ResultView& view) {
    const validation::RunOutcome& o = view.result->outcome;
    out += "<section class=\"painel\" aria-labelledby=\"t-remessa\">\n<h2 id=\"t-remessa\">Remessa</h2>\n"
           "<dl class=\"dados\">\n";
    if (const validation::Kind* kind = validation::findKind(o.kind))
        out += "<dt>Tipo de arquivo</dt><dd id=\"tipo\">" + shown(kind->displayName) + "</dd>\n";
    out += "<dt>Arquivo de Ativos</dt><dd id=\"nome-ativos\">" + escaped(view.activeName) + "</dd>\n";
    out += "<dt>Arquivo de Saídas</dt><dd id=\"nome-saidas\">" + escaped(view.exitsName) + "</dd>\n";
    if (!o.codEmpresa.empty() || !o.nomeEmpresa.empty())
        out += "<dt>Empresa</dt><dd>" + shown(o.codEmpresa) + " - " + shown(o.nomeEmpresa) + "</dd>\n";
    out += "<dt>Identificador</dt><dd><code>" + escaped(view.id) + "</code></dd>\n</dl>\n</section>\n";
}

// The box scrolls by itself, and tabindex makes it reachable by keyboard. The lines sit in a pre
// element, which keeps the report's column spacing.
void appendReport(std::string& out, const submission::Result& r) {
    out += "<section class=\"painel\" aria-labelledby=\"t-relatorio\">\n<h2 id=\"t-relatorio\">Relatório</h2>\n"
           "<div class=\"rolagem caixa\" tabindex=\"0\" role=\"region\" aria-label=\"Relatório da crítica\">"
           "<pre class=\"relatorio\" id=\"relatorio\">";
    // As the command line prints it: each line, then a line feed.
    for (const auto& line : r.reportLines) {
        out += shown(line);
        out += '\n';
    }
    out += "</pre></div>\n</section>\n";
}

void appendFields(std::string& out, const validation::RunOutcome& o) {
    out += "<section class=\"painel\" aria-labelledby=\"t-campos\">\n<h2 id=\"t-campos\">Campos com "
           "ocorrências</h2>\n";
    // Rows are collected before any table markup, since whether there is a table at all depends on
    // finding at least one.
    std::string rows;
    bool anyChecked = false;
    for (const validation::Role role : validation::kRoles) {
        const validation::FileOutcome& f = fileOf(o, role);
        // Set by any field, with or without findings; it later tells "checked and clean" apart
        // from "nothing checked".
        anyChecked = anyChecked || !f.fields.empty();
        for (const auto& field : f.fields) {
            if (field.erroNulo == 0 && field.erroDom == 0) continue;
            rows += "<tr><td>" + shown(f.tableName) + "</td><td>" + shown(field.name) + "</td><td class=\"num\">"
                    + number(field.erroNulo) + "</td><td class=\"num\">" + number(field.erroDom) + "</td></tr>\n";
        }
    }
    if (rows.empty()) {
        // A run an error ended before any file's fields were checked has
        // no field without findings either.
        out += anyChecked ? "<p id=\"campos\">Nenhum campo com ocorrências.</p>\n</section>\n"
                          : "<p id=\"campos\">Nenhum campo foi criticado.</p>\n</section>\n";
        return;
    }
    out += "<div class=\"rolagem\"><table class=\"campos\" id=\"campos\">\n<thead><tr><th scope=\"col\">Tabela</th>"
           "<th scope=\"col\">Campo</th><th scope=\"col\" class=\"num\">ErroNulo</th>"
           "<th scope=\"col\" class=\"num\">ErroDom</th></tr></thead>\n<tbody>\n";
    out += rows;
    out += "</tbody>\n</table></div>\n</section>\n";
}

// A round top for the chart's scale: 1, 2 or 5 times a power of ten.
std::int64_t scaleTop(std::int64_t most) {
    // Tries 1, 2, 5, 10, 20, 50 and so on until one is not below the largest value: 37 gives 50,
    // and 50 stays 50.
    std::int64_t step = 1;
    while (true) {
        for (const std::int64_t m : {1, 2, 5})
            if (most <= m * step) return m * step;
        // Stops before the next round's products could overflow; the value itself then serves as
        // the top.
        if (step > INT64_MAX / 100) return most;
        step *= 10;
    }
}

// The monthly table of exits as bars: each month's exits of each sex, the
// reasons the report's table shows added up; each bar's title gives them
// one by one.
void appendChart(std::string& out, const validation::RunOutcome& o) {
    const validation::Kind* kind = validation::findKind(o.kind);
    // Without a known kind the number of reasons is unknown, and without a written exits block
    // there are no monthly figures to draw, so the section is left out.
    if (!kind || !o.exits.blockWritten) return;
    // Indexed by month from 0, then by sex: 0 for male, 1 for female. The bars below use the same
    // order.
    std::array<std::array<std::int64_t, 2>, 12> totals{};
    std::int64_t most = 0;
    for (std::size_t m = 0; m < 12; ++m) {
        // Reasons count from 1 and the table's columns from 0, hence the reason - 1. Only the
        // kind's own reasons are added, as the caption says.
        for (int reason = 1; reason <= kind->monthlyReasons; ++reason) {
            const auto& cell = o.monthly[m][static_cast<std::size_t>(reason - 1)];
            totals[m][0] += cell.qtdM;
            totals[m][1] += cell.qtdF;
        }
        most = std::max({most, totals[m][0], totals[m][1]});
    }
    // At least 1, so a year without exits still has a scale and the divisions by top below never
    // divide by zero.
    const std::int64_t top = scaleTop(std::max<std::int64_t>(most, 1));

    constexpr int kWidth = 720, kHeight = 300, kLeft = 56, kRight = 8, kTop = 12, kBottom = 28;
    constexpr int kPlotHeight = kHeight - kTop - kBottom;
    // A month's slot is (720 - 56 - 8) / 12, about 54.7 units wide, and a bar takes 36% of it,
    // about 19.7.
    constexpr double kGroup = double(kWidth - kLeft - kRight) / 12;
    constexpr double kBar = kGroup * 0.36;
    // SVG's y grows downwards, so zero lies at 272 and top at 12. With top 50, a value of 37 gives
    // 272 - 192.4 = 79.6.
    const auto y = [&](std::int64_t v) { return kTop + kPlotHeight - double(v) * kPlotHeight / double(top); };
    // One decimal, rounded half up, for values that are not negative: 19.68 becomes 19.7. Built
    // from integers, so the separator is a point in any locale, as SVG requires.
    const auto fixed = [](double v) {
        const auto tenths = static_cast<std::int64_t>(v * 10 + 0.5);
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    };

    out += "<section class=\"painel\" aria-labelledby=\"t-grafico\">\n<h2 id=\"t-grafico\">Saídas por "
           "mês</h2>\n<figure class=\"grafico\">\n<div class=\"rolagem\"><svg id=\"grafico\" xmlns=\"http://www.w3.org/2000/svg\" "
           "viewBox=\"0 0 " + number(kWidth) + " " + number(kHeight) + "\" role=\"img\" aria-labelledby=\"g-titulo\">\n"
           "<title id=\"g-titulo\">Saídas por mês e sexo";
    std::int64_t all = 0;
    for (const auto& t : totals) all += t[0] + t[1];
    out += ": " + number(all) + (all == 1 ? " saída" : " saídas") + " no ano</title>\n";
    for (int i = 0; i <= 4; ++i) {
        // Integer division keeps the labels whole, and the line is drawn at the rounded value, so
        // label and height agree. Top 50 gives 0, 12, 25, 37 and 50.
        const std::int64_t v = top * i / 4;
        // Small tops repeat values: top 2 gives 0, 0, 1, 1, 2, and only three lines are drawn.
        if (i > 0 && v == top * (i - 1) / 4) continue;
        const std::string yy = fixed(y(v));
        out += "<line class=\"" + std::string(i == 0 ? "eixo" : "grade") + "\" x1=\"" + number(kLeft) + "\" x2=\""
               + number(kWidth - kRight) + "\" y1=\"" + yy + "\" y2=\"" + yy + "\"/>\n";
        // The 4 units push the baseline down so that the digits sit about level with their line.
        out += "<text x=\"" + number(kLeft - 6) + "\" y=\"" + fixed(y(v) + 4) + "\" text-anchor=\"end\">" + number(v)
               + "</text>\n";
    }
    for (std::size_t m = 0; m < 12; ++m) {
        const double x0 = kLeft + kGroup * double(m);
        for (int sex = 0; sex < 2; ++sex) {
            const std::int64_t v = totals[m][static_cast<std::size_t>(sex)];
            // The pair starts 12% into the slot and the second bar touches the first, which leaves
            // 16% free before the next month. February's female bar starts at 56 + 54.67 + 6.56 +
            // 19.68, written as 136.9.
            const double x = x0 + kGroup * 0.12 + kBar * sex;
            // Same scale as y(), so y plus height always ends on the zero line.
            const double h = double(v) * kPlotHeight / double(top);
            out += "<rect class=\"" + std::string(sex == 0 ? "barra-m" : "barra-f") + "\" fill=\""
                   + (sex == 0 ? "#0b5cad" : "#c2185b") + "\" x=\"" + fixed(x) + "\" y=\"" + fixed(y(v))
                   + "\" width=\"" + fixed(kBar) + "\" height=\"" + fixed(h) + "\"><title>"
                   + listing::kMonthNames[m] + (sex == 0 ? ", masculino: " : ", feminino: ") + number(v);
            // Collects the tooltip's breakdown, for example " (motivo 1: 3; motivo 4: 2". Reasons
            // with no exits are passed over, and the label shown comes from the kind, not from the
            // loop's index.
            std::string byReason;
            for (int reason = 1; reason <= kind->monthlyReasons; ++reason) {
                const auto& cell = o.monthly[m][static_cast<std::size_t>(reason - 1)];
                const std::int32_t n = sex == 0 ? cell.qtdM : cell.qtdF;
                if (n == 0) continue;
                byReason += (byReason.empty() ? " (motivo " : "; motivo ") + number(kind->reasonLabel(reason)) + ": "
                            + number(n);
            }
            // The bracket was opened by the first reason listed, so it is closed only if there was
            // one.
            if (!byReason.empty()) out += byReason + ")";
            out += "</title></rect>\n";
        }
        out += "<text x=\"" + fixed(x0 + kGroup / 2) + "\" y=\"" + number(kHeight - 8) + "\" text-anchor=\"middle\">"
               + listing::kMonthNames[m] + "</text>\n";
    }
    out += "</svg></div>\n<ul class=\"legenda\"><li><span class=\"m\"></span>Masculino</li><li><span class=\"f\"></span>"
           "Feminino</li></ul>\n<figcaption>As saídas do arquivo de saídas em cada mês, "
           "por sexo, somados os motivos da tabela mensal do relatório.</figcaption>\n</figure>\n</section>\n";
}

// The links are built from the result's id, and each download attribute gives the name the browser
// saves under.
void appendDownloads(std::string& out, const ResultView& view) {
    const std::string base = "/api/v1/criticas/" + escaped(view.id) + "/";
    out += "<section class=\"painel\" aria-labelledby=\"t-baixar\">\n<h2 id=\"t-baixar\">Baixar</h2>\n"
           "<ul class=\"baixar\" id=\"baixar\">\n";
    out += "<li><a href=\"" + base + "relatorio.txt\" download=\"relatorio.txt\">Relatório</a> "
           "(texto, Windows-1252, como a janela o exporta)</li>\n";
    out += "<li><a href=\"" + base + "ocorrencias.csv\" download=\"ocorrencias.csv\">Ocorrências por "
           "registro</a> (CSV)</li>\n";
    out += "<li><a href=\"" + base + "resumo.json\" download=\"resumo.json\">Resumo</a> (JSON)</li>\n";
    if (view.hasReceipt) {
        out += "<li><a href=\"" + base + "comprovante.json\" download=\"comprovante.json\">Comprovante</a> (JSON)</li>\n";
    } else {
        // Without a receipt the item stays in the list as plain text, with the reason it was
        // withheld when one is recorded.
        out += "<li>Comprovante: não gerado";
        if (!view.result->receiptWithheld.empty()) out += ": " + escaped(view.result->receiptWithheld);
        out += "</li>\n";
    }
    out += "</ul>\n<p><a class=\"nova\" href=\"/\">Nova crítica</a></p>\n</section>\n";
}

} // namespace

std::string formPage(std::string_view errorUtf8) {
    std::string out;
    appendHead(out, "Ledra QVD: crítica de uma remessa", true);
    // Multipart is needed for the files' contents to be sent; the default form encoding would send
    // only their names.
    out += "<form class=\"painel\" id=\"envio\" method=\"post\" action=\"/criticar\" enctype=\"multipart/form-data\">\n";
    out += "<div class=\"erro\" id=\"erro\" role=\"alert\" tabindex=\"-1\"";
    // The error box is always in the page, hidden while empty, so the element with this id exists
    // either way.
    if (errorUtf8.empty()) out += " hidden></div>\n";
    else out += ">" + escaped(errorUtf8) + "</div>\n";
    out += "<fieldset>\n<legend>Tipo de arquivo</legend>\n<div class=\"tipos\">\n";
    // One radio button per known kind, its code being the value sent as "tipo". They share a name,
    // so required asks for one choice among them.
    for (const validation::Kind& k : validation::kKinds) {
        const std::string code = number(k.code);
        out += "<label for=\"tipo-" + code + "\"><input type=\"radio\" name=\"tipo\" id=\"tipo-" + code + "\" value=\""
               + code + "\" required> " + shown(k.displayName) + "</label>\n";
    }
    out += "</div>\n</fieldset>\n";
    // The accept list only filters the browser's file dialog; it does not check what is sent.
    out += "<div class=\"campo\"><label class=\"rotulo\" for=\"ativos\">Arquivo de Ativos</label>"
           "<input type=\"file\" id=\"ativos\" name=\"ativos\" accept=\".dbf,.DBF\" required "
           "aria-describedby=\"dica-arquivos\"></div>\n";
    out += "<div class=\"campo\"><label class=\"rotulo\" for=\"saidas\">Arquivo de Saídas</label>"
           "<input type=\"file\" id=\"saidas\" name=\"saidas\" accept=\".dbf,.DBF\" required "
           "aria-describedby=\"dica-arquivos\"></div>\n";
    out += "<p class=\"dica\" id=\"dica-arquivos\">Os dois arquivos DBF da remessa. A crítica usa o "
           "catálogo de regras deste servidor; os arquivos só ficam aqui até o resultado "
           "expirar.</p>\n";
    out += "<p><button type=\"submit\" id=\"criticar\">Criticar</button></p>\n";
    out += "<div class=\"andamento\" id=\"andamento\" hidden>\n<progress id=\"barra\" max=\"100\" value=\"0\" "
           "aria-labelledby=\"estado\"></progress>\n<p id=\"estado\" role=\"status\" aria-live=\"polite\"></p>\n</div>\n";
    out += "</form>\n";
    appendFoot(out);
    return out;
}

std::string resultPage(const ResultView& view) {
    // The result is used without a null check, so the view must point to one that lives through
    // this call.
    const submission::Result& r = *view.result;
    const validation::RunOutcome& o = r.outcome;
    // The verdict is the outcome's, as the receipt and the summary word it
    // ("Resultado": an error outside a record is no verdict a receipt holds);
    // an output the service could not write is told beside it.
    const int status = r.notStarted ? submission::kExitError : listing::verdictStatus(o);
    std::string out;
    // No script is loaded here; the result page is complete as sent.
    appendHead(out, std::string("Resultado: ") + listing::verdictName(status) + " - Ledra QVD", false);
    out += "<p class=\"veredito " + std::string(verdictClass(status)) + "\" id=\"veredito\">Resultado: <strong>"
           + listing::verdictName(status) + "</strong> (situação de saída " + number(status)
           + ")</p>\n";
    appendProblems(out, r);
    appendFacts(out, view);
    // A run that never started has no report, fields or months, so only the problem, the facts and
    // the downloads are written.
    if (!r.notStarted) {
        appendReport(out, r);
        appendFields(out, o);
        appendChart(out, o);
    }
    appendDownloads(out, view);
    appendFoot(out);
    return out;
}

// Returns a copy of the embedded text, like script() below.
std::string stylesheet() { return std::string(assets::stylesheet()); }
std::string script() { return std::string(assets::script()); }

} // namespace ledra::web
