#include "validation/RecordChecks.h"

#include "validation/ValueText.h"

namespace ledra::validation {

namespace {

// Byte-wise, unsigned, a prefix being the smaller: year-first dates compare
// chronologically, and an empty or blank date is earlier than any filled one.
bool greater(std::string_view a, std::string_view b) { return a.compare(b) > 0; }

} // namespace

void zeraTabMensal(MonthlyTable& table) {
    for (auto& month : table)
        for (auto& cell : month) cell = MonthlyCell{};
}

void criticaRegistro(RunContext& ctx, int role, int kind) {
    NamedFields& n = ctx.named;
    if (role == 1) {
        dbf::DbfField& nasc = ctx.field(n.dataNasc, "DATA_NASC");
        const std::string_view birth = nasc.AsStringView();
        dbf::DbfField& other = kind == 3 ? ctx.field(n.datInicio, "DAT_INICIO")
                                         : ctx.field(n.dataIngr, "DATA_INGR");
        const std::string_view start = other.AsStringView();
        if (greater(birth, start)) {
            ++ctx.qtdNascMaiorInicio;
            if (ctx.observer) {
                std::string d = "later than ";
                d += other.FullName();
                d += " '";
                d.append(start);
                d += "'";
                ctx.reportField(nasc, Rule::BirthAfterStart, d);
            }
        }
        return;
    }

    dbf::DbfField& nasc = ctx.field(n.dataNasc, "DATA_NASC");
    const std::string_view birth = nasc.AsStringView();
    const std::string_view evento = ctx.field(n.datEvento, "DAT_EVENTO").AsStringView();
    dbf::DbfField& avisoField = ctx.field(n.dataAviso, "DATA_AVISO");
    const std::string_view aviso = avisoField.AsStringView();
    const bool afterEvent = greater(birth, evento);
    const bool afterNotice = greater(birth, aviso);
    if (afterEvent || afterNotice) {
        ++ctx.qtdNascMaiorEvento;
        if (ctx.observer) {
            std::string d = afterEvent ? "later than DAT_EVENTO" : "later than DATA_AVISO";
            if (afterEvent && afterNotice) d += " and DATA_AVISO";
            ctx.reportField(nasc, Rule::BirthAfterEvent, d);
        }
    }

    const std::string_view monthText = aviso.size() > 4 ? aviso.substr(4, 2) : std::string_view{};
    if (trimView(monthText).empty()) return;
    const std::int32_t month = strToInt(monthText);

    const std::string_view mot = ctx.field(n.motSaida, "MOT_SAIDA").AsStringView();
    const std::int32_t reason = kind == 3 ? strToInt(trimView(mot)) : strToInt(mot.substr(0, 1));

    const std::string_view sexo = ctx.field(n.sexo, "SEXO").AsStringView();
    const bool male = sexo.size() == 1 && (sexo[0] == 'M' || sexo[0] == 'm');

    if (month >= 1 && month <= 12 && reason >= 1 && reason <= 9) {
        MonthlyCell& cell = ctx.tabMensalSaidas[static_cast<std::size_t>(month - 1)][static_cast<std::size_t>(reason - 1)];
        if (male) ++cell.qtdM;
        else ++cell.qtdF;
        return;
    }
    if (ctx.observer) {
        std::string d = "month ";
        appendInt(d, month);
        d += ", reason ";
        appendInt(d, reason);
        ctx.reportField(avisoField, Rule::ExitOutOfTable, d);
    }
    if (ctx.outcome) ctx.outcome->messages.emplace_back(kExitOutOfTableMessage);
    ctx.host.showMessage(kExitOutOfTableMessage);
}

} // namespace ledra::validation
