// Writes the seed corpora of the fuzz targets, built with the project's own
// writer so they follow the code rather than a folder of blobs:
//   make_corpus <folder>
// makes <folder>/table, company_list, run_input and run_catalog.
#include "dbf/DbfWriter.h"
#include "fuzz/FuzzSupport.h"
#include "rulebook/Kind.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

using ledra::dbf::DbfWriter;
using ledra::dbf::FieldSpec;
using namespace ledra::fuzz;

namespace {

// Set once in main, before the seeders run; seed and dictionaries build their paths from it.
std::string g_root;
// Runs on across the four targets instead of restarting in each folder, so it serves both as file
// prefix and as the total main prints.
int g_count = 0;

// Writes one input under the target's folder, creating the folder if needed. The running number
// goes in front of the name, so two seeds given the same name still get separate files; the first
// one written becomes table/000-dbase3.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const std::string folder = g_root + "/" + target;
    std::filesystem::create_directories(folder);
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03d-", g_count++);
    writeBytes(folder + "/" + prefix + name, bytes);
}

// Lowest byte first, whatever the host's own byte order: 700 (0x2BC) becomes BC 02 00 00.
std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
// The same shifts as le32 with the index reversed, so 700 becomes 00 00 02 BC.
std::string be32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[3 - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
// The low half goes first, which keeps all eight bytes in little-endian order.
std::string le64(std::uint64_t v) { return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32)); }

// Memo file of 512-byte blocks: block 0 is the header, texts from block 1.
std::string dbtMemo(const std::vector<std::string>& texts, bool dBaseIV) {
    std::string out(512, '\0');
    for (const auto& t : texts) {
        if (dBaseIV) {
            out += "\xFF\xFF\x08\x00";
            out += le32(static_cast<std::uint32_t>(t.size() + 8));
        }
        out += t;
        // Two 0x1A bytes close each text; the zeros added below are padding and not part of it.
        out += "\x1A\x1A";
        // Rounds up to the next whole block so that the following text starts on a block number a
        // record can point to. After the header, a 13-character text and its end mark reach byte
        // 527, which is padded to 1024.
        out.resize((out.size() + 511) / 512 * 512, '\0');
    }
    // The first four header bytes hold the number of the next free block, known only once every
    // text is laid out. They overwrite zeros already in place, so no text moves.
    const std::string next = le32(static_cast<std::uint32_t>(out.size() / 512));
    out.replace(0, 4, next);
    if (dBaseIV) {
        out[20] = 0x00;  // block size 512, little-endian at byte 20
        out[21] = 0x02;
    }
    return out;
}

// FoxPro memo file: 512-byte header, 64-byte blocks, each text with its
// type and length in front (big-endian).
std::string fptMemo(const std::vector<std::string>& texts) {
    // Block numbers count from the start of the file, so the 512-byte header takes blocks 0 to 7
    // and the first text is block 8.
    const std::size_t block = 64;
    std::string out(512, '\0');
    for (const auto& t : texts) {
        out += be32(1);
        // The length covers the text alone, without the eight bytes in front of it. With the
        // length stated, no end mark is written.
        out += be32(static_cast<std::uint32_t>(t.size()));
        out += t;
        out.resize((out.size() + block - 1) / block * block, '\0');
    }
    out.replace(0, 4, be32(static_cast<std::uint32_t>(out.size() / block)));
    // The block size is a big-endian pair in bytes 6 and 7. The high byte stays zero because 64
    // fits in one byte.
    out[6] = 0;
    out[7] = static_cast<char>(block);
    return out;
}

// Builds the layout fuzzTable takes apart: options byte, length-prefixed table, memo bytes. The
// memo counts as a file beside the table when option bit 1 is set, so callers pass 2 with it.
void tableSeed(const std::string& name, const DbfWriter& w, std::uint8_t options = 0,
               const std::string& memo = {}) {
    seed("table", name, joinInput(std::string(1, static_cast<char>(options)), w.bytes(), memo));
}

