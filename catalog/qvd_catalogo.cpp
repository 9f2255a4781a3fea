// qvd-catalogo: turns the catalogue's CSV sources into the DBF files the
// validator reads (run by the build; also by hand after editing a source),
// checks a catalogue folder the way a run reads it (--verificar) and shows
// its identity (--identidade).
#include "catalog/CsvTabela.h"
#include "catalog/Identidade.h"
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
    // The program's name is dropped first, since the option scans and the pairing by position
    // below count from the first real argument.
    if (!args.empty()) args.erase(args.begin());
    // Both modes are chosen before the label is looked for, so a --rotulo given with either goes
    // to that mode's own parser, which has no such option.
    if (ledra::catalogo::pedeIdentidade(args)) {
        if (ledra::catalogo::pedeVerificacao(args)) {
            std::cerr << "qvd-catalogo: --identidade e --verificar n\xC3\xA3o se combinam\n"
                      << ledra::catalogo::textoUso();
            return ledra::catalogo::kIdentidadeUso;
        }
        return ledra::catalogo::identidadeCatalogo(args, std::cout, std::cerr);
    }
    if (ledra::catalogo::pedeVerificacao(args)) {
        try {
            // Unlike identidadeCatalogo, this call lets exceptions out; they end in status 3,
            // which its help gives for an unreadable file.
            return ledra::catalogo::verificaCatalogo(args, std::cout, std::cerr);
        } catch (const std::exception& e) {
            std::cerr << "qvd-catalogo: " << ledra::platform::cp1252ToUtf8(e.what()) << '\n';
            return 3;
        }
    }
    std::string erroRotulo;
    const auto rotulo = ledra::catalogo::tiraRotulo(args, &erroRotulo);
    if (!erroRotulo.empty()) {
        std::cerr << "qvd-catalogo: " << erroRotulo << '\n' << ledra::catalogo::textoUso();
        return 2;
    }
    // Runs once the label and its value are gone: in "--rotulo -x a.csv a.dbf" the "-x" is a
    // label, not an unknown option.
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
    // Zero is even, so the first test is needed too. Four arguments make two tables; three leave a
    // source without its output.
    if (args.size() < 2 || args.size() % 2 != 0) {
        std::cerr << "qvd-catalogo: faltam arquivos: cada FONTE.csv precisa da sua SAIDA.dbf\n"
                  << ledra::catalogo::textoUso();
        return 2;
    }
    try {
        std::vector<std::string> saidas;
        // Each pair is read, converted and written before the next is opened. If the second fails,
        // the first table stays in place, no label is written and the status is 1.
        for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
            const std::string& fonte = args[i];
            // Binary mode hands over the bytes unchanged, where text mode on Windows would turn CR
            // LF into LF.
            std::ifstream in(ledra::platform::FilePath::fromUtf8(fonte).native, std::ios::binary);
            if (!in) {
                std::cerr << "qvd-catalogo: n\xC3\xA3o foi poss\xC3\xADvel ler " << fonte << '\n';
                return 1;
            }
            std::ostringstream text;
            text << in.rdbuf();
            const auto tabela = ledra::catalogo::leCsv(text.str(), fonte);
            ledra::catalogo::montaDbf(tabela).writeFile(args[i + 1]);
            saidas.push_back(args[i + 1]);
        }
        // The label beside the tables it names, once they are all written.
        if (rotulo) ledra::catalogo::gravaRotulo(*rotulo, saidas);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvd-catalogo: %s\n", e.what());
        return 1;
    }
    return 0;
}
