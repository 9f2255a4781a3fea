// qvd-critica: the validation run from a terminal.
#include "cli/Critica.h"
#include "base/Error.h"
#include "platform/CommandLine.h"
#include "platform/Interrupt.h"

#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    ledra::platform::useUtf8Console();
    ledra::platform::keepRunningOnBrokenPipe();
    // Ctrl-C, a kill or a closed terminal stops the run, which then removes
    // its temporary files and exits 128 + the signal (runCritica).
    ledra::platform::catchInterrupts();
    auto args = ledra::platform::utf8Arguments(argc, argv);
    if (!args.empty()) args.erase(args.begin());
    try {
        return ledra::cli::runCommandLine(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        ledra::cli::writeError(std::cerr, e.what(), ledra::reasonOf(e));
        return ledra::cli::kExitError;
    }
}
