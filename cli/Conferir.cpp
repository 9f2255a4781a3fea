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
#include "submission/Conference.h"
#include "validation/Run.h"

#include <string>

namespace ledra::cli {
namespace {

using platform::cp1252ToUtf8;
using platform::pathTextUtf8;


// Changes ASCII letters alone: "totais" becomes "Totais", but a title that starts with an accented
// letter stays as it is, because its first UTF-8 byte lies outside a to z.
std::string upperFirst(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

} // namespace

// Builds a request from the options, lets checkReceipt judge the receipt, then prints a line for
// each area and one result line. options.checkedReceipt must be set, as runCommandLine sees to.
// The status is kExitClean when all areas match, kExitFindings when one differs, kExitError when
// there is no answer or it could not be written, and the interrupt's own status when stopped.
int runConferir(const Options& options, std::ostream& out, std::ostream& err) {
    const FormatSettings formats = platform::systemFormatSettings();
    submission::ConferenceRequest request;
    request.receipt = platform::FilePath::fromUtf8(*options.checkedReceipt);
    // An input that was not named stays unset in the request, instead of becoming an empty path.
    if (!options.activePath.empty()) request.active = platform::FilePath::fromUtf8(options.activePath);
    if (!options.exitsPath.empty()) request.exits = platform::FilePath::fromUtf8(options.exitsPath);
    request.catalogFolder = platform::FilePath::fromUtf8(catalogueFolderOf(options));
    // The request keeps a pointer to this local, so formats must live until checkReceipt has
    // returned.
    request.formats = &formats;
    request.threads = options.threads;
    request.stop = &platform::interruptRequested();

    // The heading comes before the run: a long check shows at once what it is
    // about. A receipt that cannot be read or parsed is said by the check.
    const platform::FilePath& receiptPath = request.receipt;
    try {
        std::string bytes = submission::readReceiptFile(receiptPath);
        const listing::ReceiptFacts facts = listing::parseReceipt(bytes);
        out << "Comprovante: '" << cp1252ToUtf8(receiptPath.text) << "', feito pelo qvd-critica "
            << pathTextUtf8(facts.programVersion) << "; conferido pelo qvd-critica " << programVersion() << '\n';
        out << "Data e hora da crítica no comprovante: " << cp1252ToUtf8(formatDateTime(facts.clock, formats))
            << "; a crítica é refeita com elas como relógio (a janela de anos das datas acompanha o relógio)\n";
        out << std::flush;
        // Handed over last, after a successful parse. If reading or parsing throws, receiptBytes
        // stays unset and the check has to meet the same trouble by itself.
        request.receiptBytes = std::move(bytes);
    } catch (const std::exception&) {
        // Said below, as the check finds it.
    }

    const submission::Conference c = submission::checkReceipt(request);
    using State = submission::Conference::State;
    // The states other than Checked all return from inside the switch, so the code below can take
    // c.areas as the outcome of a finished comparison.
    switch (c.state) {
    case State::Refused:
        err << "qvd-critica: comprovante '" << cp1252ToUtf8(receiptPath.text) << "' recusado: " << pathTextUtf8(c.error)
            << "\nqvd-critica: não foi possível conferir\n";
        return kExitError;
    case State::Unreadable:
        writeError(err, c.error, c.reason);
        err << "qvd-critica: não foi possível conferir\n";
        return kExitError;
    case State::Stopped:
        err << "qvd-critica: conferência interrompida (" << platform::interruptName() << ")\n";
        return platform::interruptExitStatus();
    case State::NoVerdict:
        err << "qvd-critica: não foi possível conferir: " << c.error << '\n';
        if (c.outcome.error) writeError(err, *c.outcome.error, c.outcome.errorReason);
        return kExitError;
    case State::Checked:
        break;
    }
    const std::vector<listing::CheckArea>& areas = c.areas;
    std::string differing;  // the titles of the areas that differ
    for (const auto& a : areas) {
        const std::string title = upperFirst(pathTextUtf8(a.title));
        if (a.differences.empty()) {
            out << title << ": " << pathTextUtf8(a.sameText) << '\n';
            continue;
        }
        out << title << ": DIFERENTE\n";
        for (const auto& d : a.differences) out << "  " << pathTextUtf8(d) << '\n';
        // Collects the titles without the capital, for use inside a sentence: if "catálogo" and
        // "totais" differ, the last line says "(difere: catálogo, totais)". An empty string
        // afterwards is what counts as a match, so a title must not be empty.
        differing += (differing.empty() ? "" : ", ") + pathTextUtf8(a.title);
    }
    if (differing.empty())
        out << "Resultado: o comprovante confere (os mesmos arquivos, o mesmo catálogo, o mesmo veredito e os "
               "mesmos totais)\n";
    else
        out << "Resultado: o comprovante NÃO confere (difere: " << differing << ")\n";
    // Flushed before the stream is tested, because a failed write may show up just when the buffer
    // is emptied. That failure takes the place of the verdict, so a script does not get a result
    // whose text was lost.
    out.flush();
    if (!out) {
        err << "qvd-critica: não foi possível escrever a conferência na saída padrão\n";
        return kExitError;
    }
    return differing.empty() ? kExitClean : kExitFindings;
}

} // namespace ledra::cli
