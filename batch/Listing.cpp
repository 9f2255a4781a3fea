// Finding a batch's submissions: in folders, by their tables' names, or in a
// manifest.
#include "batch/Batch.h"

#include "base/Error.h"
#include "cli/Options.h"
#include "platform/Encoding.h"
#include "platform/ReadOnlyFile.h"
#include "platform/Sha256.h"
#include "rulebook/Kind.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace ledra::batch {
namespace fs = std::filesystem;
namespace {

using platform::utf8Text;

// Folds ASCII letters only. Bytes above 127 pass through untouched, so UTF-8 sequences in a name
// stay whole, but accented letters keep their case.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Error texts travel in CP1252, so the system's message is converted here; failureOf in the batch
// program turns them back into UTF-8 for printing.
std::string systemReason(const std::error_code& ec) { return platform::utf8ToCp1252(ec.message()); }

[[noreturn]] void cannotRead(const fs::path& folder, const std::error_code& ec) {
    throw Error(platform::utf8ToCp1252("qvd-lote: não foi possível ler a pasta '" + platform::pathTextUtf8(utf8Text(folder))
                                       + "'"),
                systemReason(ec));
}

// What a name in a folder is to the batch.
struct NameMeaning {
    // -1 says the name is not a table's. listFolders tests this before receiptKind, and uses the
    // code as the key of its table map.
    int kind = -1;
    validation::Role role = validation::Role::None;
    int receiptKind = -2;  // -1: "comprovante.json"; 0..3: "comprovante-<n>.json"
};

// Compares folded names on both sides, so a table is recognised in either case of letters. A table
// match returns at once; a receipt match is kept in m, and a name that matches nothing leaves the
// defaults: kind -1, receiptKind -2. The receipt number must be the plain code, so
// "comprovante-2.json" matches kind 2 and "comprovante-02.json" matches none.
NameMeaning meaningOf(const std::string& fileName) {
    NameMeaning m;
    const std::string name = lower(fileName);
    for (const validation::Kind& k : validation::kKinds) {
        if (name == lower(k.activeTable) + ".dbf") return {k.code, validation::Role::Active, -2};
        if (name == lower(k.exitsTable) + ".dbf") return {k.code, validation::Role::Exits, -2};
        if (name == "comprovante-" + std::to_string(k.code) + ".json") m.receiptKind = k.code;
    }
    if (name == "comprovante.json") m.receiptKind = -1;
    return m;
}

// What one folder holds that matters to the batch. Lists rather than single paths are kept because
// a case-sensitive file system can hold several names that fold to the same one, and that has to
// be reported as a problem instead of picking one silently.
struct FolderFiles {
    // [kind][0 active, 1 exits]: every file of that name (in any case).
    std::map<int, std::array<std::vector<fs::path>, 2>> tables;
    // Keyed like NameMeaning::receiptKind: -1 for the unnumbered receipt, otherwise the kind's
    // code.
    std::map<int, std::vector<fs::path>> receipts;
};

// The empty case serves the root folder itself, whose relative path is empty: joinId("lote1", "")
// is "lote1", without a trailing slash.
std::string joinId(const std::string& a, const std::string& b) { return b.empty() ? a : a + "/" + b; }

std::string hexDigestOf(std::string_view bytes) { return platform::hexText(platform::sha256(bytes)); }

// Orders by the bytes of the identifier, which does not depend on locale or on the order a folder
// was walked in.
void sortById(std::vector<Entry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
}

} // namespace

