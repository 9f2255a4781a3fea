#pragma once
// The one way the program writes a file of its own (the exported report, the
// listing, the JSON summary), by a UTF-8 path: in full or not at all. The
// bytes go to a temporary file in the target's folder; commit() flushes it to
// the disk and renames it over the target in one step (on Windows MoveFileExW
// with MOVEFILE_REPLACE_EXISTING), so a full disk, a killed process or any
// other failure leaves the previous file as it was. An output that is not a
// regular file (a terminal, a pipe, /dev/null) cannot be replaced and is
// written in place.
//
// Failures throw ledra::Error in Windows-1252, naming the file and giving
// the system's reason, in the text and as the error's reason():
// "Cannot create file "<path>". <reason>" when the file cannot be started,
// "Cannot write file "<path>". <reason>" when a write, the flush or the
// rename fails.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace ledra::platform {

class OutputFile {
public:
    // Starts the temporary file (nothing is written to the target yet).
    explicit OutputFile(const std::string& pathUtf8);
    // An output never committed is discarded: its temporary file is removed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes);
    // A buffered stream over write(), for writers that stream. A failed write
    // sets the stream's badbit; commit() then throws the failure's text.
    std::ostream& stream();
    // Puts the complete file in the target's place. Throws, after removing
    // the temporary file, when any write failed or the flush or the rename
    // fails; the target is then untouched.
    void commit();
    // Drops what was written; the target is untouched.
    void discard();

    const std::string& path() const;  // the target, UTF-8, as given

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The whole text as the file's content, through an OutputFile.
void writeWholeFile(const std::string& pathUtf8, std::string_view bytes);

// A seam for the tests of full disks: once `bytes` bytes have gone to the
// output whose target is spelled `targetUtf8`, every further write to it
// fails as a full disk does (ENOSPC; ERROR_DISK_FULL on Windows). The bytes
// up to the limit really are written, as a partial write leaves them.
namespace testing {
void failOutputWritesAfter(const std::string& targetUtf8, std::uint64_t bytes);
void clearOutputWriteFaults();
} // namespace testing

} // namespace ledra::platform
