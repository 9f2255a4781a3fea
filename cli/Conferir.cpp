// qvd-critica --conferir: the regulator's side of a receipt.
#include "cli/Critica.h"

#include "base/Error.h"
#include "base/Version.h"
#include "listing/Receipt.h"
#include "listing/ReceiptCheck.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/FilePath.h"
#include "platform/Interrupt.h"
#include "platform/ReadOnlyFile.h"
#include "platform/Regional.h"
#include "validation/Run.h"

#include <string>

namespace ledra::cli {
namespace {

using platform::cp1252ToUtf8;
using platform::pathTextUtf8;


// The receipt's bytes, at most kMostReceiptBytes of them. Throws Error
// (Windows-1252) naming the receipt.
std::string readReceiptFile(const platform::FilePath& path) {
    const std::string cannot = "qvd-critica: não foi possível ler o comprovante '" + cp1252ToUtf8(path.text) + "'";
    platform::ReadOnlyFile file;
    if (!file.open(path)) throw Error(platform::utf8ToCp1252(cannot), file.failureReason());
    std::string text(listing::kMostReceiptBytes + 1, '\0');
    std::size_t got = 0;
    try {
        while (got < text.size()) {
            const std::size_t n = file.readAt(got, text.data() + got, text.size() - got);
            if (n == 0) break;
            got += n;
        }
    } catch (const platform::ReadFailure& e) {
        throw Error(platform::utf8ToCp1252(cannot), e.what());
    }
    if (got > listing::kMostReceiptBytes)
        throw Error(platform::utf8ToCp1252(cannot + ": passa de "
                                           + std::to_string(listing::kMostReceiptBytes / 1024)
                                           + " KiB, maior que qualquer comprovante"));
    text.resize(got);
    return text;
}

// A file the receipt names, in the receipt's own folder; never a path the
// receipt gives (parseReceipt refused any that is more than a name).
platform::FilePath besideReceipt(const platform::FilePath& receipt, const std::optional<std::string>& name) {
    if (!name) return {};
    const std::filesystem::path folder = receipt.native.parent_path();
    const std::filesystem::path file = platform::FilePath::fromUtf8(*name).native;
    return platform::FilePath::fromNative(folder.empty() ? file : folder / file);
}

std::string upperFirst(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

} // namespace

int runConferir(const Options& options, std::ostream& out, std::ostream& err) {
    const FormatSettings formats = platform::systemFormatSettings();
    const platform::FilePath receiptPath = platform::FilePath::fromUtf8(*options.checkedReceipt);
    std::string given;
    listing::ReceiptFacts facts;
    try {
        given = readReceiptFile(receiptPath);
        facts = listing::parseReceipt(given);
    } catch (const listing::ReceiptError& e) {
        err << "qvd-critica: comprovante '" << cp1252ToUtf8(receiptPath.text) << "' recusado: " << pathTextUtf8(e.what())
            << "\nqvd-critica: não foi possível conferir\n";
        return kExitError;
    } catch (const std::exception& e) {
        writeError(err, e.what(), reasonOf(e));
        err << "qvd-critica: não foi possível conferir\n";
        return kExitError;
    }

    validation::RunInput input;
    input.kind = facts.kind;
    input.activePath = options.activePath.empty() ? besideReceipt(receiptPath, facts.activeName)
                                                  : platform::FilePath::fromUtf8(options.activePath);
    input.exitsPath = options.exitsPath.empty() ? besideReceipt(receiptPath, facts.exitsName)
                                                : platform::FilePath::fromUtf8(options.exitsPath);
    // The receipt's moment is the run's clock: the year window of the dates
    // moves with the clock, so today's year could judge the same files
    // otherwise.
    const platform::FixedClock clock(facts.clock);
    validation::RunEnvironment env;
    env.catalogFolder = platform::FilePath::fromUtf8(catalogueFolderOf(options));
    env.formats = &formats;
    env.clock = &clock;
    env.threads = options.threads;
    env.stop = &platform::interruptRequested();
    env.hashes = true;

    out << "Comprovante: '" << cp1252ToUtf8(receiptPath.text) << "', feito pelo qvd-critica "
        << pathTextUtf8(facts.programVersion) << "; conferido pelo qvd-critica " << programVersion() << '\n';
    out << "Data e hora da crítica no comprovante: " << cp1252ToUtf8(formatDateTime(facts.clock, formats))
        << "; a crítica é refeita com elas como relógio (a janela de anos das datas acompanha o relógio)\n";
    out << std::flush;

    // The check shows no report: the run's message boxes are in the outcome
    // too, which is what is compared.
    validation::SilentHost host;
    validation::RunOutcome outcome;
    try {
        validation::executaCritica(input, env, host, &outcome);
    } catch (const validation::RunStopped&) {
        err << "qvd-critica: conferência interrompida (" << platform::interruptName() << ")\n";
        return platform::interruptExitStatus();
    } catch (const std::exception&) {
        // The outcome holds the error; whether it is a verdict is asked below.
    }
    std::string why;
    if (!listing::receiptPossible(outcome, &why)) {
        err << "qvd-critica: não foi possível conferir: " << why << '\n';
        if (outcome.error) writeError(err, *outcome.error, outcome.errorReason);
        return kExitError;
    }

    std::vector<listing::CheckArea> areas;
    try {
        areas = listing::compareReceipts(given, listing::receiptJson(outcome, formats));
    } catch (const listing::ReceiptError& e) {
        err << "qvd-critica: comprovante '" << cp1252ToUtf8(receiptPath.text) << "' recusado: " << pathTextUtf8(e.what())
            << "\nqvd-critica: não foi possível conferir\n";
        return kExitError;
    }
    std::string differing;  // the titles of the areas that differ
    for (const auto& a : areas) {
        const std::string title = upperFirst(pathTextUtf8(a.title));
        if (a.differences.empty()) {
            out << title << ": " << pathTextUtf8(a.sameText) << '\n';
            continue;
        }
        out << title << ": DIFERENTE\n";
        for (const auto& d : a.differences) out << "  " << pathTextUtf8(d) << '\n';
        differing += (differing.empty() ? "" : ", ") + pathTextUtf8(a.title);
    }
    if (differing.empty())
        out << "Resultado: o comprovante confere (os mesmos arquivos, o mesmo catálogo, o mesmo veredito e os "
               "mesmos totais)\n";
    else
        out << "Resultado: o comprovante NÃO confere (difere: " << differing << ")\n";
    out.flush();
    if (!out) {
        err << "qvd-critica: não foi possível escrever a conferência na saída padrão\n";
        return kExitError;
    }
    return differing.empty() ? kExitClean : kExitFindings;
}

} // namespace ledra::cli
