#pragma once
// The bodies of the fuzz targets. Each libFuzzer entry point, each replay
// program and the regression tests call one of these with one input. An input
// that the reader or the run refuses with a ledra::Error is handled; any other
// exception, a crash, a sanitizer report or a broken promise (a file left
// held, a text past its bounds) is a finding.
#include <cstddef>
#include <cstdint>

namespace ledra::fuzz {

// Options byte (bit 0 skip deleted records, bit 1 a memo file beside the
// table, bit 2 other regional formats, bit 3 walk the table twice), then the
// table's bytes as a length-prefixed piece, then the memo file's bytes.
int fuzzTable(const std::uint8_t* data, std::size_t size);

// Options byte (bit 0 skip deleted records), then the company list's bytes.
int fuzzCompanyList(const std::uint8_t* data, std::size_t size);

// Options byte (bits 0-1 the kind; bits 2-3: 0 the active file is the input
// and the exits file valid, 1 the reverse, 2 both from the input, 3 the
// active file from the input and no exits file; bit 4 findings reported to
// an observer), then the first file as a
// length-prefixed piece when both come from the input, then the file.
int fuzzRunInput(const std::uint8_t* data, std::size_t size);

// Options byte (bits 0-1 the kind; bits 2-3 which catalogue file is the
// input: 0 "tabelas.dbf", 1 "anexos.dbf", else "DadosOrn.DBF"; bit 4
// findings reported to an observer), then that
// file's bytes; the other two and both submission files are valid.
int fuzzRunCatalog(const std::uint8_t* data, std::size_t size);

} // namespace ledra::fuzz
