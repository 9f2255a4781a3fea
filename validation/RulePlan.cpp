#include "validation/RulePlan.h"

#include "dbf/FieldDecode.h"
#include "validation/CompanyChecks.h"
#include "validation/FieldChecks.h"
#include "validation/RecordChecks.h"
#include "validation/Validators.h"
#include "validation/ValueText.h"

#include <climits>
#include <cstring>

namespace ledra::validation {

namespace {

thread_local int forcedGeneric = 0;

// A character field the plan can read from the record itself: the reader
// gives such a field's value as its bytes up to the first zero byte, and
// never a null outside VisualFoxPro.
bool plainText(const dbf::DbfField& f, dbf::DbfVariant variant, int recordLength) {
    return f.TypeLetter() == 'C' && f.DataType() == dbf::ftString
           && variant != dbf::DbfVariant::VisualFoxPro && f.Offset() >= 0 && f.Width() > 0
           && static_cast<std::int64_t>(f.Offset()) + f.Width() <= recordLength;
}

bool inRecord(const dbf::DbfField& f, int recordLength) {
    return f.Offset() >= 0 && f.Width() > 0
           && static_cast<std::int64_t>(f.Offset()) + f.Width() <= recordLength;
}

std::uint64_t load64(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// A value's text: its bytes up to the first zero byte, eight at a time.
std::string_view upToZero(const char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t w = load64(p + i);
        if (((w - 0x0101010101010101ULL) & ~w & 0x8080808080808080ULL) != 0) break;
    }
    for (; i < n; ++i)
        if (p[i] == '\0') break;
    return {p, i};
}

bool allBlanks(const char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        if (load64(p + i) != 0x2020202020202020ULL) return false;
    for (; i < n; ++i)
        if (p[i] != ' ') return false;
    return true;
}

bool allNines(const char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        if (load64(p + i) != 0x3939393939393939ULL) return false;
    for (; i < n; ++i)
        if (p[i] != '9') return false;
    return true;
}

bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// The bits of an eight-byte load that hold the first `width` bytes, in
// whatever order the machine loads them.
std::uint64_t wordMask(std::uint32_t width) {
    char bytes[8] = {};
    std::memset(bytes, 0xFF, width < 8 ? width : 8);
    return load64(bytes);
}

// validaAnoMes, with the six digits nearly every date starts with read here.
bool anoMes(std::string_view t, int currentYear) {
    if (t.size() >= 6 && isDigit(t[0]) && isDigit(t[1]) && isDigit(t[2]) && isDigit(t[3])
        && isDigit(t[4]) && isDigit(t[5])) {
        const int year = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
        const int month = (t[4] - '0') * 10 + (t[5] - '0');
        return year >= 1900 && year <= currentYear + 5 && month >= 1 && month <= 12;
    }
    return validaAnoMes(t, currentYear);
}

char checkDigit(int sum) { return static_cast<char>('0' + ((11 - sum % 11) % 11) % 10); }

// Check digits of every weighed sum eleven digits can give (at most 9 x 65).
struct CheckDigits {
    char of[600];
    constexpr CheckDigits() : of() {
        for (int s = 0; s < 600; ++s) of[s] = static_cast<char>('0' + ((11 - s % 11) % 11) % 10);
    }
};
constexpr CheckDigits kCheckDigits;

bool goodYearMonth(const char* t, int currentYear) {
    if (!(isDigit(t[0]) && isDigit(t[1]) && isDigit(t[2]) && isDigit(t[3]) && isDigit(t[4])
          && isDigit(t[5])))
        return false;
    const int year = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
    const int month = (t[4] - '0') * 10 + (t[5] - '0');
    return year >= 1900 && year <= currentYear + 5 && month >= 1 && month <= 12;
}

// True when every byte of w is a decimal digit.
bool allDigits(std::uint64_t w) {
    const std::uint64_t x = w ^ 0x3030303030303030ULL;
    // A byte above 9 sets its top bit once 0x76 is added; a byte that already
    // had it set (and may carry into the next) is refused anyway.
    return (((x + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL) == 0;
}

bool elevenDigits(const char* p) { return allDigits(load64(p)) && allDigits(load64(p + 3)); }

// The CPF test of eleven digits: refused when all are the same, else the two
// check digits.
bool cpfDigits(const char* t) {
    int d[11];
    for (int k = 0; k < 11; ++k) d[k] = t[k] - '0';
    if (load64(t) == load64(t + 1) && load64(t + 2) == load64(t + 3)) return false;
    int s1 = 0, s2 = 0;
    for (int k = 0; k < 9; ++k) {
        s1 += d[k] * (10 - k);
        s2 += d[k] * (11 - k);
    }
    if (t[9] != kCheckDigits.of[s1]) return false;
    s2 += d[9] * 2;
    return t[10] == kCheckDigits.of[s2];
}

// validaCPF, with the eleven plain digits nearly every CPF is written in
// weighed here; anything else goes to the validator, which also raises its
// errors.
bool cpf(std::string_view t) {
    if (t.size() != 11) return validaCPF(t);
    int d[11];
    bool differs = false;
    for (std::size_t k = 0; k < 11; ++k) {
        if (!isDigit(t[k])) return validaCPF(t);
        d[k] = t[k] - '0';
        differs |= t[k] != t[0];
    }
    if (!differs) return false;
    int s1 = 0, s2 = 0;
    for (std::size_t k = 0; k < 9; ++k) {
        s1 += d[k] * static_cast<int>(10 - k);
        s2 += d[k] * static_cast<int>(11 - k);
    }
    if (t[9] != checkDigit(s1)) return false;
    s2 += d[9] * 2;
    return t[10] == checkDigit(s2);
}

bool isNines(std::string_view s, std::int32_t size) {
    if (static_cast<std::int64_t>(s.size()) != size) return false;
    for (char c : s)
        if (c != '9') return false;
    return true;
}

// N bytes of a domain key: the text's first N characters, blanks after them,
// letters a to z upper-cased.
template <std::size_t N>
void fillKey(char* dst, std::string_view s) {
    std::memset(dst, ' ', N);
    const std::size_t k = s.size() < N ? s.size() : N;
    for (std::size_t i = 0; i < k; ++i) {
        const char c = s[i];
        dst[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
}

// Decimal text of a 32-bit number into buf (12 bytes at least).
std::string_view decimal(char* buf, std::int32_t v) {
    char tmp[12];
    int n = 0;
    std::int64_t x = v < 0 ? -static_cast<std::int64_t>(v) : v;
    do {
        tmp[n++] = static_cast<char>('0' + x % 10);
        x /= 10;
    } while (x != 0);
    int k = 0;
    if (v < 0) buf[k++] = '-';
    while (n > 0) buf[k++] = tmp[--n];
    return {buf, static_cast<std::size_t>(k)};
}

bool exempt(std::string_view p) { return p == "VGA" || p == "VGB" || p == "VGC"; }

} // namespace

ForceGenericFieldChecks::ForceGenericFieldChecks() { ++forcedGeneric; }
ForceGenericFieldChecks::~ForceGenericFieldChecks() { --forcedGeneric; }
bool genericFieldChecksForced() { return forcedGeneric > 0; }

void RulePlan::build(RunContext& ctx) {
    steps_.clear();
    memos_.clear();
    dbf::DbfTable& t = *ctx.dados;
    const dbf::DbfVariant variant = t.Variant();
    const int recordLength = t.RecordLength();
    const int count = t.FieldCount();
    steps_.reserve(static_cast<std::size_t>(count));

    for (int i = 0; i < count; ++i) {
        Step s;
        s.index = i;
        s.row = ctx.catalogue.findStructure(ctx.ordemTabela, i + 1);
        if (!s.row) continue;  // criticaCampo checks nothing without a row
        const StructureRow& r = *s.row;
        if (!(r.checkNull || r.checkLength || r.checkDate || r.checkDomain)) continue;

        const dbf::DbfField& f = t.Fields(i);
        s.offset = static_cast<std::uint32_t>(f.Offset());
        s.width = static_cast<std::uint32_t>(f.Width());
        s.size = f.Size();
        s.checkNull = r.checkNull;
        s.checkLength = r.checkLength;
        s.checkCpf = r.checkLength && r.isCpf;
        s.checkDate = r.checkDate;
        s.zeroDate = r.checkDate && r.zeroDate;
        s.birthDate = r.checkDate && !r.zeroDate && r.isBirthDate;
        s.checkDomain = r.checkDomain;
        s.tamanho = r.tamanho.value_or(0);

        // Every case below that the plan does not read itself keeps the
        // generic step, which also raises the errors such a field ends the
        // run with, when and as it would.
        bool handled = true;
        if (r.checkLength && !r.tamanho) handled = false;
        if (handled && s.birthDate) {
            const dbf::DbfField* p = t.FindField("PRODUTO");
            if (p && plainText(*p, variant, recordLength)) {
                s.prodOffset = static_cast<std::uint32_t>(p->Offset());
                s.prodWidth = static_cast<std::uint32_t>(p->Width());
            } else {
                handled = false;
            }
        }
        if (handled && r.checkDomain && !r.dependeTrim.empty()) {
            const dbf::DbfField* d = t.FindField(r.dependeTrim);
            if (d && plainText(*d, variant, recordLength)) {
                s.hasDepende = true;
                s.depOffset = static_cast<std::uint32_t>(d->Offset());
                s.depWidth = static_cast<std::uint32_t>(d->Width());
            } else {
                handled = false;
            }
        }

        if (handled && plainText(f, variant, recordLength) && r.isText) {
            s.kind = Kind::Text;
            if (s.checkDate && !s.checkLength && !s.checkDomain && s.width >= 6)
                s.kind = Kind::DateText;
            else if (s.checkCpf && !s.checkDate && !s.checkDomain && s.width == 11 && s.tamanho == 11)
                s.kind = Kind::CpfText;
            else if (s.checkLength && !s.checkCpf && !s.checkDate && !s.checkDomain
                     && s.tamanho == static_cast<std::int32_t>(s.width))
                s.kind = Kind::LengthText;
        } else if (handled && variant != dbf::DbfVariant::VisualFoxPro && inRecord(f, recordLength)
                   && !r.isText) {
            const char letter = f.TypeLetter();
            const bool number = letter == 'N' || letter == 'F';
            if (!(r.checkLength || r.checkDate || r.checkDomain)
                && (number || letter == 'D' || letter == 'L')) {
                // The null check of a number needs only its blanks.
                s.kind = Kind::BlankOnly;
            } else if (number && f.DataType() == dbf::ftInteger) {
                s.kind = Kind::Integer;
            }
        }
        // A field of few values, such as a code under a closed list, has its
        // counts remembered by its bytes and those of the field it depends on.
        if ((s.kind == Kind::Text || s.kind == Kind::Integer) && s.width <= 8
            && !(s.birthDate && s.hasDepende)) {
            if (s.birthDate) {
                s.keyOffset = s.prodOffset;
                s.keyWidth = s.prodWidth;
            } else if (s.hasDepende) {
                s.keyOffset = s.depOffset;
                s.keyWidth = s.depWidth;
            }
            if (s.keyWidth <= 8) {
                s.memo = static_cast<int>(memos_.size());
                memos_.emplace_back();
                s.load8 = s.offset + 8 <= static_cast<std::uint32_t>(recordLength);
                s.mask = wordMask(s.width);
                s.keyLoad8 = s.keyOffset + 8 <= static_cast<std::uint32_t>(recordLength);
                s.keyMask = wordMask(s.keyWidth);
            }
        }
        steps_.push_back(s);
    }
    for (Memo& m : memos_) m.slots.assign(kMemoSlots, MemoSlot{});

    // The record checks read these fields by name; a field that is missing
    // or not a plain text leaves the checks to themselves.
    auto textAt = [&](const char* name) {
        TextAt at;
        const dbf::DbfField* f = t.FindField(name);
        if (f && plainText(*f, variant, recordLength)) {
            at.offset = f->Offset();
            at.width = static_cast<std::uint32_t>(f->Width());
        }
        return at;
    };
    codEmp_ = textAt("cod_emp");
    // The code the file must carry, as one masked load: its bytes, then the
    // zero byte that ends a shorter text.
    companyLoad8_ = false;
    const std::string& code = ctx.codEmpresa;
    if (codEmp_.offset >= 0 && codEmp_.offset + 8 <= recordLength && code.size() <= codEmp_.width
        && code.find('\0') == std::string::npos) {
        const std::uint32_t used = static_cast<std::uint32_t>(code.size()) + (code.size() < codEmp_.width ? 1 : 0);
        if (used <= 8) {
            char want[8] = {};
            std::memcpy(want, code.data(), code.size());
            companyWord_ = load64(want) & wordMask(used);
            companyMask_ = wordMask(used);
            companyLoad8_ = true;
        }
    }
    nasc_ = textAt("DATA_NASC");
    if (ctx.ordemTabela == 1) {
        start_ = textAt(ctx.kind == 3 ? "DAT_INICIO" : "DATA_INGR");
        planCrossChecks_ = nasc_.offset >= 0 && start_.offset >= 0;
    } else {
        evento_ = textAt("DAT_EVENTO");
        aviso_ = textAt("DATA_AVISO");
        motivo_ = textAt("MOT_SAIDA");
        sexo_ = textAt("SEXO");
        planCrossChecks_ = nasc_.offset >= 0 && evento_.offset >= 0 && aviso_.offset >= 0
                           && motivo_.offset >= 0 && sexo_.offset >= 0;
    }
}

std::string_view RulePlan::TextAt::in(const char* rec) const {
    return upToZero(rec + offset, width);
}

bool RulePlan::company(RunContext& ctx, std::string_view record) {
    if (companyLoad8_) {
        if ((load64(record.data() + codEmp_.offset) & companyMask_) == companyWord_) return true;
        ctx.dados->StandOn(record.data());
        return verificaEmpresa(ctx);
    }
    if (codEmp_.offset >= 0) {
        const std::string_view c = codEmp_.in(record.data());
        const std::string& want = ctx.codEmpresa;
        bool same = c.size() == want.size();
        for (std::size_t i = 0; same && i < c.size(); ++i) same = c[i] == want[i];
        if (same) return true;
    }
    ctx.dados->StandOn(record.data());
    return verificaEmpresa(ctx);
}

void RulePlan::crossChecks(RunContext& ctx, std::string_view record) {
    if (!planCrossChecks_) {
        ctx.dados->StandOn(record.data());
        criticaRegistro(ctx, ctx.ordemTabela, ctx.kind);
        return;
    }
    const char* rec = record.data();
    // Byte-wise, unsigned, a prefix being the smaller, as the record checks
    // compare dates.
    auto greater = [](std::string_view a, std::string_view b) {
        const std::size_t n = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) > static_cast<unsigned char>(b[i]);
        return a.size() > b.size();
    };
    const std::string_view birth = nasc_.in(rec);
    if (ctx.ordemTabela == 1) {
        if (greater(birth, start_.in(rec))) ++ctx.qtdNascMaiorInicio;
        return;
    }

    // An exit goes into the monthly table here when its month and reason are
    // plain digits in range; every other case, the blank month included, is
    // left to criticaRegistro before anything is counted.
    const std::string_view aviso = aviso_.in(rec);
    const std::string_view mot = motivo_.in(rec);
    if (aviso.size() < 6 || !isDigit(aviso[4]) || !isDigit(aviso[5])) {
        ctx.dados->StandOn(rec);
        criticaRegistro(ctx, ctx.ordemTabela, ctx.kind);
        return;
    }
    const int month = (aviso[4] - '0') * 10 + (aviso[5] - '0');
    int reason = -1;
    if (ctx.kind == 3) {
        const std::string_view m = trimView(mot);
        if (m.size() == 1 && isDigit(m[0])) reason = m[0] - '0';
    } else if (!mot.empty() && isDigit(mot[0])) {
        reason = mot[0] - '0';
    }
    if (month < 1 || month > 12 || reason < 1 || reason > 9) {
        ctx.dados->StandOn(rec);
        criticaRegistro(ctx, ctx.ordemTabela, ctx.kind);
        return;
    }
    if (greater(birth, evento_.in(rec)) || greater(birth, aviso)) ++ctx.qtdNascMaiorEvento;
    const std::string_view sexo = sexo_.in(rec);
    const bool male = sexo.size() == 1 && (sexo[0] == 'M' || sexo[0] == 'm');
    MonthlyCell& cell = ctx.tabMensalSaidas[static_cast<std::size_t>(month - 1)][static_cast<std::size_t>(reason - 1)];
    if (male) ++cell.qtdM;
    else ++cell.qtdF;
}

namespace {

// Up to eight bytes of a field, as a number: one load where eight bytes
// from the field's start stay inside the record, else byte by byte.
std::uint64_t fieldWord(const char* p, std::uint32_t width, bool load8, std::uint64_t mask) {
    if (load8) return load64(p) & mask;
    std::uint64_t w = 0;
    for (std::uint32_t i = 0; i < width; ++i)
        w |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return w;
}

} // namespace

void RulePlan::run(RunContext& ctx, std::string_view record) {
    const char* rec = record.data();
    for (Step& s : steps_) {
        if (s.memo >= 0) {
            Memo& m = memos_[static_cast<std::size_t>(s.memo)];
            const std::uint64_t a = fieldWord(rec + s.offset, s.width, s.load8, s.mask);
            const std::uint64_t b =
                s.keyWidth ? fieldWord(rec + s.keyOffset, s.keyWidth, s.keyLoad8, s.keyMask) : 0;
            std::uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ULL)) * 0xFF51AFD7ED558CCDULL;
            h ^= h >> 29;
            h *= 0xC4CEB9FE1A85EC53ULL;
            // Two slots per value, so two values that meet in one still fit.
            const std::size_t at = static_cast<std::size_t>(h >> (64 - kMemoBits)) & ~std::size_t{1};
            MemoSlot* slot = &m.slots[at];
            if (!(slot->used && slot->a == a && slot->b == b)) ++slot;
            StructureRow& r = *s.row;
            if (slot->used && slot->a == a && slot->b == b) {
                r.erroNulo += slot->nulo;
                r.erroDom += slot->dom;
                ctx.qtdProdSemDataNasc += slot->prod;
                ++m.hits;
                continue;
            }
            // Counted afresh; an error propagates before anything is kept.
            const std::int32_t nulo = r.erroNulo, dom = r.erroDom, prod = ctx.qtdProdSemDataNasc;
            if (s.kind == Kind::Text) runText(ctx, s, rec);
            else runInteger(ctx, s, rec);
            // The first slot if free, else the second (which may be
            // taken over).
            MemoSlot& put = m.slots[at].used ? m.slots[at + 1] : m.slots[at];
            put.used = true;
            put.a = a;
            put.b = b;
            put.nulo = static_cast<std::uint8_t>(r.erroNulo - nulo);
            put.dom = static_cast<std::uint8_t>(r.erroDom - dom);
            put.prod = static_cast<std::uint8_t>(ctx.qtdProdSemDataNasc - prod);
            // A field of many values gains nothing from it.
            if (++m.misses == kMemoTrial && m.hits < kMemoTrial) s.memo = -1;
            continue;
        }
        switch (s.kind) {
        case Kind::DateText: {
            // Six digits of a good year and month: neither blank nor a date
            // error, whatever follows them. Nines filling the field, where
            // they stand for no date, pass as well.
            const char* p = rec + s.offset;
            if (!goodYearMonth(p, ctx.currentYear)
                && !(s.zeroDate && s.size == static_cast<std::int32_t>(s.width) && allNines(p, s.width)))
                runText(ctx, s, rec);
            break;
        }
        case Kind::LengthText: {
            // No zero byte and no blank or control byte at either end: the
            // trimmed text is the whole field, as long as the rule wants.
            const char* p = rec + s.offset;
            const auto first = static_cast<unsigned char>(p[0]);
            const auto last = static_cast<unsigned char>(p[s.width - 1]);
            if (first <= 32 || last <= 32 || upToZero(p, s.width).size() != s.width) runText(ctx, s, rec);
            break;
        }
        case Kind::CpfText: {
            // Eleven digits fill the field: not blank, of the right length,
            // and weighed here.
            const char* p = rec + s.offset;
            if (elevenDigits(p)) {
                if (!cpfDigits(p)) ++s.row->erroDom;
            } else {
                runText(ctx, s, rec);
            }
            break;
        }
        case Kind::Text: runText(ctx, s, rec); break;
        case Kind::Integer: runInteger(ctx, s, rec); break;
        case Kind::BlankOnly:
            if (allBlanks(rec + s.offset, s.width)) ++s.row->erroNulo;
            break;
        case Kind::Generic:
            ctx.dados->StandOn(rec);
            criticaCampo(ctx, s.index, s.row);
            break;
        }
    }
}

void RulePlan::runText(RunContext& ctx, const Step& s, const char* rec) {
    StructureRow& r = *s.row;
    const std::string_view t = upToZero(rec + s.offset, s.width);
    const std::string_view tt = trimView(t);

    if (s.checkNull && tt.empty()) ++r.erroNulo;

    if (s.checkLength) {
        if (static_cast<std::int64_t>(tt.size()) != s.tamanho) ++r.erroDom;
        else if (s.checkCpf && !cpf(tt)) ++r.erroDom;
    }

    if (s.checkDate) {
        bool bad = false;
        if (s.zeroDate) {
            bad = !anoMes(t, ctx.currentYear) && !isNines(t, s.size) && !tt.empty();
        } else if (s.birthDate) {
            if (!tt.empty()) {
                bad = !anoMes(t, ctx.currentYear);
            } else if (!exempt(trimView(upToZero(rec + s.prodOffset, s.prodWidth)))) {
                ++ctx.qtdProdSemDataNasc;
            }
        } else {
            bad = !anoMes(t, ctx.currentYear) && !tt.empty();
        }
        if (bad) ++r.erroDom;
    }

    if (s.checkDomain) {
        char key[10];
        fillKey<2>(key + 8, s.hasDepende ? trimView(upToZero(rec + s.depOffset, s.depWidth))
                                         : std::string_view{});
        fillKey<8>(key, tt);
        if (!ctx.catalogue.findDomain(ctx.ordemTabela, s.index + 1, std::string_view(key, 8),
                                      std::string_view(key + 8, 2)))
            ++r.erroDom;
    }
}

void RulePlan::runInteger(RunContext& ctx, const Step& s, const char* rec) {
    StructureRow& r = *s.row;
    const char* p = rec + s.offset;
    const bool blank = allBlanks(p, s.width);
    bool has = false;
    std::int32_t v = 0;
    if (!blank) {
        std::int64_t x = 0;
        has = dbf::parseIntegerText(upToZero(p, s.width), INT32_MIN, INT32_MAX, x);
        v = static_cast<std::int32_t>(x);
    }

    if (s.checkNull && blank) ++r.erroNulo;

    char buf[12];
    auto text = [&]() -> std::string_view {
        if (!has) throw Error("Could not convert variant of type (Null) into type (String)");
        return decimal(buf, v);
    };

    if (s.checkLength) {
        const std::string_view t = text();
        if (static_cast<std::int64_t>(t.size()) != s.tamanho) ++r.erroDom;
        else if (s.checkCpf && !cpf(t)) ++r.erroDom;
    }

    // A number's text is never blank nor a text of nines: only the
    // year-month test decides.
    if (s.checkDate && !anoMes(text(), ctx.currentYear)) ++r.erroDom;

    if (s.checkDomain) {
        char key[10];
        fillKey<2>(key + 8, s.hasDepende ? trimView(upToZero(rec + s.depOffset, s.depWidth))
                                         : std::string_view{});
        if (!has) throw Error("Could not convert variant of type (Null) into type (Integer)");
        fillKey<8>(key, decimal(buf, v));
        if (!ctx.catalogue.findDomain(ctx.ordemTabela, s.index + 1, std::string_view(key, 8),
                                      std::string_view(key + 8, 2)))
            ++r.erroDom;
    }
}

} // namespace ledra::validation
