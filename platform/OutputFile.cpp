/*
 * Collects a file's bytes, passes them to a native output handle and puts the finished file in
 * place on commit. Streamed bytes wait in a 64 KiB block that is drained when full, on a flush,
 * and before a direct write or a commit. The first system failure is stored and the handle
 * dropped; later writes and commit throw that same error. The list of test faults is shared by the
 * whole process behind a mutex.
 */
#include "platform/OutputFile.h"

#include "base/Error.h"
#include "platform/Encoding.h"
#include "platform/SystemError.h"
#include "platform/OutputFileNative.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <utility>
#include <vector>

namespace ledra::platform {
namespace {

struct WriteFault {
    std::string target;
    std::uint64_t after;
};

std::mutex faultMutex;
std::vector<WriteFault> faults;

std::optional<std::uint64_t> faultFor(const std::string& target) {
    const std::lock_guard lock(faultMutex);
    for (const auto& f : faults)
        if (f.target == target) return f.after;
    return std::nullopt;
}

Error failure(const char* what, const std::string& target, unsigned long code) {
    const std::string reason = systemErrorText(static_cast<int>(code));
    return Error(std::string(what) + " file \"" + pathTextCp1252(target) + "\". " + reason, reason);
}

} // namespace

struct OutputFile::Impl {
    // Buffers the stream's bytes and hands them to write() in blocks; a
    // failure is kept by the file and shows as the stream's badbit.
    class Buffer final : public std::streambuf {
    public:
        explicit Buffer(Impl& file) : file_(file) { setp(block_, block_ + sizeof block_); }
        bool drain() {
            const auto n = static_cast<std::size_t>(pptr() - pbase());
            // The block is emptied before the write, so bytes whose write failed are not sent
            // again by the next drain.
            setp(block_, block_ + sizeof block_);
            if (n == 0) return true;
            try {
                file_.write({block_, n});
                return true;
            } catch (const std::exception&) {
                return false;
            }
        }

    protected:
        // Reached when the block is full: draining makes room, so c becomes the first byte of the
        // new block. With eof for c it only drains, and not_eof() keeps that from reading as a
        // failure.
        int_type overflow(int_type c) override {
            if (!drain()) return traits_type::eof();
            if (!traits_type::eq_int_type(c, traits_type::eof())) {
                *pptr() = traits_type::to_char_type(c);
                pbump(1);
            }
            return traits_type::not_eof(c);
        }
        int sync() override { return drain() ? 0 : -1; }

    private:
        Impl& file_;
        char block_[1 << 16];
    };

    std::string target;
    native::OutputHandle output;
    std::uint64_t written = 0;
    std::optional<std::uint64_t> faultAfter;
    std::optional<Error> failed;  // the first failure
    // Declared before os, which holds its address. Its destructor does not drain, so bytes never
    // flushed or committed are simply dropped.
    Buffer buffer{*this};
    std::ostream os{&buffer};

    [[noreturn]] void fail(unsigned long code) {
        // Kept before the throw, because drain() swallows the exception and commit() still has to
        // report it.
        failed = failure("Cannot write", target, code);
        output.reset();
        throw *failed;
    }

    void write(std::string_view bytes) {
        if (failed) throw *failed;
        if (!output) throw std::logic_error("write to an output file already closed");
        std::size_t n = bytes.size();
        bool diskFull = false;
        if (faultAfter) {
            // With a limit of 10 and 8 bytes written, room is 2: a write of 5 puts down 2 bytes
            // and then fails, while a write of exactly 2 succeeds.
            const std::uint64_t room = *faultAfter > written ? *faultAfter - written : 0;
            if (n > room) {
                n = static_cast<std::size_t>(room);
                diskFull = true;
            }
        }
        if (n > 0) {
            if (const unsigned long code = native::writeOutput(*output, bytes.data(), n)) fail(code);
            written += n;
        }
        if (diskFull) fail(native::diskFullCode());
    }
};

OutputFile::OutputFile(const std::string& pathUtf8) : impl_(std::make_unique<Impl>()) {
    impl_->target = pathUtf8;
    // Read once, by exact spelling: a fault set later does not affect a file already open.
    impl_->faultAfter = faultFor(pathUtf8);
    unsigned long code = 0;
    impl_->output = native::beginOutput(pathUtf8, code);
    if (!impl_->output) throw failure("Cannot create", pathUtf8, code);
}

OutputFile::~OutputFile() = default;

void OutputFile::write(std::string_view bytes) {
    if (!impl_->buffer.drain()) throw *impl_->failed;
    impl_->write(bytes);
}

std::ostream& OutputFile::stream() { return impl_->os; }

void OutputFile::commit() {
    // failed is tested too, since after an earlier failure the block may be empty and drain() then
    // returns true.
    if (!impl_->buffer.drain() || impl_->failed) {
        impl_->output.reset();
        throw *impl_->failed;
    }
    if (!impl_->output) throw std::logic_error("commit of an output file already closed");
    if (const unsigned long code = native::commitOutput(*impl_->output)) impl_->fail(code);
    // With the handle gone, a second commit or a later write throws logic_error.
    impl_->output.reset();
}

void OutputFile::discard() { impl_->output.reset(); }

const std::string& OutputFile::path() const { return impl_->target; }

void writeWholeFile(const std::string& pathUtf8, std::string_view bytes) {
    OutputFile file(pathUtf8);
    file.write(bytes);
    file.commit();
}

namespace testing {

void failOutputWritesAfter(const std::string& targetUtf8, std::uint64_t bytes) {
    const std::lock_guard lock(faultMutex);
    // An older limit for the target must go, as faultFor() returns the first match.
    faults.erase(std::remove_if(faults.begin(), faults.end(), [&](const WriteFault& f) { return f.target == targetUtf8; }),
                 faults.end());
    faults.push_back({targetUtf8, bytes});
}

void clearOutputWriteFaults() {
    const std::lock_guard lock(faultMutex);
    faults.clear();
}

} // namespace testing
} // namespace ledra::platform