// For raw records, where the caller must supply each field at its full width. A text already n
// long or longer is returned uncut.
std::string padLeft(const std::string& s, std::size_t n) {
    return s.size() >= n ? s : std::string(n - s.size(), ' ') + s;
}

// Each block below describes a table, fills it and writes one or more seeds from it. The writer's
// bytes are taken at the moment of each tableSeed call, so later changes to the same writer don't
// reach seeds already written.
void tableSeeds() {
    // The dBase III family with every plain type, deleted and odd values.
    {
        DbfWriter w({{"NOME", 'C', 10}, {"QTD", 'N', 3}, {"GRANDE", 'N', 12}, {"VALOR", 'N', 8, 2},
                     {"TAXA", 'F', 10, 3}, {"NASC", 'D', 8}, {"ATIVO", 'L', 1}});
        // 29 February exists in 2024; the next record gives the same day in 2023, where it does
        // not.
        w.addRecord({"Jo\xE3o", "7", "123456789012", "12.50", "-.5", "20240229", "T"});
        w.addRecord({"", "7  ", "  12.5", "1,50", "1e5", "20230229", "Y"}, true);
        w.addRecord({std::string("AB\0\0", 4), "$1F", "-9223372036854775808", "", "", "00000000", "F"});
        w.addRecord({"x", "-0x10", "99999999999", "1.5E+3", "  1 2", "2024 1 1", "?"});
        tableSeed("dbase3", w);
        // The same table with deleted records skipped, other regional formats and a second walk: 1
        // + 4 + 8 = 13 in the options byte.
        tableSeed("dbase3-skip", w, 1 | 4 | 8);
    }
    // Memo tables of each memo layout, with a pointer past the memo's end.
    const std::vector<std::string> texts = {"primeira nota", std::string(700, 'm'), ""};
    {
        // With the texts above, the short note is in block 1, the 700 letters and their end mark
        // fill blocks 2 and 3, and the empty text is in block 4. The records thus point to two
        // real texts, far past the end, nowhere (blank) and to a negative block.
        DbfWriter w({{"ID", 'N', 4}, {"OBS", 'M', 10}}, 0x83);
        w.addRecord({"1", "1"});
        w.addRecord({"2", "2"});
        w.addRecord({"3", "999999"});
        w.addRecord({"4", ""});
        w.addRecord({"5", "-1"});
        tableSeed("dbase3-memo", w, 2, dbtMemo(texts, false));
        // Bit 1 is clear here, so the same memo pointers are read with no memo file beside the
        // table.
        tableSeed("dbase3-memo-missing", w, 0);
        // Added after the two seeds above were written, so those keep five records and the next
        // one has six.
        w.addRecord({"6", "4"});
        std::string unended = dbtMemo(texts, false);
        unended += std::string(300, 'u');  // a text that never ends
        tableSeed("dbase3-memo-unended", w, 2, unended);
    }
    {
        DbfWriter w({{"ID", 'N', 4}, {"OBS", 'M', 10}, {"BIN", 'B', 10}, {"FIG", 'G', 10}}, 0x8B);
        w.addRecord({"1", "1", "2", ""});
        // FIG points to block 3, the second half of the 700-letter text, so this pointer lands
        // inside a text and not at its start.
        w.addRecord({"2", "2", "", "3"});
        tableSeed("dbase4-memo", w, 2, dbtMemo(texts, true));
        std::string zeroBlock = dbtMemo(texts, true);
        // The header now states a block size of zero, while the texts still sit on 512-byte
        // boundaries.
        zeroBlock[20] = zeroBlock[21] = 0;
        tableSeed("dbase4-memo-block0", w, 2, zeroBlock);
    }
    for (std::uint8_t v : std::initializer_list<std::uint8_t>{0x07, 0x7B, 0x8E}) {
        DbfWriter w({{"A", 'C', 3}, {"B", 'N', 5, 1}, {"C", 'D', 8}}, v);
        w.addRecord({"abc", "12.3", "19991231"});
        w.addRecord({"def", "x", "19990000"});
        // The version byte is printed in decimal: 0x07, 0x7B and 0x8E give variant-7, variant-123
        // and variant-142.
        tableSeed("variant-" + std::to_string(v), w);
    }
    // dBase VII: 48-byte descriptors and the binary kinds.
    for (std::uint8_t v : std::initializer_list<std::uint8_t>{0x04, 0x8C}) {
        DbfWriter w({{"NOME_LONGO_DE_CAMPO", 'C', 6}, {"INT", 'I', 4}, {"AUTO", '+', 4},
                     {"DBL", 'O', 8}, {"QUANDO", '@', 8}, {"OBS", 'M', 10}},
                    v);
        // A raw record must match the descriptors byte for byte: the deletion flag, then 6 + 4 + 4
        // + 8 + 8 + 10, which makes 41. A field added above needs its bytes here, in the same
        // place.
        w.addRawRecord(" abcdef" + le32(0x80000001u) + le32(7) + le64(0x400921FB54442D18ull)
                       + le64(0x42D2B9B0D3A00000ull) + padLeft("1", 10));
        // The leading asterisk marks the record as deleted, and the ten spaces leave the memo
        // pointer blank.
        w.addRawRecord("*zzzzzz" + le32(0) + le32(0xFFFFFFFFu) + le64(0x7FF8000000000000ull)
                       + le64(0) + "          ");
        // Version 0x8C alone asks for the memo file through bit 1; with 0x04 the memo field is
        // read without one.
        tableSeed("dbase7-" + std::to_string(v), w, v == 0x8C ? 2 : 0, dbtMemo(texts, true));
    }
    // FoxPro with its memo file.
    {
        DbfWriter w({{"NOME", 'C', 5}, {"OBS", 'M', 10}, {"IMG", 'P', 10}, {"BIN", 'B', 10},
                     {"FIG", 'G', 10}},
                    0xF5);
        // Counted in 64-byte blocks, the note is block 8 and the long text starts at block 9, so
        // pointer 10 falls inside that text. In the next record, 1000 lies past the end of the
        // memo.
        w.addRecord({"a", "8", "9", "", "10"});
        w.addRecord({"b", "1000", "", "8", ""});
        tableSeed("foxpro", w, 2, fptMemo(texts));
    }
    // Visual FoxPro: every kind, nullable fields and their flag bytes.
    for (std::uint8_t v : std::initializer_list<std::uint8_t>{0x30, 0x31}) {
        FieldSpec nullable{"TXT", 'C', 4};
        nullable.flags = 2;
        FieldSpec binary{"RAW", 'C', 3};
        binary.flags = 4;
        FieldSpec autoinc{"SEQ", 'I', 4};
        autoinc.flags = 8;
        FieldSpec nullNum{"NUM", 'N', 5, 1};
        nullNum.flags = 2;
        FieldSpec memo{"OBS", 'M', 4};
        memo.flags = 2;
        DbfWriter w({nullable, binary, {"DBL", 'B', 8}, {"OLE", 'G', 4}, {"PIC", 'P', 4},
                     {"QUANDO", 'T', 8}, {"DINHEIRO", 'Y', 8}, {"INT", 'I', 4}, autoinc,
                     {"AUTO", '+', 4}, {"DBL2", 'O', 8}, {"TS", '@', 8}, nullNum, memo,
                     {"_NULLFLAGS", '0', 1}},
                    v);
        w.tableFlags = 2;
        // Fields follow the order of the descriptors, 77 bytes up to and including OBS; the
        // _NULLFLAGS byte is added per record below. QUANDO takes two of the 32-bit values, and
        // INT, SEQ and AUTO take 5, 6 and 7.
        std::string rec = " abcd\x01\x02\x03" + le64(0x3FF8000000000000ull) + le32(0) + le32(0)
                          + le32(2460000) + le32(43200000) + le64(12345678) + le32(5) + le32(6)
                          + le32(7) + le64(0) + le64(0) + "  1.5" + be32(8);
        w.addRawRecord(rec + std::string(1, '\0'));
        // Three fields are nullable (TXT, NUM and OBS), so 0x07 sets one bit for each and makes
        // all three null. The record before has no bit set, and the one after has more bits set
        // than there are nullable fields.
        w.addRawRecord(rec + "\x07");
        // Dropping the first byte replaces the blank deletion flag with an asterisk and leaves the
        // fields where they were.
        w.addRawRecord("*" + rec.substr(1) + "\xFF");
        tableSeed("vfp-" + std::to_string(v), w, 2, fptMemo(texts));
    }
    // Letters without a field of their own, and letters the variant forbids.
    {
        // B comes last on purpose of position: it starts at byte 10 (1 + 2 + 4 + 3), so it reads
        // as 12 only if the widths of the two unknown fields are still counted.
        DbfWriter w({{"A", 'C', 2}, {"EXT", 'E', 4}, {"UNK", 'X', 3}, {"B", 'N', 2}});
        w.addRecord({"ab", "eeee", "xxx", "12"});
        tableSeed("unknown-letters", w);
        DbfWriter forbidden({{"A", 'C', 2}, {"T", 'T', 8}});
        forbidden.addRecord({"ab", "12345678"});
        tableSeed("forbidden-letter", forbidden);
    }
    // Broken headers.
    {
        // A sound table with five records of 10 bytes (1 + 5 + 4). Each seed below starts from its
        // own copy and breaks one property, so the faults don't add up.
        DbfWriter w({{"A", 'C', 5}, {"B", 'N', 4}});
        for (int i = 0; i < 5; ++i) w.addRecord({"r" + std::to_string(i), std::to_string(i)});
        DbfWriter lying = w;
        lying.headerRecordCount = 1000;
        tableSeed("lying-record-count", lying);
        DbfWriter far = w;
        // Two 32-byte descriptors after the 32-byte header, plus their end mark, reach byte 97,
        // well short of the 200 stated.
        far.headerLengthOverride = 200;
        tableSeed("header-past-descriptors", far);
        DbfWriter noEnd = w;
        noEnd.writeTerminator = false;
        tableSeed("no-descriptor-end", noEnd);
        DbfWriter partial = w;
        // Four bytes of a 10-byte record, with no end-of-file mark after them, so the file stops
        // inside the sixth record.
        partial.trailingBytes = " par";
        partial.writeEofMarker = false;
        tableSeed("partial-last-record", partial);
        DbfWriter zero = w;
        zero.recordLengthOverride = 0;
        tableSeed("record-length-0", zero);
        DbfWriter shortRec = w;
        // Field A alone reaches byte 6, so both fields run past a record of 4.
        shortRec.recordLengthOverride = 4;
        tableSeed("fields-past-record", shortRec);
        // Cut by hand because tableSeed takes the writer's whole output. Twenty bytes end inside
        // the 32-byte file header; the fifty of the next seed end 18 bytes into the first
        // descriptor.
        seed("table", "header-cut-short", joinInput(std::string(1, '\0'), w.bytes().substr(0, 20), ""));
        seed("table", "descriptor-cut-short", joinInput(std::string(1, '\0'), w.bytes().substr(0, 50), ""));
        // The names differ by case and a leading space, so they collide once names are trimmed and
        // compared without case.
        DbfWriter dup({{"cod_emp", 'C', 2}, {" COD_EMP", 'C', 2}});
        tableSeed("duplicate-names", dup);
        // The second name is two adjacent literals because a hex escape takes in every hex digit
        // that follows; written together, the A would become part of the escape.
        DbfWriter control({{"\x01\x02", 'C', 2}, {"\x1F" "A\x01", 'C', 2}});
        tableSeed("control-names", control);
    }
    // The longest record the block takes.
    {
        // A character field can carry the high byte of its length in the decimals: 15 * 256 + 255
        // = 4095, and the deletion flag makes 4096.
        DbfWriter w({{"LONGO", 'C', 255, 15}});
        w.addRecord({"inicio"});
        w.addRecord({std::string(4095, 'z')});
        tableSeed("record-4096", w);
    }
}

