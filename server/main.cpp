// qvd-servidor: the validation service (server/Server.h), its command line,
// its working folder and its end on SIGTERM or SIGINT.
#include "base/Error.h"
#include "base/Version.h"
#include "platform/Encoding.h"
#include "platform/ExecutableFolder.h"
#include "platform/FilePath.h"
#include "platform/Interrupt.h"
#include "platform/Regional.h"
#include "rulebook/CatalogueIdentity.h"
#include "server/Options.h"
#include "server/Server.h"
#include "server/WorkFolder.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <chrono>
#include <cstdint>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

using namespace ledra;

// Held for a whole line or a whole failure message, so text from different threads does not
// interleave on stderr.
std::mutex logMutex;

void logLine(std::string_view line) {
    std::lock_guard lock(logMutex);
    std::cerr << line << '\n' << std::flush;
}

// Prints the system's reason, when there is one, before the message, both turned from Windows-1252
// to UTF-8, and gives the exit status 3 that main returns.
int failed(const std::exception& e) {
    const std::string reason = reasonOf(e);
    std::lock_guard lock(logMutex);
    if (!reason.empty()) std::cerr << "qvd-servidor: motivo: " << platform::cp1252ToUtf8(reason) << '\n';
    std::cerr << "qvd-servidor: " << platform::cp1252ToUtf8(e.what()) << '\n' << std::flush;
    return 3;
}

} // namespace

// Exit status: 0 after help, version or an ordered stop, 2 for a bad command line, 3 for a
// std::exception from set-up or serving. Set-up is ordered so that the catalogue is checked before
// the working folder is touched.
int main(int argc, char** argv) {
    server::ServerOptions o;
    try {
        o = server::parseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const server::UsageError& e) {
        std::cerr << "qvd-servidor: " << e.what() << "\nqvd-servidor: use --help para ver as opções.\n";
        return 2;
    }
    if (o.help) {
        std::cout << server::serverHelpText();
        return 0;
    }
    if (o.version) {
        std::cout << "qvd-servidor " << programVersion() << '\n';
        return 0;
    }
    // Everything the server writes is its own: uploads and results are
    // private to its user.
    umask(077);
    // A client gone mid-answer is the library's to handle, not a reason to end.
    std::signal(SIGPIPE, SIG_IGN);
    platform::catchInterrupts();

    try {
        server::ServerConfig config;
        config.address = o.address;
        const std::string folder = o.catalogFolder ? *o.catalogFolder : platform::executableFolder();
        // File names are appended straight to this string below, so it must end in a separator; an
        // empty folder becomes the current one.
        config.catalogFolder = folder.empty() ? "./" : platform::withTrailingSeparator(folder);
        for (const char* name : validation::kCatalogueFolderFiles) {
            // The label file is optional; the three tables are not.
            if (std::string_view(name) == validation::kCatalogueLabelFile) continue;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(config.catalogFolder + name, ec))
                throw Error(platform::utf8ToCp1252("o catálogo não tem '" + config.catalogFolder + name + "'"));
        }
        config.workers = o.workers > 0 ? o.workers : server::usableProcessors();
        // Tests for presence, not for zero: a queue given as 0 is kept, and only an absent one
        // takes the default, 32 places for 8 workers.
        config.queue = o.queue ? *o.queue : 4 * config.workers;
        config.maxUpload = o.maxUpload;
        config.maxDisk = o.maxDisk;
        config.keepFor = o.keepFor;
        // Trailing slashes go, but "/" itself stays: lstat on "link/" would follow the link that
        // prepareWorkFolder means to refuse.
        config.workFolder = o.workFolder ? *o.workFolder : server::defaultWorkFolder();
        while (config.workFolder.size() > 1 && config.workFolder.back() == '/') config.workFolder.pop_back();
        config.formats = platform::systemFormatSettings();
        config.log = logLine;

        // Has to precede the server, whose own result folders it would otherwise delete.
        const int removed = server::prepareWorkFolder(config.workFolder);
        logLine("qvd-servidor: pasta de trabalho " + config.workFolder
                + (removed ? " (" + std::to_string(removed) + " resultado(s) de um processo anterior removido(s))" : ""));
        // Uploads past the disk's room fail one by one; the operator is told
        // at once when the ceiling is above what the disk holds.
        if (struct statvfs fs{}; statvfs(config.workFolder.c_str(), &fs) == 0) {
            // f_bavail counts blocks of f_frsize bytes open to ordinary users: 5,000,000 blocks of
            // 4096 are 20,480,000,000 bytes, 19531 MiB, under a 20 GiB ceiling (20480 MiB), so the
            // warning is logged.
            const std::uint64_t room = std::uint64_t{fs.f_bavail} * fs.f_frsize;
            if (room < config.maxDisk)
                logLine("qvd-servidor: aviso: a pasta de trabalho tem " + std::to_string(room >> 20)
                        + " MiB livres, menos que --max-disco (" + std::to_string(config.maxDisk >> 20) + " MiB)");
        }
        logLine("qvd-servidor: " + std::to_string(config.workers) + " crítica(s) ao mesmo tempo, fila de "
                + std::to_string(config.queue));

        server::Server service(config);
        service.start();
        // The port is asked of the service, since a configured 0 only tells the system to choose
        // one.
        logLine("qvd-servidor: ouvindo em http://" + config.address.host + ":" + std::to_string(service.port()));
        while (!platform::interruptRequested().load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        logLine(std::string("qvd-servidor: parando (") + platform::interruptName()
                + "): não aceita mais conexões e responde às requisições em andamento");
        service.stop();
        logLine("qvd-servidor: parado");
    } catch (const std::exception& e) {
        // A service that was constructed is local to the try block, so its destructor has run
        // before the message is printed.
        return failed(e);
    }
    return 0;
}
