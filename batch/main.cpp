// qvd-lote: a batch of submissions from a terminal.
#include "base/Error.h"
#include "batch/Lote.h"
#include "platform/CommandLine.h"
#include "platform/Encoding.h"
#include "platform/Interrupt.h"

#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    ledra::platform::useUtf8Console();
    ledra::platform::keepRunningOnBrokenPipe();
    // Ctrl-C, a kill or a closed terminal stops every running submission,
    // which leave their files old or complete; the batch then exits
    // 128 + the signal.
    ledra::platform::catchInterrupts();
    auto args = ledra::platform::utf8Arguments(argc, argv);
    if (!args.empty()) args.erase(args.begin());
    try {
        return ledra::batch::runLote(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        const std::string reason = ledra::reasonOf(e);
        if (!reason.empty()) std::cerr << "qvd-lote: motivo: " << ledra::platform::cp1252ToUtf8(reason) << '\n';
        std::cerr << "qvd-lote: " << ledra::platform::cp1252ToUtf8(e.what()) << '\n';
        return 3;
    }
}
