#include "validation/RulePlan.h"

#include "dbf/ByteScan.h"
#include "dbf/FieldBytes.h"
#include "rulebook/ValueText.h"
#include "validation/CompanyChecks.h"
#include "validation/FieldChecks.h"
#include "validation/RecordChecks.h"
#include "validation/Validators.h"

#include <algorithm>
#include <cstring>

#include <string_view>

namespace ledra::validation {

using dbf::load64;
using dbf::upToZero;
using dbf::wordMask;

namespace {

thread_local int forcedGeneric = 0;
thread_local int forcedNarrow = 0;

bool inRecord(const dbf::DbfField& f, int recordLength) {
    return f.Offset() >= 0 && f.Width() > 0
           && static_cast<std::int64_t>(f.Offset()) + f.Width() <= recordLength;
}

// A character field the plan can read from the record itself: one whose
// value the reader gives as its bytes, all of them in the record.
bool plainText(const dbf::DbfField& f, dbf::DbfVariant variant, int recordLength) {
    return dbf::valueIsItsBytes(f.TypeLetter(), f.DataType(), variant) && inRecord(f, recordLength);
}

// The bytes a class of the rules takes, as one range [lo, hi] of unsigned
// bytes; ok false when they do not make one.
struct ByteRange {
    unsigned char lo = 0, hi = 0;
    bool ok = false;
};
template <class Class>
ByteRange byteRange(Class in) {
    ByteRange r;
    int first = -1, last = -1;
    for (int b = 0; b < 256; ++b)
        if (in(static_cast<char>(b))) {
            if (first < 0) first = b;
            else if (last != b - 1) return r;
            last = b;
        }
    if (first < 0) return r;
    r.lo = static_cast<unsigned char>(first);
    r.hi = static_cast<unsigned char>(last);
    r.ok = true;
    return r;
}

} // namespace

ForceGenericFieldChecks::ForceGenericFieldChecks() { ++forcedGeneric; }
ForceGenericFieldChecks::~ForceGenericFieldChecks() { --forcedGeneric; }
bool genericFieldChecksForced() { return forcedGeneric > 0; }

ForceNarrowRanges::ForceNarrowRanges() { ++forcedNarrow; }
ForceNarrowRanges::~ForceNarrowRanges() { --forcedNarrow; }
bool narrowRangesForced() { return forcedNarrow > 0; }

void RulePlan::build(RunContext& ctx, FileCounts& counts) {
    reporting_ = ctx.observer != nullptr;
    counts_ = &counts;
    recordsBefore_ = counts.records;
    classifyFields(ctx);
    makeMasks(ctx);
    makeQuickLists();
    readRecordChecks(ctx);
}

RulePlan::Kind RulePlan::classify(const FieldFacts& f) {
    // Every case below that the plan does not read itself keeps the
    // generic step, which also raises the errors such a field ends the
    // run with, when and as it would.
    if (!f.readable) return Kind::Generic;
    if (f.plainText && f.isText) {
        const bool alone = !f.checkLength && !f.checkDate && !f.checkDomain;
        if (f.checkNull && alone) return Kind::NullText;
        if (f.checkDate && !f.checkLength && !f.checkDomain && f.width >= kYearMonthDigits) return Kind::DateText;
        if (f.checkCpf && !f.checkDate && !f.checkDomain && f.width == kCpfDigits
            && f.tamanho == static_cast<std::int32_t>(kCpfDigits))
            return Kind::CpfText;
        if (f.checkLength && !f.checkCpf && !f.checkDate && !f.checkDomain
            && f.tamanho == static_cast<std::int32_t>(f.width))
            return Kind::LengthText;
        return Kind::Text;
    }
    if (!f.visualFoxPro && f.inRecord && !f.isText) {
        // The null check of a number, date or logical needs only its blanks.
        if (!(f.checkLength || f.checkDate || f.checkDomain) && dbf::nullWhenBlank(f.letter)) return Kind::BlankOnly;
        if ((f.letter == 'N' || f.letter == 'F') && f.dataType == dbf::ftInteger) return Kind::Integer;
    }
    return Kind::Generic;
}

RulePlan::MemoForm RulePlan::memoForm(std::uint32_t width, std::uint32_t keyWidth) {
    if (width > kWordBytes || keyWidth > kWordBytes) return MemoForm::None;
    if (width + keyWidth <= kBitsBytes) return MemoForm::Bits;
    if (width + keyWidth <= kPackedBytes) return MemoForm::Known;
    if (keyWidth <= kPackedBytes) return MemoForm::KnownPairs;
    return MemoForm::Slots;
}

void RulePlan::classifyFields(RunContext& ctx) {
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
        s.row = ctx.catalogue.findStructure(ctx.role, i + 1);
        if (!s.row) continue;  // criticaCampo checks nothing without a row
        s.counts = &counts_->fields[static_cast<std::size_t>(i)];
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

        // What the rules read besides the field: the plan reads PRODUTO and
        // a depende field that are plain texts, and needs a length.
        bool readable = !(r.checkLength && !r.tamanho);
        if (readable && s.birthDate) {
            const dbf::DbfField* p = t.FindField("PRODUTO");
            readable = p && plainText(*p, variant, recordLength);
            if (readable) {
                s.prodOffset = static_cast<std::uint32_t>(p->Offset());
                s.prodWidth = static_cast<std::uint32_t>(p->Width());
            }
        }
        if (readable && r.checkDomain && !r.dependeTrim.empty()) {
            const dbf::DbfField* d = t.FindField(r.dependeTrim);
            readable = d && plainText(*d, variant, recordLength);
            if (readable) {
                s.hasDepende = true;
                s.depOffset = static_cast<std::uint32_t>(d->Offset());
                s.depWidth = static_cast<std::uint32_t>(d->Width());
            }
        }
        FieldFacts facts;
        facts.readable = readable;
        facts.plainText = plainText(f, variant, recordLength);
        facts.inRecord = inRecord(f, recordLength);
        facts.visualFoxPro = variant == dbf::DbfVariant::VisualFoxPro;
        facts.letter = f.TypeLetter();
        facts.dataType = f.DataType();
        facts.width = s.width;
        facts.tamanho = s.tamanho;
        facts.isText = r.isText;
        facts.checkNull = s.checkNull;
        facts.checkLength = s.checkLength;
        facts.checkCpf = s.checkCpf;
        facts.checkDate = s.checkDate;
        facts.checkDomain = s.checkDomain;
        s.kind = classify(facts);
        s.rightAligned = s.kind == Kind::BlankOnly && (facts.letter == 'N' || facts.letter == 'F');

        // A field of few values, such as a code under a closed list, has its
        // counts remembered by its bytes and those of the field it depends on.
        if ((s.kind == Kind::Text || s.kind == Kind::Integer) && !(s.birthDate && s.hasDepende)) {
            const std::uint32_t keyOffset = s.birthDate ? s.prodOffset : s.hasDepende ? s.depOffset : 0;
            const std::uint32_t keyWidth = s.birthDate ? s.prodWidth : s.hasDepende ? s.depWidth : 0;
            const MemoForm form = memoForm(s.width, keyWidth);
            if (form != MemoForm::None) {
                s.keyOffset = keyOffset;
                s.keyWidth = keyWidth;
                s.memo = static_cast<int>(memos_.size());
                memos_.emplace_back().form = form;
                s.base = s.kind;
                s.kind = form == MemoForm::Bits ? Kind::MemoBits : Kind::MemoSlots;
                s.mask = wordMask(s.width);
                s.keyMask = wordMask(s.keyWidth);
            }
        }
        steps_.push_back(s);
    }
    for (Step& s : steps_) {
        if (s.memo < 0) continue;
        Memo& m = memos_[static_cast<std::size_t>(s.memo)];
        s.memoAt = &m;
        m.slots.assign(kMemoSlots, MemoSlot{});
        if (m.form == MemoForm::Bits) m.good.assign(kBitsWords, 0);
        else if (m.form == MemoForm::Known) m.known.assign(kKnownPlaces, 0);
        else if (m.form == MemoForm::KnownPairs) m.knownPairs.assign(kKnownPlaces, KnownPair{});
    }
}

