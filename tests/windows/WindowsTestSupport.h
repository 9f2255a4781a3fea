#pragma once
// Second processes for the Windows tests, run from qvd-winhelper.exe in the
// bin folder.
#include <filesystem>
#include <string>
#include <vector>

namespace ledra::test::win {

// The helper next to the test executable.
std::filesystem::path helperPath();

// Runs program with the arguments (each quoted) and answers its exit code,
// or -1 when it could not be started or did not end within a minute.
int runProcess(const std::filesystem::path& program, const std::vector<std::wstring>& args);

// Another process holding a file open, for as long as the object lives.
class FileHolder {
public:
    // how: L"none" (reading, shared with nobody), L"all" (reading, full
    // sharing) or L"write" (writing, full sharing).
    FileHolder(const std::filesystem::path& file, const std::wstring& share);
    ~FileHolder();
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    // The holder has the file open.
    bool holding() const { return holding_; }

private:
    void* process_ = nullptr;
    void* ready_ = nullptr;
    void* release_ = nullptr;
    bool holding_ = false;
};

} // namespace ledra::test::win
