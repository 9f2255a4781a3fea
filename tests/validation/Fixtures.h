#pragma once
// Small catalogues and submissions written with the project's DBF writer.
#include "dbf/DbfWriter.h"
#include "platform/Clock.h"
#include "tests/support/CatalogueWriter.h"
#include "tests/support/TestSupport.h"
#include "validation/Run.h"

#include <optional>
#include <string>
#include <vector>

namespace ledra::test {

// A catalogue folder, an input folder and what a run needs to go.
class RunFixture {
public:
    RunFixture();

    TempDir dir;
    std::vector<RuleRow> rules;
    std::vector<DomainRow> domain;
    std::vector<Company> companies{{"00001", "SEGURADORA TESTE"}};
    FormatSettings formats = FormatSettings::brazilian();
    platform::FixedClock clock{DateTime{{2026, 12, 22}, 10, 20, 30}};
    RecordingHost host;
    validation::RunOutcome outcome;
    validation::FindingObserver* observer = nullptr;
    const std::atomic<bool>* stop = nullptr;
    int threads = 0;  // the record walk's; 0: as the file's size says
    bool hashes = false;  // the run identifies the catalogue and its inputs
    std::optional<validation::KnownInput> activeKnown, exitsKnown;  // as an upload's writer knows them

    // Adds rules for a table from (name, type letter, width) fields; the
    // catalogue type code and size follow the reader's mapping.
    void addTable(const std::string& tabela, const std::vector<dbf::FieldSpec>& fields);
    RuleRow& rule(const std::string& tabela, const std::string& campo);

    void writeCatalogue() const;
    // Writes a submission; returns its path.
    std::string writeInput(const std::string& name, const std::vector<dbf::FieldSpec>& fields,
                           const std::vector<std::vector<std::string>>& records,
                           const std::vector<bool>& deleted = {}) const;

    // Writes the catalogue and runs; exceptions propagate.
    void run(int kind, const std::string& activePath, const std::string& exitsPath);
};

// Fields of the small tables most tests use.
std::vector<dbf::FieldSpec> atSobFields();  // COD_EMP CPF DATA_NASC DATA_INGR PRODUTO SEXO
std::vector<dbf::FieldSpec> saSobFields();  // COD_EMP DATA_NASC DAT_EVENTO DATA_AVISO MOT_SAIDA SEXO
std::vector<dbf::FieldSpec> beRenFields();  // COD_EMP DATA_NASC DAT_INICIO
std::vector<dbf::FieldSpec> sbRenFields();  // COD_EMP DATA_NASC DAT_EVENTO DATA_AVISO MOT_SAIDA SEXO

// Lines the header and closing of a run write with the fixture's clock.
inline const char* kStartLine = "In\xED""cio do processamento: 22/12/2026 10:20:30";
inline const char* kEndLine = "Fim do processamento: 22/12/2026 10:20:30";

} // namespace ledra::test