RulePlan::Masked RulePlan::masksOf(Kind kind, std::uint32_t offset, std::uint32_t width, bool rightAligned,
                                   bool windowExact) {
    Masked m;
    m.left = kind;
    auto need = [&m](std::uint32_t at, std::uint32_t n, ByteClass bytes) { m.need[m.count++] = {at, n, bytes}; };
    switch (kind) {
    case Kind::NullText:  // a first byte that trimming keeps
        need(offset, 1, ByteClass::Kept);
        m.dropped = true;
        break;
    case Kind::LengthText:  // kept at both ends, no zero byte between
        need(offset, width, ByteClass::NonZero);
        need(offset, 1, ByteClass::Kept);
        need(offset + width - 1, 1, ByteClass::Kept);
        m.dropped = true;
        break;
    case Kind::BlankOnly:
        // Not all blanks: one byte above a blank will do, the last of a
        // number (which stands to the right), else the first.
        need(rightAligned ? offset + width - 1 : offset, 1, ByteClass::Kept);
        m.dropped = true;
        break;
    case Kind::DateText:  // six digits; their year and month are left
        if (!windowExact) break;
        need(offset, kYearMonthDigits, ByteClass::Digit);
        m.left = Kind::DateRange;
        break;
    case Kind::CpfText:  // eleven digits; their check digits are left
        need(offset, kCpfDigits, ByteClass::Digit);
        m.left = Kind::CpfWeigh;
        break;
    default: break;
    }
    return m;
}

