/*
 * Loads the rule catalogue of one run into memory and answers lookups by field position and by
 * domain value. The load keeps the structure rows of the two named tables first, then builds the
 * orderings, then reads the domain file, whose rows need the structure rows to learn their field's
 * position. The orderings and position tables hold indices into rows_, so any change to rows_
 * after the load means rebuilding them. The domain values go into a hash set of fixed-size keys,
 * and once loading ends the lookups only read.
 */
#include "rulebook/Catalogue.h"

#include "dbf/DbfTable.h"
#include "rulebook/CatalogueFiles.h"
#include "rulebook/CatalogueIdentity.h"
#include "rulebook/ValueText.h"

#include <algorithm>
#include <cstring>

namespace ledra::validation {

namespace {

// Field positions up to this bound are looked up in a flat array; a record of
// at most 4096 bytes cannot hold more fields than that in practice, and the
// rare catalogue row beyond it goes to a hash map.
constexpr std::int32_t kFlatPositions = 4096;

std::string head(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }

} // namespace

std::size_t Catalogue::DomainHash::operator()(const DomainKey& k) const noexcept {
    // Looked up several times per record: whole words, not byte by byte.
    std::uint64_t v1 = 0;
    std::uint16_t v2 = 0;
    // The ten value bytes are taken as one word of 8 and one of 2, which matches the valor1 and
    // valor2 parts of the key.
    std::memcpy(&v1, k.valor, 8);
    std::memcpy(&v2, k.valor + 8, 2);
    std::uint64_t h = v1 * 0x9E3779B97F4A7C15ULL;
    h ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.tabela)) << 48)
         ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.campo)) << 16) ^ v2;
    h *= 0xBF58476D1CE4E5B9ULL;
    // Callers mask off everything but the low bits, and a multiplication carries bits only
    // upwards. campo enters at bit 16, so without this fold it could not change the slot in a set
    // of up to 65536 slots.
    h ^= h >> 31;
    return static_cast<std::size_t>(h);
}

void Catalogue::DomainSet::insert(const DomainKey& k) {
    // At most half of the slots are ever used, so each probe here and in contains meets a free
    // slot and ends. With 64 slots, 32 keys fit; inserting after that gives 33 * 2 = 66 > 64 and
    // doubles the table first. An empty set gets its first slots the same way.
    if ((size_ + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = DomainHash{}(k) & mask;; i = (i + 1) & mask) {
        if (!used_[i]) {
            slots_[i] = k;
            used_[i] = 1;
            ++size_;
            return;
        }
        // A repeated key leaves the set and size_ as they were.
        if (slots_[i] == k) return;
    }
}

bool Catalogue::DomainSet::contains(const DomainKey& k) const {
    // Without slots the mask would wrap to the largest value and the probe would read past the end
    // of used_.
    if (slots_.empty()) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = DomainHash{}(k) & mask; used_[i]; i = (i + 1) & mask)
        if (slots_[i] == k) return true;
    return false;
}

void Catalogue::DomainSet::grow() {
    std::vector<DomainKey> old;
    old.reserve(size_);
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (used_[i]) old.push_back(slots_[i]);
    // The size starts at 64 and only doubles, so it stays a power of two; the masks in insert and
    // contains depend on that.
    const std::size_t n = slots_.empty() ? 64 : slots_.size() * 2;
    slots_.assign(n, DomainKey{});
    used_.assign(n, 0);
    // insert counts the keys again from zero. They fill at most a quarter of the new table, so
    // none of these inserts calls grow again.
    size_ = 0;
    for (const auto& k : old) insert(k);
}

// Compares letter by letter and answers the role's number, or 0 for a name that is neither table
// of the run. If both names are equal, the first entry wins.
std::int32_t Catalogue::tableNumber(std::string_view trimmedName) const {
    for (const auto& t : tables_)
        if (t.tabela == trimmedName) return static_cast<std::int32_t>(t.role);
    return 0;
}

void Catalogue::load(const platform::FilePath& folder, std::string_view activeTable,
                     std::string_view exitsTable, const FormatSettings* formats,
                     std::vector<CatalogueFileDigest>* digests) {
    tables_.clear();
    // Names are kept to 20 characters, so a longer name in a file matches neither entry.
    for (const Role role : kRoles)
        tables_.push_back({role, head(role == Role::Active ? activeTable : exitsTable, 20)});

    // A second load must start empty: the old indices would point into rows that no longer exist.
    rows_.clear();
    index2_.clear();
    byPosition_[0].clear();
    byPosition_[1].clear();
    farPositions_.clear();
    domain_.clear();
    domainRows_ = 0;
    orphanDomainRows_ = 0;

    loadStructure(folder + kStructureFile, formats, digests);
    buildOrderings();
    loadDomain(folder + kDomainFile, formats, digests);
}

void Catalogue::loadStructure(const platform::FilePath& path, const FormatSettings* formats,
                              std::vector<CatalogueFileDigest>* digests) {
    TabelasFile tb(path, formats);
    for (dbf::DbfTable& t = tb.table(); !t.Eof(); t.Next()) {
        std::string tabela = tb[TabelasColumn::tabela].AsString();
        const std::int32_t number = tableNumber(trimView(tabela));
        if (number == 0) continue;
        if (!ramoApplies(tb[TabelasColumn::ramo].AsStringView())) continue;
        // The number is already worked out, so the text that the trimmed view pointed into can be
        // moved away here.
        rows_.push_back(readStructureRow(tb, number, std::move(tabela)));
    }
    if (digests) digests->push_back({kStructureFile, tb.table().SizeAtOpen(), hashTableFile(tb.table())});
    tb.table().CheckUnchanged();
    tb.table().Close();
}

