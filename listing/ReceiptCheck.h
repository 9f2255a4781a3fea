#pragma once
// Reading a receipt back and setting it beside the receipt of a new run on
// the files it names (qvd-critica --conferir). A receipt is outside input: it
// is read to a bounded size, parsed by a JSON library, and no name in it is
// taken for more than a plain file name.
#include "base/FormatSettings.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ledra::listing {

// The largest receipt read. One of the four kinds' receipts is a few
// kilobytes.
inline constexpr std::size_t kMostReceiptBytes = 1024 * 1024;

// A receipt that cannot be checked: not JSON, another layout, a field missing
// or of the wrong type, a name that is not a plain file name. The text says
// which, in Portuguese (UTF-8).
class ReceiptError : public std::runtime_error {
public:
    explicit ReceiptError(const std::string& utf8) : std::runtime_error(utf8) {}
};

// What a check needs from a receipt to judge again.
struct ReceiptFacts {
    int kind = -1;
    DateTime clock;                               // the run's date and time ("dataHora")
    std::string programVersion;                   // of the program that made it
    std::optional<std::string> activeName, exitsName;  // UTF-8 base names; none for a file not read
    std::optional<std::string> catalogueLabel;    // UTF-8
    std::string catalogueSha256;                  // lower-case hex
};

// Parses a receipt's text. Throws ReceiptError.
ReceiptFacts parseReceipt(std::string_view text);

// Whether a name from a receipt is a plain file name: not empty, no folder
// separator ('/' or '\\'), no drive (':'), no "..", no control character.
bool plainFileName(std::string_view utf8);

// One area of the check, with each difference named.
struct CheckArea {
    std::string title;                     // "arquivo de ativos", "catálogo", ...
    std::string sameText;                  // what is said when it is the same
    std::vector<std::string> differences;  // empty: the same
};

// Both receipts set side by side, area by area: each file's bytes, the
// catalogue, the verdict, the totals. given: the receipt checked; now: the
// receipt of the new run (receiptJson's text). Throws ReceiptError for a
// given receipt that lacks an area.
std::vector<CheckArea> compareReceipts(std::string_view given, std::string_view now);

} // namespace ledra::listing
