/*
 * Turns the findings of a run into rows of a CSV or JSON Lines listing, with Portuguese messages
 * and all text in UTF-8. Each finding is counted in a tally for its key and written at once, until
 * that key reaches the limit; from then on it is counted without a row. finish has to come last:
 * it adds a run error not yet seen, writes one row for each key with omissions and flushes the
 * stream. A few free functions here also word file size and error place for use outside the
 * listing.
 */
#include "listing/FindingListing.h"

#include "listing/TextFormats.h"
#include "platform/Encoding.h"
#include "rulebook/Kind.h"
#include "validation/Run.h"

namespace ledra::listing {

using validation::Finding;
using validation::Rule;

namespace {

// The cells in writeRow and writeLeftOut are matched to these ten names by position alone, so a
// change here must be made in both.
const char* const kCsvHeader[] = {"arquivo", "tabela", "registro", "campo", "posicao", "regra",
                                  "valor", "qualificador", "mensagem", "omitidas"};

const char* roleName(validation::Role role) {
    switch (role) {
    case validation::Role::Active: return "ativos";
    case validation::Role::Exits: return "saidas";
    default: return "";
    }
}

// Text from findings and files is Windows-1252, while the literals in this file are already UTF-8.
// Convert the former once and the latter not at all, or accents come out garbled.
std::string utf8(std::string_view cp1252) { return platform::cp1252ToUtf8(cp1252); }

std::string number(std::int64_t v) { return std::to_string(v); }

std::string quoted(std::string_view cp1252) { return "'" + utf8(cp1252) + "'"; }

// A structure side: its name, type and size ("-" for a catalogue cell
// without a number).
std::string shape(const validation::FieldShape& s) {
    auto opt = [](const std::optional<std::int32_t>& v) { return v ? number(*v) : std::string("-"); };
    return utf8(s.name) + " tipo " + opt(s.type) + " tamanho " + opt(s.size);
}

// Just 1 takes the singular, so zero reads "0 registros".
std::string counted(std::int64_t n, const char* one, const char* many) {
    return number(n) + " " + (n == 1 ? one : many);
}

} // namespace

// A header count of 10 over 9 whole records and 4 spare bytes reads "cabeçalho: 10 registros,
// arquivo: 9 registros inteiros, mais 4 bytes de um registro incompleto".
std::string fileSizeText(const validation::FileSizeFact& f) {
    std::string s = "cabeçalho: " + counted(f.headerRecords, "registro", "registros") + ", arquivo: "
                    + counted(f.fileRecords, "registro inteiro", "registros inteiros");
    if (f.partialBytes > 0)
        s += ", mais " + counted(f.partialBytes, "byte", "bytes") + " de um registro incompleto";
    return s;
}

std::string fileSizeWarning(const validation::FileOutcome& file, validation::Role role) {
    std::string s = role == validation::Role::Exits ? "tamanho do arquivo de saídas '" : "tamanho do arquivo de ativos '";
    s += utf8(file.path);
    s += "' não confere com o cabeçalho (";
    if (file.fileSize) s += fileSizeText(*file.fileSize);
    return s + "); só os registros inteiros foram lidos";
}

namespace {

// Windows-1252 bytes in UTF-8, each one that would act on a terminal (or
// that the code page leaves undefined) written \xNN, so a record's bytes
// can never move the cursor, ring or split a line.
std::string safeText(std::string_view cp1252) {
    std::string out;
    for (const char ch : cp1252) {
        const auto b = static_cast<unsigned char>(ch);
        // The five values from 0x81 on are those Windows-1252 leaves undefined.
        const bool control = b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        if (control) {
            static const char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else if (ch == '"' || ch == '\\') {
            // The backslash is escaped as well as the quote, so a value that really contains the
            // characters \x1B can't be mistaken for an escaped byte 0x1B.
            out += '\\';
            out += ch;
        } else {
            // Converting byte by byte works because the code page has one byte per character; the
            // UTF-8 result may be longer, as with 0xE3, which gives two bytes.
            out += utf8(std::string_view(&ch, 1));
        }
    }
    return out;
}

} // namespace

std::string errorPlaceText(const validation::ErrorPlace& place) {
    std::string s = place.role == validation::Role::Exits ? "arquivo de saídas " : "arquivo de ativos ";
    s += '\'';
    s += utf8(place.path);
    s += "', registro ";
    s += number(place.recordNumber);
    // Without a field there is no value to show either, so the text ends at the record number.
    if (place.fieldName.empty()) return s;
    s += ", campo " + safeText(place.fieldName);
    const std::string_view value = place.value;
    // The limit applies to the raw value before escaping, so no escape is cut in half. The text
    // shown can be longer than the limit, since one byte may turn into four characters. Byte
    // counts serve as character counts here because the value is Windows-1252.
    if (value.size() <= kMostPlaceValueCharacters) return s + ", valor \"" + safeText(value) + "\"";
    return s + ", valor \"" + safeText(value.substr(0, kMostPlaceValueCharacters)) + "\" (os primeiros "
           + number(static_cast<std::int64_t>(kMostPlaceValueCharacters)) + " de "
           + counted(static_cast<std::int64_t>(value.size()), "caractere", "caracteres") + ")";
}

namespace {

// What the finding's parts add to the rule's message, in parentheses; empty
// when nothing.
std::string parts(const Finding& f) {
    switch (f.rule) {
    case Rule::Length:
        return "tamanho " + number(f.foundLength) + ", esperado " + number(f.expectedLength);
    case Rule::BirthDateBlank:
        return f.product.empty() ? std::string() : "PRODUTO " + quoted(f.product);
    case Rule::BirthAfterStart:
        return utf8(f.comparedField) + " " + quoted(f.comparedValue);
    case Rule::BirthAfterEvent:
        // Names one field or two, depending on whether the finding compared a second one.
        return utf8(f.comparedField) + (f.alsoComparedField.empty() ? "" : " e " + utf8(f.alsoComparedField));
    case Rule::ExitOutOfTable:
        return "mês " + number(f.month) + ", motivo " + number(f.reason);
    case Rule::SecondCompany:
        return "empresa esperada " + quoted(f.expectedCompany);
    case Rule::Structure:
        // Three cases: a field found but not expected, a field expected but absent, and one
        // present on both sides with its two shapes shown together.
        if (!f.expected.present) return "inesperado " + shape(f.found);
        return "esperado " + shape(f.expected) + (f.found.present ? ", encontrado " + shape(f.found) : ", ausente");
    case Rule::FileSize:
        return fileSizeText(f.fileSize);
    default:
        return {};
    }
}

std::string message(const Finding& f, int kind) {
    std::string m;
    switch (f.rule) {
    case Rule::Null: m = "Campo obrigatório nulo ou em branco"; break;
    case Rule::Length: m = "Tamanho diferente do definido para o campo"; break;
    case Rule::Cpf: m = "CPF com dígitos verificadores incorretos"; break;
    case Rule::YearMonth: m = "Ano e mês inválidos"; break;
    case Rule::Domain:
        m = "Valor fora da lista de valores permitidos";
        if (!f.qualifier.empty()) m += " para o qualificador " + quoted(f.qualifier);
        break;
    case Rule::BirthDateBlank: m = "Data de Nascimento em branco para produto não isento"; break;
    case Rule::BirthAfterStart:
    // The wording comes from the rulebook and depends on the role and the kind, which is why the
    // listing has to know its kind.
    case Rule::BirthAfterEvent: m = utf8(validation::nascMaiorTexto(f.role, validation::kindOf(kind))); break;
    case Rule::ExitOutOfTable: m = "Motivo Saída ou Data de Aviso inválidos"; break;
    case Rule::SecondCompany: m = "Mais de uma empresa encontrada no arquivo"; break;
    case Rule::Structure: m = "Estrutura incorreta"; break;
    case Rule::FileSize: m = "Tamanho do arquivo não confere com o cabeçalho"; break;
    // Returns at once, so neither the details in parentheses nor anything else is added to the
    // error text.
    case Rule::RunError:
        // The error's own text, as the user is shown it.
        return "Erro que encerrou a crítica: " + utf8(f.errorText);
    }
    const std::string extra = parts(f);
    if (!extra.empty()) m += " (" + extra + ")";
    return m;
}

// The columns every row of the JSON Lines listing opens with.
void beginJsonRow(JsonWriter& w, validation::Role role, const std::string& table, std::int64_t record,
                  const std::string& field, int position, Rule rule) {
    w.beginObject();
    w.key("arquivo").string(roleName(role));
    w.key("tabela").string(table);
    w.key("registro");
    // Record numbers and positions start at 1; zero stands for "none" and becomes null, where the
    // CSV rows leave the cell empty.
    record > 0 ? w.number(record) : w.null();
    w.key("campo");
    field.empty() ? w.null() : w.string(field);
    w.key("posicao");
    position > 0 ? w.number(position) : w.null();
    w.key("regra").string(validation::ruleCode(rule));
}

// Every JSON Lines row closes with its message, one row to a line.
void endJsonRow(JsonWriter& w, const std::string& text, std::string& row) {
    w.key("mensagem").string(text);
    w.endObject();
    // Replaces whatever the row held before, so the caller need not clear it.
    row = w.str();
    row += '\n';
}

} // namespace

// Compares the last four characters without regard to case, so "lista.CSV" gives CSV. Any other
// ending, or a path shorter than four characters, gives JSON Lines.
ListingFormat listingFormatFor(std::string_view path) {
    if (path.size() >= 4) {
        std::string ext(path.substr(path.size() - 4));
        // Lowers ASCII letters by hand, which keeps the result independent of the locale.
        for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ext == ".csv") return ListingFormat::Csv;
    }
    return ListingFormat::JsonLines;
}

FindingListing::FindingListing(std::ostream& out, ListingFormat format, std::int64_t limit, int kind, CsvStyle csv)
    : out_(out), format_(format), csv_(csv), limit_(limit), kind_(kind) {
    // The CSV header is written right away, so a run without findings still leaves a listing with
    // its column names. JSON Lines has no header and stays empty.
    if (format_ == ListingFormat::Csv) {
        buf_.clear();
        if (csv_.byteOrderMark) buf_ += kUtf8ByteOrderMark;
        appendCsvRow(buf_, std::vector<std::string>(std::begin(kCsvHeader), std::end(kCsvHeader)), csv_);
        out_ << buf_;
    }
}

// Finds or creates the count for the finding's key. Role and names are stored on first sight
// because finish writes the omission rows later, when the finding itself is no longer at hand.
FindingListing::Tally& FindingListing::tally(const Finding& f) {
    auto [it, fresh] = tallies_.try_emplace(Key::of(f));
    Tally& t = it->second;
    if (fresh) {
        t.role = f.role;
        t.table = std::string(f.tableName);
        t.field = std::string(f.fieldName);
    }
    return t;
}

void FindingListing::onFinding(const Finding& f) {
    if (f.rule == Rule::RunError) sawRunError_ = true;
    Tally& t = tally(f);
    // A limit of zero or less means no limit. With a limit of 2, the first two findings of a key
    // are written, and the third and fourth leave leftOut at 2.
    if (limit_ > 0 && t.written >= limit_) {
        // The old value is tested, so a key joins the list at its first omission and not again.
        if (t.leftOut++ == 0) cappedOrder_.push_back(Key::of(f));
        return;
    }
    ++t.written;
    writeRow(f);
}

// Takes in a number of findings reported together through one example. Under a limit they go
// straight to the omitted count, and no row is written for the example.
void FindingListing::onFindingsLeftOut(const Finding& like, std::int64_t count) {
    if (count <= 0) return;
    // Without a limit there are no omission rows to add to, so the base class handles the report.
    if (limit_ <= 0) {
        FindingObserver::onFindingsLeftOut(like, count);
        return;
    }
    if (like.rule == Rule::RunError) sawRunError_ = true;
    Tally& t = tally(like);
    // Tested before the addition, so the key is listed once whether its first omission came
    // through here or through onFinding.
    if (t.leftOut == 0) cappedOrder_.push_back(Key::of(like));
    t.leftOut += count;
}

void FindingListing::writeRow(const Finding& f) {
    buf_.clear();
    const std::string table = utf8(f.tableName);
    const std::string field = utf8(f.fieldName);
    const std::string value = utf8(f.value);
    // Only a closed list has a qualifier of its own; other rules may pass
    // context there, which the message carries instead.
    const std::string qualifier = f.rule == Rule::Domain ? utf8(f.qualifier) : std::string();
    const std::string text = message(f, kind_);
    if (format_ == ListingFormat::Csv) {
        // The last cell, "omitidas", stays empty in a finding's row; writeLeftOut fills it.
        appendCsvRow(buf_, {roleName(f.role), table, f.recordNumber > 0 ? std::to_string(f.recordNumber) : "",
                            field, f.fieldPosition > 0 ? std::to_string(f.fieldPosition) : "", validation::ruleCode(f.rule),
                            value, qualifier, text, ""},
                     csv_);
    } else {
        JsonWriter w;
        beginJsonRow(w, f.role, table, f.recordNumber, field, f.fieldPosition, f.rule);
        // A finding about the file as a whole has no record and so no value.
        w.key("valor");
        // An empty value in a numbered record is written as an empty string, which keeps it apart
        // from the null of a finding about the whole file.
        f.recordNumber > 0 ? w.string(value) : w.null();
        if (f.rule == Rule::Domain) {
            w.key("qualificador");
            qualifier.empty() ? w.null() : w.string(qualifier);
        }
        endJsonRow(w, text, buf_);
    }
    out_ << buf_;
    ++rows_;
}

// Writes the closing row for one capped key from the names kept in its tally. With 3 omissions and
// a limit of 100 the message is "3 ocorrências omitidas (limite de 100 por campo e regra)". Record
// 0 marks the row as belonging to no single record.
void FindingListing::writeLeftOut(const Key& key, const Tally& t) {
    const Rule rule = key.rule;
    const int position = key.fieldPosition;
    const std::string table = utf8(t.table);
    const std::string field = utf8(t.field);
    const std::string text = std::to_string(t.leftOut) + (t.leftOut == 1 ? " ocorrência omitida" : " ocorrências omitidas") +
                             " (limite de " + std::to_string(limit_) + " por campo e regra)";
    buf_.clear();
    if (format_ == ListingFormat::Csv) {
        appendCsvRow(buf_, {roleName(t.role), table, "", field, position > 0 ? std::to_string(position) : "",
                            validation::ruleCode(rule), "", "", text, std::to_string(t.leftOut)},
                     csv_);
    } else {
        JsonWriter w;
        beginJsonRow(w, t.role, table, 0, field, position, rule);
        w.key("omitidas").number(t.leftOut);
        endJsonRow(w, text, buf_);
    }
    out_ << buf_;
    // Omission rows count as rows too; the CSV header does not.
    ++rows_;
}

// Call it once, after the last finding: the tallies are not cleared, so a second call would write
// the omission rows again.
void FindingListing::finish(const std::optional<std::string>& runError) {
    // The error may already have arrived as a finding; the flag keeps it from being listed twice.
    if (runError && !sawRunError_) {
        Finding f;
        f.rule = Rule::RunError;
        f.errorText = *runError;
        // Goes through the normal path, and before the loop below, because this finding is tallied
        // like the others.
        onFinding(f);
    }
    // Rows come in the order in which the keys first went over the limit. The lookup succeeds
    // because both handlers create the tally before listing the key.
    for (const Key& key : cappedOrder_) writeLeftOut(key, tallies_.at(key));
    out_.flush();
}

} // namespace ledra::listing