void Catalogue::buildOrderings() {
    index2_.resize(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) index2_[i] = i;
    // A position without value sorts before every number, as an empty key
    // does in an ordered index.
    std::stable_sort(index2_.begin(), index2_.end(), [this](std::size_t a, std::size_t b) {
        const auto& ra = rows_[a];
        const auto& rb = rows_[b];
        if (ra.tabela != rb.tabela) return ra.tabela < rb.tabela;
        if (ra.ordem.has_value() != rb.ordem.has_value()) return !ra.ordem.has_value();
        return ra.ordem.value_or(0) < rb.ordem.value_or(0);
    });
    for (std::size_t i : index2_) {
        const auto& r = rows_[i];
        // A row without a position stays in index2_, so structureRows lists it, but findStructure
        // cannot reach it.
        if (!r.ordem) continue;
        const std::int32_t pos = *r.ordem;
        if ((r.tabela == 1 || r.tabela == 2) && pos >= 1 && pos <= kFlatPositions) {
            auto& flat = byPosition_[r.tabela - 1];
            if (flat.size() <= static_cast<std::size_t>(pos)) flat.resize(static_cast<std::size_t>(pos) + 1, -1);
            // Only an empty entry is filled, so the first row in load order keeps a shared
            // position; emplace below does the same for the far ones.
            if (flat[static_cast<std::size_t>(pos)] < 0) flat[static_cast<std::size_t>(pos)] = static_cast<int>(i);
        } else {
            farPositions_.emplace(packKey(r.tabela, pos), static_cast<int>(i));
        }
    }
}

void Catalogue::loadDomain(const platform::FilePath& path, const FormatSettings* formats,
                           std::vector<CatalogueFileDigest>* digests) {
    // The field a domain row belongs to is found by table number and the
    // 10-character name, first row in load order winning.
    std::unordered_map<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // The leading digit keeps fields of the same name in the two tables apart: campo "UF" of
        // table 2 has a key starting "2UF".
        std::string key(1, static_cast<char>('0' + rows_[i].tabela));
        key += rows_[i].campo;
        byName.emplace(std::move(key), i);
    }

    AnexosFile tb(path, formats);
    std::string key;
    for (dbf::DbfTable& t = tb.table(); !t.Eof(); t.Next()) {
        const std::int32_t number = tableNumber(trimView(tb[AnexosColumn::tabela].AsStringView()));
        if (number == 0) continue;
        if (!ramoApplies(tb[AnexosColumn::ramo].AsStringView())) continue;
        const DomainCells cells = readDomainCells(tb);
        key.assign(1, static_cast<char>('0' + number));
        key += cells.campo;
        DomainKey k{};
        k.tabela = number;
        // These copies have no bound of their own: they need valor1 to be at most 8 and valor2 at
        // most 2 characters long.
        std::memcpy(k.valor, cells.valor1.data(), cells.valor1.size());
        std::memcpy(k.valor + kValor1Width, cells.valor2.data(), cells.valor2.size());
        // Counted before the tests below, so domainCount includes orphans, duplicates and values
        // too short to be kept.
        ++domainRows_;

        auto it = byName.find(key);
        if (it == byName.end() || !rows_[it->second].ordem) {
            // A value for a field the structure rules do not list can never be
            // looked up; it is left out rather than filed under no position.
            ++orphanDomainRows_;
            continue;
        }
        k.campo = *rows_[it->second].ordem;
        // Lookup keys are always 8 and 2 characters long, so a value stored
        // shorter than that can never match and is not kept.
        if (cells.valor1.size() == kValor1Width && cells.valor2.size() == kValor2Width) domain_.insert(k);
    }
    if (digests) digests->push_back({kDomainFile, tb.table().SizeAtOpen(), hashTableFile(tb.table())});
    tb.table().CheckUnchanged();
    tb.table().Close();
}

// The pointers lead into rows_ and hold only until the next load.
std::vector<const StructureRow*> Catalogue::structureRows(Role role) const {
    const std::int32_t tabela = static_cast<std::int32_t>(role);
    std::vector<const StructureRow*> out;
    for (std::size_t i : index2_)
        if (rows_[i].tabela == tabela) out.push_back(&rows_[i]);
    return out;
}

bool Catalogue::findDomain(Role role, std::int32_t campo, std::string_view valor1, std::string_view valor2) const {
    valor1 = valor1.substr(0, kValor1Width);
    valor2 = valor2.substr(0, kValor2Width);
    // Shorter values are refused before the copies, which read exactly 8 and 2 characters. A
    // valor1 passed as "SP" without padding is therefore never found.
    if (valor1.size() != kValor1Width || valor2.size() != kValor2Width) return false;
    DomainKey k{};
    k.tabela = static_cast<std::int32_t>(role);
    k.campo = campo;
    std::memcpy(k.valor, valor1.data(), kValor1Width);
    std::memcpy(k.valor + kValor1Width, valor2.data(), kValor2Width);
    return domain_.contains(k);
}

} // namespace ledra::validation