// Works root by root in two passes: the walk gathers tables and receipts per relative folder, then
// one entry is made per kind found in a folder. Bad roots throw UsageError and an unreadable
// folder throws Error, ending the listing. A missing or duplicated table is instead stored in the
// entry's error, so the other submissions still run.
Listing listFolders(const std::vector<std::string>& rootsUtf8, const std::optional<std::string>& skipUtf8) {
    Listing listing;
    listing.source = "pastas";
    std::optional<fs::path> skip;
    if (skipUtf8) skip = platform::FilePath::fromUtf8(*skipUtf8).native;
    std::map<std::string, std::string> rootNames;  // name -> as given
    for (const std::string& rootUtf8 : rootsUtf8) {
        const fs::path root = platform::FilePath::fromUtf8(rootUtf8).native;
        std::error_code ec;
        if (!fs::is_directory(root, ec))
            throw UsageError("a pasta '" + platform::pathTextUtf8(rootUtf8) + "' não existe ou não é uma pasta");
        // "/dados/lote1/" has an empty last component after normalising, so its parent path
        // "/dados/lote1" is taken and the name becomes "lote1". Making the path absolute first
        // gives a root such as "." a real name too.
        fs::path whole = fs::absolute(root, ec).lexically_normal();
        if (!whole.has_filename()) whole = whole.parent_path();
        const std::string rootName = utf8Text(whole.filename());
        if (rootName.empty())
            throw UsageError("a pasta '" + platform::pathTextUtf8(rootUtf8) + "' não tem nome que identifique seus envios");
        // Identifiers begin with the root's last name, not its full path. Two roots such as
        // "/a/envios" and "/b/envios" could therefore produce equal identifiers and share output
        // folders, so they are refused before the second is walked.
        if (const auto [at, fresh] = rootNames.emplace(rootName, rootUtf8); !fresh)
            throw UsageError("as pastas '" + platform::pathTextUtf8(at->second) + "' e '" + platform::pathTextUtf8(rootUtf8)
                             + "' têm o mesmo nome, e os identificadores dos envios começam por ele");

        std::map<fs::path, FolderFiles> folders;
        folders[fs::path()];  // the root itself, relative
        // With no options set, the walk does not follow links to directories, and a folder without
        // read permission is reported as an error instead of being skipped.
        fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
        if (ec) cannotRead(root, ec);
        for (const fs::recursive_directory_iterator end; it != end;) {
            const fs::directory_entry& e = *it;
            const fs::path rel = e.path().lexically_relative(root);
            std::error_code sec;
            // symlink_status looks at the link itself, so a link to a directory does not count as
            // a folder here, in step with the iterator, which does not enter it.
            const bool folder = e.symlink_status(sec).type() == fs::file_type::directory;
            // Keeps the outputs of an earlier batch, which include files named like receipts, out
            // of the listing when the output folder lies below a root. If the output folder does
            // not exist yet, equivalent reports an error through sec and gives false, so the walk
            // simply goes on.
            if (folder && skip && fs::equivalent(e.path(), *skip, sec)) {
                it.disable_recursion_pending();
            } else {
                const NameMeaning m = meaningOf(utf8Text(e.path().filename()));
                // Indexing creates the folder's record even when this name turns out to mean
                // nothing. Records without tables are dropped in the second pass.
                FolderFiles& files = folders[rel.parent_path()];
                if (m.kind >= 0) {
                    // A folder of a table's name is that table, one that
                    // cannot be read: its run says so.
                    files.tables[m.kind][m.role == validation::Role::Active ? 0 : 1].push_back(e.path());
                    if (folder) it.disable_recursion_pending();
                } else if (m.receiptKind >= -1 && !folder) {
                    files.receipts[m.receiptKind].push_back(e.path());
                }
            }
            it.increment(ec);
            if (ec) cannotRead(e.path(), ec);
        }

        for (auto& [rel, files] : folders) {
            // A receipt alone makes no submission: without at least one table the folder yields no
            // entry.
            if (files.tables.empty()) continue;
            const std::string folderId = joinId(rootName, slashedUtf8(rel));
            // A folder with two or more kinds needs distinct identifiers and output folders. With
            // kinds 0 and 1 in "lote1/a" the entries become "lote1/a#0" and "lote1/a#1", each
            // writing to a subfolder named after its active table. With one kind both are just
            // "lote1/a".
            const bool several = files.tables.size() > 1;
            for (auto& [kind, pair] : files.tables) {
                const validation::Kind& k = validation::kindOf(kind);
                Entry entry;
                entry.kind = kind;
                entry.id = several ? folderId + "#" + std::to_string(kind) : folderId;
                entry.outputFolder = several ? folderId + "/" + k.activeTable : folderId;
                const auto shown = [&](const fs::path& p) {
                    return joinId(rootName, slashedUtf8(p.lexically_relative(root)));
                };
                for (int role = 0; role < 2; ++role) {
                    std::vector<fs::path>& found = pair[static_cast<std::size_t>(role)];
                    std::sort(found.begin(), found.end());
                    const char* table = role == 0 ? k.activeTable : k.exitsTable;
                    const char* roleName = role == 0 ? "ativos" : "saídas";
                    std::string problem;
                    if (found.empty())
                        problem = std::string("falta o arquivo de ") + roleName + " " + table + ".DBF";
                    else if (found.size() > 1)
                        problem = std::string("há mais de um arquivo de ") + roleName + " " + table
                                  + ".DBF na pasta (nomes que só diferem em maiúsculas)";
                    // The first problem is the one kept, so a missing active table wins over a
                    // missing exits table. The loop still goes on to the other role, so its path
                    // is filled in and appears in the row.
                    if (!problem.empty()) {
                        if (entry.error.empty()) entry.error = problem;
                        continue;
                    }
                    (role == 0 ? entry.active : entry.exits) = platform::FilePath::fromNative(found.front());
                    (role == 0 ? entry.activeShown : entry.exitsShown) = shown(found.front());
                }
                // The name looked for depends on the number of kinds: the numbered receipt when
                // there are several, the unnumbered one when there is a single kind. A receipt
                // under the other name is not used.
                const auto receipts = files.receipts.find(several ? kind : -1);
                if (receipts != files.receipts.end()) {
                    std::sort(receipts->second.begin(), receipts->second.end());
                    // Two receipts that differ only in case make the whole submission an error,
                    // though the first in sorted order is still recorded and shown.
                    if (receipts->second.size() > 1 && entry.error.empty())
                        entry.error = "há mais de um comprovante na pasta (nomes que só diferem em maiúsculas)";
                    entry.receipt = platform::FilePath::fromNative(receipts->second.front());
                    entry.receiptShown = shown(receipts->second.front());
                }
                listing.entries.push_back(std::move(entry));
            }
        }
    }
    // Sorting comes before the digest, because the digest must not depend on the order in which
    // the file system lists names.
    sortById(listing.entries);
    // The digest covers identifiers, kinds and shown paths, not the contents of the files. Since
    // shown paths start at the root's name, two machines that mount the same tree at different
    // places get the same digest, which the join compares between parts.
    std::string lines;
    for (const Entry& e : listing.entries)
        lines += e.id + '\t' + std::to_string(e.kind) + '\t' + e.activeShown + '\t' + e.exitsShown + '\t' + e.receiptShown + '\n';
    listing.digest = hexDigestOf(lines);
    return listing;
}

