#include "validation/FieldChecks.h"

#include "validation/Validators.h"
#include "validation/ValueText.h"

namespace ledra::validation {

namespace {

void reportField(RunContext& ctx, const dbf::DbfField& f, Rule rule, std::string_view detail,
                 std::string_view qualifier = {}) {
    Finding fd;
    fd.recordNumber = ctx.dados->RecNo();
    fd.fieldName = f.FullName();
    fd.fieldPosition = f.Index() + 1;
    fd.rule = rule;
    fd.value = rawText(*ctx.dados, f);
    fd.qualifier = qualifier;
    fd.detail = detail;
    ctx.report(fd);
}

void padTo(std::string& s, std::size_t n) {
    if (s.size() < n) s.append(n - s.size(), ' ');
}

bool isNines(std::string_view s, int size) {
    if (static_cast<int>(s.size()) != size) return false;
    for (char c : s)
        if (c != '9') return false;
    return true;
}

} // namespace

void criticaCampo(RunContext& ctx, int index, StructureRow* row) {
    if (!row) return;
    StructureRow& r = *row;
    dbf::DbfField& f = ctx.dados->Fields(index);

    const bool needValue = r.checkNull || r.checkLength || r.checkDate || r.checkDomain;
    if (!needValue) return;

    const dbf::Value value = f.AsVariant();
    // The value's text, made once on first need; Null has none and ends the
    // run at the first check that asks for it.
    bool haveText = false;
    std::string& text = ctx.valueText;
    auto valueText = [&]() -> const std::string& {
        if (!haveText) {
            text.clear();
            appendValueText(text, value, ctx.formats);
            haveText = true;
        }
        return text;
    };

    // A. null
    if (r.checkNull) {
        bool blank = false;
        if (f.IsNull()) blank = true;
        else if (r.isText && trimView(valueText()).empty()) blank = true;
        if (blank) {
            ++r.erroNulo;
            if (ctx.observer) reportField(ctx, f, Rule::Null, "empty");
        }
    }

    // B. exact length, then CPF check digits
    if (r.checkLength) {
        if (!r.tamanho) throw Error("Could not convert variant of type (Null) into type (Integer)");
        const std::string& t = valueText();
        if (!validaTamanho(t, *r.tamanho)) {
            ++r.erroDom;
            if (ctx.observer) {
                std::string d = "length ";
                appendInt(d, static_cast<std::int64_t>(trimView(t).size()));
                d += ", expected ";
                appendInt(d, *r.tamanho);
                reportField(ctx, f, Rule::Length, d);
            }
        } else if (r.isCpf && !validaCPF(trimView(t))) {
            ++r.erroDom;
            if (ctx.observer) reportField(ctx, f, Rule::Cpf, "wrong check digits");
        }
    }

    // C. year and month
    if (r.checkDate) {
        const std::string& t = valueText();
        bool bad = false;
        if (r.zeroDate) {
            // Nines as wide as the field stand for "no date"; only a text can
            // be such a run of nines.
            const bool nines = std::holds_alternative<std::string_view>(value) && isNines(t, f.Size());
            bad = !nines && !validaAnoMes(t, ctx.currentYear) && !trimView(t).empty();
        } else if (r.isBirthDate) {
            if (!trimView(t).empty()) {
                bad = !validaAnoMes(t, ctx.currentYear);
            } else {
                dbf::DbfField& produto = ctx.field(ctx.named.produto, "PRODUTO");
                ctx.scratch.clear();
                appendValueText(ctx.scratch, produto.AsVariant(), ctx.formats);
                const std::string_view p = trimView(ctx.scratch);
                if (p != "VGA" && p != "VGB" && p != "VGC") {
                    ++ctx.qtdProdSemDataNasc;
                    if (ctx.observer) reportField(ctx, f, Rule::BirthDateBlank, "blank birth date", p);
                }
            }
        } else {
            bad = !validaAnoMes(t, ctx.currentYear) && !trimView(t).empty();
        }
        if (bad) {
            ++r.erroDom;
            if (ctx.observer) reportField(ctx, f, Rule::YearMonth, "not a valid year and month");
        }
    }

    // D. closed list
    if (r.checkDomain) {
        // A string value is a view into the field; copy it before another
        // field is read, in case depende names this very field.
        const bool isString = std::holds_alternative<std::string_view>(value);
        if (isString) valueText();
        std::string& dep = ctx.keyDepende;
        dep.clear();
        if (!r.dependeTrim.empty()) {
            auto& slot = ctx.named.depende[static_cast<std::size_t>(row - ctx.catalogue.rows().data())];
            if (!slot) slot = &ctx.dados->FieldByName(r.dependeTrim);
            ctx.scratch.clear();
            appendValueText(ctx.scratch, slot->AsVariant(), ctx.formats);
            dep.append(trimView(ctx.scratch));
        }
        padTo(dep, 2);

        std::string& key = ctx.keyValor;
        key.clear();
        if (r.isText) key.append(trimView(valueText()));
        else appendInt(key, valueToInt32(isString ? dbf::Value(std::string_view(text)) : value));
        padTo(key, 8);
        upperAscii(key);
        upperAscii(dep);

        if (!ctx.catalogue.findDomain(ctx.ordemTabela, index + 1, key, dep)) {
            ++r.erroDom;
            if (ctx.observer) {
                std::string d = "'";
                d.append(std::string_view(key).substr(0, 8));
                d += "' not in the list";
                if (!r.dependeTrim.empty()) {
                    d += " for '";
                    d.append(std::string_view(dep).substr(0, 2));
                    d += "'";
                }
                reportField(ctx, f, Rule::Domain, d, r.dependeTrim.empty() ? std::string_view{} : trimView(ctx.scratch));
            }
        }
    }
}

} // namespace ledra::validation
