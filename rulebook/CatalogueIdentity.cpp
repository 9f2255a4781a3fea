/*
 * Works out which catalogue a folder holds. catalogueIdentity opens each file itself, hashes it
 * and passes the results with the label to makeCatalogueIdentity, which puts them in the fixed
 * order and hashes their text lines into one digest. hashTableFile does the hashing for a table
 * that is already open, without the checks for change that hashWholeFile makes. The label is read
 * and checked apart from all this and never enters a hash.
 */
#include "rulebook/CatalogueIdentity.h"

#include "base/Error.h"
#include "platform/Encoding.h"
#include "platform/ReadOnlyFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace ledra::validation {

namespace {

// One read of a pass: large enough that the library, not the calls, sets the
// pace; small enough to stay in the cache beside the walk's own reads.
constexpr std::size_t kHashChunk = 1 << 20;

std::string readError(const std::string& shown) {
    return "N\xE3o foi poss\xEDvel ler o arquivo \"" + shown + "\"";
}

Error changedError(const std::string& shown, const std::string& reason) {
    return Error("O arquivo \"" + shown + "\" mudou enquanto era lido", reason);
}

// The link itself is looked at, not its target, so a VERSAO.TXT that is a link to nothing counts
// as there and readCatalogueLabel reports it instead of giving no label.
bool isThere(const platform::FilePath& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path.native, ec).type() != std::filesystem::file_type::not_found
           && !ec;
}

// Every byte of an open file to its size at the open, then the file checked
// as it was: the digest is of the bytes that were there all along.
platform::Sha256Digest hashWholeFile(platform::ReadOnlyFile& file, const std::string& shown, std::uint64_t& size) {
    const auto before = file.stamp();
    // The size is fixed here for the whole pass, so bytes appended later are not asked for.
    size = before ? before->size : file.size();
    platform::Sha256 hash;
    std::vector<char> buffer(kHashChunk);
    for (std::uint64_t at = 0; at < size;) {
        // The last read is cut to what is left: 2,500,000 bytes are read as 1,048,576, 1,048,576
        // and 402,848. An empty file skips the loop and gets the digest of no bytes.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - at));
        std::size_t got = 0;
        try {
            got = file.readAt(at, buffer.data(), want);
        } catch (const platform::ReadFailure& e) {
            throw Error(readError(shown), e.what());
        }
        // want never reaches past the size taken at the start, so a short read means that the file
        // has lost its end.
        if (got < want) throw changedError(shown, "o arquivo diminuiu enquanto era lido");
        hash.update(buffer.data(), got);
        at += got;
    }
    // Without a stamp from both moments there is nothing to compare, and this test is passed over.
    if (const auto after = file.stamp(); before && after && !(*after == *before))
        throw changedError(shown, "o arquivo foi gravado por outro programa enquanto era lido");
    // The stamps speak of the open file alone. Another file put under the same name can leave them
    // equal, so the name is looked up again as well.
    const auto named = file.stateByName();
    if (!named) throw changedError(shown, "o arquivo foi removido ou renomeado enquanto era lido");
    if (!named->sameFile) throw changedError(shown, "outro arquivo tomou o lugar deste enquanto era lido");
    return hash.finish();
}

} // namespace

platform::Sha256Digest catalogueDigest(const std::vector<CatalogueFileDigest>& files) {
    platform::Sha256 hash;
    for (const CatalogueFileDigest& f : files)
        hash.update(f.name + ' ' + std::to_string(f.size) + ' ' + platform::hexText(f.sha256) + '\n');
    return hash.finish();
}

CatalogueIdentity makeCatalogueIdentity(std::vector<CatalogueFileDigest> files, std::optional<std::string> label) {
    CatalogueIdentity id;
    id.label = std::move(label);
    for (const char* name : kCatalogueFiles) {
        // A count of exactly one is what makes the find_if below safe to dereference. Names are
        // compared with letter case significant.
        const auto n = std::count_if(files.begin(), files.end(), [&](const CatalogueFileDigest& f) { return f.name == name; });
        if (n != 1) throw Error(std::string("identidade do cat\xE1logo: ") + name + (n ? " repetido" : " ausente"));
        id.files.push_back(*std::find_if(files.begin(), files.end(),
                                         [&](const CatalogueFileDigest& f) { return f.name == name; }));
    }
    // Each expected name has been found once by now, so a different total can only mean an extra
    // file under some other name.
    if (files.size() != kCatalogueFiles.size()) throw Error("identidade do cat\xE1logo: arquivo a mais");
    id.digest = catalogueDigest(id.files);
    return id;
}

