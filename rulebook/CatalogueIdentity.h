#pragma once
// Which catalogue a result was made with: a digest of the three catalogue
// files, whatever their label says, and the label a person gives the
// catalogue in VERSAO.TXT beside them (outside the digest, so that relabelling
// a catalogue does not make it another one, and a label copied onto other
// files does not make them the same one).
//
// The digest is the SHA-256 of one line per file, in the order of
// kCatalogueFiles (tabelas.dbf, anexos.dbf, DadosOrn.DBF):
//     <name> SP <size in bytes, decimal> SP <SHA-256 of the file's bytes, lower-case hex> LF
// with the name spelt as kCatalogueFiles spells it, whatever case the folder
// gives it. So every byte, the size and the name of each file are in it, and
// anyone can recompute it with sha256sum.
#include "dbf/DbfTable.h"
#include "platform/FilePath.h"
#include "platform/Sha256.h"
#include "rulebook/Catalogue.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ledra::validation {

// The optional label file, and every file of a catalogue folder that no
// output may replace.
inline constexpr const char* kCatalogueLabelFile = "VERSAO.TXT";
inline constexpr std::array<const char*, 4> kCatalogueFolderFiles{kStructureFile, kDomainFile, kCompanyListFile,
                                                                  kCatalogueLabelFile};
// The longest label kept (a longer first line is cut here).
inline constexpr std::size_t kCatalogueLabelMaxLength = 64;

struct CatalogueFileDigest {
    std::string name;        // as kCatalogueFiles spells it
    std::uint64_t size = 0;  // bytes, as the file was when opened
    platform::Sha256Digest sha256{};
    bool operator==(const CatalogueFileDigest&) const = default;
};

struct CatalogueIdentity {
    std::optional<std::string> label;  // Windows-1252; none without VERSAO.TXT (or with an empty one)
    platform::Sha256Digest digest{};
    std::vector<CatalogueFileDigest> files;  // in the order of kCatalogueFiles
    bool operator==(const CatalogueIdentity&) const = default;
};

// The digest of the three files' digests as the header says; files must be
// in the order of kCatalogueFiles.
platform::Sha256Digest catalogueDigest(const std::vector<CatalogueFileDigest>& files);

// Puts the files in the order of kCatalogueFiles and works out the digest.
// Throws when one of the three is missing or given twice (a fault of the
// caller's).
CatalogueIdentity makeCatalogueIdentity(std::vector<CatalogueFileDigest> files, std::optional<std::string> label);

// The SHA-256 of an open table's file: every byte of [0, SizeAtOpen()),
// read through the table's own open file in one sequential pass. stop, when
// given, is asked between reads; true abandons the pass (the result is then
// of no use). Read failures throw the table's errors; the caller checks the
// table unchanged after it, as after any read.
platform::Sha256Digest hashTableFile(const dbf::DbfTable& table, const std::function<bool()>& stop = {});

// The label of a catalogue folder (with its trailing separator): the first
// line of VERSAO.TXT, its blanks trimmed, cut to kCatalogueLabelMaxLength;
// none when the file is missing or the line empty. A file that is there but
// cannot be read throws the reader's error naming it.
std::optional<std::string> readCatalogueLabel(const platform::FilePath& folder);

// What is wrong with a label given to be written (qvd-catalogo --rotulo):
// empty, too long, or holding a line break or another control character.
// Empty when it can be written. Windows-1252.
std::string catalogueLabelProblem(std::string_view label);
// VERSAO.TXT's whole content for a label.
std::string catalogueLabelFileText(std::string_view label);

// The identity of a catalogue folder read on its own (qvd-catalogo
// --identidade): each file opened read-only and shared as a run opens it,
// hashed to its size at the open and checked unchanged after. Throws the
// reader's error, naming the file, when one cannot be read to its end.
CatalogueIdentity catalogueIdentity(const platform::FilePath& folder);

} // namespace ledra::validation
