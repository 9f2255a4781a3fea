/*
 * Creates, checks, empties and measures the folders the service writes to. prepareWorkFolder has
 * to run before the first result folder is made, since it deletes each entry whose name isResultId
 * accepts, live or left over. Its checks of kind and owner come before that deletion, so nothing
 * is removed from a folder it refuses. The functions share no state: each gets a path and asks the
 * disk again.
 */
#include "server/WorkFolder.h"

#include "base/Error.h"
#include "platform/Encoding.h"
#include "platform/SystemError.h"
#include "server/ResultId.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace ledra::server {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void refuse(const std::string& folder, const std::string& what, int code) {
    throw Error(platform::utf8ToCp1252("a pasta de trabalho '" + folder + "' " + what),
                code ? platform::systemErrorText(code) : std::string());
}

} // namespace

int prepareWorkFolder(const std::string& folder) {
    struct stat st{};
    if (lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT) refuse(folder, "não pôde ser examinada", errno);
        if (mkdir(folder.c_str(), 0700) != 0) refuse(folder, "não pôde ser criada", errno);
        if (lstat(folder.c_str(), &st) != 0) refuse(folder, "não pôde ser examinada", errno);
    }
    // A link could lead anywhere, and another user's folder is not private.
    if (!S_ISDIR(st.st_mode)) refuse(folder, "não é uma pasta", ENOTDIR);
    if (st.st_uid != geteuid()) refuse(folder, "pertence a outro usuário", EPERM);
    // The mask takes in setuid, setgid and sticky: 0755 and 01700 are both brought to 0700.
    if ((st.st_mode & 07777) != 0700 && chmod(folder.c_str(), 0700) != 0)
        refuse(folder, "não pôde ser tornada privada", errno);

    int removed = 0;
    std::error_code ec;
    // A failed increment ends the loop just as the last entry does; ec, tested after it, tells
    // them apart.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isResultId(name)) continue;
        std::error_code rec;
        fs::remove_all(it->path(), rec);
        if (rec) refuse(folder, "guarda '" + name + "', que não pôde ser removido", rec.value());
        ++removed;
    }
    if (ec) refuse(folder, "não pôde ser lida", ec.value());
    return removed;
}

// mkdir fails on a name already there, so no earlier folder is taken over.
void makeResultFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) != 0)
        throw Error(platform::utf8ToCp1252("não foi possível criar a pasta '" + folder + "'"),
                    platform::systemErrorText(errno));
}

void removeResultFolder(const std::string& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// A folder that cannot be opened counts as 0, and a walk that fails midway gives the sum so far.
std::uint64_t folderBytes(const std::string& folder) {
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        if (it->is_regular_file(sec)) {
            const auto n = it->file_size(sec);
            if (!sec) total += n;
        }
    }
    return total;
}

} // namespace ledra::server