// Returns the problem in words, or an empty text when the identifier can be used. The identifier
// becomes a path below the output folder, so each name between slashes is checked: refusing a
// leading dot also rules out "..", and the permitted characters exclude backslash and colon.
std::string identifierProblem(std::string_view id) {
    if (id.empty()) return "o identificador está vazio";
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = id.find('/', start);
        const std::string_view name = id.substr(start, slash == std::string_view::npos ? id.npos : slash - start);
        // Catches "a//b", a leading slash and a trailing one. For "a/" the second round starts at
        // the end of the text and takes an empty name.
        if (name.empty()) return "o identificador tem um nome vazio entre barras";
        for (const char c : name) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
                            || c == '.';
            if (!ok) return "o identificador só pode ter letras, dígitos, \"-\", \"_\", \".\" e \"/\" entre nomes";
        }
        if (name.front() == '.') return "um nome do identificador começa por \".\"";
        if (name.back() == '.') return "um nome do identificador termina em \".\"";
        // Windows reserves device names with an extension as well, so the part before the first
        // dot is compared: "NUL.txt" gives "nul" and is refused. The check applies on every
        // platform, so a manifest is accepted or refused alike everywhere.
        const std::string base = lower(name.substr(0, name.find('.')));
        static const std::set<std::string> devices = {"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                                      "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                                      "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
        if (devices.count(base)) return "um nome do identificador é um nome de dispositivo do Windows (" + std::string(name) + ")";
        if (slash == std::string_view::npos) return {};
        start = slash + 1;
    }
}

namespace {

// The manifest's lines as CSV records: quoted fields may hold the separator,
// quotes (doubled) and line breaks. Each record keeps the line it began on.
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
};

