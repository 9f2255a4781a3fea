#include "validation/FieldChecks.h"

#include "validation/Validators.h"
#include "validation/ValueText.h"

#include <cstring>
#include <functional>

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

bool isNines(std::string_view s, int size) {
    if (static_cast<int>(s.size()) != size) return false;
    for (char c : s)
        if (c != '9') return false;
    return true;
}

// Fills n bytes of a domain key from a text: its first n characters, blanks
// after them, letters a to z upper-cased, as the key columns would hold it.
void fillKey(char* dst, std::size_t n, std::string_view s) {
    const std::size_t k = s.size() < n ? s.size() : n;
    for (std::size_t i = 0; i < k; ++i) {
        const char c = s[i];
        dst[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (k < n) std::memset(dst + k, ' ', n - k);
}

// A string value that points into the current record's bytes stays valid
// until the cursor moves, so it needs no copy; anything else (a memo text, a
// field's own buffer) may be overwritten by the next read of a field.
bool inRecord(const dbf::DbfTable& table, std::string_view s) {
    const std::string_view rec = table.RecordBytes();
    const std::less<const char*> before;
    return !before(s.data(), rec.data()) && !before(rec.data() + rec.size(), s.data() + s.size());
}

// The text of a value as the checks see it: a view when the bytes are
// stable, otherwise the text written into buf.
std::string_view textOf(const dbf::DbfTable& table, const dbf::Value& v, std::string& buf,
                        const FormatSettings& fs) {
    if (const auto* s = std::get_if<std::string_view>(&v); s && inRecord(table, *s)) return *s;
    buf.clear();
    appendValueText(buf, v, fs);
    return buf;
}

} // namespace

void criticaCampo(RunContext& ctx, int index, StructureRow* row) {
    if (!row) return;
    StructureRow& r = *row;
    dbf::DbfField& f = ctx.dados->Fields(index);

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
            text = textOf(*ctx.dados, fieldValue(), ctx.valueText, ctx.formats);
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
        const std::string_view t = valueText();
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
                const std::string_view p =
                    trimView(textOf(*ctx.dados, produto.AsVariant(), ctx.scratch, ctx.formats));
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
        // The field's own text is taken before the depende field is read: a
        // text that is not a view into the record would not survive it.
        const bool isString = std::holds_alternative<std::string_view>(fieldValue());
        if (isString) valueText();
        // The key as the lookup compares it: valor1 in 8 characters, then
        // valor2 in 2.
        char key[10];
        std::string_view dep;
        if (!r.dependeTrim.empty()) {
            auto& slot = ctx.named.depende[static_cast<std::size_t>(row - ctx.catalogue.rows().data())];
            if (!slot) slot = &ctx.dados->FieldByName(r.dependeTrim);
            dep = trimView(textOf(*ctx.dados, slot->AsVariant(), ctx.scratch, ctx.formats));
        }
        fillKey(key + 8, 2, dep);

        if (r.isText) {
            fillKey(key, 8, trimView(valueText()));
        } else {
            std::string& num = ctx.keyValor;
            num.clear();
            appendInt(num, valueToInt32(isString ? dbf::Value(valueText()) : fieldValue()));
            fillKey(key, 8, num);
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
                reportField(ctx, f, Rule::Domain, d, r.dependeTrim.empty() ? std::string_view{} : dep);
            }
        }
    }
}

} // namespace ledra::validation
