#include "submission/Conference.h"

#include "base/Error.h"
#include "listing/Receipt.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/ReadOnlyFile.h"

#include <algorithm>
#include <filesystem>

namespace ledra::submission {
namespace {

using platform::cp1252ToUtf8;

// A file the receipt names, in the receipt's own folder; never a path the
// receipt gives (parseReceipt refused any that is more than a name).
platform::FilePath besideReceipt(const platform::FilePath& receipt, const std::optional<std::string>& name) {
    if (!name) return {};
    const std::filesystem::path folder = receipt.native.parent_path();
    const std::filesystem::path file = platform::FilePath::fromUtf8(*name).native;
    return platform::FilePath::fromNative(folder.empty() ? file : folder / file);
}

} // namespace

bool Conference::same() const {
    return state == State::Checked &&
           std::all_of(areas.begin(), areas.end(), [](const listing::CheckArea& a) { return a.differences.empty(); });
}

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
        throw Error(platform::utf8ToCp1252(cannot + ": passa de " + std::to_string(listing::kMostReceiptBytes / 1024)
                                           + " KiB, maior que qualquer comprovante"));
    text.resize(got);
    return text;
}

Conference checkReceipt(const ConferenceRequest& request) {
    Conference c;
    std::string given;
    try {
        given = request.receiptBytes ? *request.receiptBytes : readReceiptFile(request.receipt);
        if (given.size() > listing::kMostReceiptBytes)
            throw listing::ReceiptError("passa de " + std::to_string(listing::kMostReceiptBytes / 1024)
                                        + " KiB, maior que qualquer comprovante");
        c.facts = listing::parseReceipt(given);
    } catch (const listing::ReceiptError& e) {
        c.state = Conference::State::Refused;
        c.error = e.what();
        return c;
    } catch (const std::exception& e) {
        c.state = Conference::State::Unreadable;
        c.error = e.what();
        c.reason = reasonOf(e);
        return c;
    }

    validation::RunInput input;
    input.kind = c.facts.kind;
    input.activePath = request.active.native.empty() ? besideReceipt(request.receipt, c.facts.activeName) : request.active;
    input.exitsPath = request.exits.native.empty() ? besideReceipt(request.receipt, c.facts.exitsName) : request.exits;
    if (!request.active.native.empty()) input.activeKnown = request.activeKnown;
    if (!request.exits.native.empty()) input.exitsKnown = request.exitsKnown;
    c.activePath = input.activePath;
    c.exitsPath = input.exitsPath;
    // The receipt's moment is the run's clock: the year window of the dates
    // moves with the clock, so today's year could judge the same files
    // otherwise.
    const platform::FixedClock clock(c.facts.clock);
    validation::RunEnvironment env;
    env.catalogFolder = request.catalogFolder;
    env.formats = request.formats;
    env.clock = &clock;
    env.threads = request.threads;
    env.stop = request.stop;
    env.hashes = true;

    // The check shows no report: the run's message boxes are in the outcome
    // too, which is what is compared.
    validation::SilentHost host;
    try {
        validation::executaCritica(input, env, host, &c.outcome);
    } catch (const validation::RunStopped&) {
        c.state = Conference::State::Stopped;
        return c;
    } catch (const std::exception&) {
        // The outcome holds the error; whether it is a verdict is asked below.
    }
    std::string why;
    if (!listing::receiptPossible(c.outcome, &why)) {
        c.state = Conference::State::NoVerdict;
        c.error = why;
        return c;
    }
    try {
        c.areas = listing::compareReceipts(given, listing::receiptJson(c.outcome, *request.formats));
    } catch (const listing::ReceiptError& e) {
        c.state = Conference::State::Refused;
        c.error = e.what();
        return c;
    }
    c.state = Conference::State::Checked;
    return c;
}

} // namespace ledra::submission