// Scans the text once with a single index; quoted and unquoted stretches append to the same field.
// With ';' as separator, a;"b;c" gives the fields a and b;c. A separator at the very end still
// yields a last empty field, and an unclosed quote throws UsageError naming the line the record
// began on.
std::vector<CsvRecord> csvRecords(std::string_view text, char separator, const std::string& manifestName) {
    std::vector<CsvRecord> records;
    std::size_t i = 0;
    int line = 1;
    while (i < text.size()) {
        CsvRecord record;
        record.line = line;
        std::string field;
        bool lineEnd = false;
        while (!lineEnd) {
            if (i < text.size() && text[i] == '"') {
                ++i;
                for (;;) {
                    if (i >= text.size())
                        throw UsageError("manifesto '" + manifestName + "', linha " + std::to_string(record.line)
                                         + ": aspas sem fechamento");
                    if (text[i] == '"') {
                        // A doubled quote inside quotes stands for one quote character and does
                        // not close the field.
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // Line breaks inside quotes belong to the field but must still be counted, or
                    // the line numbers in later messages would fall behind the file.
                    if (text[i] == '\n') ++line;
                    field += text[i++];
                }
            }
            while (i < text.size() && text[i] != separator && text[i] != '\n' && text[i] != '\r') field += text[i++];
            record.fields.push_back(std::move(field));
            // A moved-from string has unspecified contents, so it is cleared before it collects
            // the next field.
            field.clear();
            if (i >= text.size()) {
                lineEnd = true;
            } else if (text[i] == separator) {
                ++i;
            } else {
                // "\r\n" counts as one line end, and a lone "\r" or "\n" also ends the record.
                if (text[i] == '\r') ++i;
                if (i < text.size() && text[i] == '\n') ++i;
                ++line;
                lineEnd = true;
            }
        }
        // Blank lines are dropped, but they were counted above, so later records keep their true
        // line numbers. A line of bare separators has several fields and is kept.
        const bool blank = record.fields.size() == 1 && record.fields[0].find_first_not_of(" \t") == std::string::npos;
        if (!blank) records.push_back(std::move(record));
    }
    return records;
}

std::string trimmed(std::string_view s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const auto b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

} // namespace

// Gives one spelling of a relative path for identifiers and summaries. The replacement is limited
// to Windows, because elsewhere a backslash is an ordinary character in a file name.
std::string slashedUtf8(const fs::path& path) {
    std::string s = utf8Text(path);
#ifdef _WIN32
    std::replace(s.begin(), s.end(), '\\', '/');
#endif
    return s;
}

// The 'what' text is the object of the message, such as "o manifesto". An open or read failure
// becomes an Error carrying that message and the reason.
std::string readWholeFile(const platform::FilePath& path, const std::string& what) {
    const std::string cannot = "qvd-lote: não foi possível ler " + what + " '" + platform::pathTextUtf8(utf8Text(path.native)) + "'";
    platform::ReadOnlyFile file;
    if (!file.open(path)) throw Error(platform::utf8ToCp1252(cannot), file.failureReason());
    std::string text;
    try {
        char buffer[1 << 16];
        for (;;) {
            const std::size_t n = file.readAt(text.size(), buffer, sizeof buffer);
            if (n == 0) break;
            text.append(buffer, n);
        }
        // Reading stops at the first empty read, then the total is compared with the file's size.
        // A mismatch is thrown as a ReadFailure so that the handler just below words it like other
        // read errors.
        if (file.size() != text.size()) throw platform::ReadFailure(0, "o arquivo mudou enquanto era lido");
    } catch (const platform::ReadFailure& e) {
        throw Error(platform::utf8ToCp1252(cannot), e.what());
    }
    return text;
}

// Problems with the header, identifier or kind throw and refuse the whole manifest, since the
// batch could not tell what was asked. A line that lacks a file path becomes an entry with an
// error, and the rest of the batch can run.
Listing readManifest(const std::string& pathUtf8) {
    const platform::FilePath path = platform::FilePath::fromUtf8(pathUtf8);
    const std::string name = platform::pathTextUtf8(pathUtf8);
    std::string text = readWholeFile(path, "o manifesto");
    Listing listing;
    listing.source = "manifesto";
    // Taken over the raw bytes, before a byte order mark is removed, so parts of one batch must be
    // given byte-identical manifests to be joined.
    listing.digest = hexDigestOf(text);
    std::string_view body = text;
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    const std::string_view header = body.substr(0, body.find_first_of("\r\n"));
    // One semicolon in the header line settles the separator for the whole file; otherwise it is a
    // comma.
    const char separator = header.find(';') != std::string_view::npos ? ';' : ',';
    const std::vector<CsvRecord> records = csvRecords(body, separator, name);
    // Builds the exception without throwing it; the callers write the throw themselves, which
    // keeps the control flow visible.
    const auto rowError = [&](int line, const std::string& what) {
        return UsageError("manifesto '" + name + "', linha " + std::to_string(line) + ": " + what);
    };
    if (records.empty()) throw UsageError("manifesto '" + name + "' vazio: falta o cabeçalho identificador,tipo,ativos,saidas,comprovante");
    // Maps a folded column name to its position, so columns may come in any order. "comprovante"
    // may be left out; the other four are required.
    std::map<std::string, std::size_t> column;
    for (std::size_t c = 0; c < records[0].fields.size(); ++c) {
        const std::string h = lower(trimmed(records[0].fields[c]));
        if (h != "identificador" && h != "tipo" && h != "ativos" && h != "saidas" && h != "comprovante")
            throw rowError(records[0].line, "coluna desconhecida '" + trimmed(records[0].fields[c])
                                                + "' (o cabeçalho é identificador,tipo,ativos,saidas,comprovante)");
        if (!column.emplace(h, c).second) throw rowError(records[0].line, "coluna '" + h + "' repetida");
    }
    for (const char* needed : {"identificador", "tipo", "ativos", "saidas"})
        if (!column.count(needed))
            throw rowError(records[0].line, std::string("falta a coluna '") + needed
                                                + "' (o cabeçalho é identificador,tipo,ativos,saidas,comprovante)");

    const fs::path folder = path.native.parent_path();
    // Relative paths are taken from the manifest's own folder, not the current one. A manifest
    // named without a folder leaves them unchanged, which amounts to the same place.
    const auto besideManifest = [&](const std::string& value) {
        const fs::path p = platform::FilePath::fromUtf8(value).native;
        return platform::FilePath::fromNative(folder.empty() || p.is_absolute() ? p : folder / p);
    };
    std::map<std::string, int> seen;  // folded identifier -> line
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& rec = records[r];
        // Extra fields are refused, as they often mean an unquoted separator that shifted the
        // columns. Missing ones at the end are accepted and read as empty.
        if (rec.fields.size() > records[0].fields.size())
            throw rowError(rec.line, "a linha tem mais campos que o cabeçalho");
        const auto field = [&](const char* col) -> std::string {
            const auto at = column.find(col);
            if (at == column.end() || at->second >= rec.fields.size()) return {};
            return trimmed(rec.fields[at->second]);
        };
        Entry e;
        e.id = field("identificador");
        if (const std::string problem = identifierProblem(e.id); !problem.empty())
            throw rowError(rec.line, problem + " ('" + platform::pathTextUtf8(e.id) + "')");
        // Identifiers are folded because "Envio1" and "envio1" would name the same output folder
        // on a file system that ignores case.
        if (const auto [at, fresh] = seen.emplace(lower(e.id), rec.line); !fresh)
            throw rowError(rec.line, "o identificador '" + e.id + "' repete o da linha " + std::to_string(at->second)
                                         + " (maiúsculas e minúsculas não distinguem identificadores)");
        const std::string tipo = field("tipo");
        const std::optional<int> kind = cli::parseKind(tipo);
        if (!kind)
            throw rowError(rec.line, "tipo inválido '" + platform::pathTextUtf8(tipo)
                                         + "' (use 0 a 3, sobrevivencia, morte, invalidez ou renda)");
        e.kind = *kind;
        e.outputFolder = e.id;
        e.activeShown = field("ativos");
        e.exitsShown = field("saidas");
        e.receiptShown = field("comprovante");
        if (e.activeShown.empty()) e.error = "falta o arquivo de ativos na linha do manifesto";
        else e.active = besideManifest(e.activeShown);
        if (e.exitsShown.empty()) {
            if (e.error.empty()) e.error = "falta o arquivo de saídas na linha do manifesto";
        } else {
            e.exits = besideManifest(e.exitsShown);
        }
        if (!e.receiptShown.empty()) e.receipt = besideManifest(e.receiptShown);
        listing.entries.push_back(std::move(e));
    }
    sortById(listing.entries);
    return listing;
}

// Reads the first 8 digest bytes as a big-endian number and takes it modulo n; with n = 4, a
// remainder of 2 belongs to part 3. It depends on the identifier alone, so separate machines agree
// without talking, and for k from 1 to n each identifier falls in exactly one part. n must be at
// least 1.
bool inPart(std::string_view id, int k, int n) {
    const platform::Sha256Digest d = platform::sha256(id);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | d[static_cast<std::size_t>(i)];
    return v % static_cast<std::uint64_t>(n) == static_cast<std::uint64_t>(k - 1);
}

} // namespace ledra::batch
