#include "validation/FieldChecks.h"

#include "validation/Validators.h"
#include "validation/ValueText.h"

#include <cstring>

namespace ledra::validation {

namespace {

bool isNines(std::string_view s, int size) {
    if (static_cast<int>(s.size()) != size) return false;
    for (char c : s)
        if (c != '9') return false;
    return true;
}

// Fills N bytes of a domain key from a text: its first N characters, blanks
// after them, letters a to z upper-cased, as the key columns would hold it.
template <std::size_t N>
void fillKey(char* dst, std::string_view s) {
    static_assert(N <= 8);
    std::memcpy(dst, "        ", N);
    const std::size_t k = s.size() < N ? s.size() : N;
    for (std::size_t i = 0; i < k; ++i) {
        const char c = s[i];
        dst[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
}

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

void criticaCampo(RunContext& ctx, int index, StructureRow* row) {
    if (!row) return;
    StructureRow& r = *row;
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
            ++r.erroNulo;
            if (ctx.observer) ctx.reportField(f, Rule::Null, "empty");
        }
    }

    // B. exact length, then CPF check digits
    if (r.checkLength) {
        if (!r.tamanho) throw Error("Could not convert variant of type (Null) into type (Integer)");
        const std::string_view t = valueText();
        if (!validaTamanho(t, *r.tamanho)) {
            ++r.erroDom;
            if (ctx.observer) {
                std::string d = "length ";
                appendInt(d, static_cast<std::int64_t>(trimView(t).size()));
                d += ", expected ";
                appendInt(d, *r.tamanho);
                ctx.reportField(f, Rule::Length, d);
            }
        } else if (r.isCpf && !validaCPF(trimView(t))) {
            ++r.erroDom;
            if (ctx.observer) ctx.reportField(f, Rule::Cpf, "wrong check digits");
        }
    }

    // C. year and month
    if (r.checkDate) {
        const std::string_view t = valueText();
        bool bad = false;
        if (r.zeroDate) {
            // Nines as wide as the field stand for "no date"; only a text can
            // be such a run of nines.
            const bool nines =
                std::holds_alternative<std::string_view>(fieldValue()) && isNines(t, f.Size());
            bad = !nines && !validaAnoMes(t, ctx.currentYear) && !trimView(t).empty();
        } else if (r.isBirthDate) {
            if (!trimView(t).empty()) {
                bad = !validaAnoMes(t, ctx.currentYear);
            } else {
                dbf::DbfField& produto = ctx.field(ctx.named.produto, "PRODUTO");
                keepText(produto);
                const std::string_view p = trimView(textOf(produto.AsVariant(), ctx.scratch, ctx.formats));
                if (p != "VGA" && p != "VGB" && p != "VGC") {
                    ++ctx.qtdProdSemDataNasc;
                    if (ctx.observer) ctx.reportField(f, Rule::BirthDateBlank, "blank birth date", p);
                }
            }
        } else {
            bad = !validaAnoMes(t, ctx.currentYear) && !trimView(t).empty();
        }
        if (bad) {
            ++r.erroDom;
            if (ctx.observer) ctx.reportField(f, Rule::YearMonth, "not a valid year and month");
        }
    }

    // D. closed list
    if (r.checkDomain) {
        // A string's text is taken before the depende field is read, so it
        // can be kept should that field be this very one.
        const bool isString = std::holds_alternative<std::string_view>(fieldValue());
        if (isString) valueText();
        // The key as the lookup compares it: valor1 in 8 characters, then
        // valor2 in 2.
        char key[10];
        std::string_view dep;
        if (!r.dependeTrim.empty()) {
            auto& slot = ctx.named.depende[static_cast<std::size_t>(row - ctx.catalogue.rows().data())];
            if (!slot) slot = &ctx.dados->FieldByName(r.dependeTrim);
            keepText(*slot);
            dep = trimView(textOf(slot->AsVariant(), ctx.scratch, ctx.formats));
        }
        fillKey<2>(key + 8, dep);

        if (r.isText) {
            fillKey<8>(key, trimView(valueText()));
        } else {
            std::string& num = ctx.keyValor;
            num.clear();
            appendInt(num, valueToInt32(isString ? dbf::Value(valueText()) : fieldValue()));
            fillKey<8>(key, num);
        }

        if (!ctx.catalogue.findDomain(ctx.ordemTabela, index + 1, std::string_view(key, 8),
                                      std::string_view(key + 8, 2))) {
            ++r.erroDom;
            if (ctx.observer) {
                std::string d = "'";
                d.append(key, 8);
                d += "' not in the list";
                if (!r.dependeTrim.empty()) {
                    d += " for '";
                    d.append(key + 8, 2);
                    d += "'";
                }
                ctx.reportField(f, Rule::Domain, d, r.dependeTrim.empty() ? std::string_view{} : dep);
            }
        }
    }
}

} // namespace ledra::validation
