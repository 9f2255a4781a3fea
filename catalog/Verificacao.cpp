/*
 * Runs the catalogue check on one folder and prints its findings as an aligned table or as JSON,
 * with the check's own verdict as the exit status. The arguments are parsed into a folder and a
 * format, the check fills one result, and one of two formatters turns that result into text.
 * Severities and messages are Windows-1252 while the output is UTF-8: the table converts each
 * finished row, the JSON converts those strings one by one. Exceptions are not caught here and
 * pass to the caller.
 */
#include "catalog/Verificacao.h"

#include "listing/TextFormats.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/ExecutableFolder.h"
#include "platform/FilePath.h"

namespace ledra::catalogo {

namespace {

using validation::CatalogueCheck;
using validation::CatalogueFinding;
using validation::Severity;

// In Windows-1252 like the messages, so that linha can pad and convert a whole row at once; the
// JSON form converts this text by itself.
const char* gravidade(Severity s) {
    return s == Severity::Erro ? "erro" : s == Severity::Aviso ? "aviso" : "informa\xE7\xE3o";
}

// Joins the names with commas and no blanks, as in "A,B"; a finding without columns gives "-", so
// the table cell is not left empty.
std::string colunas(const CatalogueFinding& f) {
    std::string s;
    for (const auto& c : f.columns) s += (s.empty() ? "" : ",") + c;
    return s.empty() ? "-" : s;
}

// A cell padded to its column, one blank kept after a longer text, as the
// report's tables do (Windows-1252: one byte a character).
void cell(std::string& line, std::string_view text, std::size_t width) {
    line.append(text);
    line.append(text.size() < width ? width - text.size() : 1, ' ');
}

// Pads first and converts last, because the widths count bytes: "informação" is 10 bytes in
// Windows-1252 but 12 in UTF-8, so converting first would shift the message after it.
std::string linha(std::string_view arquivo, std::string_view row, std::string_view cols,
                  std::string_view grav, std::string_view mensagem) {
    std::string l;
    cell(l, arquivo, 14);
    cell(l, row, 8);
    cell(l, cols, 20);
    cell(l, grav, 10);
    l.append(mensagem);
    return platform::cp1252ToUtf8(l) + "\n";
}

const char* const kAjuda =
    "uso: qvd-catalogo --verificar [PASTA] [--json]   (ou --verificar=PASTA)\n"
    "Confere tabelas.dbf, anexos.dbf e DadosOrn.DBF da PASTA (padr\xC3\xA3o: a pasta do programa)\n"
    "como a cr\xC3\xADtica os l\xC3\xAA e lista cada linha que nunca vale como foi escrita.\n"
    "Status: 0 nenhum erro nem aviso, 1 s\xC3\xB3 avisos, 2 algum erro, 3 arquivo ileg\xC3\xADvel, 4 uso.\n";

} // namespace

std::string textoVerificacao(const CatalogueCheck& c, const std::string& pastaUtf8) {
    std::string out = "Verifica\xC3\xA7\xC3\xA3o do cat\xC3\xA1logo: " + platform::pathTextUtf8(pastaUtf8) + "\n";
    out += linha("Arquivo", "Linha", "Colunas", "Gravidade", "Mensagem");
    // Row 0 means that the finding names no row, and is shown as "-"; the JSON form writes null
    // for it.
    for (const CatalogueFinding& f : c.findings)
        out += linha(f.file, f.row ? std::to_string(f.row) : "-", colunas(f), gravidade(f.severity), f.message);
    // Informational findings are listed above but not counted here, so a listing with nothing else
    // still ends in "Nenhum problema encontrado.". One error and two warnings give "Total: 1 erro,
    // 2 avisos".
    const int e = c.erros(), a = c.avisos();
    if (e + a == 0) out += "Nenhum problema encontrado.\n";
    else
        out += "Total: " + std::to_string(e) + (e == 1 ? " erro, " : " erros, ") + std::to_string(a)
               + (a == 1 ? " aviso\n" : " avisos\n");
    return out;
}

std::string jsonVerificacao(const CatalogueCheck& c, const std::string& pastaUtf8) {
    listing::JsonWriter w(true);
    // The folder is written as it was given, while the table passes it through pathTextUtf8 for
    // display.
    w.beginObject().key("pasta").string(pastaUtf8).key("achados").beginArray();
    for (const CatalogueFinding& f : c.findings) {
        // The key "linha" is left waiting for its value, so the branch below must write exactly
        // one, a number or null, before the next key.
        w.beginObject().key("arquivo").string(f.file).key("linha");
        if (f.row) w.number(f.row);
        else w.null();
        w.key("colunas").beginArray();
        for (const auto& col : f.columns) w.string(col);
        w.endArray();
        w.key("gravidade").string(platform::cp1252ToUtf8(gravidade(f.severity)));
        w.key("codigo").string(f.code);
        w.key("mensagem").string(platform::cp1252ToUtf8(f.message));
        w.endObject();
    }
    w.endArray();
    w.key("erros").number(c.erros()).key("avisos").number(c.avisos()).key("informacoes").number(c.informacoes());
    // The same number that verificaCatalogo returns, so a reader of the JSON does not need the
    // exit status as well.
    w.key("status").number(c.exitStatus());
    w.endObject();
    return w.str() + "\n";
}

namespace {

// "--verificar" alone or "--verificar=PASTA", as qvd-critica takes its
// options.
bool ehVerificar(const std::string& a) { return a == "--verificar" || a.rfind("--verificar=", 0) == 0; }

} // namespace

bool pedeVerificacao(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (ehVerificar(a)) return true;
    return false;
}

std::string textoUso() {
    // The literal is split inside "cabeçalho" because a hex escape swallows the hex digits that
    // follow it: unsplit, the "a" of "alho" would become part of \xA7.
    return "uso: qvd-catalogo FONTE.csv SAIDA.dbf [FONTE.csv SAIDA.dbf ...] [--rotulo R\xC3\x93TULO]\n"
           "     qvd-catalogo --verificar [PASTA] [--json]\n"
           "     qvd-catalogo --identidade [PASTA]\n"
           "Grava cada fonte CSV (UTF-8; c\xC3\xA9lulas do cabe\xC3\xA7""alho nome:tipo:largura[:decimais])\n"
           "como uma tabela dBase III em Windows-1252 (--rotulo grava VERSAO.TXT ao lado delas);\n"
           "--verificar confere uma pasta de cat\xC3\xA1logo; --identidade mostra o seu r\xC3\xB3tulo e resumo SHA-256.\n";
}

int verificaCatalogo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool json = false;
    std::string pasta;
    bool temPasta = false;
    const auto uso = [&](const std::string& erro) {
        err << "qvd-catalogo: " << erro << "\n" << kAjuda;
        return kVerificacaoUso;
    };
    bool temVerificar = false;
    for (const auto& a : args) {
        if (ehVerificar(a)) {
            if (temVerificar) return uso("a op\xC3\xA7\xC3\xA3o --verificar foi dada mais de uma vez");
            temVerificar = true;
            if (a == "--verificar") continue;
            const std::string valor = a.substr(std::string("--verificar=").size());
            if (valor.empty()) return uso("a op\xC3\xA7\xC3\xA3o --verificar= precisa de um valor n\xC3\xA3o vazio");
            if (temPasta) return uso("s\xC3\xB3 uma pasta: " + platform::pathTextUtf8(valor));
            pasta = valor;
            temPasta = true;
            continue;
        }
        // Must come before the general test for a leading dash, which would call this option
        // unknown instead of saying that it takes no value.
        if (a.rfind("--json=", 0) == 0) return uso("a op\xC3\xA7\xC3\xA3o --json n\xC3\xA3o aceita valor");
        if (a == "--json") {
            json = true;
        } else if (a == "-h" || a == "--help") {
            out << kAjuda;
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            return uso("op\xC3\xA7\xC3\xA3o desconhecida: " + platform::pathTextUtf8(a));
        } else if (temPasta) {
            return uso("s\xC3\xB3 uma pasta: " + platform::pathTextUtf8(a));
        } else {
            pasta = a;
            temPasta = true;
        }
    }
    // The program's folder is the default just when no folder was named. An empty name typed by
    // the user keeps temPasta set and becomes "./" on the next line.
    if (!temPasta) pasta = platform::executableFolder();
    if (pasta.empty()) pasta = "./";

    // Opened by the name as typed, as the run opens its files; the listing
    // shows the folder as the user gave it, so the same command gives the
    // same listing on every system.
    const std::string aberta = platform::withTrailingSeparator(pasta);
    const CatalogueCheck c = validation::verificaCatalogo(platform::FilePath::fromUtf8(aberta), platform::SystemClock());
    out << (json ? jsonVerificacao(c, pasta) : textoVerificacao(c, pasta));
    return c.exitStatus();
}

} // namespace ledra::catalogo