void companyListSeeds() {
    // No length prefix here: the list is the sole piece after the options byte.
    auto add = [](const std::string& name, const std::string& bytes, std::uint8_t options = 0) {
        seed("company_list", name, std::string(1, static_cast<char>(options)) + bytes);
    };
    add("valid", companyListFile());
    {
        // Columns out of order, names in mixed case, one extra column and widths unlike those of
        // the "empty" seed below. The first record is deleted, so the variant with option 1 leaves
        // one record to read.
        DbfWriter w({{"FIMVIG", 'C', 4}, {"EXTRA", 'N', 3}, {"empresa", 'C', 200},
                     {"INIVIG", 'C', 2}, {"Cod_Seg", 'C', 8}});
        w.addRecord({"2024", "1", std::string(200, 'e'), "24", "00123   "}, true);
        w.addRecord({"2025", "", "curta", "25", "1"});
        add("reordered-wide", w.bytes());
        add("reordered-wide-skip", w.bytes(), 1);
    }
    {
        // COD_SEG is numeric here, where the other lists declare it as character.
        DbfWriter w({{"COD_SEG", 'N', 5}, {"EMPRESA", 'C', 10}, {"INIVIG", 'C', 4}, {"FIMVIG", 'C', 4}});
        w.addRecord({"123", "x", "2024", "2024"});
        add("type-mismatch", w.bytes());
    }
    {
        // FIMVIG is left out.
        DbfWriter w({{"COD_SEG", 'C', 5}, {"EMPRESA", 'C', 10}, {"INIVIG", 'C', 4}});
        w.addRecord({"1", "x", "2024"});
        add("field-missing", w.bytes());
    }
    {
        // A field wider than the fixed field's capacity, running past the record.
        DbfWriter w({{"COD_SEG", 'C', 5}, {"EMPRESA", 'C', 40, 35}, {"INIVIG", 'C', 4}, {"FIMVIG", 'C', 4}});
        // EMPRESA claims 35 * 256 + 40 = 9000 bytes, but the record is held to 4096. The raw
        // record fills exactly that: 6 bytes up to COD_SEG's end and 4090 letters. INIVIG and
        // FIMVIG would start beyond it.
        w.recordLengthOverride = 4096;
        w.addRawRecord(" 00123" + std::string(4090, 'E'));
        add("wide-empresa", w.bytes());
    }
    {
        DbfWriter w({{"COD_SEG", 'C', 5}, {"EMPRESA", 'C', 130}, {"INIVIG", 'C', 4}, {"FIMVIG", 'C', 4}});
        // All four columns are present, but no record follows.
        add("empty", w.bytes());
    }
}