void RulePlan::makeMasks(const RunContext& ctx) {
    // The masks: what the bytes of a record must be for the short way of
    // each masked step to hold without a look of its own. A record that fits
    // them all takes fitSteps_.
    const dbf::DbfTable& t = *ctx.dados;
    window_ = AnoMesDigitos(ctx.currentYear);
    length_ = static_cast<std::size_t>(t.RecordLength());
    skipDeleted_ = t.SkipDeleted();
    // A chunk reads at most kWideChunk - 1 bytes past the record: within the slack.
    static_assert(dbf::DbfTable::BufferSlack >= kWideChunk);
    chunkWidth_ = dbf::wideRanges() && !narrowRangesForced() ? kWideChunk : kNarrowChunk;
    chunkAt_.clear();
    lo_.clear();
    hi_.clear();
    fitSteps_.clear();
    const ByteRange digit = byteRange(isDigit), kept = byteRange([](char c) { return !trimmedAway(c); }),
                    nonzero = byteRange([](char c) { return c != '\0'; });
    auto rangeOf = [&](ByteClass c) -> const ByteRange& {
        return c == ByteClass::Digit ? digit : c == ByteClass::Kept ? kept : nonzero;
    };
    for (const Step& s : steps_) {
        const Masked m = masksOf(s.kind, s.offset, s.width, s.rightAligned, window_.exact());
        for (int k = 0; k < m.count; ++k) {
            const ByteRange& r = rangeOf(m.need[k].bytes);
            require(m.need[k].offset, m.need[k].width, r.lo, r.hi);
        }
        if (m.dropped) continue;
        Step fit = s;
        fit.kind = m.left;
        // isNines of a field of eight, in one load.
        if (fit.kind == Kind::DateRange) fit.nines8 = s.zeroDate && s.width == kWordBytes && s.size == static_cast<std::int32_t>(kWordBytes);
        fitSteps_.push_back(fit);
    }
    // A class that is not one range of bytes (none is) leaves the masks out.
    masked_ = !chunkAt_.empty() && digit.ok && kept.ok && nonzero.ok;
}

RulePlan::Quick RulePlan::quickOf(Kind kind, MemoForm form, std::uint32_t keyWidth) {
    switch (kind) {
    case Kind::DateRange: return Quick::Date;
    case Kind::CpfWeigh: return Quick::Cpf;
    case Kind::MemoBits: return keyWidth ? Quick::KeyedBits : Quick::Bits;
    case Kind::MemoSlots:
        if (form == MemoForm::Known) return keyWidth ? Quick::KeyedKnown : Quick::Known;
        if (form == MemoForm::KnownPairs) return Quick::KnownPairs;
        return Quick::KeyedSlots;  // a key of eight bytes
    default: return Quick::None;
    }
}

