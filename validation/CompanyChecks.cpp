#include "validation/CompanyChecks.h"

#include "rulebook/ValueText.h"

#include <exception>

namespace ledra::validation {

std::string_view rawText(dbf::DbfTable& table, const dbf::DbfField& f) {
    const std::string_view rec = table.RecordBytes();
    const auto off = static_cast<std::size_t>(f.Offset());
    // substr throws when it starts past the end, hence the test; a width running over the end is
    // merely shortened.
    if (off >= rec.size()) return {};
    return rec.substr(off, static_cast<std::size_t>(f.Width()));
}

void buscaEmpresa(RunContext& ctx, CompanyList& companies) {
    try {
        ctx.codEmpresa.clear();
        appendValueText(ctx.codEmpresa, ctx.dados->FieldByName("cod_emp").AsVariant(), ctx.formats);
        companies.find(ctx.codEmpresa, &ctx.nomeEmpresa);
    } catch (const std::exception&) {
        // A file without a readable company code binds nothing; the next
        // file taken up gets its own lookup.
        ctx.codEmpresa.clear();
    }
    // Not a failure of the lookup: a list that changed under it has given
    // a name that may not be its own.
    companies.table().CheckUnchanged();
}

bool verificaEmpresa(RunContext& ctx) {
    const dbf::Value v = ctx.field(ctx.named.codEmp, "cod_emp").AsVariant();
    if (const auto* s = std::get_if<std::string_view>(&v)) {
        // Asked of every record: a text is compared where it stands.
        if (*s == ctx.codEmpresa) return true;
    } else if (!dbf::isNull(v)) {
        // A null code skips both comparisons and so counts as a mismatch, even against an empty
        // codEmpresa.
        ctx.scratch.clear();
        appendValueText(ctx.scratch, v, ctx.formats);
        if (ctx.scratch == ctx.codEmpresa) return true;
    }
    ctx.fileError("Erro: mais de uma empresa encontrada no arquivo da tabela " + ctx.nomeTabela);
    if (ctx.observer) {
        Finding f;
        f.recordNumber = ctx.dados->RecNo();
        f.fieldName = ctx.named.codEmp->FullName();
        f.fieldPosition = ctx.named.codEmp->Index() + 1;
        f.rule = Rule::SecondCompany;
        f.value = rawText(*ctx.dados, *ctx.named.codEmp);
        f.expectedCompany = ctx.codEmpresa;
        ctx.report(f);
    }
    return false;
}

} // namespace ledra::validation
