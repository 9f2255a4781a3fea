/*
 * Puts fuzz inputs on disk where a table reader can open them by path, cuts an input into its
 * parts, and checks afterwards that the reader let go of the files. It also builds a small rule
 * catalogue and submissions to go with it. Both come from the same Rule tables, so a column's
 * name, order and width agree between the catalogue and the files it describes. The check for
 * released files belongs after the table under test has been closed. A failed setup aborts the
 * process instead of returning an error.
 */
#include "fuzz/FuzzSupport.h"

#include "rulebook/Kind.h"

#include "dbf/DbfWriter.h"
#include "tests/support/CatalogueWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

namespace ledra::fuzz {

namespace {

// Ends in abort so that a fuzzer or a test records a crash with its input. The flush comes first
// because abort does not promise to write out buffered text.
[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "fuzz support: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// Owns the folder from construction to normal exit. abort runs no destructors, so after die the
// folder and the last files written stay on disk.
struct Scratch {
    std::string folder;
    Scratch() {
        std::string base;
        // A variable set to empty text counts as not set. An error from creating the folder is not
        // looked at here, because mkdtemp then fails and reports the same path.
        if (const char* env = std::getenv("QVD_FUZZ_SCRATCH"); env && *env) {
            base = env;
            std::error_code ec;
            std::filesystem::create_directories(base, ec);
        } else if (::access("/dev/shm", W_OK) == 0) {
            base = "/dev/shm";
        } else {
            base = std::filesystem::temp_directory_path().string();
        }
        // mkdtemp replaces the six X in place, so the string must be writable and holds the real
        // name afterwards. Each process gets its own folder, and parallel fuzz jobs do not
        // overwrite each other's files.
        std::string pattern = base + "/qvd-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) die("cannot create a scratch folder under " + base);
        folder = pattern + "/";
    }
    ~Scratch() {
        std::error_code ec;
        // The overload with an error code is used because an exception leaving a destructor would
        // terminate the program.
        std::filesystem::remove_all(folder, ec);
    }
};

} // namespace

const std::string& scratchFolder() {
    // Made on the first call and kept until exit, so the reference stays valid for callers that
    // build their own static paths from it.
    static Scratch scratch;
    return scratch.folder;
}

void writeBytes(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) die("cannot create " + path);
    std::size_t done = 0;
    // write may take fewer bytes than it was offered, so the loop goes on from where it stopped.
    // Empty input skips the loop and leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) die("cannot write " + path);
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// The result is ignored on purpose: callers also use this for files that may not exist, such as
// the memo of an earlier input.
void removeFile(const std::string& path) { ::unlink(path.c_str()); }

void requireReleased(const std::string& path) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return;  // not there: nothing can hold it

    // A table closes every descriptor it opened. This process never forks,
    // so with no descriptor of its own on the file it holds no lock on it
    // either, whatever the kernel's lock table says at this instant.
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(fds);
        while (const dirent* e = ::readdir(fds)) {
            // Skips "." and ".." and the descriptor opendir itself holds for this listing.
            if (e->d_name[0] == '.' || std::atoi(e->d_name) == own) continue;
            struct stat st {};
            // Flag 0 follows the /proc link to the open file itself. Device and inode are compared
            // together, since an inode number is unique only within its device; this finds the
            // file under whatever path it was opened.
            if (::fstatat(own, e->d_name, &st, 0) == 0 && st.st_dev == target.st_dev
                && st.st_ino == target.st_ino) {
                ::closedir(fds);
                die("a table left descriptor " + std::string(e->d_name) + " of " + path + " open");
            }
        }
        ::closedir(fds);
    }

