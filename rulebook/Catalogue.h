#pragma once
// The rule catalogue of one run: the table list (mtTabelas), the structure
// rules (mtEstrutTab) and the domain values (mtAnexos), loaded afresh from
// "tabelas.dbf" and "anexos.dbf" and read-only after that, so every thread
// of a run reads the one copy.
#include "base/FormatSettings.h"
#include "dbf/DbfTable.h"
#include "platform/FilePath.h"
#include "rulebook/Kind.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ledra::validation {

// The files a run reads from the catalogue's folder.
inline constexpr const char* kStructureFile = "tabelas.dbf";
inline constexpr const char* kDomainFile = "anexos.dbf";
inline constexpr const char* kCompanyListFile = "DadosOrn.DBF";
inline constexpr std::array<const char*, 3> kCatalogueFiles{kStructureFile, kDomainFile, kCompanyListFile};
// The company list's fields, bound by name whatever else its file holds.
inline const std::vector<dbf::FixedField> kCompanyFields{
    {"COD_SEG", 5}, {"EMPRESA", 130}, {"INIVIG", 4}, {"FIMVIG", 4}};

// A catalogue number; a cell without value equals no number.
using CatInt = std::optional<std::int32_t>;

inline bool equals(const CatInt& v, std::int32_t n) { return v.has_value() && *v == n; }

struct StructureRow {
    std::int32_t tabela = 0;  // table number: its role's (1 active, 2 exits)
    std::string campo;        // first 10 characters as read
    std::string depende;      // first 10 characters as read
    CatInt tipo, tamanho, dominio, nulo, data, positivo, zeros;
    CatInt ordem;
    std::string nometab;      // as read
    CatInt zerosesq, soma;
    double total = 0;
    std::int64_t registro = 0;  // its record in "tabelas.dbf", from 1

    // Worked out once at load so the per-field checks only test flags.
    std::string campoTrim;
    std::string dependeTrim;
    bool checkNull = false;    // nulo = 0
    bool isText = false;       // tipo = 1
    bool checkLength = false;  // zerosesq = 1
    bool checkDate = false;    // data = 1
    bool zeroDate = false;     // zeros = 1
    bool checkDomain = false;  // dominio = 1
    bool isCpf = false;
    bool isBirthDate = false;
};

// One table of the run: the role of its file and its name.
struct TableEntry {
    Role role = Role::None;
    std::string tabela;
};

struct CatalogueFileDigest;  // validation/CatalogueIdentity.h

class Catalogue {
public:
    // Rebuilds the three memory tables from the catalogue files in folder
    // (with its trailing separator) for the two table names. Reader errors
    // (missing file, missing column) propagate. With digests, each file
    // read is hashed through the open it was loaded by, before that open is
    // checked unchanged, so the digest is of the bytes loaded; its digest
    // is appended.
    void load(const platform::FilePath& folder, std::string_view activeTable,
              std::string_view exitsTable, const FormatSettings* formats,
              std::vector<CatalogueFileDigest>* digests = nullptr);

    // The tables in the order a run takes their files (kRoles: the active
    // one first), whatever their names.
    const std::vector<TableEntry>& tables() const { return tables_; }

    // Rows of one role's table in ascending field position (rows without a
    // position first; rows of the same position in load order).
    std::vector<const StructureRow*> structureRows(Role role) const;

    // The structure row of a role's table and field position (from 1), or
    // nullptr. Of rows that share a position, the first in load order.
    const StructureRow* findStructure(Role role, std::int32_t position) const {
        const std::int32_t tabela = static_cast<std::int32_t>(role);
        if (tabela == 1 || tabela == 2) {
            const auto& flat = byPosition_[tabela - 1];
            if (position >= 1 && static_cast<std::size_t>(position) < flat.size()) {
                const int i = flat[static_cast<std::size_t>(position)];
                return i < 0 ? nullptr : &rows_[static_cast<std::size_t>(i)];
            }
        }
        if (farPositions_.empty()) return nullptr;
        auto it = farPositions_.find(packKey(tabela, position));
        return it == farPositions_.end() ? nullptr : &rows_[static_cast<std::size_t>(it->second)];
    }

    // True when mtAnexos holds exactly (tabela, campo, valor1, valor2); the
    // keys are cut to 8 and 2 characters, as the columns would cut them.
    bool findDomain(Role role, std::int32_t campo, std::string_view valor1, std::string_view valor2) const;

    const std::vector<StructureRow>& rows() const { return rows_; }
    std::size_t domainCount() const { return domainRows_; }
    // Domain rows dropped because they name no structure row of their table.
    std::size_t orphanDomainRows() const { return orphanDomainRows_; }

private:
    struct DomainKey {
        std::int32_t tabela;
        std::int32_t campo;
        char valor[10];  // valor1 (8) then valor2 (2)
        friend bool operator==(const DomainKey& a, const DomainKey& b) {
            return a.tabela == b.tabela && a.campo == b.campo
                   && std::memcmp(a.valor, b.valor, sizeof a.valor) == 0;
        }
    };
    struct DomainHash {
        std::size_t operator()(const DomainKey& k) const noexcept;
    };

    static std::uint64_t packKey(std::int32_t a, std::int32_t b) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32)
               | static_cast<std::uint32_t>(b);
    }

    void loadStructure(const platform::FilePath& path, const FormatSettings* formats,
                       std::vector<CatalogueFileDigest>* digests);
    void loadDomain(const platform::FilePath& path, const FormatSettings* formats,
                    std::vector<CatalogueFileDigest>* digests);
    void buildOrderings();
    std::int32_t tableNumber(std::string_view trimmedName) const;

    std::vector<TableEntry> tables_;
    std::vector<StructureRow> rows_;
    std::vector<std::size_t> index2_;  // rows_ in (tabela, ordem) order
    std::vector<int> byPosition_[2];   // per table: position -> row index, -1 none
    std::unordered_map<std::uint64_t, int> farPositions_;
    // The domain values as an open-addressing set: a power-of-two table
    // probed linearly, so a lookup is one hash and a compare or two.
    class DomainSet {
    public:
        void clear() { slots_.clear(); used_.clear(); size_ = 0; }
        void insert(const DomainKey& k);
        bool contains(const DomainKey& k) const;

    private:
        void grow();
        std::vector<DomainKey> slots_;
        std::vector<unsigned char> used_;
        std::size_t size_ = 0;
    };
    DomainSet domain_;
    std::size_t domainRows_ = 0;
    std::size_t orphanDomainRows_ = 0;
};

} // namespace ledra::validation