void RulePlan::makeQuickLists() {
    quickDates_.clear();
    quickCpfs_.clear();
    quickBits_.clear();
    quickKeyedBits_.clear();
    quickKeyedSlots_.clear();
    quickKnown_.clear();
    quickKeyedKnown_.clear();
    quickKnownPairs_.clear();
    restSteps_.clear();
    for (const Step& s : fitSteps_) {
        const Quick which = quickOf(s.kind, s.memoAt ? s.memoAt->form : MemoForm::None, s.keyWidth);
        QuickMemo q;
        if (s.memoAt) {
            q.offset = s.offset;
            q.mask = s.mask;
            // A value of its own: a load of the record's first bytes, kept none of.
            q.keyOffset = s.keyWidth ? s.keyOffset : 0;
            q.keyMask = s.keyWidth ? s.keyMask : 0;
            q.shift = 8 * s.width;
        }
        switch (which) {
        case Quick::None: restSteps_.push_back(s); break;
        case Quick::Date: quickDates_.push_back({s.offset, s.nines8 ? kEightNines : 0}); break;
        case Quick::Cpf: quickCpfs_.push_back(s.offset); break;
        case Quick::Bits:
        case Quick::KeyedBits:
            q.good = s.memoAt->good.data();
            (which == Quick::KeyedBits ? quickKeyedBits_ : quickBits_).push_back(q);
            break;
        case Quick::Known:
        case Quick::KeyedKnown:
            q.known = s.memoAt->known.data();
            (which == Quick::KeyedKnown ? quickKeyedKnown_ : quickKnown_).push_back(q);
            break;
        case Quick::KnownPairs:
            q.knownPairs = s.memoAt->knownPairs.data();
            quickKnownPairs_.push_back(q);
            break;
        case Quick::KeyedSlots:
            q.slots = s.memoAt->slots.data();
            quickKeyedSlots_.push_back(q);
            break;
        }
    }
    quick_ = masked_ && restSteps_.size() < fitSteps_.size();
    quickOthers_ = !quickKeyedBits_.empty() || !quickKeyedKnown_.empty() || !quickKeyedSlots_.empty();
    quickDatesByFour_.clear();
    for (std::size_t k = 0; k < quickDates_.size(); k += 4) {
        QuickDates4 four;
        for (std::size_t i = 0; i < 4; ++i) {
            const QuickDate& d = quickDates_[k + i < quickDates_.size() ? k + i : 0];
            four.offset[i] = d.offset;
            four.nines[i] = d.nines;
        }
        quickDatesByFour_.push_back(four);
    }
}

