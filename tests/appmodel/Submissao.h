#pragma once
// A small catalogue of the survival kind and its company list, with an active
// file and an exits file that pass their structure checks: what the window's
// tests run on, with and without a toolkit.
#include "base/Error.h"
#include "base/FormatSettings.h"
#include "dbf/DbfWriter.h"
#include "platform/Clock.h"
#include "tests/support/CatalogueWriter.h"
#include "tests/support/TestSupport.h"
#include "validation/Run.h"

#include <optional>
#include <string>
#include <vector>

namespace ledra::test {

struct Submissao {
    TempDir dir;
    std::string ativos = dir.file("AT_SOB.DBF");
    std::string saidas = dir.file("SA_SOB.DBF");

    Submissao() {
        std::vector<RuleRow> regras;
        auto regra = [&](const char* tabela, const char* campo, int tamanho, int ordem, int nulo) {
            RuleRow r;
            r.tabela = tabela;
            r.campo = campo;
            r.tipo = "1";
            r.tamanho = std::to_string(tamanho);
            r.nulo = std::to_string(nulo);
            r.ordem = std::to_string(ordem);
            regras.push_back(r);
        };
        regra("AT_SOB", "COD_EMP", 5, 1, 1);
        regra("AT_SOB", "DATA_NASC", 8, 2, 0);
        regra("AT_SOB", "DATA_INGR", 8, 3, 1);
        regra("SA_SOB", "COD_EMP", 5, 1, 1);
        regra("SA_SOB", "DATA_NASC", 8, 2, 1);
        regra("SA_SOB", "DAT_EVENTO", 8, 3, 1);
        regra("SA_SOB", "DATA_AVISO", 8, 4, 1);
        regra("SA_SOB", "MOT_SAIDA", 3, 5, 1);
        regra("SA_SOB", "SEXO", 1, 6, 1);
        writeTabelas(dir.file("tabelas.dbf"), regras);
        writeAnexos(dir.file("anexos.dbf"), {});
        writeCompanies(dir.file("DadosOrn.DBF"), {{"01234", "Seguradora Ex\xEAmplo", "2016", "2016"}});

        escreveAtivos(3);
        escreveSaidas({{"01234", "19500101", "20160305", "20160310", "100", "M"}});
    }

    // The first three records hold a clean one, a blank birth date (an
    // error) and a birth date after the entry; the rest are clean.
    void escreveAtivos(int registros) const {
        dbf::DbfWriter at({{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DATA_INGR", 'C', 8}});
        const std::vector<std::vector<std::string>> primeiros = {
            {"01234", "19700101", "20100101"}, {"01234", "", "20100101"}, {"01234", "20200101", "20100101"}};
        for (int i = 0; i < registros; ++i)
            at.addRecord(i < 3 ? primeiros[static_cast<std::size_t>(i)]
                               : std::vector<std::string>{"01234", "19700101", "20100101"});
        at.writeFile(ativos);
    }

    void escreveSaidas(const std::vector<std::vector<std::string>>& registros) const {
        dbf::DbfWriter sa({{"COD_EMP", 'C', 5}, {"DATA_NASC", 'C', 8}, {"DAT_EVENTO", 'C', 8},
                           {"DATA_AVISO", 'C', 8}, {"MOT_SAIDA", 'C', 3}, {"SEXO", 'C', 1}});
        for (const auto& r : registros) sa.addRecord(r);
        sa.writeFile(saidas);
    }

    // The same run straight through the run's interface, on this catalogue:
    // what a window's report and error box are held against.
    struct Direto {
        RecordingHost host;
        std::optional<std::string> erro;
        std::string motivo;  // the system's reason, when the error has one
        validation::RunOutcome resultado;
    };
    Direto direto(int tipo, const std::string& arquivoAtivos, const std::string& arquivoSaidas,
                  const FormatSettings& formatos, const platform::Clock& relogio) const {
        Direto d;
        validation::RunInput in{tipo, arquivoAtivos, arquivoSaidas, {}, {}};
        validation::RunEnvironment env;
        env.catalogFolder = dir.folder();
        env.formats = &formatos;
        env.clock = &relogio;
        // As the window's runs: what a receipt of it needs.
        env.hashes = true;
        try {
            validation::executaCritica(in, env, d.host, &d.resultado);
        } catch (const Error& e) {
            d.erro = e.what();
            d.motivo = e.reason();
        }
        return d;
    }
};

} // namespace ledra::test
