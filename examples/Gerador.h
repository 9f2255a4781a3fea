#pragma once
// Synthetic submissions that match the shipped catalogue: the example files
// of the build and the large files of qvd-gera come from this one generator.
// Records are written straight to disk through a large buffer, so memory does
// not grow with the number of records. The same seed gives the same bytes.
//
// Besides the files, a generation yields a manifest: what the planted faults
// must make a validation run count (per-field error counters, birth-date
// counters, the monthly exits table, out-of-table exits). Each fault is a
// single realistic slip whose effect on the counters is known when it is
// planted; everything else in a record is clean.
#include "dbf/DbfWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ledra::gerador {

enum class Falha : int {
    CpfDigito,            // CPF with a wrong second check digit
    CpfTamanho,           // CPF missing its last digit
    PlanoSemZeros,        // plan code written without its leading zeros
    InicioMesTreze,       // entry/start date with month 13
    UfForaDominio,        // state code "ZZ"
    CodigoForaDominio,    // PERIODIC 7 or TIPO_RENDA 9
    TabuaOutroSexo,       // biometric table of the other sex
    NascBrancoNaoIsento,  // blank birth date, product not exempt
    NascBrancoMinusculo,  // blank birth date, product "vgb" (exemption is case-sensitive)
    NascMaiorInicio,      // birth date after the entry/start date
    InicioBranco,         // entry/start date left blank
    FimZerado,            // end date "00000000" where eight nines mean "none"
    ValorNulo,            // a required number left blank
    EventoMesZero,        // event date with month 00
    AvisoMesTreze,        // notice date with month 13: outside the monthly table
    AvisoBranco,          // notice date left blank
    MotivoForaDominio,    // exit reason not in the list (but still a number)
    SexoForaDominio,      // sex "I"
    NascMaiorEvento,      // birth date after the event and notice dates
    Excluido,             // record marked deleted (carrying another company's code)
};
inline constexpr int kFalhas = static_cast<int>(Falha::Excluido) + 1;
const char* nomeFalha(Falha f);

struct ContagemCampo {
    std::string campo;
    std::int32_t erroNulo = 0;
    std::int32_t erroDom = 0;
};

struct ManifestoArquivo {
    std::string tabela;                 // e.g. "AT_SOB"
    std::int64_t escritos = 0;          // records in the file, deleted ones included
    std::int32_t registros = 0;         // records a run visits (deleted ones skipped)
    std::vector<ContagemCampo> campos;  // in field order
    std::int32_t prodSemDataNasc = 0;
    std::int32_t nascMaior = 0;         // birth after entry/start, or after event/notice
    std::array<std::int64_t, kFalhas> plantadas{};
};

struct CelulaMensal {
    std::int32_t qtdM = 0;
    std::int32_t qtdF = 0;
};

struct Manifesto {
    int tipo = 0;
    std::string codEmpresa;
    ManifestoArquivo ativos, saidas;
    std::array<std::array<CelulaMensal, 9>, 12> mensal{};  // [month-1][reason-1]
    std::int32_t foraDaTabela = 0;  // exits outside the monthly table (one message each)
};

struct Opcoes {
    int tipo = 0;                    // 0 survival, 1 death, 2 disability, 3 income
    std::int64_t registrosAtivos = 1000;
    std::int64_t registrosSaidas = 1000;
    std::uint64_t semente = 1;
    double taxaFalhas = 0.01;        // share of records given one fault
    // Plant every fault that fits the table at least once, at seeded places.
    bool todasAsFalhas = false;
    // Exits outside the monthly table ask the user to close a message box
    // each, so they are capped.
    std::int32_t maxForaDaTabela = 0;
    std::string codEmpresa;          // empty: the kind's company of the shipped list
};

// The four kinds' table names, as the validator names them.
const char* tabelaAtivos(int tipo);
const char* tabelaSaidas(int tipo);
// Field layout of a table (ordem 1 active, 2 exits), as the catalogue has it.
std::vector<dbf::FieldSpec> leiaute(int tipo, int ordem);
// Company code of the shipped list used for a kind's examples.
const char* empresaDoTipo(int tipo);

// The settings of the example submissions the build ships.
Opcoes opcoesExemplo(int tipo);

// Writes <pasta>/<active table>.DBF and <pasta>/<exits table>.DBF; throws
// std::runtime_error when a file cannot be written. An empty pasta computes
// the manifest without writing anything.
Manifesto gera(const Opcoes& o, const std::string& pasta);

} // namespace ledra::gerador
