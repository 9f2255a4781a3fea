#pragma once
// Small writers for the machine-readable outputs: RFC 4180 CSV fields, a
// JSON builder, and HTML text for the pages. All take UTF-8 text and produce
// UTF-8.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ledra::listing {

// How a CSV file is laid out. The default is RFC 4180's: commas, no byte
// order mark. A spreadsheet set up for Portuguese splits lines on ";" and
// reads a file without a BOM in the system's code page, so its form takes
// the list separator and a UTF-8 BOM. Lines end in CR LF in both.
struct CsvStyle {
    char separator = ',';
    bool byteOrderMark = false;

    static CsvStyle spreadsheet(char separator) { return {separator, true}; }
};

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// One CSV field: quoted, with quotes doubled, when it holds the separator, a
// quote, CR or LF; as it stands otherwise.
void appendCsvField(std::string& out, std::string_view field, char separator = ',');
// A whole CSV row, fields joined by the style's separator, ended by CR LF.
void appendCsvRow(std::string& out, const std::vector<std::string>& fields, const CsvStyle& style = {});

// A JSON string literal: quotes, backslash and control characters escaped.
void appendJsonString(std::string& out, std::string_view utf8);

// Text into HTML, for an element's content and a quoted attribute alike:
// the five markup characters as entities. A control character (but tab and
// line feed) is no text a page shows; it becomes U+FFFD, so a name from a
// file or an upload can never hide part of a line.
void appendHtmlText(std::string& out, std::string_view utf8);
std::string htmlText(std::string_view utf8);

// Builds one JSON value in a string. Commas between members and elements are
// put in by the writer; the caller only says what comes next.
class JsonWriter {
public:
    explicit JsonWriter(bool pretty = false) : pretty_(pretty) {}

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);

    JsonWriter& string(std::string_view utf8);
    JsonWriter& number(std::int64_t v);
    // A number already in JSON form (e.g. "33.33").
    JsonWriter& rawNumber(std::string_view text);
    JsonWriter& boolean(bool v);
    JsonWriter& null();

    const std::string& str() const { return out_; }

private:
    void beforeValue();
    void newline();
    void close(char bracket);

    std::string out_;
    bool pretty_;
    // One entry per open container: whether it has a member yet.
    std::vector<bool> hasMember_;
    bool afterKey_ = false;
};

} // namespace ledra::listing