    // And no lock of anybody's may be left on it: what a writer would take
    // must be granted. Only EWOULDBLOCK means another holder; a lock that
    // close() released can still show for a moment when some other task
    // held a reference to the open file (a reader of /proc, say), so that is
    // given a little time, and every other failure is named as it is.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    int err = 0;
    // 200 attempts with 5000 microseconds between them give a lock about one second to disappear
    // before it is reported.
    for (int attempt = 0; attempt < 200; ++attempt) {
        // A flock lock belongs to one open() of a file, so the fresh descriptor conflicts with a
        // lock held through another one even inside this process. LOCK_NB makes the call answer
        // instead of waiting.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::flock(fd, LOCK_UN);
            ::close(fd);
            return;
        }
        // Saved at once because usleep and close may change errno before the message is built.
        err = errno;
        if (err != EWOULDBLOCK && err != EINTR && err != ENOMEM && err != ENOLCK) break;
        ::usleep(5000);
    }
    ::close(fd);
    die("a table left " + path + " held (flock: " + std::strerror(err) + ", errno " + std::to_string(err) + ")");
}

std::uint8_t InputReader::byte() {
    // Past the end the answer is 0 and at_ stays put, so even an empty input yields a usable
    // options byte.
    if (at_ >= size_) return 0;
    return static_cast<std::uint8_t>(data_[at_++]);
}

std::string_view InputReader::piece() {
    const std::size_t lo = byte();
    const std::size_t hi = byte();
    // The low byte comes first: 0x05 0x01 means 5 + 256 = 261 bytes. With only 100 bytes left the
    // piece is those 100, and with no prefix left it is empty.
    std::size_t n = lo | (hi << 8);
    // at_ never passes size_, so the subtraction cannot wrap. The view returned points into the
    // caller's input and is valid only as long as that is.
    if (n > size_ - at_) n = size_ - at_;
    std::string_view out(data_ + at_, n);
    at_ += n;
    return out;
}

std::string_view InputReader::rest() {
    std::string_view out(data_ + at_, size_ - at_);
    at_ = size_;
    return out;
}

// The options go in without a length, so the reader must know how many bytes to take. A first
// piece of 300 bytes gets the prefix 0x2C 0x01; the last piece needs none, as it runs to the end.
std::string joinInput(std::string_view options, std::string_view first, std::string_view rest) {
    if (first.size() > 0xFFFF) die("a seed piece is longer than its 16-bit length");
    std::string out(options);
    out += static_cast<char>(first.size() & 0xFF);
    out += static_cast<char>(first.size() >> 8);
    out += first;
    out += rest;
    return out;
}

