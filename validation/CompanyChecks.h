#pragma once
// Which company a submission belongs to, and that it stays one company.
#include "rulebook/CompanyList.h"
#include "validation/RunContext.h"

namespace ledra::validation {

// Takes cod_emp of the current record and finds its name in the company
// list. Never fails: any error leaves codEmpresa empty.
void buscaEmpresa(RunContext& ctx, CompanyList& companies);

// True when the current record's cod_emp equals codEmpresa; otherwise writes
// the second-company line and answers false.
bool verificaEmpresa(RunContext& ctx);

} // namespace ledra::validation
