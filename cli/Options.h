#pragma once
// The options of qvd-critica: one table gives both the parsing and --help.
#include "listing/FindingListing.h"
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ledra::cli {

// A command line that cannot be run; the text is shown with a pointer to --help.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

struct Options {
    bool help = false;
    bool version = false;
    int kind = -1;                       // -1 when --tipo is not given
    std::string activePath;              // UTF-8, exactly as given
    std::string exitsPath;
    std::optional<std::string> catalogFolder;
    std::optional<std::string> reportFile;
    std::optional<std::string> detailsFile;  // "-" (here and in the other two): the standard output
    std::int64_t detailsLimit = listing::kDefaultListingLimit;  // rows per field and rule; 0 = no cap
    bool spreadsheet = false;            // --planilha: the CSV listing in a spreadsheet's form
    std::optional<std::string> jsonFile;
    std::optional<std::string> receiptFile;  // --comprovante
    std::optional<std::string> checkedReceipt;  // --conferir: the receipt to check (no run of its own)
    int threads = 0;                     // 0: the run's default for each file's size
    static constexpr int kMaxThreads = 64;

    // An output goes to the standard output, in place of the report; at most
    // one does (parseOptions sees to it).
    static bool toStdout(const std::optional<std::string>& file) { return file && *file == kStandardOutput; }
    bool detailsToStdout() const { return toStdout(detailsFile); }
    bool reportToStdout() const { return toStdout(reportFile); }
    bool jsonToStdout() const { return toStdout(jsonFile); }
    bool receiptToStdout() const { return toStdout(receiptFile); }
    bool anyToStdout() const { return detailsToStdout() || reportToStdout() || jsonToStdout() || receiptToStdout(); }
    static constexpr const char* kStandardOutput = "-";
};

struct OptionSpec {
    const char* name;        // "--tipo"
    const char* valueName;   // "TIPO", or nullptr for a switch
    const char* help;        // UTF-8, may hold several lines
    void (*apply)(Options&, std::string_view value);
};

// Every option, in the order --help lists them.
std::span<const OptionSpec> optionTable();

// The file kind named by a --tipo value: 0 to 3, or the kind's name in any
// letter case, with or without its accent. Empty when it names none.
std::optional<int> parseKind(std::string_view text);

// Parses the arguments after the program name. Accepts "--opt VALUE" and
// "--opt=VALUE". Throws UsageError, also for an option given twice, for
// --limite-detalhes without --detalhes, for --planilha without a CSV
// --detalhes, for "-" given to more than one output and for an option
// --conferir does not take.
Options parseOptions(std::span<const std::string> args);

// The --help text, built from the table.
std::string helpText();

// The --version line.
std::string versionText();

} // namespace ledra::cli
