#pragma once
// The validation run behind "&Criticar": from the file kind and the two
// paths to the last report line.
#include "base/FormatSettings.h"
#include "platform/Clock.h"
#include "platform/FilePath.h"
#include "platform/Sha256.h"
#include "rulebook/CatalogueIdentity.h"
#include "rulebook/Kind.h"
#include "validation/Findings.h"
#include "validation/RunHost.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace ledra::validation {


// What the caller already knows of an input it wrote itself (an upload it
// hashed as the bytes came): the name its sender gave it, which the receipt
// shows in place of the opened file's own, and the digest of its bytes, which
// stands in for the run's own pass when the file opens at exactly that size
// (at any other size the run hashes what it opened, as it would without).
struct KnownInput {
    platform::FilePath baseName;
    std::uint64_t size = 0;
    platform::Sha256Digest sha256{};
};

// Paths carry the native form the file system gets beside the Windows-1252
// text the report and the error texts show; a plain string is taken as
// Windows-1252 text.
struct RunInput {
    int kind = -1;                   // -1 none chosen, else 0..3
    platform::FilePath activePath;   // as typed, untrimmed
    platform::FilePath exitsPath;
    std::optional<KnownInput> activeKnown, exitsKnown;
};

struct RunEnvironment {
    platform::FilePath catalogFolder;  // with its trailing separator
    const FormatSettings* formats = nullptr;
    const platform::Clock* clock = nullptr;
    FindingObserver* observer = nullptr;  // optional
    // Threads that check a file's records: 0 for the default, which the
    // file's size decides (1 for small files; see defaultThreadCount). The
    // report, the outcome and every message are the same for any number.
    int threads = 0;
    // Set from another thread to stop the run: it is looked at between
    // blocks of records and between steps, and the run then ends by
    // RunStopped. Null: the run cannot be stopped.
    const std::atomic<bool>* stop = nullptr;
    // Identify what was judged: the catalogue (RunOutcome::catalogue) and
    // each input (FileOutcome::input's sha256). An input is hashed on a
    // thread of its own beside its walk, through the walk's own open file
    // and to its size at the open, however early the walk stops; the
    // catalogue files through the opens that load them. The report is the
    // same either way.
    bool hashes = false;
};

// How a stopped run ends. Not an error: nobody is told, nothing is written
// after it, and the observer gets no finding for it.
class RunStopped : public std::exception {
public:
    const char* what() const noexcept override { return "run stopped"; }
};

// Figures of one field's structure row after the run.
struct FieldOutcome {
    std::string name;       // trimmed catalogue name
    int position = 0;
    std::int32_t erroNulo = 0;
    std::int32_t erroDom = 0;
    bool operator==(const FieldOutcome&) const = default;
};

// An input file as the run opened it: what a receipt names it by. Its
// header's record count is in FileOutcome::fileSize, the records read in
// FileOutcome::records.
struct InputFile {
    platform::FilePath baseName;  // the name without its folder
    std::uint64_t size = 0;       // bytes, fixed at the open: every read stops there
    // Of exactly those bytes, when the run hashes; none when it does not, or
    // when the file could not be read to that size.
    std::optional<platform::Sha256Digest> sha256;
    friend bool operator==(const InputFile& a, const InputFile& b) {
        return a.baseName.text == b.baseName.text && a.baseName.native == b.baseName.native && a.size == b.size
               && a.sha256 == b.sha256;
    }
};

struct FileOutcome {
    std::string tableName;
    std::string path;
    bool given = false;        // path not blank
    bool opened = false;
    bool structureOk = false;
    bool valid = false;        // arquivoValido at the end
    bool blockWritten = false;
    std::int32_t records = 0;
    std::vector<FieldOutcome> fields;
    std::int32_t prodSemDataNasc = 0;
    std::int32_t nascMaior = 0;   // qtdNascMaiorInicio or qtdNascMaiorEvento
    std::vector<std::string> errors;  // the report's "Erro: " lines about the file, in order
    std::string notice;               // the report's empty-file notice; empty when none
    std::optional<FileSizeFact> fileSize;  // once opened: its size against its header
    std::optional<InputFile> input;        // once opened
    bool operator==(const FileOutcome&) const = default;
};

struct MonthlyCell {
    std::int32_t qtdM = 0;
    std::int32_t qtdF = 0;
    bool operator==(const MonthlyCell&) const = default;
};

// Where in an input file the error that ended the run was met: its record,
// and the field whose check raised it with that field's bytes in the record.
// Found only once the error has happened, by checking that record again.
struct ErrorPlace {
    Role role = Role::None;
    std::string path;               // Windows-1252, as the report shows it
    std::int64_t recordNumber = 0;  // from 1, deleted records counted
    std::string fieldName;          // empty when no one field raised it
    std::string value;              // the field's bytes, as the record holds them
    bool operator==(const ErrorPlace&) const = default;
};

// What a run leaves behind, for front ends that report more than the text.
struct RunOutcome {
    bool started = false;      // false when refused for lack of a kind
    bool completed = false;    // reached the end line
    bool stopped = false;      // ended by RunStopped
    std::optional<std::string> error;  // the text of the error that ended the run
    std::string errorReason;           // the system's reason for it; empty when none
    // Where the error was met, when a record's checks raised it.
    std::optional<ErrorPlace> errorPlace;
    int kind = -1;
    // The report's start and end lines: when they were written.
    std::optional<DateTime> startedAt, endedAt;
    std::string anoAnalise;
    std::string codEmpresa, nomeEmpresa;
    // The catalogue judged by, when the run hashes and has read it.
    std::optional<CatalogueIdentity> catalogue;
    FileOutcome active, exits;
    std::array<std::array<MonthlyCell, 9>, 12> monthly{};  // [month-1][reason-1]
    std::vector<std::string> messages;  // message box texts, in order
    // Completed with both files valid and holding records, every counter 0
    // and no message box.
    bool clean() const;
    bool operator==(const RunOutcome&) const = default;
};

// Runs the validation. Errors that end the run propagate as ledra::Error
// (after outcome->error is set when an outcome is given); the host keeps the
// lines already written.
void executaCritica(const RunInput& input, const RunEnvironment& env, RunHost& host,
                    RunOutcome* outcome = nullptr);

} // namespace ledra::validation
