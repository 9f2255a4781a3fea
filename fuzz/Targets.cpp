#include "fuzz/Targets.h"

#include "dbf/DbfTable.h"
#include "base/Error.h"
#include "fuzz/FuzzSupport.h"
#include "listing/FindingListing.h"
#include "platform/Clock.h"
#include "rulebook/Catalogue.h"
#include "rulebook/CatalogueCheck.h"
#include "validation/PlanCheck.h"
#include "validation/Run.h"
#include "validation/RulePlan.h"
#include "validation/RunHost.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QVD_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVD_FUZZ_ASAN 1
#endif
#endif
#ifndef QVD_FUZZ_ASAN
#define QVD_FUZZ_ASAN 0
#endif
#if QVD_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace ledra::fuzz {

namespace {

// Reading every byte of a text is what lets the sanitizer see a view that
// points past its buffer; the sum keeps the reads from being optimised away.
volatile std::uint64_t g_sink = 0;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

void touch(std::string_view s) {
#if QVD_FUZZ_ASAN
    // The sanitizer answers for the whole range at once, which a byte loop
    // over the wide fields hostile files declare would not do cheaply.
    if (!s.empty() && __asan_region_is_poisoned(const_cast<char*>(s.data()), s.size()))
        finding("a text that reaches into memory it does not own");
    g_sink = g_sink + s.size();
#else
    std::uint64_t sum = 0;
    for (char c : s) sum += static_cast<unsigned char>(c);
    g_sink = g_sink + sum;
#endif
}

void touchValue(const dbf::Value& v) {
    std::visit(
        [](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string_view>) {
                touch(x);
            } else if constexpr (std::is_same_v<T, Date>) {
                if (!isValidDate(x.year, x.month, x.day)) finding("a date value that is no date");
                g_sink = g_sink + static_cast<std::uint64_t>(x.day);
            } else if constexpr (std::is_same_v<T, double>) {
                g_sink = g_sink + (x == x ? 1u : 0u);
            } else if constexpr (!std::is_same_v<T, std::monostate>) {
                g_sink = g_sink + static_cast<std::uint64_t>(x);
            }
        },
        v);
}

const FormatSettings& formatsFor(bool other) {
    static const FormatSettings brazilian = FormatSettings::brazilian();
    static const FormatSettings american = [] {
        FormatSettings fs;
        fs.decimalSeparator = '.';
        fs.thousandSeparator = ',';
        fs.shortDateFormat = "m/d/yy";
        fs.longTimeFormat = "h:n:s";
        return fs;
    }();
    return other ? american : brazilian;
}

struct Limits {
    std::uint64_t memoSize = 0;  // bound of every memo text
    bool companyList = false;
};

void readCurrentRecord(dbf::DbfTable& t, const Limits& lim) {
    const std::string_view rec = t.RecordBytes();
    if (!t.Eof() && rec.size() != static_cast<std::size_t>(t.RecordLength()))
        finding("the current record is not as long as the record length");
    touch(rec);
    g_sink = g_sink + (t.CurrentDeleted() ? 1u : 0u) + static_cast<std::uint64_t>(t.RecNo());
    for (int i = 0; i < t.FieldCount(); ++i) {
        dbf::DbfField& f = t.Fields(i);
        const bool null = f.IsNull();
        const std::string text = f.AsString();
        touch(std::string_view(text));
        if (f.AsStringView() != text) finding("AsString and AsStringView disagree");
        const dbf::Value v = f.AsVariant();
        touchValue(v);
        // The three ways of asking tell one story: a string value is the
        // text, and a null field has no value (a memo's is the empty text).
        if (const auto* sv = std::get_if<std::string_view>(&v); sv && *sv != text)
            finding("a string value that is not the field's text");
        if (null && !dbf::isNull(v) && !(f.DataType() == dbf::ftMemo && text.empty()))
            finding("a null field with a value");
        if (dbf::isNull(v) && !text.empty()) finding("a field without value but with a text");
        if (f.DataType() == dbf::ftMemo && text.size() > lim.memoSize)
            finding("a memo text longer than its memo file");
        if (lim.companyList && text.size() > static_cast<std::size_t>(dbf::DbfTable::FixedFieldCapacity))
            finding("a company-list text past the fixed field's capacity");
    }
}