// Writes six seeds for each of the four kinds. Seeds with both files go through joinInput for the
// length prefix; the others are the options byte followed directly by one file.
void runInputSeeds() {
    for (int kind = 0; kind < 4; ++kind) {
        const std::string a = activeFile(kind), e = exitsFile(kind);
        // The kind fills bits 0-1 and the mode starts at bit 2, so kind 3 with mode 2 gives 3 + 8
        // = 11. Adding 4 to the mode reaches bit 4, the observer: mode 2 | 4 gives 27 for kind 3.
        const auto opt = [kind](int mode) { return std::string(1, static_cast<char>(kind | (mode << 2))); };
        seed("run_input", "active-" + std::to_string(kind), opt(0) + a);
        seed("run_input", "exits-" + std::to_string(kind), opt(1) + e);
        seed("run_input", "both-" + std::to_string(kind), joinInput(opt(2), a, e));
        seed("run_input", "active-only-" + std::to_string(kind), opt(3) + a);
        seed("run_input", "both-observed-" + std::to_string(kind), joinInput(opt(2 | 4), a, e));
        // Both files swapped: each fails its structure check.
        seed("run_input", "swapped-" + std::to_string(kind), joinInput(opt(2), e, a));
    }
}

void runCatalogSeeds() {
    for (int kind = 0; kind < 4; ++kind) {
        // Packed as in runInputSeeds: 0 to 2 choose the catalogue file, and 4 lands on bit 4,
        // which keeps "tabelas.dbf" as the input and adds the observer.
        const auto opt = [kind](int which) { return std::string(1, static_cast<char>(kind | (which << 2))); };
        seed("run_catalog", "tabelas-" + std::to_string(kind), opt(0) + catalogueStructureFile());
        seed("run_catalog", "anexos-" + std::to_string(kind), opt(1) + catalogueDomainFile());
        seed("run_catalog", "dadosorn-" + std::to_string(kind), opt(2) + companyListFile());
        seed("run_catalog", "tabelas-observed-" + std::to_string(kind), opt(4) + catalogueStructureFile());
    }
}

