/*
 * Compares the current record's birth date with its other dates and, unless the role is Active,
 * files the exit in the monthly table. Field texts are read as views and judged by the header's
 * inline helpers; results go into counts, and findings are built only when an observer listens. A
 * month or reason that fails to convert leaves its field in ctx.failedField for whoever places the
 * error.
 */
#include "validation/RecordChecks.h"

#include "rulebook/ValueText.h"

namespace ledra::validation {

void criticaRegistro(RunContext& ctx, FileCounts& counts) {
    NamedFields& n = ctx.named;
    const Kind& kind = ctx.kind;
    if (ctx.role == Role::Active) {
        dbf::DbfField& nasc = ctx.field(n.dataNasc, "DATA_NASC");
        const std::string_view birth = nasc.AsStringView();
        dbf::DbfField& other = ctx.field(kind.income ? n.datInicio : n.dataIngr, kind.startField);
        const std::string_view start = other.AsStringView();
        if (dataMaior(birth, start)) {
            ++counts.nascMaiorInicio;
            if (ctx.observer) {
                Finding fd = ctx.fieldFinding(nasc, Rule::BirthAfterStart);
                fd.comparedField = other.FullName();
                fd.comparedValue = start;
                ctx.report(fd);
            }
        }
        return;
    }

    dbf::DbfField& nasc = ctx.field(n.dataNasc, "DATA_NASC");
    const std::string_view birth = nasc.AsStringView();
    const std::string_view evento = ctx.field(n.datEvento, "DAT_EVENTO").AsStringView();
    dbf::DbfField& avisoField = ctx.field(n.dataAviso, "DATA_AVISO");
    const std::string_view aviso = avisoField.AsStringView();
    // Both dates are compared before counting, so a birth later than both adds one to the count
    // and gives one finding that names both fields.
    const bool afterEvent = dataMaior(birth, evento);
    const bool afterNotice = dataMaior(birth, aviso);
    if (afterEvent || afterNotice) {
        ++counts.nascMaiorEvento;
        if (ctx.observer) {
            Finding fd = ctx.fieldFinding(nasc, Rule::BirthAfterEvent);
            fd.comparedField = afterEvent ? "DAT_EVENTO" : "DATA_AVISO";
            if (afterEvent && afterNotice) fd.alsoComparedField = "DATA_AVISO";
            ctx.report(fd);
        }
    }

    const std::string_view monthText = mesAviso(aviso);
    // A blank month, or a notice date of four characters or fewer, ends the checks without an
    // error: the exit is not tabled and its reason is not read.
    if (trimView(monthText).empty()) return;
    // A text that is no number ends the run; the field it came from is noted
    // for the error's place, which costs nothing until then.
    std::int32_t month = 0;
    try {
        month = strToInt(monthText);
    } catch (...) {
        ctx.failedField = &avisoField;
        throw;
    }

    dbf::DbfField& motField = ctx.field(n.motSaida, "MOT_SAIDA");
    const std::string_view mot = motField.AsStringView();
    std::int32_t reason = 0;
    try {
        // "42" gives reason 4 outside income, where only the first character counts, but 42 for
        // income, which falls outside the table.
        reason = strToInt(motivoSaida(mot, kind));
    } catch (...) {
        ctx.failedField = &motField;
        throw;
    }

    const std::string_view sexo = ctx.field(n.sexo, "SEXO").AsStringView();

    // This test must come first: contaSaida indexes with month - 1 and reason - 1 and checks
    // neither.
    if (naTabelaMensal(month, reason)) {
        contaSaida(counts.monthly, month, reason, sexo);
        return;
    }
    if (ctx.observer) {
        Finding fd = ctx.fieldFinding(avisoField, Rule::ExitOutOfTable);
        fd.month = month;
        fd.reason = reason;
        ctx.report(fd);
    }
    // Reached for a month such as 13; the message is filed and shown with or without an observer.
    if (ctx.outcome) ctx.outcome->messages.emplace_back(kExitOutOfTableMessage);
    ctx.host.showMessage(kExitOutOfTableMessage);
}

} // namespace ledra::validation
