#include "validation/ReportFile.h"

#include "dbf/Error.h"
#include "platform/Encoding.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace ledra::validation {
namespace {

std::string reason(int err) { return platform::utf8ToCp1252(std::strerror(err)); }

std::FILE* openForWriting(const std::string& pathUtf8) {
    const std::filesystem::path p(std::u8string(pathUtf8.begin(), pathUtf8.end()));
#ifdef _WIN32
    return ::_wfopen(p.c_str(), L"wb");
#else
    return std::fopen(p.c_str(), "wb");
#endif
}

} // namespace

void writeReportFile(const std::string& pathUtf8, const std::vector<std::string>& lines) {
    const std::string shown = platform::utf8ToCp1252(pathUtf8);
    errno = 0;
    std::FILE* f = openForWriting(pathUtf8);
    if (!f) throw Error("Cannot create file \"" + shown + "\". " + reason(errno));

    std::string text;
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + 2;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    // A full disk must not pass for a written report: check the write and the close.
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const int writeErr = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed)
        throw Error("Cannot write file \"" + shown + "\". " + reason(written ? errno : writeErr));
}

} // namespace ledra::validation