namespace {

using dbf::DbfWriter;
using dbf::FieldSpec;

// One structure row as the catalogue file holds it.
struct Rule {
    // Not owned: the pointers refer to literals or to the names in the kind table, which must
    // outlive the rule.
    const char* campo;
    int tipo, tamanho, dominio, nulo, data, zeros, ordem, zerosesq;
    const char* depende = "";
};

// Only the fourth row's name depends on the kind. The values in activeFile are matched to these
// rows by position, so a row added, removed or moved here needs the same change there.
std::vector<Rule> activeRules(int kind) {
    const char* start = validation::kindOf(kind).startField;
    return {
        {"COD_EMP", 1, 5, 0, 0, 0, 0, 1, 1},
        {"CPF", 1, 11, 0, 0, 0, 0, 2, 1},
        {"DATA_NASC", 1, 8, 0, 1, 1, 0, 3, 0},
        {start, 1, 8, 0, 0, 1, 1, 4, 0},
        {"PRODUTO", 1, 3, 1, 0, 0, 0, 5, 0},
        {"SEXO", 1, 1, 1, 0, 0, 0, 6, 0},
        {"QTD", 3, 0, 1, 1, 0, 0, 7, 0, "SEXO"},
        {"VALOR", 6, 0, 0, 0, 0, 0, 8, 0},
        {"CAPITAL", 25, 0, 1, 0, 0, 0, 9, 0},
        {"DT_REF", 9, 0, 0, 0, 1, 0, 10, 0},
        {"ATIVO", 5, 0, 0, 0, 0, 0, 11, 0},
    };
}

// MOT_SAIDA is two characters wide for an income kind and three otherwise; exitsFile picks its
// codes by the same test so that they fit.
std::vector<Rule> exitsRules(int kind) {
    return {
        {"COD_EMP", 1, 5, 0, 0, 0, 0, 1, 1},
        {"CPF", 1, 11, 0, 0, 0, 0, 2, 1},
        {"DATA_NASC", 1, 8, 0, 1, 1, 0, 3, 0},
        {"DAT_EVENTO", 1, 8, 0, 0, 1, 1, 4, 0},
        {"DATA_AVISO", 1, 8, 0, 0, 1, 0, 5, 0},
        {"MOT_SAIDA", 1, validation::kindOf(kind).income ? 2 : 3, 0, 0, 0, 0, 6, 0},
        {"SEXO", 1, 1, 1, 0, 0, 0, 7, 0},
        {"PRODUTO", 1, 3, 1, 0, 0, 0, 8, 0},
        {"VALOR", 6, 0, 0, 1, 0, 0, 9, 0},
    };
}

// The DBF field that gives a rule's type and size.
FieldSpec fieldFor(const Rule& r) {
    // Only type 1 takes its width from the rule. The other rows carry a tamanho of 0, so their
    // widths are set here, for example 12 with 2 decimals for type 6.
    switch (r.tipo) {
    case 1: return {r.campo, 'C', r.tamanho};
    case 3: return {r.campo, 'N', 3};
    case 25: return {r.campo, 'N', 12};
    case 6: return {r.campo, 'N', 12, 2};
    case 9: return {r.campo, 'D', 8};
    case 5: return {r.campo, 'L', 1};
    default: return {r.campo, 'C', 10};
    }
}

// Values are matched to rules by position. deleted may be shorter than records, and a record it
// does not reach is written as a live one.
std::string submission(const std::vector<Rule>& rules,
                       const std::vector<std::vector<std::string>>& records,
                       const std::vector<bool>& deleted, int repeat) {
    std::vector<FieldSpec> fields;
    for (const auto& r : rules) fields.push_back(fieldFor(r));
    DbfWriter w(fields);
    // The whole set is repeated, not each record in turn: four records three times give twelve,
    // with the deleted one in the same place of each round.
    for (int n = 0; n < repeat; ++n)
        for (std::size_t i = 0; i < records.size(); ++i)
            w.addRecord(records[i], i < deleted.size() && deleted[i]);
    return w.bytes();
}

} // namespace

std::string catalogueStructureFile() {
    std::vector<test::RuleRow> rows;
    auto add = [&](const std::string& table, const char* ramo, const Rule& r, bool deleted) {
        test::RuleRow row;
        row.tabela = table;
        row.ramo = ramo;
        row.campo = r.campo;
        row.depende = r.depende;
        row.tipo = std::to_string(r.tipo);
        row.tamanho = std::to_string(r.tamanho);
        row.dominio = std::to_string(r.dominio);
        row.nulo = std::to_string(r.nulo);
        row.data = std::to_string(r.data);
        row.zeros = std::to_string(r.zeros);
        row.ordem = std::to_string(r.ordem);
        row.zerosesq = std::to_string(r.zerosesq);
        row.deleted = deleted;
        rows.push_back(row);
    };
    for (int kind = 0; kind < 4; ++kind) {
        const validation::Kind& names = validation::kindOf(kind);
        const auto active = activeRules(kind);
        const auto exits = exitsRules(kind);
        // Names padded with blanks still apply; so does a deleted row.
        for (std::size_t i = 0; i < active.size(); ++i)
            add(i == 0 ? std::string(" ") + names.activeTable + " " : names.activeTable, "LEDRA", active[i],
                i == 2);
        // Here the product line is the padded text, where the active rows above pad a table name.
        for (const auto& r : exits) add(names.exitsTable, " LEDRA", r, false);
    }
    // Rows of another product line never apply.
    add("AT_SOB", "ledra", {"EXTRA", 1, 4, 0, 0, 0, 0, 12, 0}, false);
    // Both EXTRA rows are numbered just after the last real row, 12 after 11 and 10 after 9. The
    // submissions have no such field.
    add("SA_SOB", "OUTRO", {"EXTRA", 1, 4, 0, 0, 0, 0, 10, 0}, false);
    return test::tabelasBytes(rows);
}