platform::Sha256Digest hashTableFile(const dbf::DbfTable& table, const std::function<bool()>& stop) {
    platform::Sha256 hash;
    std::vector<char> buffer(kHashChunk);
    const std::uint64_t size = table.SizeAtOpen();
    for (std::uint64_t at = 0; at < size;) {
        // Asked before the first read too. An abandoned pass still returns a digest that looks
        // like any other, so the caller has to remember that it stopped.
        if (stop && stop()) break;
        // The full buffer is asked for even near the end, so the digest relies on ReadRaw giving
        // nothing past SizeAtOpen.
        const std::size_t got = table.ReadRaw(at, buffer.data(), buffer.size());
        if (got == 0) break;  // cannot be: ReadRaw throws short of the size
        hash.update(buffer.data(), got);
        at += got;
    }
    return hash.finish();
}

std::optional<std::string> readCatalogueLabel(const platform::FilePath& folder) {
    const platform::FilePath path = folder + kCatalogueLabelFile;
    platform::ReadOnlyFile file;
    if (!file.open(path)) {
        if (!isThere(path)) return std::nullopt;
        throw Error(readError(path.text), file.failureReason());
    }
    std::string head(4096, '\0');
    try {
        head.resize(file.readAt(0, head.data(), head.size()));
    } catch (const platform::ReadFailure& e) {
        throw Error(readError(path.text), e.what());
    }
    // A label saved by an editor as UTF-8 may start with its mark.
    if (head.rfind("\xEF\xBB\xBF", 0) == 0) head.erase(0, 3);
    std::string_view line(head);
    // find gives npos, the largest value, for a break that is absent, so min picks whichever comes
    // first, or the whole text when there is none. " Base 7\r\nnota" is cut at 7 and trimmed to
    // "Base 7".
    line = line.substr(0, std::min(line.find('\n'), line.find('\r')));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty()) return std::nullopt;
    return platform::pathTextOfCp1252(line.substr(0, kCatalogueLabelMaxLength));
}

std::string catalogueLabelProblem(std::string_view label) {
    // Refusing blanks alone here also ensures that front and back below have a character to look
    // at.
    if (label.empty() || label.find_first_not_of(" \t") == std::string_view::npos) return "o r\xF3tulo est\xE1 vazio";
    if (label.size() > kCatalogueLabelMaxLength)
        return "o r\xF3tulo tem mais de " + std::to_string(kCatalogueLabelMaxLength) + " caracteres";
    // A label that comes back altered holds a character the conversion does not keep.
    // readCatalogueLabel uses the same conversion, so it leaves an accepted label as it was.
    if (platform::pathTextOfCp1252(label) != label) return "o r\xF3tulo tem uma quebra de linha ou um caractere de controle";
    // Reading trims the ends, so such a label would not come back as given.
    if (label.front() == ' ' || label.back() == ' ' || label.front() == '\t' || label.back() == '\t')
        return "o r\xF3tulo come\xE7""a ou termina com um espa\xE7o";
    return {};
}

std::string catalogueLabelFileText(std::string_view label) { return std::string(label) + "\r\n"; }

CatalogueIdentity catalogueIdentity(const platform::FilePath& folder) {
    std::vector<CatalogueFileDigest> files;
    for (const char* name : kCatalogueFiles) {
        const platform::FilePath path = folder + name;
        platform::ReadOnlyFile file;
        if (!file.open(path)) throw Error(readError(path.text), file.failureReason());
        CatalogueFileDigest d;
        d.name = name;
        d.sha256 = hashWholeFile(file, path.text, d.size);
        files.push_back(std::move(d));
    }
    // A label file that is there but unreadable fails the whole identity, although the digest does
    // not depend on it.
    return makeCatalogueIdentity(std::move(files), readCatalogueLabel(folder));
}

} // namespace ledra::validation
