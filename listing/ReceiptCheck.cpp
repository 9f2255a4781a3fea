/*
 * Reads a receipt back and compares it with a second one made from a new run. parseReceipt checks
 * the layout and draws out what a new run needs: the kind, the clock, the catalogue's identity and
 * the files' names. compareReceipts then takes both texts and judges five areas, each ending in a
 * text that says it is the same or in a list of differences. Small helpers fetch members and throw
 * ReceiptError, with a message in Portuguese, when one is lacking. The version is checked by
 * parseReceipt alone, so it has to accept the given text first.
 */
#include "listing/ReceiptCheck.h"

#include "listing/OutcomeJson.h"
#include "listing/Receipt.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace ledra::listing {

using nlohmann::json;

namespace {


// Deeper than any receipt goes: past it two values are only compared whole.
constexpr int kMostDepth = 12;

// A member that holds null counts as present; callers that need a value test for it themselves.
// The reference points into object, which must outlive it.
const json& member(const json& object, const char* key, const char* where) {
    if (!object.is_object() || !object.contains(key))
        throw ReceiptError(std::string("o comprovante não tem o campo \"") + key + "\" em " + where);
    return object.at(key);
}

// The type is tested before get, so null or a number gives a message naming the field instead of
// the library's exception.
std::string stringMember(const json& object, const char* key, const char* where) {
    const json& v = member(object, key, where);
    if (!v.is_string()) throw ReceiptError(std::string("o campo \"") + key + "\" do comprovante não é um texto");
    return v.get<std::string>();
}

// Reads back what isoDateTime writes, and gives nothing for any other form.
std::optional<DateTime> parseIsoDateTime(const std::string& s) {
    DateTime t;
    char tail = 0;
    // Six conversions mean that tail took nothing. "2024-3-5T07:08:09xx" also has 19 characters,
    // but its first x lands in tail, the count is 7 and it is refused.
    if (s.size() != 19 || std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &t.date.year, &t.date.month, &t.date.day,
                                      &t.hour, &t.minute, &t.second, &tail) != 6)
        return std::nullopt;
    // sscanf skips blanks before a number and its widths are only upper limits, so the separators'
    // places are checked too. " 2024-3-05T07:08:09" has 19 characters and converts six numbers,
    // but s[4] is '4' and not '-'.
    if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return std::nullopt;
    if (t.date.year < 1 || t.date.month < 1 || t.date.month > 12 || t.date.day < 1 || t.date.day > 31 || t.hour > 23
        || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

json parseDocument(std::string_view text, const char* which) {
    // The size is tested before parsing, so an oversized text costs no parsing. A text of exactly
    // kMostReceiptBytes still passes.
    if (text.size() > kMostReceiptBytes)
        throw ReceiptError(std::string("o ") + which + " passa de " + std::to_string(kMostReceiptBytes / 1024)
                           + " KiB e não é um comprovante");
    // With exceptions switched off, a syntax error comes back as a discarded value. The root must
    // be an object, because area and member look keys up in it.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        throw ReceiptError(std::string("o ") + which + " não é um documento JSON válido");
    return doc;
}

// A value as a difference's line shows it: a text in quotes, null as "nenhum", anything else as
// its JSON, such as 12 or true.
std::string shown(const json& v) {
    if (v.is_string()) return "\"" + v.get<std::string>() + "\"";
    if (v.is_null()) return "nenhum";
    return v.dump();
}

// The name of element i of an array under `key`, for the difference's path.
std::string elementName(const std::string& key, const json& array, std::size_t i) {
    const json& e = array[i];
    // A name tells the reader more than a place: the field gives "[CPF]", a reason "[motivo 1]",
    // and the third number under "M" or "F" "[MAR]". Only an element with none of these falls back
    // to its number, counted from 1.
    if (e.is_object() && e.contains("campo") && e["campo"].is_string()) return "[" + e["campo"].get<std::string>() + "]";
    if (e.is_object() && e.contains("motivo")) return "[motivo " + e["motivo"].dump() + "]";
    if ((key == "M" || key == "F") && i < 12) return std::string("[") + kMonthNames[i] + "]";
    return "[" + std::to_string(i + 1) + "]";
}

// Every leaf where the two differ, named by its path.
void diff(const json& was, const json& now, const std::string& path, const std::string& key, int depth,
          std::vector<std::string>& out) {
    // Equal branches end here, so the recursion goes down only where something differs. A changed
    // count for March ends up as "tabelaMensal.motivos[motivo 1].M[MAR]: 3 no comprovante, 4
    // agora".
    if (was == now) return;
    if (depth < kMostDepth && was.is_object() && now.is_object()) {
        // A key the new receipt lacks is compared with null and so reads "nenhum agora". An empty
        // path, as totalsArea passes, gets no leading dot.
        for (const auto& [k, v] : was.items())
            diff(v, now.contains(k) ? now.at(k) : json(), path.empty() ? k : path + "." + k, k, depth + 1, out);
        // The second pass takes only the keys that are new, since the first has already compared
        // the shared ones.
        for (const auto& [k, v] : now.items())
            if (!was.contains(k)) diff(json(), v, path.empty() ? k : path + "." + k, k, depth + 1, out);
        return;
    }
    // Elements are paired by place, which means something only when the lengths agree.
    if (depth < kMostDepth && was.is_array() && now.is_array() && was.size() == now.size()) {
        for (std::size_t i = 0; i < was.size(); ++i)
            diff(was[i], now[i], path + elementName(key, was, i), key, depth + 1, out);
        return;
    }
    // With different lengths, one added element would shift all those after it and fill the list
    // with false differences, so only the two counts are told.
    if (was.is_array() && now.is_array()) {
        out.push_back(path + ": " + std::to_string(was.size()) + " itens no comprovante, " + std::to_string(now.size())
                      + " agora");
        return;
    }
    out.push_back(path + ": " + shown(was) + " no comprovante, " + shown(now) + " agora");
}

// Like member, for the document's root, which parseDocument has already made sure is an object.
const json& area(const json& doc, const char* key) {
    if (!doc.contains(key)) throw ReceiptError(std::string("o comprovante não tem o campo \"") + key + "\"");
    return doc.at(key);
}

// Gives null for a file the run did not open; the callers handle that case. Only a lacking key is
// an error.
const json& fileOf(const json& doc, const char* role) {
    const json& files = area(doc, "arquivos");
    if (!files.is_object() || !files.contains(role))
        throw ReceiptError(std::string("o comprovante não tem o campo \"arquivos.") + role + "\"");
    return files.at(role);
}

// Used for the input files and for the catalogue's own files, which both carry "bytes" and
// "sha256". Null is a file that was not read.
std::string bytesAndDigest(const json& f) {
    if (f.is_null()) return "não lido";
    return f.value("bytes", json()).dump() + " bytes, SHA-256 " + f.value("sha256", std::string());
}

// Judges a file by its size and digest alone. The name from the given receipt goes into the title,
// so a renamed file with the same bytes is still the same.
CheckArea fileArea(const json& was, const json& now, const char* role, const char* title) {
    CheckArea a;
    a.title = title;
    const json& w = fileOf(was, role);
    const json& n = fileOf(now, role);
    const auto same = [](const json& x, const json& y) {
        // Two files not read agree; one read and one not read differ. The test comes first because
        // value throws on null.
        if (x.is_null() || y.is_null()) return x.is_null() && y.is_null();
        return x.value("bytes", json()) == y.value("bytes", json()) && x.value("sha256", json()) == y.value("sha256", json());
    };
    if (w.is_object() && w.contains("nome")) a.title += " " + shown(w["nome"]);
    if (same(w, n)) {
        a.sameText = w.is_null() ? "não lido, nem no comprovante nem agora" : "os mesmos bytes (" + bytesAndDigest(w) + ")";
    } else {
        a.differences.push_back("bytes diferentes: no comprovante " + bytesAndDigest(w) + "; agora " + bytesAndDigest(n));
    }
    return a;
}

// A null catalogue, a lacking label and a null label all read "sem rótulo".
std::string labelText(const json& catalogue) {
    const json label = catalogue.is_object() ? catalogue.value("rotulo", json()) : json();
    return label.is_string() ? "rótulo \"" + label.get<std::string>() + "\"" : "sem rótulo";
}

CheckArea catalogueArea(const json& was, const json& now) {
    CheckArea a;
    a.title = "catálogo";
    const json& w = area(was, "catalogo");
    const json& n = area(now, "catalogo");
    const json wd = w.is_object() ? w.value("sha256", json()) : json();
    const json nd = n.is_object() ? n.value("sha256", json()) : json();
    // Equal digests decide it, but two nulls do not count as equal: with no digest on either side
    // nothing shows that the catalogues agree.
    if (wd == nd && !wd.is_null()) {
        a.sameText = "o mesmo (" + labelText(w) + ", SHA-256 " + wd.get<std::string>() + ")";
        // The label is outside the digest: a catalogue relabelled is the same one.
        if (labelText(w) != labelText(n)) a.sameText += "; agora com " + labelText(n);
        return a;
    }
    a.differences.push_back("outro catálogo: no comprovante " + labelText(w) + ", SHA-256 " + shown(wd) + "; agora "
                            + labelText(n) + ", SHA-256 " + shown(nd));
    // Which of its files it is that differs.
    const json wf = w.is_object() ? w.value("arquivos", json::array()) : json::array();
    const json nf = n.is_object() ? n.value("arquivos", json::array()) : json::array();
    if (wf.is_array() && nf.is_array())
        for (const auto& f : wf) {
            // value throws on anything but an object, so other elements are passed over.
            if (!f.is_object()) continue;
            const json name = f.value("nome", json());
            // Files are paired by name, whatever their order. A file on one side only gets no line
            // of its own; the line above already tells that the catalogues differ.
            for (const auto& g : nf)
                if (g.is_object() && g.value("nome", json()) == name && g != f)
                    a.differences.push_back(shown(name) + ": no comprovante " + bytesAndDigest(f) + "; agora "
                                            + bytesAndDigest(g));
        }
    return a;
}

CheckArea verdictArea(const json& was, const json& now) {
    CheckArea a;
    a.title = "veredito";
    const json& w = area(was, "veredito");
    const json& n = area(now, "veredito");
    // The whole object is compared, so the same status with another message or another place of
    // the error is still a difference.
    if (w == n) {
        a.sameText = "o mesmo (" + (w.is_object() ? shown(w.value("resultado", json())) : shown(w)) + ", situação de saída "
                     + (w.is_object() ? w.value("statusSaida", json()).dump() : std::string("?")) + ")";
        return a;
    }
    // The path starts at "veredito", giving lines such as "veredito.statusSaida: 0 no comprovante,
    // 1 agora".
    diff(w, n, "veredito", "veredito", 0, a.differences);
    return a;
}

// The totals: what the run counted, without the bytes, which the file areas
// judge.
json totals(const json& doc) {
    json t = json::object();
    for (const char* key : {"tipo", "empresa", "periodo", "tabelaMensal"}) t[key] = area(doc, key);
    for (const char* role : {"ativos", "saidas"}) {
        // A copy, so that erasing keys leaves the document as it was for the other areas. Without
        // "nome", a renamed file does not change the totals.
        json f = fileOf(doc, role);
        if (f.is_object())
            for (const char* key : {"nome", "bytes", "sha256"}) f.erase(key);
        // A file not read stays null here, so one read on one side only shows up in the totals as
        // well.
        t[role] = std::move(f);
    }
    return t;
}

CheckArea totalsArea(const json& was, const json& now) {
    CheckArea a;
    a.title = "totais";
    // Both sides are cut down in the same way first, and the empty path makes each difference
    // start at its own key, as in "ativos.campos[CPF].erroNulo".
    diff(totals(was), totals(now), "", "", 0, a.differences);
    if (a.differences.empty()) a.sameText = "os mesmos (registros, contagens por campo e regra, tabela mensal)";
    return a;
}

} // namespace

// Refuses whatever could lead out of one folder: separators, a drive's colon and ".." anywhere, so
// even "a..b.dbf" is turned away. Control characters are refused too.
bool plainFileName(std::string_view s) {
    if (s.empty() || s == "." || s.find("..") != std::string_view::npos) return false;
    for (const char c : s) {
        // The bytes of accented UTF-8 letters are 0x80 and above; as a signed char they would be
        // negative and fall below 0x20.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

ReceiptFacts parseReceipt(std::string_view text) {
    const json doc = parseDocument(text, "comprovante");
    const json& version = member(doc, "versaoDoComprovante", "sua raiz");
    // Tested before any other field, since another version's fields may mean something else.
    if (!version.is_number_integer() || version.get<std::int64_t>() != kReceiptVersion)
        throw ReceiptError("o comprovante é da versão " + version.dump() + " do formato; este programa confere a versão "
                           + std::to_string(kReceiptVersion));
    ReceiptFacts r;
    try {
        r.programVersion = stringMember(member(doc, "programa", "sua raiz"), "versao", "\"programa\"");
        const json& tipo = member(doc, "tipo", "sua raiz");
        const json& code = member(tipo, "codigo", "\"tipo\"");
        // Read as 64 bits before the range test: narrowed to int first, 4294967296 could become 0
        // and pass for a valid kind.
        if (!code.is_number_integer() || code.get<std::int64_t>() < 0 || code.get<std::int64_t>() > 3)
            throw ReceiptError("o tipo de arquivo do comprovante não é um dos quatro (0 a 3)");
        r.kind = code.get<int>();
        const std::string when = stringMember(doc, "dataHora", "sua raiz");
        const auto clock = parseIsoDateTime(when);
        if (!clock) throw ReceiptError("a data e hora do comprovante, \"" + when + "\", não está na forma AAAA-MM-DDThh:mm:ss");
        r.clock = *clock;
        const json& catalogue = member(doc, "catalogo", "sua raiz");
        r.catalogueSha256 = stringMember(catalogue, "sha256", "\"catalogo\"");
        // The key must be there, but its value may be null: a catalogue without a label leaves
        // catalogueLabel as it was.
        if (const json& label = member(catalogue, "rotulo", "\"catalogo\""); label.is_string())
            r.catalogueLabel = label.get<std::string>();
        const json& files = member(doc, "arquivos", "sua raiz");
        for (const char* role : {"ativos", "saidas"}) {
            const json& f = member(files, role, "\"arquivos\"");
            // A file the run did not open has no name to give, and its field in the facts is left
            // untouched.
            if (f.is_null()) continue;
            const std::string where = std::string("\"arquivos.") + role + "\"";
            std::string name = stringMember(f, "nome", where.c_str());
            // The name comes from the receipt's text, so it is tested before it is stored and a
            // caller never receives one that failed.
            if (!plainFileName(name))
                throw ReceiptError(std::string("o comprovante dá ao arquivo de ") + (role[0] == 'a' ? "ativos" : "saídas")
                                   + " o nome \"" + name
                                   + "\", que não é um simples nome de arquivo (tem pasta, unidade ou \"..\"); "
                                     "nenhum caminho de um comprovante é aberto");
            (role[0] == 'a' ? r.activeName : r.exitsName) = std::move(name);
        }
        // Only their presence is tested. compareReceipts needs these, and a lacking one is better
        // told now than after a whole new run.
        for (const char* key : {"empresa", "periodo", "tabelaMensal", "veredito"}) member(doc, key, "sua raiz");
    } catch (const json::exception& e) {
        throw ReceiptError(std::string("o comprovante tem um campo de tipo inesperado (") + e.what() + ")");
    }
    return r;
}

// Gives the five areas in a fixed order: active file, exits file, catalogue, verdict, totals. The
// first text is the old side of each difference and the second the new one, so swapping them would
// turn the messages round.
std::vector<CheckArea> compareReceipts(std::string_view given, std::string_view now) {
    const json was = parseDocument(given, "comprovante");
    const json is = parseDocument(now, "comprovante novo");
    try {
        return {fileArea(was, is, "ativos", "arquivo de ativos"), fileArea(was, is, "saidas", "arquivo de saídas"),
                catalogueArea(was, is), verdictArea(was, is), totalsArea(was, is)};
    } catch (const json::exception& e) {
        // The areas read members with the library's own calls, which throw on an unexpected type;
        // callers get a ReceiptError instead.
        throw ReceiptError(std::string("o comprovante tem um campo de tipo inesperado (") + e.what() + ")");
    }
}

} // namespace ledra::listing
