#include "dbf/DbfTable.h"
#include "dbf/ByteScan.h"
#include "dbf/FieldBytes.h"
#include "dbf/FieldDecode.h"

#include "platform/ReadOnlyFile.h"

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <optional>
#include <unordered_set>

namespace ledra::dbf {

namespace {

constexpr std::uint8_t kCanStoreNull = 0x02;
constexpr std::uint8_t kBinaryColumn = 0x04;
constexpr std::uint8_t kAutoIncrement = 0x08;

enum class MemoKind { None, Dbt3, Dbt4, Fpt };

const FormatSettings& defaultFormats() {
    static const FormatSettings fs = FormatSettings::brazilian();
    return fs;
}

bool selectVariant(std::uint8_t version, DbfVariant& variant, MemoKind& memo) {
    switch (version) {
    case 0x03: variant = DbfVariant::dBaseIII; memo = MemoKind::None; return true;
    case 0x83: variant = DbfVariant::dBaseIII; memo = MemoKind::Dbt3; return true;
    case 0x07: variant = DbfVariant::Clipper; memo = MemoKind::None; return true;
    case 0x7B:
    case 0x8E: variant = DbfVariant::dBaseIV; memo = MemoKind::None; return true;
    case 0x8B: variant = DbfVariant::dBaseIV; memo = MemoKind::Dbt4; return true;
    case 0x04: variant = DbfVariant::dBaseVII; memo = MemoKind::None; return true;
    case 0x8C: variant = DbfVariant::dBaseVII; memo = MemoKind::Dbt4; return true;
    case 0xF5: variant = DbfVariant::FoxPro; memo = MemoKind::Fpt; return true;
    case 0x30:
    case 0x31: variant = DbfVariant::VisualFoxPro; memo = MemoKind::Fpt; return true;
    default: return false;
    }
}

std::uint32_t le16(const unsigned char* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t be16(const unsigned char* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t le32(const unsigned char* p) { return le16(p) | (le16(p + 2) << 16); }
std::uint32_t be32(const unsigned char* p) { return (be16(p) << 16) | be16(p + 2); }
std::uint64_t le64(const unsigned char* p) { return le32(p) | (std::uint64_t{le32(p + 4)} << 32); }
std::uint64_t be64(const unsigned char* p) { return (std::uint64_t{be32(p)} << 32) | be32(p + 4); }

double bitsToDouble(std::uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

const unsigned char* bytesOf(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// dBase 7 stores numbers big-endian with the sign bit inverted, so that the
// bytes sort like the values.
std::int32_t dBase7Int(const unsigned char* p) {
    return static_cast<std::int32_t>(be32(p) ^ 0x80000000u);
}

double dBase7Double(const unsigned char* p) {
    std::uint64_t u = be64(p);
    if (u & 0x8000000000000000ull) u &= ~0x8000000000000000ull;
    else u = ~u;
    return bitsToDouble(u);
}

// dBase 7 numbers flip the sign bit, so a stored zero is 0x80 00 ...; all
// zero bytes encode no number (a NaN for O, the excluded minimum for I and
// +): a field never written, read as null like a blank N field.
bool neverWritten(std::string_view b) { return allBytes(b, '\0'); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string buildName(const unsigned char* area, std::size_t n) {
    std::size_t len = 0;
    while (len < n && area[len] != 0) ++len;
    std::size_t b = 0;
    while (b < len && area[b] <= 0x20) ++b;
    while (len > b && area[len - 1] <= 0x20) --len;
    std::string name(reinterpret_cast<const char*>(area + b), len - b);
    for (char& c : name) c = upper(c);
    return name;
}

struct Descriptor {
    std::string name;
    char letter = 0;
    int length = 0;
    int decimals = 0;
    std::uint8_t flags = 0;
};

struct TypeInfo {
    int dataType;
    int size;
    int width;
};

// Data type, size and width of a descriptor; dataType ftUnknown when the
// letter makes no field. Throws for letters the variant does not allow.
TypeInfo typeOf(const Descriptor& d, DbfVariant v) {
    const bool vfp = v == DbfVariant::VisualFoxPro;
    const bool atLeastIV = v == DbfVariant::dBaseIV || v == DbfVariant::dBaseVII
                           || v == DbfVariant::FoxPro || vfp;
    const bool binary = vfp && (d.flags & kBinaryColumn);
    const int wide = d.length + 256 * d.decimals;
    switch (d.letter) {
    case 'B':
    case 'G':
        if (!atLeastIV)
            throw Error("DbfTable.InitFieldDefs: DBF Version must be greater then dBaseIII for "
                        "field type \"B\" and \"G\"!");
        break;
    case 'P':
        if (v != DbfVariant::FoxPro && !vfp)
            throw Error("DbfTable.InitFieldDefs: DBF Version must be FoxPro or greater for field "
                        "type \"P\"!");
        break;
    case 'T':
    case 'Y':
        if (!vfp)
            throw Error(std::string("DbfTable.InitFieldDefs: DBF Version must be VisualFoxPro or "
                                    "greater for field type \"")
                        + d.letter + "\"!");
        break;
    case 'I':
    case '+':
    case 'O':
    case '@':
        if (!vfp && v != DbfVariant::dBaseVII)
            throw Error("DbfTable.InitFieldDefs: DBF Version must be greater then dBaseV for "
                        "field type \"+\", \"I\", \"O\" and \"@\"!");
        break;
    default:
        break;
    }
    switch (d.letter) {
    case 'C': return {binary ? ftBytes : ftString, wide, wide};
    case 'N':
    case 'F':
        if (d.decimals != 0) return {ftFloat, 0, d.length};
        return {d.length <= 9 ? ftInteger : ftLargeint, 0, d.length};
    case 'D': return {ftDate, 0, 8};
    case 'L': return {ftBoolean, 0, 1};
    case 'M':
        if (!vfp) return {ftMemo, 0, 10};
        return {binary ? ftBlob : ftMemo, 0, 4};
    case 'B': return vfp ? TypeInfo{ftFloat, 0, 8} : TypeInfo{ftBlob, 0, 10};
    case 'G': return vfp ? TypeInfo{ftParadoxOle, 0, 4} : TypeInfo{ftGraphic, 0, 10};
    case 'P': return {ftGraphic, 0, vfp ? 4 : 10};
    case 'T': return {ftDateTime, 0, 8};
    case 'Y': return {ftCurrency, 0, 8};
    case 'I': return {(vfp && (d.flags & kAutoIncrement)) ? ftAutoInc : ftInteger, 0, 4};
    case '+': return {ftAutoInc, 0, 4};
    case 'O': return {ftFloat, 0, 8};
    case '@': return {ftDateTime, 0, 8};
    case '0': return {ftBytes, wide, wide};
    default: return {ftUnknown, 0, 0};
    }
}

// The memo file beside a table: the same path with its extension replaced,
// worked the same way on the Windows-1252 text and on the native form.
template <class S>
S extensionLike(const S& path, const char* lowerExt) {
    using C = typename S::value_type;
    const C seps[] = {C('/'), C('\\'), C(0)};
    const auto sep = path.find_last_of(seps);
    auto dot = path.rfind(C('.'));
    if (dot != S::npos && sep != S::npos && dot < sep) dot = S::npos;
    const S base = dot == S::npos ? path : path.substr(0, dot);
    // A table named in capitals (DADOS.DBF) has its memo in capitals too;
    // this matters where file names are case-sensitive.
    bool upperExt = dot != S::npos && dot + 1 < path.size();
    if (upperExt)
        for (std::size_t i = dot + 1; i < path.size(); ++i)
            if (path[i] >= C('a') && path[i] <= C('z')) upperExt = false;
    S ext;
    for (const char* c = lowerExt; *c; ++c) ext += static_cast<C>(upperExt ? upper(*c) : *c);
    return base + ext;
}

platform::FilePath memoPathOf(const platform::FilePath& table, const char* lowerExt) {
    platform::FilePath memo;
    memo.text = extensionLike(table.text, lowerExt);
    memo.native = std::filesystem::path(extensionLike(table.native.native(), lowerExt));
    return memo;
}

} // namespace

const char* fieldTypeName(int dataType) {
    static constexpr const char* kNames[] = {
        "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float",
        "Currency", "BCD", "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc",
        "Blob", "Memo", "Graphic", "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary",
        "Cursor", "FixedChar", "WideString", "LargeInt"};
    if (dataType < 0 || dataType >= static_cast<int>(std::size(kNames))) return "Unknown";
    return kNames[dataType];
}

namespace {

// What typeOf gives over every letter, variant and flag a descriptor can
// carry: which data types exist and which of them report a width as Size.
struct DataTypeFacts {
    bool exists[ftLargeint + 1] = {};
    bool sized[ftLargeint + 1] = {};
    DataTypeFacts() {
        const DbfVariant variants[] = {DbfVariant::dBaseIII, DbfVariant::Clipper, DbfVariant::dBaseIV,
                                       DbfVariant::dBaseVII, DbfVariant::FoxPro, DbfVariant::VisualFoxPro};
        for (int letter = 1; letter < 128; ++letter)
            for (DbfVariant v : variants)
                for (std::uint8_t flags : {std::uint8_t{0}, kBinaryColumn, kAutoIncrement})
                    for (int decimals : {0, 1})
                        for (int length : {1, 10}) {
                            Descriptor d;
                            d.letter = static_cast<char>(letter);
                            d.length = length;
                            d.decimals = decimals;
                            d.flags = flags;
                            TypeInfo t{};
                            try {
                                t = typeOf(d, v);
                            } catch (const Error&) {
                                continue;  // a letter the variant refuses
                            }
                            if (t.dataType <= ftUnknown || t.dataType > ftLargeint) continue;
                            exists[t.dataType] = true;
                            if (t.size != 0) sized[t.dataType] = true;
                        }
    }
};

const DataTypeFacts& dataTypeFacts() {
    static const DataTypeFacts facts;
    return facts;
}

} // namespace

bool isFieldDataType(int dataType) {
    return dataType > ftUnknown && dataType <= ftLargeint && dataTypeFacts().exists[dataType];
}

bool canHaveSize(int dataType, std::int64_t size) {
    if (!isFieldDataType(dataType)) return false;
    // A sized field fills at least one byte of a record, which holds at most
    // BufferSize bytes with its deletion flag.
    if (dataTypeFacts().sized[dataType]) return size >= 1 && size <= DbfTable::BufferSize - 1;
    return size == 0;
}

struct DbfTable::Impl {
    platform::ReadOnlyFile file;
    platform::ReadOnlyFile memo;
    std::string fileText;  // the paths as failure texts show them
    std::string memoText;

    // Every read goes through here: a failure of the system ends the read
    // with the table's read error, naming the file, never as its end.
    static std::size_t readFrom(platform::ReadOnlyFile& f, const std::string& shown,
                                std::uint64_t at, void* buffer, std::size_t n) {
        try {
            return f.readAt(at, buffer, n);
        } catch (const platform::ReadFailure& e) {
            throw Error("DbfTable.Read: Read error \"" + shown + "\"", e.what());
        }
    }
    // A table opened as a part of another reads through the other's files.
    platform::ReadOnlyFile* sharedFile = nullptr;
    platform::ReadOnlyFile* sharedMemo = nullptr;
    platform::ReadOnlyFile& tableFile() { return sharedFile ? *sharedFile : file; }
    platform::ReadOnlyFile& memoFile() { return sharedMemo ? *sharedMemo : memo; }
    std::size_t readTable(std::uint64_t at, void* buffer, std::size_t n) {
        return readFrom(tableFile(), fileText, at, buffer, n);
    }
    std::size_t readMemoFile(std::uint64_t at, void* buffer, std::size_t n) {
        return readFrom(memoFile(), memoText, at, buffer, n);
    }
    bool open = false;
    DbfVariant variant = DbfVariant::dBaseIII;
    MemoKind memoKind = MemoKind::None;
    std::uint64_t memoBlockSize = MemoBlockSize;
    std::uint64_t memoSize = 0;
    std::int64_t headerLength = 0;
    int recordLength = 0;
    int capacity = 0;      // records of a BufferSize block: bounds the record length
    int readCapacity = 0;  // records of one read: a whole number of such blocks' worth or more
    // The file's size when it was opened: it fixes the records walked, which
    // are read to exactly there and never beyond, whatever the file becomes.
    std::uint64_t fileSize = 0;
    std::int64_t records = 0;  // the whole records in fileSize
    std::optional<platform::ReadOnlyFile::Stamp> stampAtOpen;
    std::int64_t headerRecords = 0;  // the header's count, which the cursor never uses
    std::int64_t partialBytes = 0;   // of a last record cut short

    std::vector<DbfField> fields;  // one per descriptor of a Table-1 letter
    std::vector<DbfField> fixed;   // the caller's fixed fields, if any
    bool useFixed = false;
    std::int64_t nullFlagsOffset = -1;
    int nullFlagsWidth = 0;

    // What one read brought in: blockCount whole records, the first being
    // record number blockFirst. The cursor stands on block[blockPos], in
    // place; nothing is copied out.
    std::unique_ptr<char[]> block;
    int blockCount = 0;
    int blockPos = 0;
    std::int64_t blockFirst = 1;
    bool lastRead = false;  // the read of this block reached the end of the walk

    // The records walked: from firstRecord to lastRecord, 0 meaning the end
    // of the file (a part of a table walks less).
    std::int64_t firstRecord = 1;
    std::int64_t lastRecord = 0;

    const char* record = nullptr;  // the current record, inside block
    bool hasRecord = false;
    std::int64_t recNo = 0;

    std::vector<DbfField>& list() { return useFixed ? fixed : fields; }

    // Room for readCapacity records and the slack after them, zeroed so
    // that no byte a scan may load is left unset.
    void allocateBlock() {
        block.reset(new char[static_cast<std::size_t>(readCapacity) * recordLength + BufferSlack]());
    }

    bool loadBlock(std::int64_t first) {
        blockFirst = first;
        blockPos = 0;
        blockCount = 0;
        const std::int64_t end = lastRecord > 0 ? std::min(lastRecord, records) : records;
        const std::int64_t want = std::clamp<std::int64_t>(end - first + 1, 0, readCapacity);
        lastRead = true;
        if (want == 0) return false;
        const std::uint64_t offset = static_cast<std::uint64_t>(headerLength)
                                     + static_cast<std::uint64_t>(first - 1)
                                           * static_cast<std::uint64_t>(recordLength);
        const std::size_t wanted = static_cast<std::size_t>(want) * recordLength;
        const std::size_t got = readTable(offset, block.get(), wanted);
        // These records were all there at the open: the file has been cut
        // since, and what it holds now is no longer the file that was opened.
        if (got < wanted) throw changedError(sizeChange(tableFile().size()));
        blockCount = static_cast<int>(want);
        lastRead = first + blockCount > end;
        return true;
    }

    // The reader's error for a file that changed while it was read; the
    // reason says how, in the user's language.
    Error changedError(const std::string& reason) const {
        return Error("DbfTable.Read: File \"" + fileText + "\" changed while it was read", reason);
    }
    std::string sizeChange(std::uint64_t now) const {
        return std::string(now < fileSize ? "o arquivo diminuiu" : "o arquivo cresceu")
               + " enquanto era lido: tinha " + std::to_string(fileSize) + " bytes ao ser aberto e tem "
               + std::to_string(now) + " agora";
    }

    void settle(bool skipDeleted) {
        for (;;) {
            if (blockPos >= blockCount) {
                if (lastRead || !loadBlock(blockFirst + blockCount)) {
                    hasRecord = false;
                    recNo = 0;
                    return;
                }
                continue;
            }
            const char* r = block.get() + static_cast<std::size_t>(blockPos) * recordLength;
            if (skipDeleted && r[0] == '*') {
                ++blockPos;
                continue;
            }
            record = r;
            recNo = blockFirst + blockPos;
            hasRecord = true;
            return;
        }
    }

    // The field's bytes in the current record. A field that the descriptors
    // place past the record's end reads the missing bytes as blanks.
    std::string_view bytes(const DbfField& f) const {
        const std::int64_t off = f.offset_;
        const std::int64_t w = f.width_;
        if (off + w <= recordLength) return {record + off, static_cast<std::size_t>(w)};
        return bytesPastEnd(f);
    }

    // Out of line, so the common case above needs no registers saved.
    [[gnu::noinline]] std::string_view bytesPastEnd(const DbfField& f) const {
        const std::int64_t off = f.offset_;
        const std::int64_t w = f.width_;
        f.raw_.assign(static_cast<std::size_t>(w), ' ');
        if (off < recordLength)
            std::memcpy(f.raw_.data(), record + off, static_cast<std::size_t>(recordLength - off));
        return f.raw_;
    }

    bool nullBitSet(const DbfField& f) const {
        if (variant != DbfVariant::VisualFoxPro || f.nullBit_ < 0 || nullFlagsOffset < 0) return false;
        const int byteIndex = f.nullBit_ / 8;
        if (byteIndex >= nullFlagsWidth) return false;
        const std::int64_t at = nullFlagsOffset + byteIndex;
        const auto b = at < recordLength ? static_cast<unsigned char>(record[at])
                                         : static_cast<unsigned char>(' ');
        return (b >> (f.nullBit_ % 8)) & 1u;
    }

    // A memo text is cut here: a memo file from outside whose text has no
    // end byte, or that claims a length of gigabytes, must not make one
    // field's value take memory in proportion to the file.
    static constexpr std::uint64_t kMemoTextLimit = std::uint64_t{64} << 20;

    // Memo text (or binary data) of one block into out; empty when the
    // pointer leads nowhere.
    void readMemo(std::uint64_t blockNo, std::string& out) {
        out.clear();
        if (!memoFile().isOpen()) return;
        const std::uint64_t bs = memoKind == MemoKind::Dbt3 ? MemoBlockSize : memoBlockSize;
        // Block 0 is the memo file's own header in every layout; no writer
        // points a memo there, and reading it would hand out header bytes
        // followed by the first memo's text.
        if (blockNo == 0) return;
        if (blockNo > memoSize / bs) return;
        const std::uint64_t at = blockNo * bs;
        if (at >= memoSize) return;

        unsigned char head[8];
        if (memoKind == MemoKind::Fpt) {
            if (readMemoFile(at, head, 8) != 8) return;
            const std::uint64_t len = std::min<std::uint64_t>(be32(head + 4), memoSize - at - 8);
            readExact(at + 8, len, out);
            return;
        }
        if (memoKind == MemoKind::Dbt4 && readMemoFile(at, head, 8) == 8 && head[0] == 0xFF
            && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
            const std::uint64_t stored = le32(head + 4);
            const std::uint64_t len = std::min<std::uint64_t>(stored >= 8 ? stored - 8 : 0,
                                                              memoSize - at - std::min<std::uint64_t>(8, memoSize - at));
            readExact(at + 8, len, out);
            return;
        }
        // dBase III: the text runs to the first end-of-file byte.
        char chunk[512];
        std::uint64_t pos = at;
        while (out.size() < kMemoTextLimit) {
            const std::size_t room = static_cast<std::size_t>(
                std::min<std::uint64_t>(sizeof chunk, kMemoTextLimit - out.size()));
            const std::size_t got = readMemoFile(pos, chunk, room);
            if (got == 0) return;
            const void* eof = std::memchr(chunk, 0x1A, got);
            if (eof) {
                out.append(chunk, static_cast<std::size_t>(static_cast<const char*>(eof) - chunk));
                return;
            }
            out.append(chunk, got);
            pos += got;
        }
    }

    void readExact(std::uint64_t at, std::uint64_t len, std::string& out) {
        len = std::min(len, kMemoTextLimit);
        out.resize(static_cast<std::size_t>(len));
        const std::size_t got = len ? readMemoFile(at, out.data(), out.size()) : 0;
        out.resize(got);
    }

    void closeAll() {
        file.close();
        memo.close();
        sharedFile = sharedMemo = nullptr;
        firstRecord = 1;
        lastRecord = 0;
        lastRead = false;
        open = false;
        fields.clear();
        for (auto& f : fixed) {
            f.offset_ = 0;
            f.width_ = 0;
            f.nullBit_ = -1;
            f.flags_ = 0;
        }
        block.reset();
        record = nullptr;
        hasRecord = false;
        recNo = 0;
        blockCount = blockPos = 0;
        blockFirst = 1;
        nullFlagsOffset = -1;
        nullFlagsWidth = 0;
        memoSize = 0;
        memoBlockSize = MemoBlockSize;
        memoKind = MemoKind::None;
        headerLength = 0;
        recordLength = 0;
        capacity = 0;
        readCapacity = 0;
        fileSize = 0;
        records = 0;
        stampAtOpen.reset();
        headerRecords = 0;
        partialBytes = 0;
    }
};

DbfTable::DbfTable(std::string objectName, bool skipDeleted, std::vector<FixedField> fixedFields)
    : objectName_(std::move(objectName)),
      skipDeleted_(skipDeleted),
      fixedFields_(std::move(fixedFields)),
      formats_(&defaultFormats()),
      impl_(std::make_unique<Impl>()) {
    if (!fixedFields_.empty()) {
        impl_->useFixed = true;
        int i = 0;
        for (const auto& fx : fixedFields_) {
            DbfField f;
            f.table_ = this;
            f.name_ = fx.name;
            f.letter_ = 'C';
            f.dataType_ = ftString;
            f.size_ = fx.size;
            f.index_ = i++;
            impl_->fixed.push_back(std::move(f));
        }
    }
}

DbfTable::~DbfTable() = default;

void DbfTable::SetFileName(platform::FilePath path) { path_ = std::move(path); }

void DbfTable::SetFormats(const FormatSettings* fs) { formats_ = fs ? fs : &defaultFormats(); }

bool DbfTable::Active() const { return impl_->open; }

void DbfTable::Close() { impl_->closeAll(); }

void DbfTable::Open() {
    Close();
    Impl& m = *impl_;
    try {
        const std::string& shown = path_.text;
        const std::string notDbf = "DbfTable.Open: File \"" + shown + "\" is not DBF file";
        m.fileText = shown;
        if (!m.file.open(path_))
            throw Error("DbfTable.Open: Open error \"" + shown + "\"", m.file.failureReason());
        m.stampAtOpen = m.file.stamp();
        m.fileSize = m.stampAtOpen ? m.stampAtOpen->size : m.file.size();

        unsigned char header[32];
        if (m.readTable(0, header, 32) != 32) throw Error(notDbf);
        if (!selectVariant(header[0], m.variant, m.memoKind)) throw Error(notDbf);
        const bool v7 = m.variant == DbfVariant::dBaseVII;
        if (m.variant == DbfVariant::VisualFoxPro && !(header[28] & 0x02)) m.memoKind = MemoKind::None;

        m.headerRecords = le32(header + 4);
        m.headerLength = le16(header + 8);
        m.recordLength = static_cast<int>(le16(header + 10));
        if (m.recordLength == 0) throw Error(notDbf);
        m.capacity = BufferSize / m.recordLength;
        if (m.capacity == 0) throw Error("DbfTable.Open: BufferSize too small!");

        if (m.memoKind != MemoKind::None) {
            const platform::FilePath memoPath =
                memoPathOf(path_, m.memoKind == MemoKind::Fpt ? ".fpt" : ".dbt");
            m.memoText = memoPath.text;
            if (m.memo.open(memoPath)) {
                m.memoSize = m.memo.size();
                unsigned char mh[8];
                std::uint32_t bs = 0;
                if (m.memoKind == MemoKind::Dbt4) {
                    unsigned char w[2];
                    if (m.readMemoFile(20, w, 2) == 2) bs = le16(w);
                } else if (m.memoKind == MemoKind::Fpt) {
                    if (m.readMemoFile(0, mh, 8) == 8) bs = be16(mh + 6);
                }
                if (bs != 0) m.memoBlockSize = bs;
            }
        }

        // Descriptors, read in one pass up to the 0x0D that ends them.
        const std::uint64_t descStart = v7 ? 68 : 32;
        const std::size_t descSize = v7 ? 48 : 32;
        std::vector<Descriptor> descs;
        {
            std::vector<unsigned char> area;
            std::uint64_t loaded = 0;
            std::size_t pos = 0;
            bool atEnd = false;
            for (;;) {
                while (!atEnd && area.size() - pos < descSize) {
                    const std::size_t old = area.size();
                    area.resize(old + 4096);
                    const std::size_t got = m.readTable(descStart + loaded, area.data() + old, 4096);
                    area.resize(old + got);
                    loaded += got;
                    if (got < 4096) atEnd = true;
                }
                if (area.size() > pos && area[pos] == 0x0D) break;
                if (area.size() - pos < descSize) throw Error(notDbf);
                // The header length is 16 bits, so no real header runs past
                // 65535 bytes: a list that does has lost its end byte, and
                // reading on would keep a descriptor per 32 bytes of the file.
                if (descStart + (loaded - area.size()) + pos + descSize > 0xFFFF) throw Error(notDbf);
                const unsigned char* d = area.data() + pos;
                Descriptor desc;
                desc.name = buildName(d, v7 ? 32 : 11);
                if (v7) {
                    desc.letter = static_cast<char>(d[32]);
                    desc.length = d[33];
                    desc.decimals = d[34];
                } else {
                    desc.letter = static_cast<char>(d[11]);
                    desc.length = d[16];
                    desc.decimals = d[17];
                    if (m.variant == DbfVariant::VisualFoxPro) desc.flags = d[18];
                }
                descs.push_back(std::move(desc));
                pos += descSize;
                // Keep the window small: drop what has been read.
                if (pos >= 4096) {
                    area.erase(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(pos));
                    pos = 0;
                }
            }
        }

        std::unordered_set<std::string_view> seen;
        std::int64_t offset = 1;
        int nullBits = 0;
        for (const auto& d : descs) {
            if (!d.name.empty() && !seen.insert(d.name).second)
                throw Error("A component named " + d.name + " already exists");
            const TypeInfo t = typeOf(d, m.variant);
            if (t.dataType == ftUnknown) continue;
            DbfField f;
            f.table_ = this;
            f.name_ = d.name;
            f.letter_ = d.letter;
            f.dataType_ = t.dataType;
            f.size_ = t.size;
            f.width_ = t.width;
            f.decimals_ = d.decimals;
            f.offset_ = static_cast<int>(std::min<std::int64_t>(offset, 0x7FFF0000));
            f.index_ = static_cast<int>(m.fields.size());
            f.flags_ = d.flags;
            if (m.variant == DbfVariant::VisualFoxPro) {
                if (d.flags & kCanStoreNull) f.nullBit_ = nullBits++;
                if (d.letter == '0' && d.name == "_NULLFLAGS") {
                    m.nullFlagsOffset = f.offset_;
                    m.nullFlagsWidth = t.width;
                }
            }
            offset += t.width;
            m.fields.push_back(std::move(f));
        }

        if (m.useFixed) {
            for (auto& fx : m.fixed) {
                const DbfField* src = nullptr;
                for (const auto& f : m.fields)
                    if (f.name_ == fx.name_) {
                        src = &f;
                        break;
                    }
                if (!src) throw Error(objectName_ + ": Field '" + fx.name_ + "' not found");
                if (src->dataType_ != ftString)
                    throw Error(objectName_ + ": Type mismatch for field '" + fx.name_
                                + "', expecting: String actual: " + fieldTypeName(src->dataType_));
                fx.offset_ = src->offset_;
                fx.width_ = std::min(src->width_, FixedFieldCapacity);
                fx.decimals_ = src->decimals_;
                fx.flags_ = src->flags_;
                fx.nullBit_ = src->nullBit_;
            }
        } else {
            for (const auto& f : m.fields)
                if (f.name_.empty()) throw Error(objectName_ + ": Field name missing");
        }

        // The records come in reads of ReadAheadSize bytes or so, a file
        // smaller than that in one read that comes back short; never fewer
        // records at a time than a BufferSize block holds.
        const std::uint64_t inFile =
            m.fileSize > static_cast<std::uint64_t>(m.headerLength)
                ? (m.fileSize - static_cast<std::uint64_t>(m.headerLength)) / static_cast<std::uint64_t>(m.recordLength)
                : 0;
        m.records = static_cast<std::int64_t>(inFile);
        m.readCapacity = static_cast<int>(std::min<std::uint64_t>(
            std::max(ReadAheadSize / m.recordLength, 1), inFile + 1));
        m.readCapacity = std::max(m.readCapacity, m.capacity);
        // What follows the last whole record: nothing, or the end-of-file
        // byte 0x1A, or (the file was cut short) part of a record.
        if (m.fileSize > static_cast<std::uint64_t>(m.headerLength)) {
            m.partialBytes = static_cast<std::int64_t>((m.fileSize - static_cast<std::uint64_t>(m.headerLength))
                                                       % static_cast<std::uint64_t>(m.recordLength));
            unsigned char last = 0;
            if (m.partialBytes > 0 && m.readTable(m.fileSize - 1, &last, 1) == 1 && last == 0x1A) --m.partialBytes;
        }
        m.allocateBlock();
        m.open = true;
        First();
    } catch (...) {
        m.closeAll();
        throw;
    }
}

bool DbfTable::Eof() const { return !impl_->hasRecord; }

void DbfTable::First() {
    Impl& m = *impl_;
    if (!m.open) return;
    m.loadBlock(m.firstRecord);
    m.settle(skipDeleted_);
}

void DbfTable::OpenPart(DbfTable& owner, std::int64_t first, std::int64_t last) {
    Close();
    Impl& m = *impl_;
    Impl& o = *owner.impl_;
    if (!o.open || &owner == this) throw Error("DbfTable.OpenPart: the owner is not open");
    objectName_ = owner.objectName_;
    path_ = owner.path_;
    skipDeleted_ = owner.skipDeleted_;
    fixedFields_ = owner.fixedFields_;
    formats_ = owner.formats_;
    m.sharedFile = &o.tableFile();
    m.sharedMemo = &o.memoFile();
    m.fileText = o.fileText;
    m.memoText = o.memoText;
    m.variant = o.variant;
    m.memoKind = o.memoKind;
    m.memoBlockSize = o.memoBlockSize;
    m.memoSize = o.memoSize;
    m.headerLength = o.headerLength;
    m.recordLength = o.recordLength;
    m.capacity = o.capacity;
    m.readCapacity = o.readCapacity;
    m.fileSize = o.fileSize;
    m.records = o.records;
    m.useFixed = o.useFixed;
    m.fields = o.fields;
    m.fixed = o.fixed;
    for (auto* list : {&m.fields, &m.fixed})
        for (auto& f : *list) f.table_ = this;
    m.nullFlagsOffset = o.nullFlagsOffset;
    m.nullFlagsWidth = o.nullFlagsWidth;
    m.firstRecord = std::max<std::int64_t>(first, 1);
    m.lastRecord = last > 0 ? std::max(last, m.firstRecord - 1) : 0;
    m.allocateBlock();
    m.open = true;
    try {
        First();
    } catch (...) {
        m.closeAll();
        throw;
    }
}

void DbfTable::Next() {
    Impl& m = *impl_;
    if (!m.open || !m.hasRecord) return;
    ++m.blockPos;
    m.settle(skipDeleted_);
}

std::int64_t DbfTable::RecordCount() const { return impl_->open ? impl_->records : 0; }

void DbfTable::CheckUnchanged() const {
    const Impl& m = *impl_;
    if (!m.open || m.sharedFile) return;  // a part's owner answers for the file
    if (const auto now = m.file.stamp(); now && m.stampAtOpen) {
        if (now->size != m.fileSize) throw m.changedError(m.sizeChange(now->size));
        if (now->modified != m.stampAtOpen->modified)
            throw m.changedError("o arquivo foi gravado por outro programa enquanto era lido");
    }
    const auto named = m.file.stateByName();
    if (!named) throw m.changedError("o arquivo foi removido ou renomeado enquanto era lido");
    if (!named->sameFile) throw m.changedError("outro arquivo tomou o lugar deste enquanto era lido");
    if (named->size != m.fileSize) throw m.changedError(m.sizeChange(named->size));
}

std::uint64_t DbfTable::SizeAtOpen() const { return impl_->open ? impl_->fileSize : 0; }

std::optional<platform::ReadOnlyFile::Stamp> DbfTable::StampAtOpen() const {
    return impl_->open ? impl_->stampAtOpen : std::nullopt;
}

std::size_t DbfTable::ReadRaw(std::uint64_t offset, void* buffer, std::size_t n) const {
    Impl& m = *impl_;
    if (!m.open || offset >= m.fileSize) return 0;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, m.fileSize - offset));
    const std::size_t got = m.readTable(offset, buffer, want);
    // Every byte up to the size at the open was there then.
    if (got < want) throw m.changedError(m.sizeChange(m.tableFile().size()));
    return got;
}

std::int64_t DbfTable::HeaderRecordCount() const { return impl_->open ? impl_->headerRecords : 0; }

std::int64_t DbfTable::PartialRecordBytes() const { return impl_->open ? impl_->partialBytes : 0; }

std::int64_t DbfTable::RecNo() const { return impl_->hasRecord ? impl_->recNo : 0; }

bool DbfTable::CurrentDeleted() const { return impl_->hasRecord && impl_->record[0] == '*'; }

DbfTable::Buffered DbfTable::BufferedRecords() const {
    const Impl& m = *impl_;
    if (!m.hasRecord) return {};
    return {m.record, m.blockCount - m.blockPos, m.recNo};
}

void DbfTable::StandOn(const char* record) {
    Impl& m = *impl_;
    const std::ptrdiff_t at = record - m.block.get();
    if (!m.open || at < 0 || at % m.recordLength != 0 || at / m.recordLength >= m.blockCount)
        throw Error("DbfTable.StandOn: not a record of the read buffer");
    m.blockPos = static_cast<int>(at / m.recordLength);
    m.record = record;
    m.recNo = m.blockFirst + m.blockPos;
    m.hasRecord = true;
}

void DbfTable::NextBuffer() {
    Impl& m = *impl_;
    if (!m.open || !m.hasRecord) return;
    m.blockPos = m.blockCount;
    m.settle(skipDeleted_);
}

int DbfTable::FieldCount() const { return static_cast<int>(impl_->list().size()); }

DbfField& DbfTable::Fields(int index) {
    auto& l = impl_->list();
    if (index < 0 || index >= static_cast<int>(l.size()))
        throw Error("List index out of bounds (" + std::to_string(index) + ")");
    return l[static_cast<std::size_t>(index)];
}

DbfField* DbfTable::FindField(std::string_view name) {
    for (auto& f : impl_->list())
        if (sameName(f.name_, name)) return &f;
    return nullptr;
}

DbfField& DbfTable::FieldByName(std::string_view name) {
    if (DbfField* f = FindField(name)) return *f;
    throw Error(objectName_ + ": Field '" + std::string(name) + "' not found");
}

DbfVariant DbfTable::Variant() const { return impl_->variant; }
std::int64_t DbfTable::HeaderLength() const { return impl_->headerLength; }
int DbfTable::RecordLength() const { return impl_->recordLength; }

std::string_view DbfTable::RecordBytes() const {
    if (!impl_->hasRecord) return {};
    return {impl_->record, static_cast<std::size_t>(impl_->recordLength)};
}

// ---- field values -------------------------------------------------------

struct DbfTableAccess {
    static Value decode(const DbfField& f, DbfTable::Impl& m, std::string_view b);
    // The uncommon cases of IsNull and AsVariant, kept out of line so the
    // text-field path stays short.
    [[gnu::noinline]] static bool isNullSlow(const DbfField& f, const DbfTable::Impl& m);
    [[gnu::noinline]] static Value variantSlow(const DbfField& f, DbfTable::Impl& m);
};

// What the field's bytes give; monostate when the field is null or has no
// value. The large-integer and memo variant rules are applied on top.
Value DbfTableAccess::decode(const DbfField& f, DbfTable::Impl& m, std::string_view b) {
    const bool vfp = m.variant == DbfVariant::VisualFoxPro;
    const auto* u = bytesOf(b);
    switch (f.TypeLetter()) {
    case 'C':
        if (f.DataType() == ftBytes) return b;
        return upToZero(b);
    case '0':
        return b;
    case 'N':
    case 'F': {
        if (blankBytes(b)) return {};
        if (f.DataType() == ftInteger) {
            std::int32_t i;
            if (integerOfBytes(b, i)) return i;
            return {};
        }
        const std::string_view text = upToZero(b);
        if (f.DataType() == ftFloat) {
            double d;
            if (parseFloatText(text, d)) return d;
            return {};
        }
        std::int64_t v;
        if (parseIntegerText(text, INT64_MIN, INT64_MAX, v)) return v;
        return {};
    }
    case 'D': {
        if (blankBytes(b)) return {};
        Date d;
        if (decodeDateText(b, d)) return d;
        return {};
    }
    case 'L':
        if (b[0] == 'T') return true;
        if (b[0] == 'F') return false;
        return {};
    case 'M':
    case 'B':
    case 'G':
    case 'P': {
        if (vfp && f.TypeLetter() == 'B') return bitsToDouble(le64(u));
        std::uint64_t blockNo = 0;
        if (vfp) {
            blockNo = le32(u);
        } else {
            if (blankBytes(b)) return f.DataType() == ftMemo ? Value{std::string_view{}} : Value{};
            std::int64_t v;
            if (!parseIntegerText(upToZero(b), INT64_MIN, INT64_MAX, v) || v < 0)
                return std::string_view{};
            blockNo = static_cast<std::uint64_t>(v);
        }
        m.readMemo(blockNo, f.scratch_);
        return std::string_view(f.scratch_);
    }
    case 'I':
    case '+':
        if (vfp) return static_cast<std::int32_t>(le32(u));
        if (neverWritten(b)) return {};
        return dBase7Int(u);
    case 'O':
        if (vfp) return bitsToDouble(le64(u));
        if (neverWritten(b)) return {};
        return dBase7Double(u);
    case 'Y':
        return static_cast<double>(static_cast<std::int64_t>(le64(u))) / 10000.0;
    case 'T':
    case '@': {
        if (allBytes(b, '\0') || allBytes(b, ' ')) return {};
        std::int64_t jdn;
        if (f.TypeLetter() == 'T') {
            jdn = static_cast<std::int32_t>(le32(u));
        } else {
            // Milliseconds since the start of the Julian day count; positive
            // values come both plain and with dBase 7's inverted sign bit.
            std::uint64_t bits = be64(u);
            bits &= ~0x8000000000000000ull;
            const double ms = bitsToDouble(bits);
            if (!(ms >= 0.0 && ms < 1e18)) return {};
            jdn = static_cast<std::int64_t>(ms / 86400000.0);
        }
        Date d;
        if (julianDayToDate(jdn, d)) return d;
        return {};
    }
    default:
        return {};
    }
}

bool DbfField::IsNull() const {
    if (!table_) return true;
    const DbfTable::Impl& m = *table_->impl_;
    if (!m.hasRecord) return true;
    // Text fields, most of every record, are null only through a null bit;
    // answering them first keeps the common call cheap.
    if (letter_ == 'C' && m.variant != DbfVariant::VisualFoxPro) return false;
    return DbfTableAccess::isNullSlow(*this, m);
}

bool DbfTableAccess::isNullSlow(const DbfField& f, const DbfTable::Impl& m) {
    const bool vfp = m.variant == DbfVariant::VisualFoxPro;
    const char letter = f.letter_;
    if (letter != 'M' && letter != 'G' && letter != 'P' && m.nullBitSet(f)) return true;
    if (nullWhenBlank(letter)) return blankBytes(m.bytes(f));
    switch (letter) {
    case 'M':
    case 'B':
    case 'G':
    case 'P':
        return !vfp && blankBytes(m.bytes(f));
    case 'T':
    case '@': {
        const std::string_view b = m.bytes(f);
        return allBytes(b, '\0') || allBytes(b, ' ');
    }
    case 'I':
    case '+':
    case 'O':
        return !vfp && neverWritten(m.bytes(f));
    default:
        return false;
    }
}

Value DbfField::AsVariant() const {
    if (!table_) return {};
    DbfTable::Impl& m = *table_->impl_;
    // Text fields outside VisualFoxPro: no null bit, no kind but the text.
    if (m.hasRecord && valueIsItsBytes(letter_, dataType_, m.variant)) return upToZero(m.bytes(*this));
    return DbfTableAccess::variantSlow(*this, m);
}

Value DbfTableAccess::variantSlow(const DbfField& f, DbfTable::Impl& m) {
    if (!m.hasRecord) return f.dataType_ == ftMemo ? Value{std::string_view{}} : Value{};
    const char letter = f.letter_;
    if (letter != 'M' && letter != 'G' && letter != 'P' && m.nullBitSet(f)) return {};
    // One named result, so it is built in place rather than copied out.
    Value v = decode(f, m, m.bytes(f));
    if (f.dataType_ == ftLargeint && isNull(v) && !f.IsNull()) v = std::int64_t{0};
    return v;
}

std::string_view DbfField::AsStringView() const {
    if (!table_) return {};
    DbfTable::Impl& m = *table_->impl_;
    if (!m.hasRecord) return {};
    if (valueIsItsBytes(letter_, dataType_, m.variant)) return upToZero(m.bytes(*this));
    if (letter_ != 'M' && letter_ != 'G' && letter_ != 'P' && m.nullBitSet(*this)) return {};
    const Value v = DbfTableAccess::decode(*this, m, m.bytes(*this));
    if (const auto* s = std::get_if<std::string_view>(&v)) return *s;
    if (const auto* b = std::get_if<bool>(&v)) return boolText(*b);
    scratch_.clear();
    appendValueText(scratch_, v, table_->Formats());
    return scratch_;
}

bool appendValueText(std::string& out, const Value& v, const FormatSettings& fs) {
    switch (v.index()) {
    case 0: return false;
    case 1: out.append(std::get<std::string_view>(v)); break;
    case 2: appendInt(out, std::get<std::int32_t>(v)); break;
    case 3: appendInt(out, std::get<std::int64_t>(v)); break;
    case 4: appendGeneralFloat(out, std::get<double>(v), fs); break;
    case 5: out.append(boolText(std::get<bool>(v))); break;
    case 6: appendDate(out, std::get<Date>(v), fs); break;
    default: return false;
    }
    return true;
}

std::string DbfField::AsString() const { return std::string(AsStringView()); }

} // namespace ledra::dbf
