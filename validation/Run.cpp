#include "validation/Run.h"

#include "dbf/DbfTable.h"
#include "base/Error.h"
#include "validation/CompanyChecks.h"
#include "validation/FieldChecks.h"
#include "validation/RecordChecks.h"
#include "validation/RecordWalk.h"
#include "validation/RulePlan.h"
#include "validation/ReportBlock.h"
#include "validation/RunContext.h"
#include "validation/StructureCheck.h"
#include "validation/ValueText.h"

#include <exception>

namespace ledra::validation {

bool RunOutcome::clean() const {
    if (!completed || error || !messages.empty()) return false;
    for (const FileOutcome* f : {&active, &exits}) {
        if (!f->given || !f->valid || f->records == 0) return false;
        if (f->prodSemDataNasc != 0 || f->nascMaior != 0) return false;
        // A file cut short (or grown) past its header is no clean file,
        // however clean the records it still holds.
        if (f->fileSize && !f->fileSize->agrees()) return false;
        for (const auto& fld : f->fields)
            if (fld.erroNulo != 0 || fld.erroDom != 0) return false;
    }
    return true;
}

namespace {

const char* const kNoKindMessage = "\xC9 necess\xE1rio especificar o tipo de arquivo a ser criticado !";
const std::string kRule(80, '=');

// The clock's time, kept in the outcome when there is one.
std::string timeStamp(const platform::Clock& clock, const FormatSettings& fs,
                      std::optional<DateTime>* kept) {
    const DateTime now = clock.now();
    if (kept) *kept = now;
    return formatDateTime(now, fs);
}

void escreveCabecalho(RunContext& ctx, const platform::Clock& clock) {
    ctx.host.clearReport();
    ctx.host.appendLine("In\xED""cio do processamento: "
                        + timeStamp(clock, ctx.formats, ctx.outcome ? &ctx.outcome->startedAt : nullptr));
    ctx.host.appendLine("Per\xEDodo de an\xE1lise: 01/01/" + ctx.anoAnalise + " a 31/12/" + ctx.anoAnalise);
    ctx.host.appendLine("");
}

void escreveFechamento(RunContext& ctx, const platform::Clock& clock, CompanyList& companies) {
    auto notice = [&](const char* text, FileOutcome* file) {
        ctx.host.appendLine(kRule);
        ctx.host.appendLine("");
        ctx.host.appendLine(text);
        ctx.host.appendLine("");
        if (file) file->notice = text;
    };
    if (ctx.qtdAtivos == 0)
        notice("Arquivo de Ativos vazio, n\xE3o selecionado ou inv\xE1lido.", ctx.outcome ? &ctx.outcome->active : nullptr);
    if (ctx.qtdSaidas == 0)
        notice("Arquivo de Sa\xED""das vazio, n\xE3o selecionado ou inv\xE1lido.", ctx.outcome ? &ctx.outcome->exits : nullptr);
    ctx.host.setProgress(90);
    companies.table().CheckUnchanged();
    companies.close();
    ctx.host.appendLine("");
    ctx.host.appendLine("Fim do processamento: "
                        + timeStamp(clock, ctx.formats, ctx.outcome ? &ctx.outcome->endedAt : nullptr));
}

void fillFileOutcome(RunContext& ctx, FileOutcome& out) {
    out.records = ctx.qtdRegistros;
    out.valid = ctx.arquivoValido;
    out.structureOk = ctx.estruturaOk;
    out.fields.clear();
    for (const StructureRow* row : ctx.catalogue.structureRows(ctx.ordemTabela))
        out.fields.push_back({row->campoTrim, row->ordem.value_or(0), row->erroNulo, row->erroDom});
}

void runFile(RunContext& ctx, const TableEntry& entry, const platform::FilePath& file,
             dbf::DbfTable& dados, CompanyList& companies, FileOutcome* out) {
    const std::string& path = file.text;
    ctx.nomeTabela = entry.tabela;
    ctx.ordemTabela = entry.ordem;
    ctx.qtdRegistros = 0;
    ctx.arquivoValido = false;
    ctx.estruturaOk = false;
    if (out) {
        out->tableName = entry.tabela;
        out->path = path;
        out->given = !trimView(path).empty();
    }
    if (trimView(path).empty()) return;

    ctx.named = NamedFields{};
    ctx.named.depende.assign(ctx.catalogue.rows().size(), nullptr);
    dados.SetFileName(file);
    dados.Open();
    if (out) out->opened = true;
    const FileSizeFact size{dados.HeaderRecordCount(), dados.RecordCount(), dados.PartialRecordBytes()};
    if (out) out->fileSize = size;
    if (!size.agrees() && ctx.observer) {
        Finding f;
        f.rule = Rule::FileSize;
        f.fileSize = size;
        ctx.report(f);
    }

    if (ctx.codEmpresa.empty()) buscaEmpresa(ctx, companies);
    verificaEstrutura(ctx);
    if (out) out->structureOk = ctx.estruturaOk;

    if (ctx.estruturaOk) {
        ctx.arquivoValido = true;
        ctx.host.setProgress(ctx.role() == Role::Active ? 25 : 50);
        ctx.qtdProdSemDataNasc = 0;
        zeraTabMensal(ctx.tabMensalSaidas);

        const int fieldCount = dados.FieldCount();
        ctx.named.byIndex.clear();
        for (int i = 0; i < fieldCount; ++i) ctx.named.byIndex.push_back(&dados.Fields(i));
        const bool planned = !genericFieldChecksForced();
        int threads = ctx.threads > 0 ? ctx.threads : defaultThreadCount(dados.RecordCount(), dados.RecordLength());
        if (ctx.observer) {
            const std::int64_t used = ctx.observer->findingsUsedPerKey();
            if (used <= 0 || used > kMostFindingsKeptPerKey) threads = 1;
        }
        walkRecords(ctx, planned, threads);
        // Before anything is said of its records: a file that changed while
        // it was walked gives no count.
        dados.CheckUnchanged();

        if (ctx.role() == Role::Active) ctx.qtdAtivos = ctx.qtdRegistros;
        else ctx.qtdSaidas = ctx.qtdRegistros;

        if (out) {
            fillFileOutcome(ctx, *out);
            out->prodSemDataNasc = ctx.qtdProdSemDataNasc;
            out->nascMaior = ctx.role() == Role::Active ? ctx.qtdNascMaiorInicio : ctx.qtdNascMaiorEvento;
        }
        if (ctx.arquivoValido) {
            escreveBlocoArquivo(ctx, path);
            if (out) out->blockWritten = true;
        }
        if (ctx.outcome && ctx.role() == Role::Exits) ctx.outcome->monthly = ctx.tabMensalSaidas;
    } else {
        dados.CheckUnchanged();
        if (out) fillFileOutcome(ctx, *out);
    }
    dados.Close();
}

} // namespace

void executaCritica(const RunInput& input, const RunEnvironment& env, RunHost& host,
                    RunOutcome* outcome) {
    if (outcome) *outcome = RunOutcome{};
    if (input.kind < 0 || input.kind > 3) {
        // An index outside the four kinds is treated as no kind chosen.
        if (outcome) outcome->messages.emplace_back(kNoKindMessage);
        host.showMessage(kNoKindMessage);
        return;
    }

    static const FormatSettings kDefaultFormats = FormatSettings::brazilian();
    const FormatSettings& fs = env.formats ? *env.formats : kDefaultFormats;
    static const platform::SystemClock kSystemClock;
    const platform::Clock& clock = env.clock ? *env.clock : kSystemClock;

    RunContext ctx(host, fs);
    ctx.observer = env.observer;
    ctx.outcome = outcome;
    ctx.stop = env.stop;
    ctx.kind = input.kind;
    ctx.currentYear = clock.now().date.year;
    ctx.threads = env.threads;
    if (outcome) {
        outcome->started = true;
        outcome->kind = input.kind;
    }

    const Kind& kind = kindOf(input.kind);
    CompanyList companies(&fs);
    dbf::DbfTable dados("tbDados", true);
    dados.SetFormats(&fs);
    ctx.dados = &dados;
    FileOutcome* current = nullptr;

    try {
        companies.open(env.catalogFolder);
        ctx.anoAnalise = companies.anoAnalise();
        companies.close();
        if (outcome) outcome->anoAnalise = ctx.anoAnalise;

        ctx.catalogue.load(env.catalogFolder, kind.activeTable, kind.exitsTable, &fs);

        companies.open(env.catalogFolder);
        escreveCabecalho(ctx, clock);

        for (const TableEntry& entry : ctx.catalogue.tables()) {
            const bool active = entry.ordem == static_cast<int>(Role::Active);
            const platform::FilePath& path = active ? input.activePath : input.exitsPath;
            current = outcome ? (active ? &outcome->active : &outcome->exits) : nullptr;
            ctx.checkStop();
            runFile(ctx, entry, path, dados, companies, current);
            if (outcome) {
                outcome->codEmpresa = ctx.codEmpresa;
                outcome->nomeEmpresa = ctx.nomeEmpresa;
            }
            current = nullptr;
        }
        ctx.checkStop();
        host.setProgress(75);
        escreveFechamento(ctx, clock, companies);
        host.setProgress(0);
        if (outcome) outcome->completed = true;
    } catch (const RunStopped&) {
        dados.Close();
        companies.close();
        if (outcome) outcome->stopped = true;
        throw;
    } catch (const std::exception& e) {
        if (ctx.observer) {
            Finding f;
            f.role = ctx.role();
            f.tableName = ctx.nomeTabela;
            f.recordNumber = ctx.failedAt ? *ctx.failedAt : dados.Active() ? dados.RecNo() : 0;
            f.rule = Rule::RunError;
            f.errorText = e.what();
            ctx.observer->onFinding(f);
        }
        dados.Close();
        companies.close();
        if (outcome) {
            outcome->error = e.what();
            outcome->errorReason = reasonOf(e);
            if (current && ctx.errorPlace) {
                outcome->errorPlace = ctx.errorPlace;
                outcome->errorPlace->role = ctx.role();
                outcome->errorPlace->path = current->path;
            }
            outcome->codEmpresa = ctx.codEmpresa;
            outcome->nomeEmpresa = ctx.nomeEmpresa;
            if (current) {
                fillFileOutcome(ctx, *current);
                current->prodSemDataNasc = ctx.qtdProdSemDataNasc;
                current->nascMaior = ctx.role() == Role::Active ? ctx.qtdNascMaiorInicio : ctx.qtdNascMaiorEvento;
            }
        }
        throw;
    }
}

} // namespace ledra::validation
