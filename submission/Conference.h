#pragma once
// The check of a receipt (comprovante): the files it names validated again,
// with the receipt's date and time as the clock, and the receipt of that run
// set beside the one given, area by area. qvd-critica --conferir, qvd-lote
// and the service check through here; they only word what it returns.
#include "base/FormatSettings.h"
#include "listing/ReceiptCheck.h"
#include "platform/FilePath.h"
#include "validation/Run.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace ledra::submission {

struct ConferenceRequest {
    // The receipt's file; or its bytes, when they are already in hand (an
    // upload), with receipt.text still naming it for the messages.
    platform::FilePath receipt;
    std::optional<std::string> receiptBytes;
    // The files checked; an empty one is the receipt's own name for it, in
    // the receipt's folder (never a path the receipt gives).
    platform::FilePath active, exits;
    // What the caller knows of the files it gives (uploads it wrote and
    // hashed): their senders' names and digests (validation::KnownInput).
    std::optional<validation::KnownInput> activeKnown, exitsKnown;
    platform::FilePath catalogFolder;  // with its trailing separator
    const FormatSettings* formats = nullptr;
    int threads = 0;
    const std::atomic<bool>* stop = nullptr;
};

struct Conference {
    enum class State {
        Checked,         // areas says what is the same and what differs
        Refused,         // the receipt cannot be read as one: error says why
        Unreadable,      // the receipt's file could not be read: error, reason
        NoVerdict,       // the files gave no verdict to compare: error says why
        Stopped,         // the stop flag ended the run
    };
    State state = State::Refused;
    listing::ReceiptFacts facts;        // once the receipt was read
    std::vector<listing::CheckArea> areas;
    // Refused and NoVerdict: UTF-8, the receipt's parser's or the verdict's
    // words. Unreadable: Windows-1252, with the system's reason beside it.
    std::string error;
    std::string reason;
    validation::RunOutcome outcome;     // of the run again
    platform::FilePath activePath, exitsPath;  // the files checked
    // Every area the same.
    bool same() const;
};

Conference checkReceipt(const ConferenceRequest& request);

// The receipt's bytes, at most listing::kMostReceiptBytes of them. Throws
// Error (Windows-1252) naming the receipt, with the system's reason.
std::string readReceiptFile(const platform::FilePath& path);

} // namespace ledra::submission