// Open, walk every visible record reading every field three ways, close.
void walkTable(dbf::DbfTable& t, std::uint64_t fileSize, const Limits& lim, int passes) {
    try {
        t.Open();
    } catch (const Error&) {
        if (t.Active()) finding("a failed open left the table open");
        return;
    }
    if (lim.companyList && t.FieldCount() != 4) finding("the company list has not four fields");
    for (int i = 0; i < t.FieldCount(); ++i) {
        dbf::DbfField& f = t.Fields(i);
        touch(std::string_view(f.FullName()));
        if (f.FullName().empty() && !lim.companyList) finding("a field without a name");
        if (t.FindField(f.FullName()) != &f) finding("a field is not found by its own name");
    }
    if (t.FindField(std::string_view("\x01no such field")) != nullptr) finding("a field found by a name it lacks");
    try {
        t.FieldByName("\x01no such field");
        finding("FieldByName found a name the table lacks");
    } catch (const Error&) {
    }

    // A record takes at least one byte of the file, so no honest walk visits
    // more records than the file has bytes.
    const std::uint64_t bound = fileSize + 1;
    for (int pass = 0; pass < passes; ++pass) {
        if (pass) t.First();
        std::uint64_t visited = 0;
        for (; !t.Eof(); t.Next()) {
            if (++visited > bound) finding("the cursor does not reach the end of the table");
            // Later records add no new paths, only time: one-byte records
            // with fields 64 KiB wide cost hundreds of KiB of texts each.
            if (visited <= 32) readCurrentRecord(t, lim);
        }
        readCurrentRecord(t, lim);  // at the end: values must still be safe to ask for
        const std::int64_t count = t.RecordCount();
        if (count < 0) finding("a negative record count");
        // What the table tells of its size: part of one record at most.
        if (t.HeaderRecordCount() < 0 || t.PartialRecordBytes() < 0 || t.PartialRecordBytes() >= t.RecordLength())
            finding("a partial record that is no part of one record");
        if (!t.SkipDeleted() && visited != static_cast<std::uint64_t>(count))
            finding("the walk and the record count disagree");
        if (t.SkipDeleted() && visited > static_cast<std::uint64_t>(count))
            finding("more visible records than records");
    }
    t.Close();
    t.Close();
    if (t.Active()) finding("a closed table is still active");
}

} // namespace

int fuzzTable(const std::uint8_t* data, std::size_t size) {
    InputReader in(data, size);
    const std::uint8_t options = in.byte();
    const std::string_view table = in.piece();
    const std::string_view memo = in.rest();

    static const std::string path = scratchFolder() + "t.dbf";
    static const std::string dbt = scratchFolder() + "t.dbt";
    static const std::string fpt = scratchFolder() + "t.fpt";
    writeBytes(path, table);
    Limits lim;
    if (options & 2) {
        writeBytes(dbt, memo);
        writeBytes(fpt, memo);
        lim.memoSize = memo.size();
    } else {
        removeFile(dbt);
        removeFile(fpt);
    }

    dbf::DbfTable t("tbFuzz", (options & 1) != 0);
    t.SetFileName(path);
    t.SetFormats(&formatsFor((options & 4) != 0));
    walkTable(t, table.size(), lim, (options & 8) ? 2 : 1);
    requireReleased(path);
    requireReleased(dbt);
    requireReleased(fpt);
    return 0;
}

int fuzzCompanyList(const std::uint8_t* data, std::size_t size) {
    InputReader in(data, size);
    const std::uint8_t options = in.byte();
    const std::string_view table = in.rest();
    static const std::string path = scratchFolder() + "DadosOrn.DBF";
    writeBytes(path, table);

    dbf::DbfTable t("tbDadosOrn", (options & 1) != 0, validation::kCompanyFields);
    t.SetFileName(path);
    Limits lim;
    lim.companyList = true;
    walkTable(t, table.size(), lim, 1);
    requireReleased(path);
    return 0;
}

