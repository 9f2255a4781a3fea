/*
 * Builds CSV, JSON and HTML text by appending to a string. JsonWriter keeps a stack with one flag
 * per open container, and that flag decides where commas and line breaks go; each key and value
 * passes through beforeValue first. The caller must pair every begin with its end and put a key
 * before each value in an object, since nothing here checks the order.
 */
#include "listing/TextFormats.h"

namespace ledra::listing {

void appendCsvField(std::string& out, std::string_view field, char separator) {
    const char special[] = {separator, '"', '\r', '\n'};
    // The array has no closing zero, so its length has to be given explicitly.
    if (field.find_first_of(std::string_view(special, sizeof special)) == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Takes only the separator from the style; the byte order mark is not written here. An empty list
// still gives a CR LF.
void appendCsvRow(std::string& out, const std::vector<std::string>& fields, const CsvStyle& style) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += style.separator;
        appendCsvField(out, fields[i], style.separator);
    }
    out += "\r\n";
}

void appendJsonString(std::string& out, std::string_view utf8) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : utf8) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, pass the test for
        // controls and index hex out of range.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

void JsonWriter::newline() {
    if (!pretty_) return;
    out_ += '\n';
    out_.append(hasMember_.size() * 2, ' ');
}

// A value right after its key takes no comma; otherwise one is due when the container already has
// a member. In compact form, key a, 1, key b, 2 gives {"a":1,"b":2}.
void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasMember_.empty()) {
        if (hasMember_.back()) out_ += ',';
        hasMember_.back() = true;
        newline();
    }
}

JsonWriter& JsonWriter::beginObject() {
    beforeValue();
    out_ += '{';
    hasMember_.push_back(false);
    return *this;
}

// Needs an open container. The flag is popped before the line break so that the bracket is
// indented like the line that opened it; an empty container stays {} or [] on one line.
void JsonWriter::close(char bracket) {
    const bool any = hasMember_.back();
    hasMember_.pop_back();
    if (any) newline();
    out_ += bracket;
}

JsonWriter& JsonWriter::endObject() {
    close('}');
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    beforeValue();
    out_ += '[';
    hasMember_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    close(']');
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    beforeValue();
    appendJsonString(out_, name);
    out_ += pretty_ ? ": " : ":";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view utf8) {
    beforeValue();
    appendJsonString(out_, utf8);
    return *this;
}

JsonWriter& JsonWriter::number(std::int64_t v) {
    beforeValue();
    out_ += std::to_string(v);
    return *this;
}

JsonWriter& JsonWriter::rawNumber(std::string_view text) {
    beforeValue();
    out_ += text;
    return *this;
}

JsonWriter& JsonWriter::boolean(bool v) {
    beforeValue();
    out_ += v ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    beforeValue();
    out_ += "null";
    return *this;
}

void appendHtmlText(std::string& out, std::string_view utf8) {
    for (const char ch : utf8) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\t':
        case '\n': out += ch; break;
        default:
            // CR ends up here and is replaced, unlike tab and line feed.
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) out += "\xEF\xBF\xBD";
            else out += ch;
        }
    }
}

std::string htmlText(std::string_view utf8) {
    std::string out;
    appendHtmlText(out, utf8);
    return out;
}

} // namespace ledra::listing