void RulePlan::readRecordChecks(const RunContext& ctx) {
    dbf::DbfTable& t = *ctx.dados;
    const dbf::DbfVariant variant = t.Variant();
    const int recordLength = t.RecordLength();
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
    if (codEmp_.offset >= 0 && codEmp_.offset + static_cast<std::int32_t>(kWordBytes) <= recordLength
        && code.size() <= codEmp_.width && code.find('\0') == std::string::npos) {
        const std::uint32_t used = static_cast<std::uint32_t>(code.size()) + (code.size() < codEmp_.width ? 1 : 0);
        if (used <= kWordBytes) {
            char want[kWordBytes] = {};
            std::memcpy(want, code.data(), code.size());
            companyWord_ = load64(want) & wordMask(used);
            companyMask_ = wordMask(used);
            companyLoad8_ = true;
        }
    }
    nasc_ = textAt("DATA_NASC");
    startWords_ = exitWords_ = exitBytes_ = avisoDigits_ = false;
    if (ctx.role == Role::Active) {
        start_ = textAt(ctx.kind.startField);
        planCrossChecks_ = nasc_.offset >= 0 && start_.offset >= 0;
        startWords_ = planCrossChecks_ && nasc_.width <= kWordBytes && start_.width == nasc_.width;
    } else {
        evento_ = textAt("DAT_EVENTO");
        aviso_ = textAt("DATA_AVISO");
        motivo_ = textAt("MOT_SAIDA");
        sexo_ = textAt("SEXO");
        planCrossChecks_ = nasc_.offset >= 0 && evento_.offset >= 0 && aviso_.offset >= 0
                           && motivo_.offset >= 0 && sexo_.offset >= 0;
        exitWords_ = planCrossChecks_ && nasc_.width <= kWordBytes && evento_.width == nasc_.width
                     && aviso_.width == nasc_.width;
        // The record's slack covers an eight-byte load of a notice date.
        exitBytes_ = planCrossChecks_ && aviso_.width >= kYearMonthDigits && (motivo_.width == 1 || !ctx.kind.income)
                     && sexo_.width == 1;
        // A record that fits the masks has six digits at the start of its
        // notice date when the date rule's short way masks them.
        for (const Step& s : fitSteps_)
            if (masked_ && s.kind == Kind::DateRange && s.offset == static_cast<std::uint32_t>(aviso_.offset))
                avisoDigits_ = true;
    }
    datesMask_ = wordMask(nasc_.width);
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

void RulePlan::crossChecks(RunContext& ctx, std::string_view record, bool fit) {
    if (!planCrossChecks_) {
        ctx.dados->StandOn(record.data());
        criticaRegistro(ctx, *counts_);
        return;
    }
    const char* rec = record.data();
    if (ctx.role == Role::Active && startWords_) {
        const int later = dataMaiorWords(rec + nasc_.offset, rec + start_.offset, datesMask_);
        if (later == 0) return;
        if (later > 0 && !reporting_) {
            ++counts_->nascMaiorInicio;
            return;
        }
    }
    if (ctx.role == Role::Active) {
        if (dataMaior(nasc_.in(rec), start_.in(rec))) {
            if (reporting_) genericRecord(ctx, rec);
            else ++counts_->nascMaiorInicio;
        }
        return;
    }

    // An exit goes into the monthly table here when its month and reason are
    // plain digits in range; every other case, the blank month included, is
    // left to criticaRegistro before anything is counted.
    int month = 0, reason = -1;
    std::string_view sexo;
    const char* a = rec + aviso_.offset;
    if (exitBytes_ && ((fit && avisoDigits_) || (isDigit(a[4]) && isDigit(a[5]) && !dbf::hasZeroByte(load64(a) | ~wordMask(4))))) {
        // The same read off the bytes: no zero byte before the month's two
        // digits, so they are mesAviso's; the reason is the first byte (of a
        // field of one, or where motivoSaida takes the first) and the sex a
        // field of one, each unless it is zero; a digit is never trimmed away.
        month = (a[4] - '0') * 10 + (a[5] - '0');
        const char m = rec[motivo_.offset], x = rec[sexo_.offset];
        reason = isDigit(m) ? m - '0' : -1;
        sexo = std::string_view(rec + sexo_.offset, x != '\0' ? 1 : 0);
    } else {
        const std::string_view monthText = mesAviso(aviso_.in(rec));
        if (monthText.size() != 2 || !isDigit(monthText[0]) || !isDigit(monthText[1])) {
            ctx.dados->StandOn(rec);
            criticaRegistro(ctx, *counts_);
            return;
        }
        const std::string_view reasonText = motivoSaida(motivo_.in(rec), ctx.kind);
        month = (monthText[0] - '0') * 10 + (monthText[1] - '0');
        reason = reasonText.size() == 1 && isDigit(reasonText[0]) ? reasonText[0] - '0' : -1;
        sexo = sexo_.in(rec);
    }
    if (!naTabelaMensal(month, reason)) {
        ctx.dados->StandOn(rec);
        criticaRegistro(ctx, *counts_);
        return;
    }
    const int later =
        exitWords_ ? dataMaiorQueAlgumaWords(rec + nasc_.offset, rec + evento_.offset, rec + aviso_.offset, datesMask_) : -1;
    if (later >= 0 ? later != 0
                   : dataMaior(nasc_.in(rec), evento_.in(rec)) || dataMaior(nasc_.in(rec), aviso_.in(rec))) {
        if (reporting_) {
            genericRecord(ctx, rec);
            return;
        }
        ++counts_->nascMaiorEvento;
    }
    contaSaida(counts_->monthly, month, reason, sexo);
}

namespace {

// Up to eight bytes of a field, as a number: one load, which the slack
// after a record keeps inside the buffer.
std::uint64_t fieldWord(const char* p, std::uint64_t mask) { return load64(p) & mask; }

} // namespace

void RulePlan::require(std::uint32_t offset, std::uint32_t width, unsigned char lo, unsigned char hi) {
    const std::uint32_t n = chunkWidth_;
    for (std::uint32_t q = offset; q < offset + width; ++q) {
        const std::uint32_t at = q - q % n;
        const auto c = std::lower_bound(chunkAt_.begin(), chunkAt_.end(), at);
        const std::size_t k = static_cast<std::size_t>(c - chunkAt_.begin());
        if (c == chunkAt_.end() || *c != at) {
            chunkAt_.insert(c, at);
            lo_.insert(lo_.begin() + static_cast<std::ptrdiff_t>(k * n), n, 0x00);
            hi_.insert(hi_.begin() + static_cast<std::ptrdiff_t>(k * n), n, 0xFF);
        }
        // Two rules on one byte: both ranges hold.
        unsigned char& l = lo_[k * n + (q - at)];
        unsigned char& h = hi_[k * n + (q - at)];
        l = std::max(l, lo);
        h = std::min(h, hi);
    }
}

void RulePlan::know(const Step& s, std::uint64_t a, std::uint64_t b) {
    Memo& m = *s.memoAt;
    if (!m.known.empty()) {
        const std::uint64_t packed = a | (b << (8 * s.width));
        m.known[knownAt(packed)] = packed | kKnownGood;
    } else if (!m.knownPairs.empty()) {
        m.knownPairs[knownAt(a, b)] = {a, b | kKnownGood};
    }
}

bool RulePlan::remembered(RunContext& ctx, const Step& s, const char* rec, std::uint64_t a, std::uint64_t b) {
    Memo& m = *s.memoAt;
    if (m.off) {
        if (s.base == Kind::Text) runText(ctx, s, rec);
        else runInteger(ctx, s, rec);
        return true;
    }
    const std::size_t at = slotOf(a, b);
    MemoSlot* slot = &m.slots[at];
    if (!(slot->used && slot->a == a && slot->b == b)) ++slot;
    FieldCounts& r = *s.counts;
    if (slot->used && slot->a == a && slot->b == b) {
        // Nearly every value a file repeats is a good one.
        if (slot->counts && reporting_) {
            generic(ctx, s, rec);
        } else if (slot->counts) {
            r.erroNulo += slot->nulo;
            r.erroDom += slot->dom;
            counts_->prodSemDataNasc += slot->prod;
        } else {
            know(s, a, b);
        }
        return slot->counts;
    }
    // Counted afresh; an error propagates before anything is kept.
    const std::int32_t nulo = r.erroNulo, dom = r.erroDom, prod = counts_->prodSemDataNasc;
    if (s.base == Kind::Text) runText(ctx, s, rec);
    else runInteger(ctx, s, rec);
    // The first slot if free, else the second (which may be taken over).
    MemoSlot& put = m.slots[at].used ? m.slots[at + 1] : m.slots[at];
    put.used = true;
    put.a = a;
    put.b = b;
    put.nulo = static_cast<std::uint8_t>(r.erroNulo - nulo);
    put.dom = static_cast<std::uint8_t>(r.erroDom - dom);
    put.prod = static_cast<std::uint8_t>(counts_->prodSemDataNasc - prod);
    put.counts = put.nulo != 0 || put.dom != 0 || put.prod != 0;
    put.good = !put.counts;
    if (put.good) know(s, a, b);
    // A field of many values gains nothing from it: what the records so far
    // did not miss were hits.
    if (++m.misses == kMemoTrial && counts_->records + walked_ - recordsBefore_ - m.misses < kMemoTrial) m.off = true;
    return put.counts;
}

[[gnu::always_inline]] inline void RulePlan::step(RunContext& ctx, const Step& s, const char* rec) {
    switch (s.kind) {
    case Kind::MemoBits: {
        Memo& m = *s.memoAt;
        const std::uint64_t pair = fieldWord(rec + s.offset, s.mask)
                                   | (fieldWord(rec + s.keyOffset, s.keyMask) << (8 * s.width));
        if (goodBit(m.good.data(), pair)) break;
        if (!remembered(ctx, s, rec, pair, 0)) setGoodBit(m.good.data(), pair);
        break;
    }
    case Kind::MemoSlots: {
        const std::uint64_t a = fieldWord(rec + s.offset, s.mask);
        const std::uint64_t b = s.keyWidth ? fieldWord(rec + s.keyOffset, s.keyMask) : 0;
        // A good value met before costs a probe of its two slots, both
        // looked at without a branch.
        if (goodHit(&s.memoAt->slots[slotOf(a, b)], a, b)) break;
        remembered(ctx, s, rec, a, b);
        break;
    }
    case Kind::DateText: {
        // Six digits of a good year and month: neither blank nor a date
        // error, whatever follows them. Nines filling the field, where
        // they stand for no date, pass as well.
        const char* p = rec + s.offset;
        if (!anoMesDigits(p, ctx.currentYear, true)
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
    case Kind::DateRange: {
        // The nines of no date are common (a quarter of some files): judged
        // beside the window without a branch of their own.
        const char* p = rec + s.offset;
        const bool nines8 = s.nines8 & (load64(p) == kEightNines);
        if (!(window_.contains(p) | nines8) && !(s.zeroDate && isNines(std::string_view(p, s.width), s.size)))
            runText(ctx, s, rec);
        break;
    }
    case Kind::CpfWeigh:
        if (!cpfElevenDigitsWide(rec + s.offset)) {
            if (reporting_) generic(ctx, s, rec);
            else ++s.counts->erroDom;
        }
        break;
    case Kind::CpfText: {
        // Eleven digits fill the field: not blank, of the right length,
        // and weighed here as validaCPF weighs them (the slack after the
        // record covers the sixteen bytes read).
        const char* p = rec + s.offset;
        if (elevenDigits(p)) {
            if (!cpfElevenDigitsWide(p)) {
                if (reporting_) generic(ctx, s, rec);
                else ++s.counts->erroDom;
            }
        } else {
            runText(ctx, s, rec);
        }
        break;
    }
    case Kind::Text: runText(ctx, s, rec); break;
    case Kind::Integer: runInteger(ctx, s, rec); break;
    case Kind::BlankOnly:
        if (dbf::blankBytes(rec + s.offset, s.width)) {
            if (reporting_) generic(ctx, s, rec);
            else ++s.counts->erroNulo;
        }
        break;
    case Kind::Generic: generic(ctx, s, rec); break;
    }
}

template <bool Wide>
[[gnu::always_inline]] inline bool RulePlan::settled(const char* rec) const {
    // Every answer is worked out and the answers are put together, so that
    // the processor meets one branch for all of them.
    bool ok = true;
#if defined(LEDRA_HAVE_WIDE_RANGES)
    if constexpr (Wide) {
        for (const QuickDates4& d : quickDatesByFour_)
            ok &= window_.containsFour(rec + d.offset[0], rec + d.offset[1], rec + d.offset[2], rec + d.offset[3], d.nines);
    } else
#endif
    {
        for (const QuickDate& d : quickDates_) {
            const char* p = rec + d.offset;
            ok &= window_.contains(p) | (load64(p) == d.nines);
        }
    }
    for (const std::uint32_t at : quickCpfs_) ok &= cpfElevenDigitsWide(rec + at);
    for (const QuickMemo& q : quickBits_) {
        const std::uint64_t v = fieldWord(rec + q.offset, q.mask);
        ok &= goodBit(q.good, v);
    }
    for (const QuickMemo& q : quickKnown_) {
        const std::uint64_t v = fieldWord(rec + q.offset, q.mask);
        ok &= q.known[knownAt(v)] == (v | kKnownGood);
    }
    for (const QuickMemo& q : quickKnownPairs_) {
        const std::uint64_t a = fieldWord(rec + q.offset, q.mask), b = fieldWord(rec + q.keyOffset, q.keyMask);
        const KnownPair& k = q.knownPairs[knownAt(a, b)];
        ok &= (k.a == a) & (k.b == (b | kKnownGood));
    }
    // Kinds the usual layouts do not have: one test for all of them.
    if (quickOthers_) {
        for (const QuickMemo& q : quickKeyedBits_) {
            const std::uint64_t pair = fieldWord(rec + q.offset, q.mask) | (fieldWord(rec + q.keyOffset, q.keyMask) << q.shift);
            ok &= goodBit(q.good, pair);
        }
        for (const QuickMemo& q : quickKeyedKnown_) {
            const std::uint64_t v = fieldWord(rec + q.offset, q.mask) | (fieldWord(rec + q.keyOffset, q.keyMask) << q.shift);
            ok &= q.known[knownAt(v)] == (v | kKnownGood);
        }
        for (const QuickMemo& q : quickKeyedSlots_) {
            const std::uint64_t a = fieldWord(rec + q.offset, q.mask), b = fieldWord(rec + q.keyOffset, q.keyMask);
            ok &= goodHit(q.slots + slotOf(a, b), a, b);
        }
    }
    return ok;
}

template <bool Wide>
[[gnu::always_inline]] inline bool RulePlan::runWith(RunContext& ctx, const char* rec) {
    if (masked_ && fits<Wide>(rec)) {
        if (quick_ && settled<Wide>(rec)) {
            for (const Step& s : restSteps_) step(ctx, s, rec);
            return true;
        }
        for (const Step& s : fitSteps_) step(ctx, s, rec);
        return true;
    }
    for (const Step& s : steps_) step(ctx, s, rec);
    return false;
}

template <bool Wide>
[[gnu::always_inline]] inline const char* RulePlan::recordsWith(RunContext& ctx, const char* rec, int count,
                                                               const char*& last) {
    for (int k = 0; k < count; ++k, rec += length_) {
        if (skipDeleted_ && rec[0] == '*') continue;
        last = rec;
        ++walked_;
        const std::string_view record(rec, length_);
        if (!company(ctx, record)) return rec;
        const bool fit = runWith<Wide>(ctx, rec);
        crossChecks(ctx, record, fit);
    }
    return nullptr;
}

// Each walk is one function with everything but the long ways of the rules
// inlined into it (the wide one built for AVX2 all through).
#if defined(LEDRA_HAVE_WIDE_RANGES)
[[gnu::target("avx2"), gnu::flatten]] const char* RulePlan::recordsWide(RunContext& ctx, const char* rec, int count,
                                                                        const char*& last) {
    return recordsWith<true>(ctx, rec, count, last);
}
#else
const char* RulePlan::recordsWide(RunContext& ctx, const char* rec, int count, const char*& last) {
    return recordsWith<false>(ctx, rec, count, last);
}
#endif
[[gnu::flatten]] const char* RulePlan::recordsNarrow(RunContext& ctx, const char* rec, int count, const char*& last) {
    return recordsWith<false>(ctx, rec, count, last);
}

const char* RulePlan::records(RunContext& ctx, const char* data, int count, const char*& last) {
    // The records of the buffer are added to the count however the walk of
    // it ends, an error's way included.
    struct AddWalked {
        RulePlan& plan;
        ~AddWalked() {
            plan.counts_->records += plan.walked_;
            plan.walked_ = 0;
        }
    } add{*this};
    return chunkWidth_ == kWideChunk ? recordsWide(ctx, data, count, last) : recordsNarrow(ctx, data, count, last);
}

void RulePlan::generic(RunContext& ctx, const Step& s, const char* rec) {
    ctx.dados->StandOn(rec);
    criticaCampo(ctx, *counts_, s.index, s.row);
}

void RulePlan::genericRecord(RunContext& ctx, const char* rec) {
    ctx.dados->StandOn(rec);
    criticaRegistro(ctx, *counts_);
}

void RulePlan::countReported(RunContext& ctx, const Step& s, const char* rec,
                             void (RulePlan::*count)(RunContext&, const Step&, const char*)) {
    FieldCounts& r = *s.counts;
    const std::int32_t nulo = r.erroNulo, dom = r.erroDom, prod = counts_->prodSemDataNasc;
    try {
        (this->*count)(ctx, s, rec);
        if (r.erroNulo == nulo && r.erroDom == dom && counts_->prodSemDataNasc == prod) return;
    } catch (...) {
        // criticaCampo meets the same error, after reporting what comes
        // before it in the field.
    }
    r.erroNulo = nulo;
    r.erroDom = dom;
    counts_->prodSemDataNasc = prod;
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
    FieldCounts& r = *s.counts;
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
                ++counts_->prodSemDataNasc;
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
    FieldCounts& r = *s.counts;
    const char* p = rec + s.offset;
    // The field's value as the reader gives it: none when blank or not a
    // number that fits.
    const bool blank = dbf::blankBytes(p, s.width);
    std::int32_t v = 0;
    const bool has = !blank && dbf::integerOfBytes(std::string_view(p, s.width), v);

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