namespace {

// A host that keeps what the run writes, so the two paths of the record walk
// can be compared, and holds the run to the promises its interface makes.
class CheckingHost final : public validation::RunHost {
public:
    void clearReport() override {
        lines.clear();
        events += "clear\n";
    }
    void appendLine(std::string_view line) override {
        touch(line);
        lines.emplace_back(line);
    }
    void replaceLine(int index, std::string_view line) override {
        touch(line);
        if (index < 0 || static_cast<std::size_t>(index) >= lines.size())
            finding("the run replaced a line it never wrote");
        lines[static_cast<std::size_t>(index)].assign(line);
    }
    void setProgress(int position) override {
        if (position < 0 || position > 100) finding("a progress position outside 0 to 100");
        events += "progress " + std::to_string(position) + "\n";
    }
    void showMessage(std::string_view text) override {
        touch(text);
        events += "message ";
        events.append(text);
        events += "\n";
    }

    std::vector<std::string> lines;
    std::string events;  // clears, progress and message boxes, in order
};

// The findings hand out views into the run's buffers: each must be readable
// for the length it claims at the moment it is handed out. They are kept as
// the record-level listing has them, capped low, so that a run on several
// threads keeps some of a key and counts the rest.
class CheckingObserver final : public validation::FindingObserver {
public:
    explicit CheckingObserver(int kind) : listing_(rows_, listing::ListingFormat::JsonLines, kListed, kind) {}

    void onFinding(const validation::Finding& f) override {
        check(f);
        listing_.onFinding(f);
    }
    std::int64_t findingsUsedPerKey() const override { return kListed; }
    void onFindingsLeftOut(const validation::Finding& like, std::int64_t count) override {
        check(like);
        if (count <= 0) finding("findings left out by a count that is not positive");
        listing_.onFindingsLeftOut(like, count);
    }

    std::string finish(const std::optional<std::string>& runError) {
        listing_.finish(runError);
        return rows_.str();
    }

private:
    static constexpr std::int64_t kListed = 2;

    static void check(const validation::Finding& f) {
        touch(f.tableName);
        touch(f.fieldName);
        touch(f.value);
        touch(f.qualifier);
        touch(f.product);
        touch(f.comparedField);
        touch(f.comparedValue);
        touch(f.alsoComparedField);
        touch(f.expectedCompany);
        touch(f.expected.name);
        touch(f.found.name);
        touch(f.errorText);
        if (f.role != validation::Role::None && f.role != validation::Role::Active
            && f.role != validation::Role::Exits)
            finding("a finding of no file role");
        // A structure finding carries the catalogue's own position, whatever
        // number the catalogue holds; a record number comes from the file.
        if (f.recordNumber < 0) finding("a finding at a negative record number");
    }

    std::ostringstream rows_;
    listing::FindingListing listing_;
};

const platform::FixedClock& fixedClock() {
    static const platform::FixedClock clock(DateTime{{2025, 6, 30}, 14, 5, 9});
    return clock;
}

// What one run left behind, as far as the two paths must agree on it.
struct RunResult {
    std::vector<std::string> lines;
    std::string events;
    validation::RunOutcome outcome;
    std::string error;    // the text of the error that ended it
    std::string listing;  // with an observer: the findings, as listed
    bool operator==(const RunResult&) const = default;
};

RunResult runOnce(const validation::RunInput& input, const std::string& catalogFolder, bool observe,
                  int threads = 1) {
    validation::RunEnvironment env;
    env.threads = threads;
    env.catalogFolder = catalogFolder;
    env.formats = &formatsFor(false);
    env.clock = &fixedClock();
    CheckingObserver observer(input.kind);
    if (observe) env.observer = &observer;
    CheckingHost host;
    RunResult result;
    try {
        validation::executaCritica(input, env, host, &result.outcome);
        if (!result.outcome.completed) finding("a run that did not fail did not complete");
    } catch (const Error& e) {
        if (!result.outcome.error) finding("a run ended by an error without its outcome saying so");
        result.error = e.what();
    }
    for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosOrn.DBF"})
        requireReleased(catalogFolder + name);
    requireReleased(input.activePath.text);
    requireReleased(input.exitsPath.text);
    result.lines = std::move(host.lines);
    result.events = std::move(host.events);
    if (observe) result.listing = observer.finish(result.outcome.error);
    return result;
}

// One input in kEveryWayShare is run every way, chosen by its bytes so that
// a replay takes the same ways.
constexpr std::uint32_t kEveryWayShare = 8;
bool everyWay(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h % kEveryWayShare == 0;
}

// The run, and the run with every field through the general checks: the
// rule plan stands in for them, so any difference in what the two leave
// behind (the findings included, with an observer) is a finding. Either of
// them on several threads must leave what it leaves on one. The checking
// build compares the plan with the general checks record by record within
// the one run, so there the other ways (the general checks' whole run,
// threads) are taken by a share of the inputs alone.
void runBothPaths(const validation::RunInput& input, const std::string& catalogFolder, bool observe,
                  bool allWays) {
    const RunResult planned = runOnce(input, catalogFolder, observe);
    if (validation::kPlanChecked && !allWays) return;
    if (!(runOnce(input, catalogFolder, observe, 3) == planned))
        finding("the rule plan on three threads and on one disagree");
    validation::ForceGenericFieldChecks generic;
    if (!(runOnce(input, catalogFolder, observe) == planned))
        finding("the rule plan and the general checks disagree");
    if (!(runOnce(input, catalogFolder, observe, 2) == planned))
        finding("the general checks on two threads and on one disagree");
}

} // namespace

