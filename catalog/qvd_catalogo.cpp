// qvd-catalogo: turns the catalogue's CSV sources into the DBF files the
// validator reads (run by the build; also by hand after editing a source),
// and checks a catalogue folder the way a run reads it (--verificar).
#include "catalog/CsvTabela.h"
#include "catalog/Verificacao.h"
#include "platform/CommandLine.h"
#include "platform/Encoding.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    ledra::platform::useUtf8Console();
    auto args = ledra::platform::utf8Arguments(argc, argv);
    // Without the program name, args[i] corresponds to argv[i + 1], which the loop below relies
    // on.
    if (!args.empty()) args.erase(args.begin());
    // Decided before the arguments are counted, since a check may have any number of them.
    if (ledra::catalogo::pedeVerificacao(args)) {
        try {
            return ledra::catalogo::verificaCatalogo(args, std::cout, std::cerr);
        } catch (const std::exception& e) {
            // The error text is taken as Windows-1252 and converted for the UTF-8 console.
            std::cerr << "qvd-catalogo: " << ledra::platform::cp1252ToUtf8(e.what()) << '\n';
            return 3;
        }
    }
    // Sources and outputs come in pairs, so an odd count means that one has no partner.
    if (args.size() < 2 || args.size() % 2 != 0) {
        std::fprintf(stderr,
                     "usage: qvd-catalogo SOURCE.csv OUTPUT.dbf [SOURCE.csv OUTPUT.dbf ...]\n"
                     "       qvd-catalogo --verificar [FOLDER] [--json]\n"
                     "Writes each CSV source (UTF-8, header cells name:type:width[:decimals])\n"
                     "as a dBase III table in Windows-1252; --verificar checks a catalogue folder.\n");
        return 2;
    }
    try {
        for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
            // Binary mode hands over the bytes unchanged; leCsv removes the carriage returns
            // itself.
            std::ifstream in(argv[i + 1], std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "qvd-catalogo: cannot read %s\n", argv[i + 1]);
                return 1;
            }
            std::ostringstream text;
            text << in.rdbuf();
            const auto tabela = ledra::catalogo::leCsv(text.str(), argv[i + 1]);
            // Each pair is finished before the next is read, so an error in the second source
            // leaves the first output already written. At i = 2 the source is argv[3] and the
            // output argv[4].
            ledra::catalogo::montaDbf(tabela).writeFile(argv[i + 2]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvd-catalogo: %s\n", e.what());
        return 1;
    }
    return 0;
}
