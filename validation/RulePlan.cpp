#include "validation/RulePlan.h"

#include "dbf/ByteScan.h"
#include "dbf/FieldDecode.h"
#include "validation/CompanyChecks.h"
#include "validation/FieldChecks.h"
#include "validation/RecordChecks.h"
#include "validation/Validators.h"
#include "validation/ValueText.h"

#include <climits>
#include <cstring>

#include <string_view>

namespace ledra::validation {

using dbf::load64;
using dbf::upToZero;
using dbf::wordMask;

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

} // namespace

ForceGenericFieldChecks::ForceGenericFieldChecks() { ++forcedGeneric; }
ForceGenericFieldChecks::~ForceGenericFieldChecks() { --forcedGeneric; }
bool genericFieldChecksForced() { return forcedGeneric > 0; }

void RulePlan::build(RunContext& ctx) {
    steps_.clear();
    memos_.clear();
    reporting_ = ctx.observer != nullptr;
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
            if (s.checkNull && !s.checkLength && !s.checkDate && !s.checkDomain)
                s.kind = Kind::NullText;
            else if (s.checkDate && !s.checkLength && !s.checkDomain && s.width >= 6)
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
        if (s.kind == Kind::DateText) s.load8 = s.offset + 8 <= static_cast<std::uint32_t>(recordLength);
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
    for (const Step& s : steps_)
        if (s.memo >= 0 && s.width + s.keyWidth <= 2)
            memos_[static_cast<std::size_t>(s.memo)].good.assign(std::size_t{1} << (16 - 6), 0);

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
    if (ctx.role() == Role::Active) {
        start_ = textAt(kindOf(ctx.kind).startField);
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

bool RulePlan::companySlow(RunContext& ctx, std::string_view record) const {
    if (codEmp_.offset >= 0 && codEmp_.in(record.data()) == ctx.codEmpresa) return true;
    ctx.dados->StandOn(record.data());
    return verificaEmpresa(ctx);
}

bool RulePlan::company(RunContext& ctx, std::string_view record) {
    if (companyLoad8_) {
        if ((load64(record.data() + codEmp_.offset) & companyMask_) == companyWord_) return true;
        ctx.dados->StandOn(record.data());
        return verificaEmpresa(ctx);
    }
    return companySlow(ctx, record);
}

void RulePlan::crossChecks(RunContext& ctx, std::string_view record) {
    if (!planCrossChecks_) {
        ctx.dados->StandOn(record.data());
        criticaRegistro(ctx, ctx.role(), ctx.kind);
        return;
    }
    const char* rec = record.data();
    const std::string_view birth = nasc_.in(rec);
    if (ctx.role() == Role::Active) {
        if (dataMaior(birth, start_.in(rec))) {
            if (reporting_) genericRecord(ctx, rec);
            else ++ctx.qtdNascMaiorInicio;
        }
        return;
    }

    // An exit goes into the monthly table here when its month and reason are
    // plain digits in range; every other case, the blank month included, is
    // left to criticaRegistro before anything is counted.
    const std::string_view aviso = aviso_.in(rec);
    const std::string_view monthText = mesAviso(aviso);
    if (monthText.size() != 2 || !isDigit(monthText[0]) || !isDigit(monthText[1])) {
        ctx.dados->StandOn(rec);
        criticaRegistro(ctx, ctx.role(), ctx.kind);
        return;
    }
    const std::string_view reasonText = motivoSaida(motivo_.in(rec), ctx.kind);
    const int month = (monthText[0] - '0') * 10 + (monthText[1] - '0');
    const int reason = reasonText.size() == 1 && isDigit(reasonText[0]) ? reasonText[0] - '0' : -1;
    if (!naTabelaMensal(month, reason)) {
        ctx.dados->StandOn(rec);
        criticaRegistro(ctx, ctx.role(), ctx.kind);
        return;
    }
    if (dataMaior(birth, evento_.in(rec)) || dataMaior(birth, aviso)) {
        if (reporting_) {
            genericRecord(ctx, rec);
            return;
        }
        ++ctx.qtdNascMaiorEvento;
    }
    contaSaida(ctx.tabMensalSaidas, month, reason, sexo_.in(rec));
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
            // For `good`, whose values and keys take two bytes at most.
            const std::uint64_t pair = m.good.empty() ? 0 : a | (b << (8 * s.width));
            if (!m.good.empty() && ((m.good[pair >> 6] >> (pair & 63)) & 1)) {
                ++m.hits;
                continue;
            }
            std::uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ULL)) * 0xFF51AFD7ED558CCDULL;
            h ^= h >> 29;
            h *= 0xC4CEB9FE1A85EC53ULL;
            // Two slots per value, so two values that meet in one still fit.
            const std::size_t at = static_cast<std::size_t>(h >> (64 - kMemoBits)) & ~std::size_t{1};
            MemoSlot* slot = &m.slots[at];
            if (!(slot->used && slot->a == a && slot->b == b)) ++slot;
            StructureRow& r = *s.row;
            if (slot->used && slot->a == a && slot->b == b) {
                // Nearly every value a file repeats is a good one.
                if (slot->counts && reporting_) {
                    generic(ctx, s, rec);
                } else if (slot->counts) {
                    r.erroNulo += slot->nulo;
                    r.erroDom += slot->dom;
                    ctx.qtdProdSemDataNasc += slot->prod;
                }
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
            put.counts = put.nulo != 0 || put.dom != 0 || put.prod != 0;
            if (!m.good.empty() && !put.counts) m.good[pair >> 6] |= std::uint64_t{1} << (pair & 63);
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
            if (!anoMesDigits(p, ctx.currentYear, s.load8)
                && !(s.zeroDate && isNines(std::string_view(p, s.width), s.size)))
                runText(ctx, s, rec);
            break;
        }
        case Kind::NullText:
            // A first byte that trimming keeps (and so not a zero byte): the
            // text is not blank.
            if (trimmedAway(rec[s.offset])) runText(ctx, s, rec);
            break;
        case Kind::LengthText: {
            // No zero byte and no blank or control byte at either end: the
            // trimmed text is the whole field, as long as the rule wants.
            const char* p = rec + s.offset;
            if (trimmedAway(p[0]) || trimmedAway(p[s.width - 1]) || upToZero(p, s.width).size() != s.width)
                runText(ctx, s, rec);
            break;
        }
        case Kind::CpfText: {
            // Eleven digits fill the field: not blank, of the right length,
            // and weighed here.
            const char* p = rec + s.offset;
            if (elevenDigits(p)) {
                if (!cpfElevenDigits(p)) {
                    if (reporting_) generic(ctx, s, rec);
                    else ++s.row->erroDom;
                }
            } else {
                runText(ctx, s, rec);
            }
            break;
        }
        case Kind::Text: runText(ctx, s, rec); break;
        case Kind::Integer: runInteger(ctx, s, rec); break;
        case Kind::BlankOnly:
            if (dbf::allBytes(rec + s.offset, s.width, ' ')) {
                if (reporting_) generic(ctx, s, rec);
                else ++s.row->erroNulo;
            }
            break;
        case Kind::Generic: generic(ctx, s, rec); break;
        }
    }
}

