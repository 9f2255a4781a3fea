/*
 * Writes the text report to the run's host: a three-line header, then a block for a file built
 * from the counts of its record walk. Both work on the host's one list of lines, so
 * escreveCabecalho must run before escreveBlocoArquivo, which overwrites the company line by its
 * index. A block gives the file's total, a row of null and domain errors per structure row, the
 * birth-date count and, for exits, two half-year tables. Accented letters are single Windows-1252
 * bytes, so a column's width in bytes is its width in characters.
 */
#include "validation/ReportBlock.h"

#include "rulebook/ValueText.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace ledra::validation {

namespace {

const std::string kRule(80, '=');

const char* const kHeadingFirstHalf =
    "             JAN           FEV           MAR           ABR          MAI           JUN";
const char* const kHeadingSecondHalf =
    "             JUL           AGO           SET           OUT          NOV           DEZ";
const char* const kSexHeading =
    "Motivo    M      F      M      F      M      F      M      F      M      F      M      F";

// Gives the bare digits; the caller pads them with appendColumn or ends a sentence with them.
std::string countColumn(std::int32_t n) {
    std::string s;
    appendInt(s, n);
    return s;
}

// Months count from 1 but the table from 0, so firstMonth 7 reads monthly[6] to monthly[11]. A row
// takes 10 + 12 x 7 = 94 characters while its counts stay under seven digits.
void writeMonthlyHalf(RunContext& ctx, const MonthlyTable& monthly, const char* heading, int firstMonth) {
    ctx.host.appendLine(heading);
    ctx.host.appendLine(kSexHeading);
    const Kind& kind = ctx.kind;
    const int reasons = kind.monthlyReasons;
    std::string line;
    for (int reason = 1; reason <= reasons; ++reason) {
        line.clear();
        appendColumn(line, countColumn(kind.reasonLabel(reason)), 10);
        for (int m = firstMonth; m < firstMonth + 6; ++m) {
            const MonthlyCell& cell = monthly[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(reason - 1)];
            appendColumn(line, countColumn(cell.qtdM), 7);
            appendColumn(line, countColumn(cell.qtdF), 7);
        }
        ctx.host.appendLine(line);
    }
}

} // namespace

void appendColumn(std::string& line, std::string_view value, std::size_t width) {
    line.append(value);
    // A value that fills its column would touch the next one and read as one
    // number with it ("10000010"); a single blank keeps them apart while
    // every shorter value stays where it always stood.
    line.append(value.size() < width ? width - value.size() : 1, ' ');
}

void escreveCabecalho(RunHost& host, std::string_view startedAt, std::string_view anoAnalise) {
    std::array<std::string, kHeaderLines> lines;
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the c
    // would join \xED.
    lines[kStartLine] = "In\xED""cio do processamento: " + std::string(startedAt);
    lines[kPeriodLine] = "Per\xEDodo de an\xE1lise: 01/01/" + std::string(anoAnalise) + " a 31/12/" + std::string(anoAnalise);
    // The empty line holds index 2 for replaceLine to overwrite later.
    lines[kCompanyLine] = "";
    host.clearReport();
    for (const std::string& line : lines) host.appendLine(line);
}

void escreveBlocoArquivo(RunContext& ctx, const FileCounts& counts, const std::string& path) {
    RunHost& h = ctx.host;
    const bool active = ctx.role == Role::Active;
    const std::int32_t total = counts.records;

    h.appendLine(kRule);
    h.replaceLine(kCompanyLine, "Empresa: " + ctx.codEmpresa + " - " + ctx.nomeEmpresa);
    h.appendLine("Arquivo: " + path);
    h.appendLine("Total de Registros: " + countColumn(total));
    h.appendLine("");
    h.appendLine("Tabela              Campo               ErroNulo  %         ErroDom   %         ");

    // Leaving here means no percentage is asked for with a total of zero.
    if (total == 0) {
        h.appendLine("");
        h.appendLine("Arquivo sem registros.....");
        h.appendLine("");
        return;
    }

    std::string line;
    // The widths 20 + 20 + 4 x 10 match the heading above and add up to the 80 of kRule.
    for (const StructureRow* row : ctx.catalogue.structureRows(ctx.role)) {
        const FieldCounts n = countsOf(counts, ctx.catalogue, ctx.role, *row);
        line.clear();
        appendColumn(line, ctx.nomeTabela, 20);
        appendColumn(line, row->campoTrim, 20);
        appendColumn(line, countColumn(n.erroNulo), 10);
        appendColumn(line, formatPercent(n.erroNulo, total, ctx.formats), 10);
        appendColumn(line, countColumn(n.erroDom), 10);
        appendColumn(line, formatPercent(n.erroDom, total, ctx.formats), 10);
        h.appendLine(line);
    }
    h.appendLine(kRule);

    if (counts.prodSemDataNasc > 0) {
        h.appendLine("");
        h.appendLine(kRule);
        h.appendLine("Produtos sem preenchimento da Data de Nascimento: " + countColumn(counts.prodSemDataNasc));
    }

    // Actives count births later than the start date, exits those later than the event or notice
    // date; an exit later than both counts once.
    const std::int32_t birth = active ? counts.nascMaiorInicio : counts.nascMaiorEvento;
    line = nascMaiorTexto(ctx.role, ctx.kind);
    line += ": ";
    line += countColumn(birth);
    line += "  -  ";
    line += formatPercent(birth, total, ctx.formats);
    h.appendLine(line);
    h.appendLine("");

    if (active) {
        h.appendLine("Fim Cr\xEDticas no arquivo de Ativos");
        h.appendLine(kRule);
    } else {
        h.appendLine("Tabela Mensal de Sa\xED""das X Motivo, segregado por Sexo");
        h.appendLine(kRule);
        writeMonthlyHalf(ctx, counts.monthly, kHeadingFirstHalf, 1);
        h.appendLine("");
        writeMonthlyHalf(ctx, counts.monthly, kHeadingSecondHalf, 7);
        h.appendLine("");
        h.appendLine("Fim Cr\xEDticas no arquivo de Sa\xED""das");
        h.appendLine(kRule);
    }
    h.appendLine("");
}

} // namespace ledra::validation
