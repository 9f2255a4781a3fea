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
    if (!args.empty()) args.erase(args.begin());
    if (ledra::catalogo::pedeVerificacao(args)) {
        try {
            return ledra::catalogo::verificaCatalogo(args, std::cout, std::cerr);
        } catch (const std::exception& e) {
            std::cerr << "qvd-catalogo: " << ledra::platform::cp1252ToUtf8(e.what()) << '\n';
            return 3;
        }
    }
    for (const auto& a : args) {
        if (a == "-h" || a == "--help") {
            std::cout << ledra::catalogo::textoUso();
            return 0;
        }
        if (a.size() > 1 && a[0] == '-') {
            std::cerr << "qvd-catalogo: op\xC3\xA7\xC3\xA3o desconhecida: " << ledra::platform::pathTextUtf8(a) << '\n'
                      << ledra::catalogo::textoUso();
            return 2;
        }
    }
    if (args.size() < 2 || args.size() % 2 != 0) {
        std::cerr << "qvd-catalogo: faltam arquivos: cada FONTE.csv precisa da sua SAIDA.dbf\n"
                  << ledra::catalogo::textoUso();
        return 2;
    }
    try {
        for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
            std::ifstream in(argv[i + 1], std::ios::binary);
            if (!in) {
                std::cerr << "qvd-catalogo: n\xC3\xA3o foi poss\xC3\xADvel ler " << argv[i + 1] << '\n';
                return 1;
            }
            std::ostringstream text;
            text << in.rdbuf();
            const auto tabela = ledra::catalogo::leCsv(text.str(), argv[i + 1]);
            ledra::catalogo::montaDbf(tabela).writeFile(argv[i + 2]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvd-catalogo: %s\n", e.what());
        return 1;
    }
    return 0;
}