std::string catalogueDomainFile() {
    std::vector<test::DomainRow> rows;
    for (int kind = 0; kind < 4; ++kind) {
        const validation::Kind& names = validation::kindOf(kind);
        for (const char* t : {names.activeTable, names.exitsTable}) {
            for (const char* p : {"VGA", "VGB", "PGB"}) rows.push_back({t, "PRODUTO", p, ""});
            rows.push_back({t, "SEXO", "M", ""});
            rows.push_back({t, "SEXO", "F", ""});
        }
        // QTD depends on SEXO, so each value is allowed only beside its own letter: 1 with M, 2
        // with F. The 3 below is a deleted row, and the last record of activeFile carries that
        // value.
        rows.push_back({names.activeTable, "QTD", "1", "M"});
        rows.push_back({names.activeTable, "QTD", "2", "F"});
        rows.push_back({names.activeTable, "QTD", "3", "M", "LEDRA", true});
        rows.push_back({names.activeTable, "CAPITAL", "0", ""});
    }
    // The second record of activeFile has this product, which is listed only for another line.
    // Reading the list without regard to the line would therefore accept it.
    rows.push_back({"AT_SOB", "PRODUTO", "XYZ", "", "OUTRO"});
    return test::anexosBytes(rows);
}

std::string companyListFile() {
    return test::companyBytes({{kCompanyCode, "Seguradora de Teste S.A.", "2024", "2024"},
                               {"00456", "Outra Companhia de Seguros", "2023", "2024"}});
}

// The folder must already exist, and its name must end with a separator because the file names are
// simply appended.
void writeCatalogue(const std::string& folder) {
    writeBytes(folder + "tabelas.dbf", catalogueStructureFile());
    writeBytes(folder + "anexos.dbf", catalogueDomainFile());
    writeBytes(folder + "DadosOrn.DBF", companyListFile());
}

// The records differ in what they exercise: the first is regular, the second has an empty birth
// date and 99999999 as start, the third is deleted, and the fourth has a short CPF, a birth date
// after its start and an unreadable logical value.
std::string activeFile(int kind, int repeat) {
    return submission(
        activeRules(kind),
        {
            {kCompanyCode, "52998224725", "19800115", "20100301", "VGA", "M", "1", "1500.50", "0",
             "20240131", "T"},
            {kCompanyCode, "12345678900", "", "99999999", "XYZ", "F", "2", "0.00", "100",
             "20240229", "F"},
            {kCompanyCode, "52998224725", "19750101", "20000101", "VGB", "M", "1", "1", "0",
             "20240101", "T"},
            {kCompanyCode, "1234", "20300101", "20200101", "vgc", "x", "3", "-2.5", "0",
             "20241231", "?"},
        },
        {false, false, true, false}, repeat);
}

// Covers other cases than the active file: an event date of 99999999 with an empty VALOR, a birth
// date after the event with a notice date of four digits, and a notice in month 13 with an empty
// SEXO. The empty list of flags leaves every record live.
std::string exitsFile(int kind, int repeat) {
    const bool income = validation::kindOf(kind).income;
    return submission(
        exitsRules(kind),
        {
            {kCompanyCode, "52998224725", "19700101", "20240315", "20240320", income ? "1" : "100",
             "M", "VGB", "10.5"},
            {kCompanyCode, "52998224725", "19600101", "99999999", "20240707", income ? " 2" : "300",
             "f", "VGA", ""},
            {kCompanyCode, "11111111111", "20250101", "20240101", "2024", income ? "3" : "200",
             "F", "PGB", "1"},
            {kCompanyCode, "52998224725", "19500101", "20240101", "20241301", income ? "12" : "900",
             "", "VGA", "2"},
        },
        {}, repeat);
}

} // namespace ledra::fuzz
