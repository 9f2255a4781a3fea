// qvd-catalogo: turns the catalogue's CSV sources into the DBF files the
// validator reads. Run by the build; also by hand after editing a source.
#include "catalog/CsvTabela.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr,
                     "usage: qvd-catalogo SOURCE.csv OUTPUT.dbf [SOURCE.csv OUTPUT.dbf ...]\n"
                     "Writes each CSV source (UTF-8, header cells name:type:width[:decimals])\n"
                     "as a dBase III table in Windows-1252.\n");
        return 2;
    }
    try {
        for (int i = 1; i + 1 < argc; i += 2) {
            std::ifstream in(argv[i], std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "qvd-catalogo: cannot read %s\n", argv[i]);
                return 1;
            }
            std::ostringstream text;
            text << in.rdbuf();
            const auto tabela = ledra::catalogo::leCsv(text.str(), argv[i]);
            ledra::catalogo::montaDbf(tabela).writeFile(argv[i + 1]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvd-catalogo: %s\n", e.what());
        return 1;
    }
    return 0;
}