void RulePlan::generic(RunContext& ctx, const Step& s, const char* rec) {
    ctx.dados->StandOn(rec);
    criticaCampo(ctx, s.index, s.row);
}

void RulePlan::genericRecord(RunContext& ctx, const char* rec) {
    ctx.dados->StandOn(rec);
    criticaRegistro(ctx, ctx.role(), ctx.kind);
}

void RulePlan::countReported(RunContext& ctx, const Step& s, const char* rec,
                             void (RulePlan::*count)(RunContext&, const Step&, const char*)) {
    StructureRow& r = *s.row;
    const std::int32_t nulo = r.erroNulo, dom = r.erroDom, prod = ctx.qtdProdSemDataNasc;
    try {
        (this->*count)(ctx, s, rec);
        if (r.erroNulo == nulo && r.erroDom == dom && ctx.qtdProdSemDataNasc == prod) return;
    } catch (...) {
        // criticaCampo meets the same error, after reporting what comes
        // before it in the field.
    }
    r.erroNulo = nulo;
    r.erroDom = dom;
    ctx.qtdProdSemDataNasc = prod;
    generic(ctx, s, rec);
}

void RulePlan::runText(RunContext& ctx, const Step& s, const char* rec) {
    if (reporting_) countReported(ctx, s, rec, &RulePlan::countText);
    else countText(ctx, s, rec);
}

void RulePlan::runInteger(RunContext& ctx, const Step& s, const char* rec) {
    if (reporting_) countReported(ctx, s, rec, &RulePlan::countInteger);
    else countInteger(ctx, s, rec);
}

void RulePlan::countText(RunContext& ctx, const Step& s, const char* rec) {
    StructureRow& r = *s.row;
    const std::string_view t = upToZero(rec + s.offset, s.width);
    const std::string_view tt = trimView(t);

    if (s.checkNull && tt.empty()) ++r.erroNulo;

    if (s.checkLength) {
        if (!validaTamanho(tt, s.tamanho)) ++r.erroDom;
        else if (s.checkCpf && !validaCPF(tt)) ++r.erroDom;
    }

    if (s.checkDate) {
        if (s.birthDate && tt.empty()) {
            if (!produtoSemDataNasc(trimView(upToZero(rec + s.prodOffset, s.prodWidth))))
                ++ctx.qtdProdSemDataNasc;
        } else if (dataInvalida(t, tt, s.zeroDate && isNines(t, s.size), ctx.currentYear)) {
            ++r.erroDom;
        }
    }

    if (s.checkDomain) {
        DomainKeyText key;
        key.setDepende(s.hasDepende ? trimView(upToZero(rec + s.depOffset, s.depWidth)) : std::string_view{});
        key.setValor(tt);
        if (!inDomain(ctx, s.index, key)) ++r.erroDom;
    }
}

void RulePlan::countInteger(RunContext& ctx, const Step& s, const char* rec) {
    StructureRow& r = *s.row;
    const char* p = rec + s.offset;
    const bool blank = dbf::allBytes(p, s.width, ' ');
    bool has = false;
    std::int32_t v = 0;
    if (!blank) {
        std::int64_t x = 0;
        has = dbf::parseIntegerText(upToZero(p, s.width), INT32_MIN, INT32_MAX, x);
        v = static_cast<std::int32_t>(x);
    }

    if (s.checkNull && blank) ++r.erroNulo;

    char buf[kIntTextSize];
    auto text = [&]() -> std::string_view {
        if (!has) nullToStringError();
        return intText(buf, v);
    };

    if (s.checkLength) {
        const std::string_view t = text();
        if (!validaTamanho(t, s.tamanho)) ++r.erroDom;
        else if (s.checkCpf && !validaCPF(t)) ++r.erroDom;
    }

    // A number's text is never blank nor a text of nines: only the
    // year-month test decides.
    if (s.checkDate && !validaAnoMes(text(), ctx.currentYear)) ++r.erroDom;

    if (s.checkDomain) {
        DomainKeyText key;
        key.setDepende(s.hasDepende ? trimView(upToZero(rec + s.depOffset, s.depWidth)) : std::string_view{});
        if (!has) nullToIntegerError();
        key.setValor(intText(buf, v));
        if (!inDomain(ctx, s.index, key)) ++r.erroDom;
    }
}

} // namespace ledra::validation
