/*
 * Maps each rule to the fixed code that listings print. The switch has no default, so a new Rule
 * needs its own case here.
 */
#include "validation/Findings.h"

namespace ledra::validation {

const char* ruleCode(Rule r) {
    switch (r) {
    case Rule::Null: return "nulo";
    case Rule::Length: return "tamanho";
    case Rule::Cpf: return "cpf";
    case Rule::YearMonth: return "ano_mes";
    case Rule::Domain: return "dominio";
    case Rule::BirthDateBlank: return "data_nasc_em_branco";
    case Rule::BirthAfterStart: return "nasc_maior_inicio";
    case Rule::BirthAfterEvent: return "nasc_maior_evento";
    case Rule::ExitOutOfTable: return "saida_fora_da_tabela";
    case Rule::SecondCompany: return "segunda_empresa";
    case Rule::Structure: return "estrutura";
    case Rule::RunError: return "erro_de_execucao";
    case Rule::FileSize: return "tamanho_do_arquivo";
    }
    // Reached only by a value without a case, which gets an empty code rather than a null pointer.
    return "";
}

} // namespace ledra::validation
