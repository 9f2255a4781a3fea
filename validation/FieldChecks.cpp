#include "validation/FieldChecks.h"

#include "rulebook/ValueText.h"
#include "validation/Validators.h"

namespace ledra::validation {

namespace {

// The text of a value as the checks see it. A string is used where it
// stands: the reader keeps it valid until the cursor moves or its own field
// is read again, and the checks copy it first where they read another field
// that could be the same one.
std::string_view textOf(const dbf::Value& v, std::string& buf, const FormatSettings& fs) {
    if (const auto* s = std::get_if<std::string_view>(&v)) return *s;
    buf.clear();
    appendValueText(buf, v, fs);
    return buf;
}

} // namespace

void criticaCampo(RunContext& ctx, FileCounts& counts, int index, const StructureRow* row) {
    if (!row) return;
    const StructureRow& r = *row;
    FieldCounts& n = counts.fields[static_cast<std::size_t>(index)];
    const auto& byIndex = ctx.named.byIndex;
    dbf::DbfField& f = index >= 0 && static_cast<std::size_t>(index) < byIndex.size()
                           ? *byIndex[static_cast<std::size_t>(index)]
                           : ctx.dados->Fields(index);

    const bool needValue = r.checkNull || r.checkLength || r.checkDate || r.checkDomain;
    if (!needValue) return;

    // A null check of a number needs no value; every other check does. The
    // text is made on first need: Null has none and ends the run at the
    // first check that asks for it.
    const bool needDecoded = r.checkLength || r.checkDate || r.checkDomain || (r.checkNull && r.isText);
    const dbf::Value value = needDecoded ? f.AsVariant() : dbf::Value{};
    auto fieldValue = [&]() -> const dbf::Value& { return value; };
    bool haveText = false;
    std::string_view text;
    auto valueText = [&]() -> std::string_view {
        if (!haveText) {
            text = textOf(fieldValue(), ctx.valueText, ctx.formats);
            haveText = true;
        }
        return text;
    };
    // Before another field is read that may be this very one.
    auto keepText = [&](const dbf::DbfField& other) {
        if (haveText && &other == &f && text.data() != ctx.valueText.data()) {
            ctx.valueText.assign(text);
            text = ctx.valueText;
        }
    };

    // A. null
    if (r.checkNull) {
        bool blank = false;
        if (f.IsNull()) blank = true;
        else if (r.isText && trimView(valueText()).empty()) blank = true;
        if (blank) {
            ++n.erroNulo;
            if (ctx.observer) ctx.reportField(f, Rule::Null);
        }
    }

    // B. exact length, then CPF check digits
    if (r.checkLength) {
        if (!r.tamanho) nullToIntegerError();
        const std::string_view t = valueText();
        if (!validaTamanho(t, *r.tamanho)) {
            ++n.erroDom;
            if (ctx.observer) {
                Finding fd = ctx.fieldFinding(f, Rule::Length);
                fd.foundLength = static_cast<std::int64_t>(trimView(t).size());
                fd.expectedLength = *r.tamanho;
                ctx.report(fd);
            }
        } else if (r.isCpf && !validaCPF(trimView(t))) {
            ++n.erroDom;
            if (ctx.observer) ctx.reportField(f, Rule::Cpf);
        }
    }

    // C. year and month
    if (r.checkDate) {
        const std::string_view t = valueText();
        const std::string_view tt = trimView(t);
        bool bad = false;
        if (r.isBirthDate && !r.zeroDate && tt.empty()) {
            dbf::DbfField& produto = ctx.field(ctx.named.produto, "PRODUTO");
            keepText(produto);
            const std::string_view p = trimView(textOf(produto.AsVariant(), ctx.scratch, ctx.formats));
            if (!produtoSemDataNasc(p)) {
                ++counts.prodSemDataNasc;
                if (ctx.observer) {
                    Finding fd = ctx.fieldFinding(f, Rule::BirthDateBlank);
                    fd.product = p;
                    ctx.report(fd);
                }
            }
        } else {
            // Only a text can be the nines of no date.
            const bool nines = r.zeroDate && std::holds_alternative<std::string_view>(fieldValue())
                               && isNines(t, f.Size());
            bad = dataInvalida(t, tt, nines, ctx.currentYear);
        }
        if (bad) {
            ++n.erroDom;
            if (ctx.observer) ctx.reportField(f, Rule::YearMonth);
        }
    }

    // D. closed list
    if (r.checkDomain) {
        // A string's text is taken before the depende field is read, so it
        // can be kept should that field be this very one.
        const bool isString = std::holds_alternative<std::string_view>(fieldValue());
        if (isString) valueText();
        DomainKeyText key;
        std::string_view dep;
        if (!r.dependeTrim.empty()) {
            auto& slot = ctx.named.depende[static_cast<std::size_t>(row - ctx.catalogue.rows().data())];
            if (!slot) slot = &ctx.dados->FieldByName(r.dependeTrim);
            keepText(*slot);
            dep = trimView(textOf(slot->AsVariant(), ctx.scratch, ctx.formats));
        }
        key.setDepende(dep);

        if (r.isText) {
            key.setValor(trimView(valueText()));
        } else {
            char num[kIntTextSize];
            key.setValor(intText(num, valueToInt32(isString ? dbf::Value(valueText()) : fieldValue())));
        }

        if (!inDomain(ctx, index, key)) {
            ++n.erroDom;
            if (ctx.observer) {
                Finding fd = ctx.fieldFinding(f, Rule::Domain);
                if (!r.dependeTrim.empty()) fd.qualifier = dep;
                ctx.report(fd);
            }
        }
    }
}

} // namespace ledra::validation
