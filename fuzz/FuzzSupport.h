#pragma once
// Shared pieces of the fuzz targets, their replay programs, the seed corpus
// maker and the robustness tests: a scratch folder for the files the reader
// opens by path, a fixed rule catalogue with matching valid submissions, and
// the checks every target makes after an input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ledra::fuzz {

// A folder of this process for the files an input turns into. Under
// QVD_FUZZ_SCRATCH when set, else /dev/shm (memory-backed), else the system's
// temporary folder; removed at exit.
const std::string& scratchFolder();  // with its trailing separator

// Writes the bytes to the path, replacing the file. Aborts when it cannot:
// a target that cannot set up its input must not report it as handled.
void writeBytes(const std::string& path, std::string_view bytes);
void removeFile(const std::string& path);

// Aborts with the message when a reader left the file held: no descriptor
// of this process may still refer to it, and an exclusive non-blocking lock
// of its own, which any lock still held by an open table would refuse, must
// be granted; a failure names the system's reason.
void requireReleased(const std::string& path);

// Splits an input into pieces: options come first, then pieces whose lengths
// are given by 16-bit little-endian prefixes, the last piece taking the rest.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size)
        : data_(reinterpret_cast<const char*>(data)), size_(size) {}
    std::uint8_t byte();                 // 0 once the input is used up
    std::string_view piece();            // length-prefixed, cut at the end of the input
    std::string_view rest();

private:
    const char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Encodes what InputReader reads back: prefix bytes, length-prefixed pieces,
// the last piece as the rest.
std::string joinInput(std::string_view options, std::string_view first, std::string_view rest);

// The rule catalogue of every kind (all eight tables), with domain values,
// dependent domains, a row of another product line and a deleted row, as
// the three catalogue files, written with the tests' catalogue writer
// (tests/support/CatalogueWriter.h).
std::string catalogueStructureFile();  // "tabelas.dbf"
std::string catalogueDomainFile();     // "anexos.dbf"
std::string companyListFile();         // "DadosOrn.DBF"
// Writes the three into the folder (with its trailing separator).
void writeCatalogue(const std::string& folder);

// Valid submission files of the kind for that catalogue: a few records that
// pass, some that fail field rules, a deleted record. The company code is the
// list's first. Repeated, the records come that many times over.
std::string activeFile(int kind, int repeat = 1);
std::string exitsFile(int kind, int repeat = 1);

// The company code the files above carry.
inline constexpr const char* kCompanyCode = "00123";

} // namespace ledra::fuzz
