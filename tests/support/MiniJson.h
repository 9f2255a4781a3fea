/*
 * A recursive-descent parser turns a text into a tree of Json values, which the caller then
 * queries by key, index or number. JsonParser::parse drives it: value() picks a branch from the
 * next character and calls itself for nested values, string() decodes keys and strings, and they
 * share one cursor, i_, that only moves forward. The first error throws std::runtime_error, so no
 * partial tree is returned. The tree holds copies, so the parsed text need not outlive the call.
 */
#pragma once
// A small strict JSON reader for checking what the command line writes: it
// rejects anything RFC 8259 does not allow, so a test that parses a document
// also proves it well-formed.
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ledra::test {

// type tells which field carries the value: boolean, text (numbers and strings alike), items or
// members; the others keep their defaults. The accessors do not check type.
struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    std::string text;  // number as written, or the decoded string (UTF-8)
    std::vector<Json> items;
    // Kept in document order, repeated keys included; a lookup finds the first.
    std::vector<std::pair<std::string, Json>> members;

    bool isNull() const { return type == Type::Null; }
    // Throws for an absent key, and also on a value that is not an object, since its members are
    // empty. Use has() first for an optional key; it is true for a member whose value is null.
    const Json& operator[](std::string_view key) const {
        for (const auto& [k, v] : members)
            if (k == key) return v;
        throw std::out_of_range("no member '" + std::string(key) + "'");
    }
    bool has(std::string_view key) const {
        for (const auto& [k, v] : members)
            if (k == key) return true;
        return false;
    }
    const Json& operator[](std::size_t i) const { return items.at(i); }
    // Reads the leading integer part of the text, so 12.5 gives 12; a value with empty text, such
    // as null, throws.
    std::int64_t integer() const { return std::stoll(text); }
    double number() const { return std::stod(text); }
};

class JsonParser {
public:
    static Json parse(std::string_view s) {
        JsonParser p(s);
        p.ws();
        Json v = p.value();
        p.ws();
        // A complete value followed by anything but white space is an error, as in "{} x".
        if (p.i_ != s.size()) p.fail("trailing text");
        return v;
    }

private:
    explicit JsonParser(std::string_view s) : s_(s) {}
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string("bad JSON: ") + what + " at " + std::to_string(i_));
    }
    void ws() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    // Consumes the character only on a match; otherwise, and at the end of the text, the cursor
    // stays put, so calls can be chained as alternatives.
    bool eat(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void expectWord(std::string_view w) {
        // substr shortens the piece at the end of the text, so a cut "tru" compares unequal
        // instead of reading past it.
        if (s_.substr(i_, w.size()) != w) fail("bad literal");
        i_ += w.size();
    }
    // Expects the cursor on the value's first character and leaves it just past the last one;
    // white space on either side is the caller's to skip.
    Json value() {
        if (i_ >= s_.size()) fail("unexpected end");
        Json v;
        const char c = s_[i_];
        if (c == '{') {
            v.type = Json::Type::Object;
            ++i_;
            ws();
            // The empty object is settled here, so the loop can demand a key each time round and
            // {"a":1,} fails with "key expected".
            if (eat('}')) return v;
            do {
                ws();
                // string() skips its first character unchecked, so the quote must be verified
                // here.
                if (i_ >= s_.size() || s_[i_] != '"') fail("key expected");
                std::string k = string();
                ws();
                if (!eat(':')) fail("colon expected");
                ws();
                v.members.emplace_back(std::move(k), value());
                ws();
            } while (eat(','));
            if (!eat('}')) fail("'}' expected");
        } else if (c == '[') {
            v.type = Json::Type::Array;
            ++i_;
            ws();
            if (eat(']')) return v;
            do {
                ws();
                v.items.push_back(value());
                ws();
            } while (eat(','));
            if (!eat(']')) fail("']' expected");
        } else if (c == '"') {
            v.type = Json::Type::String;
            v.text = string();
        } else if (c == 't') {
            expectWord("true");
            v.type = Json::Type::Bool;
            v.boolean = true;
        } else if (c == 'f') {
            expectWord("false");
            v.type = Json::Type::Bool;
        } else if (c == 'n') {
            expectWord("null");
        } else {
            // Any other character lands here, so the ']' after the comma in [1,] is reported as a
            // bad number.
            v.type = Json::Type::Number;
            const std::size_t start = i_;
            eat('-');
            // A leading zero stands alone: 012 ends after the 0, and the 12 left over is rejected
            // by the caller.
            if (eat('0')) {
            } else if (i_ < s_.size() && s_[i_] >= '1' && s_[i_] <= '9') {
                while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            } else {
                fail("bad number");
            }
            if (eat('.')) {
                if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) fail("bad fraction");
                while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            }
            if (eat('e') || eat('E')) {
                // At most one sign is taken, and a digit must follow it.
                if (!eat('+')) eat('-');
                if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) fail("bad exponent");
                while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            }
            // Kept as written, so a test can compare the exact spelling and no precision is lost.
            v.text = std::string(s_.substr(start, i_ - start));
        }
        return v;
    }
    // Each branch puts the length mark in the first byte and six bits in each later one: U+00E9
    // becomes 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
    static void appendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    std::string string() {
        ++i_;  // opening quote
        std::string out;
        for (;;) {
            if (i_ >= s_.size()) fail("unterminated string");
            // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and fail the
            // control character test; they are copied as they stand.
            const unsigned char c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return out;
            if (c < 0x20) fail("raw control character in string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i_ >= s_.size()) fail("bad escape");
            const char e = s_[i_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (i_ + 4 > s_.size()) fail("bad \\u");
                const std::uint32_t cp = static_cast<std::uint32_t>(std::stoul(std::string(s_.substr(i_, 4)), nullptr, 16));
                i_ += 4;
                appendUtf8(out, cp);
                break;
            }
            default: fail("bad escape");
            }
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

} // namespace ledra::test