int fuzzRunInput(const std::uint8_t* data, std::size_t size) {
    static const std::string catalog = [] {
        const std::string folder = scratchFolder() + "catalogue/";
        std::filesystem::create_directories(folder);
        writeCatalogue(folder);
        return folder;
    }();
    static const std::string activePath = scratchFolder() + "ativos.dbf";
    static const std::string exitsPath = scratchFolder() + "saidas.dbf";

    InputReader in(data, size);
    const std::uint8_t options = in.byte();
    const int kind = options & 3;
    const int mode = (options >> 2) & 3;
    validation::RunInput input;
    input.kind = kind;
    input.activePath = activePath;
    input.exitsPath = exitsPath;
    switch (mode) {
    case 0:
        writeBytes(activePath, in.rest());
        writeBytes(exitsPath, exitsFile(kind));
        break;
    case 1:
        writeBytes(activePath, activeFile(kind));
        writeBytes(exitsPath, in.rest());
        break;
    case 2:
        writeBytes(activePath, in.piece());
        writeBytes(exitsPath, in.rest());
        break;
    default:
        writeBytes(activePath, in.rest());
        input.exitsPath = "  ";
        break;
    }
    runBothPaths(input, catalog, (options & 0x10) != 0, everyWay(data, size));
    return 0;
}

int fuzzRunCatalog(const std::uint8_t* data, std::size_t size) {
    static const char* const kFiles[3] = {"tabelas.dbf", "anexos.dbf", "DadosOrn.DBF"};
    // One folder per fuzzed file, the other two valid in it.
    static const std::array<std::string, 3> folders = [] {
        std::array<std::string, 3> out;
        for (int i = 0; i < 3; ++i) {
            out[i] = scratchFolder() + "catalogue-" + std::to_string(i) + "/";
            std::filesystem::create_directories(out[i]);
            writeCatalogue(out[i]);
        }
        return out;
    }();
    static const std::array<std::string, 4> actives = [] {
        std::array<std::string, 4> out;
        for (int k = 0; k < 4; ++k) {
            out[k] = scratchFolder() + "ativos-" + std::to_string(k) + ".dbf";
            writeBytes(out[k], activeFile(k));
        }
        return out;
    }();
    static const std::array<std::string, 4> exits = [] {
        std::array<std::string, 4> out;
        for (int k = 0; k < 4; ++k) {
            out[k] = scratchFolder() + "saidas-" + std::to_string(k) + ".dbf";
            writeBytes(out[k], exitsFile(k));
        }
        return out;
    }();

    InputReader in(data, size);
    const std::uint8_t options = in.byte();
    const int kind = options & 3;
    int which = (options >> 2) & 3;
    if (which > 2) which = 2;
    writeBytes(folders[which] + kFiles[which], in.rest());

    validation::RunInput input;
    input.kind = kind;
    input.activePath = actives[kind];
    input.exitsPath = exits[kind];
    runBothPaths(input, folders[which], (options & 0x10) != 0, everyWay(data, size));
    // The catalogue check reads the same hostile file, every row of it,
    // rows the run skips included.
    (void)validation::verificaCatalogo(folders[which], fixedClock());
    return 0;
}

} // namespace ledra::fuzz