// libFuzzer dictionaries: the names, codes and marker bytes the reader and
// the run look for, which random mutation would take long to spell.
std::string dictEntry(const std::string& token) {
    // Produces one line of a libFuzzer dictionary, a quoted token. Quotes and backslashes are
    // written in hex too, so they can't end the token or start an escape.
    static const char* hex = "0123456789ABCDEF";
    std::string out = "\"";
    // Unsigned, so a byte such as 0x83 yields digits 8 and 3; as a negative char it would index
    // outside the digit string.
    for (unsigned char c : token) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "\"\n";
}

void dictionaries() {
    std::vector<std::string> common = {
        "\x0D", "\x1A", "*", "\x03", "\x83", "\x8B", "\x8C", "\xF5", "\x30", "\x31", "\x04", "\x07",
        "C", "N", "F", "D", "L", "M", "B", "G", "P", "T", "Y", "I", "+", "O", "@", "0", "E",
        "_NULLFLAGS", "\xFF\xFF\x08\x00", "$", "0x", "-", ".", "E+", "19000101", "20240229", "99999999"};
    std::vector<std::string> run = {
        "LEDRA", "TABELA", "RAMO", "CAMPO", "DEPENDE", "TIPO", "TAMANHO", "DOMINIO", "NULO", "DATA", "POSITIVO",
        "ZEROS", "ORDEM", "ZEROSESQ", "SOMA", "VALOR1", "VALOR2", "COD_SEG", "EMPRESA", "INIVIG",
        "FIMVIG", "COD_EMP", "CPF", "DATA_NASC", "DATA_INGR", "DAT_INICIO", "DAT_EVENTO",
        "DATA_AVISO", "MOT_SAIDA", "SEXO", "PRODUTO", "VGA", "VGB", "VGC", kCompanyCode, "52998224725",
        "529.982.247-25", "202413", "202400", "\x01", "\x19", "\x06", "\x09"};
    // Table names come from the rulebook's own kinds, so a kind added there reaches the dictionary
    // without a change here.
    for (const ledra::validation::Kind& k : ledra::validation::kKinds) {
        run.emplace_back(k.activeTable);
        run.emplace_back(k.exitsTable);
    }
    for (const char* t : {"table", "company_list", "run_input", "run_catalog"}) {
        std::string text;
        for (const auto& e : common) text += dictEntry(e);
        // The table target gets just the format's tokens; the column and catalogue names go to the
        // three targets that look for them.
        if (std::string(t) != "table")
            for (const auto& e : run) text += dictEntry(e);
        // Placed beside the corpus folder and not in it, so the dictionary isn't picked up as a
        // seed.
        writeBytes(g_root + "/" + t + ".dict", text);
    }
}

} // namespace

// Returns 2 on wrong usage. Errors thrown by the file system calls are not caught here and end the
// program.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus <folder>\n");
        return 2;
    }
    g_root = argv[1];
    // The folders are emptied first because a seed added or removed shifts the numbers of those
    // after it, which would leave old files under stale names. Everything in these four folders
    // goes, including inputs a fuzzing run may have saved there.
    for (const char* t : {"table", "company_list", "run_input", "run_catalog"})
        std::filesystem::remove_all(g_root + "/" + t);
    // The order of these calls sets the numbers in the file names. Dictionaries come last, when
    // the seeders have already created the root folder.
    tableSeeds();
    companyListSeeds();
    runInputSeeds();
    runCatalogSeeds();
    dictionaries();
    std::printf("%d seeds written under %s\n", g_count, g_root.c_str());
    return 0;
}
