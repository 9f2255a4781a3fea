// Micro-benchmarks of the hot paths of a validation run, and a count of heap
// allocations per record in steady state. The binary replaces the global
// operator new/delete with counting ones, so every benchmark can report how
// many allocations its loop makes per item.
#include "dbf/DbfTable.h"
#include "dbf/DbfWriter.h"
#include "examples/Gerador.h"
#include "platform/Clock.h"
#include "platform/ExecutableFolder.h"
#include "rulebook/Catalogue.h"
#include "validation/FieldChecks.h"
#include "validation/Run.h"
#include "validation/RunContext.h"
#include "validation/RunHost.h"
#include "validation/Validators.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

// ---------------------------------------------------------------------------
// Counting allocator

namespace {
// Only grows and is not reset, so a benchmark reads it before and after its loop and keeps the
// difference. It is atomic because operator new can be called from any thread; relaxed order is
// enough since only the total matters.
std::atomic<std::uint64_t> gAllocations{0};

// The attempt is counted before malloc runs, so a failed request is counted too.
void* countedAlloc(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* countedAlignedAlloc(std::size_t n, std::align_val_t al) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(al);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes
    // at alignment 64 become (100 + 63) / 64 * 64 = 128.
    if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
} // namespace

// The replaced forms of new and delete belong together: memory comes from malloc or aligned_alloc,
// and the deletes below hand it to free. Changing one side to another allocator would break the
// other.
void* operator new(std::size_t n) { return countedAlloc(n); }
void* operator new[](std::size_t n) { return countedAlloc(n); }
// This form reports failure as null. The exception has to be caught here, because leaving a
// noexcept function with it would end the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try { return countedAlloc(n); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try { return countedAlloc(n); } catch (...) { return nullptr; }
}
void* operator new(std::size_t n, std::align_val_t al) { return countedAlignedAlloc(n, al); }
void* operator new[](std::size_t n, std::align_val_t al) { return countedAlignedAlloc(n, al); }
// free takes blocks from both malloc and aligned_alloc, so the overloads can ignore size and
// alignment. Releases are not counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using namespace ledra;
using ledra::dbf::DbfField;
using ledra::dbf::DbfTable;
using ledra::dbf::DbfWriter;
using ledra::dbf::FieldSpec;

// Stores a plain ratio next to the timings. With no items it reports 0 instead of dividing by
// zero.
void reportAllocations(benchmark::State& state, std::uint64_t allocations, std::int64_t items) {
    state.counters["allocs/item"] =
        items > 0 ? static_cast<double>(allocations) / static_cast<double>(items) : 0.0;
}

// The folder is created on the first call and reused afterwards. The process id in its name keeps
// two runs started at the same time out of each other's files; main removes it at the end.
std::filesystem::path benchFolder() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("qvd-micro-" + std::to_string(static_cast<long>(::getpid())));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// ---------------------------------------------------------------------------
// Record walk, one field type at a time

constexpr int kWalkRecords = 100000;

// One field of each kind the submissions use, values that decode.
const std::string& typesFile() {
    // Built once, on first use, and shared by all the walk benchmarks. They call this before their
    // timed loop, so writing the file is not measured.
    static const std::string path = [] {
        DbfWriter w({{"TEXTO", 'C', 20, 0},
                     {"INTEIRO", 'N', 9, 0},
                     {"GRANDE", 'N', 14, 0},
                     {"REAL", 'N', 12, 2},
                     {"DATA", 'D', 8, 0},
                     {"LOGICO", 'L', 1, 0}});
        for (int i = 0; i < kWalkRecords; ++i) {
            // INTEIRO runs from -3000 to 696993 and so includes negatives; GRANDE has eleven
            // digits, too many for 32 bits. The month is i % 12 + 1 with a zero put before the
            // single digits: i % 12 = 8 gives "09" and 9 gives "10".
            w.addRecord({"NOME " + std::to_string(i), std::to_string(i * 7 - 3000),
                         std::to_string(90000000000LL + i), std::to_string(i % 5000) + ".25",
                         "2019" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) +
                             "15",
                         i % 2 ? "T" : "F"});
        }
        const auto p = (benchFolder() / "types.dbf").string();
        w.writeFile(p);
        return p;
    }();
    return path;
}

// Walks the whole table once per iteration, testing one field for null and decoding it. An item is
// a record, so the rate and the allocation count are both per record and comparable between field
// types.
void BM_WalkAsVariant(benchmark::State& state, const char* fieldName) {
    DbfTable t("tbDados", true);
    t.SetFileName(typesFile());
    t.Open();
    // Looked up once, before timing. The same reference then serves every record, so the search by
    // name is not part of the figures.
    auto& f = t.FieldByName(fieldName);
    std::int64_t records = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        // Read inside the iteration so that only the walk is counted, leaving out opening the
        // table and the framework's own allocations.
        const std::uint64_t a0 = gAllocations.load();
        for (t.First(); !t.Eof(); t.Next()) {
            const bool n = f.IsNull();
            auto v = f.AsVariant();
            // Without these two calls the compiler could drop results that nobody uses, and the
            // decoding with them.
            benchmark::DoNotOptimize(n);
            benchmark::DoNotOptimize(v);
            ++records;
        }
        allocations += gAllocations.load() - a0;
    }
    state.SetItemsProcessed(records);
    reportAllocations(state, allocations, records);
    t.Close();
}
// The second argument only names the case in the report; the third is the field, which must be one
// of those written by typesFile.
BENCHMARK_CAPTURE(BM_WalkAsVariant, C, "TEXTO");
BENCHMARK_CAPTURE(BM_WalkAsVariant, N_int, "INTEIRO");
BENCHMARK_CAPTURE(BM_WalkAsVariant, N_large, "GRANDE");
BENCHMARK_CAPTURE(BM_WalkAsVariant, N_float, "REAL");
BENCHMARK_CAPTURE(BM_WalkAsVariant, D, "DATA");
BENCHMARK_CAPTURE(BM_WalkAsVariant, L, "LOGICO");

// The same walk and the same file as BM_WalkAsVariant, but taking the field as text and without
// the null test.
void BM_WalkAsStringView(benchmark::State& state, const char* fieldName) {
    DbfTable t("tbDados", true);
    t.SetFileName(typesFile());
    t.Open();
    auto& f = t.FieldByName(fieldName);
    std::int64_t records = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t a0 = gAllocations.load();
        for (t.First(); !t.Eof(); t.Next()) {
            auto s = f.AsStringView();
            benchmark::DoNotOptimize(s);
            ++records;
        }
        allocations += gAllocations.load() - a0;
    }
    state.SetItemsProcessed(records);
    reportAllocations(state, allocations, records);
    t.Close();
}
BENCHMARK_CAPTURE(BM_WalkAsStringView, C, "TEXTO");
BENCHMARK_CAPTURE(BM_WalkAsStringView, N_int, "INTEIRO");
BENCHMARK_CAPTURE(BM_WalkAsStringView, N_large, "GRANDE");
BENCHMARK_CAPTURE(BM_WalkAsStringView, N_float, "REAL");
BENCHMARK_CAPTURE(BM_WalkAsStringView, D, "DATA");
BENCHMARK_CAPTURE(BM_WalkAsStringView, L, "LOGICO");

// The cursor alone: blocks read and records stepped, nothing decoded.
void BM_WalkCursorOnly(benchmark::State& state) {
    // Uses the same file as the two walks above, so its time per record is the share of theirs
    // that goes to moving the cursor.
    DbfTable t("tbDados", true);
    t.SetFileName(typesFile());
    t.Open();
    std::int64_t records = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t a0 = gAllocations.load();
        for (t.First(); !t.Eof(); t.Next()) ++records;
        allocations += gAllocations.load() - a0;
    }
    state.SetItemsProcessed(records);
    reportAllocations(state, allocations, records);
    t.Close();
}
BENCHMARK(BM_WalkCursorOnly);

// ---------------------------------------------------------------------------
// Value validators

// A CPF with right check digits, built from its first nine digits.
std::string cpfWithDigits(const std::string& nine) {
    // Expects nine decimal digits and does not check them. Each round appends one digit, and the
    // second round also weighs the digit the first one added.
    std::string s = nine;
    for (int round = 0; round < 2; ++round) {
        int sum = 0;
        const int n = static_cast<int>(s.size());
        // The weights fall from n + 1 to 2: 10 to 2 in the first round, 11 to 2 in the second.
        for (int k = 0; k < n; ++k) sum += (s[static_cast<std::size_t>(k)] - '0') * (n + 1 - k);
        // For "123456789" the first sum is 210, remainder 1, giving 10 and then 0 through the last
        // % 10. The second sum is 255, remainder 2, giving 9, so the result is 12345678909. A
        // remainder of 0 gives 11, which % 11 turns into 0.
        s += static_cast<char>('0' + (11 - sum % 11) % 11 % 10);
    }
    return s;
}

void BM_validaCPF(benchmark::State& state, int which) {
    const std::string good = cpfWithDigits("123456789");
    std::string text;
    switch (which) {
    case 0: text = good; break;
    // Gives 123.456.789-09, the same number with its punctuation.
    case 1: text = good.substr(0, 3) + "." + good.substr(3, 3) + "." + good.substr(6, 3) + "-" +
                   good.substr(9); break;
    // Changes only the last digit, so 12345678909 becomes 12345678900 and the first ten digits
    // still agree.
    case 2: text = good; text[10] = text[10] == '0' ? '1' : '0'; break;
    // Eleven ones pass the check digit arithmetic: the sums 54 and 65 both leave 10, which gives 1
    // each time. The arithmetic alone cannot tell this text from a good number.
    default: text = "11111111111"; break;
    }
    const std::uint64_t a0 = gAllocations.load();
    for (auto _ : state) {
        std::string_view v = text;
        // Makes the compiler treat the view as unknown on each pass; otherwise it could work out
        // the answer once and move the call out of the loop.
        benchmark::DoNotOptimize(v);
        bool ok = validation::validaCPF(v);
        benchmark::DoNotOptimize(ok);
    }
    // Counted over the whole timed loop, so it includes the framework's own
    // few allocations: a fraction of one per million items.
    state.SetItemsProcessed(state.iterations());
    reportAllocations(state, gAllocations.load() - a0, state.iterations());
}
BENCHMARK_CAPTURE(BM_validaCPF, digits, 0);
BENCHMARK_CAPTURE(BM_validaCPF, punctuated, 1);
BENCHMARK_CAPTURE(BM_validaCPF, wrong_digit, 2);
BENCHMARK_CAPTURE(BM_validaCPF, repeated, 3);

void BM_validaAnoMes(benchmark::State& state, const char* text) {
    const std::uint64_t a0 = gAllocations.load();
    for (auto _ : state) {
        // Building the view from a char pointer measures the text's length, so that small cost is
        // inside the timed loop.
        std::string_view v = text;
        benchmark::DoNotOptimize(v);
        // The year is a constant, so the result does not change with the day the benchmark is run.
        bool ok = validation::validaAnoMes(v, 2026);
        benchmark::DoNotOptimize(ok);
    }
    // Counted over the whole timed loop, so it includes the framework's own
    // few allocations: a fraction of one per million items.
    state.SetItemsProcessed(state.iterations());
    reportAllocations(state, gAllocations.load() - a0, state.iterations());
}
BENCHMARK_CAPTURE(BM_validaAnoMes, year_month_day, "20190415");
BENCHMARK_CAPTURE(BM_validaAnoMes, month_13, "20191301");
BENCHMARK_CAPTURE(BM_validaAnoMes, letters, "ABCD0101");

void BM_validaTamanho(benchmark::State& state) {
    // Two blanks, five digits and three blanks: ten characters in all, of which the five between
    // the blanks match the length passed below.
    const std::string text = "  00123   ";
    const std::uint64_t a0 = gAllocations.load();
    for (auto _ : state) {
        std::string_view v = text;
        benchmark::DoNotOptimize(v);
        bool ok = validation::validaTamanho(v, 5);
        benchmark::DoNotOptimize(ok);
    }
    // Counted over the whole timed loop, so it includes the framework's own
    // few allocations: a fraction of one per million items.
    state.SetItemsProcessed(state.iterations());
    reportAllocations(state, gAllocations.load() - a0, state.iterations());
}
BENCHMARK(BM_validaTamanho);

// ---------------------------------------------------------------------------
// Field checks, one catalogue rule at a time, on a generated survival file
// validated against the shipped catalogue (next to this program).

constexpr int kRuleRecords = 50000;

const std::string& catalogFolder() {
    static const std::string folder = ledra::platform::executableFolder();
    return folder;
}

// A generated submission of the survival kind (1 % of records with a fault).
const std::string& submissionFolder(std::int64_t records) {
    // Keyed by size, so each size is generated once per process. Inserting into a std::map does
    // not move existing entries, so references returned earlier stay valid when another size is
    // added.
    static std::map<std::int64_t, std::string> made;
    auto it = made.find(records);
    if (it != made.end()) return it->second;
    const auto dir = (benchFolder() / ("sob-" + std::to_string(records))).string();
    std::filesystem::create_directories(dir);
    ledra::gerador::Opcoes o;
    // Must stay the same kind as kindOf(0) in RuleBench and in.kind = 0 in allocationsOfRun, which
    // read these files.
    o.tipo = 0;
    o.registrosAtivos = records;
    o.registrosSaidas = records;
    // A fixed seed, so that runs of the benchmark can be compared on the same data.
    o.semente = 1;
    o.taxaFalhas = 0.01;
    ledra::gerador::gera(o, dir);
    // The slash at the end is needed: callers append the file name directly.
    return made.emplace(records, dir + "/").first->second;
}


// The state a run has when its record loop reaches the active file's
// fields: catalogue loaded, file open and past its structure check.
struct RuleBench {
    // Members are initialized in the order they are declared. The catalogue is loaded with
    // formats, and ctx is built from host, formats and catalogue, so those three must stay above
    // it.
    validation::SilentHost host;
    FormatSettings formats = FormatSettings::brazilian();
    validation::Catalogue catalogue = loaded(formats);
    validation::RunContext ctx{host, formats, catalogue, validation::kindOf(0)};
    DbfTable dados{"tbDados", true};
    validation::FileCounts counts;

    // Static because it runs as a member initializer, while the object is still under
    // construction.
    static validation::Catalogue loaded(const FormatSettings& fs) {
        validation::Catalogue c;
        c.load(catalogFolder(), "AT_SOB", "SA_SOB", &fs);
        return c;
    }

    RuleBench() {
        ctx.currentYear = 2026;
        ctx.role = validation::Role::Active;
        ctx.nomeTabela = "AT_SOB";
        // One slot per catalogue row, all null to begin with.
        ctx.named.depende.assign(ctx.catalogue.rows().size(), nullptr);
        dados.SetFormats(&formats);
        dados.SetFileName(submissionFolder(kRuleRecords) + "AT_SOB.DBF");
        dados.Open();
        ctx.dados = &dados;
        // Sized from the table's field count, so it has to come after Open.
        counts = validation::FileCounts(static_cast<std::size_t>(dados.FieldCount()));
    }
};

void BM_criticaCampo(benchmark::State& state, const char* fieldName) {
    RuleBench b;
    DbfField& f = b.dados.FieldByName(fieldName);
    const int index = f.Index();
    // Field indexes start at 0 and catalogue positions at 1, hence the + 1 here; criticaCampo
    // below takes the index itself.
    const validation::StructureRow* row = b.ctx.catalogue.findStructure(validation::Role::Active, index + 1);
    // Reports the case as an error and leaves before the loop, so criticaCampo is never called
    // here with a null row.
    if (!row) {
        state.SkipWithError("the catalogue has no row for the field");
        return;
    }
    std::int64_t records = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t a0 = gAllocations.load();
        for (b.dados.First(); !b.dados.Eof(); b.dados.Next()) {
            validation::criticaCampo(b.ctx, b.counts, index, row);
            ++records;
        }
        allocations += gAllocations.load() - a0;
    }
    state.SetItemsProcessed(records);
    reportAllocations(state, allocations, records);
}
// The rule each field of the survival catalogue exercises.
BENCHMARK_CAPTURE(BM_criticaCampo, null_length_COD_EMP, "COD_EMP");
BENCHMARK_CAPTURE(BM_criticaCampo, null_length_cpf_CPF, "CPF");
BENCHMARK_CAPTURE(BM_criticaCampo, birth_date_DATA_NASC, "DATA_NASC");
BENCHMARK_CAPTURE(BM_criticaCampo, null_date_DATA_INGR, "DATA_INGR");
BENCHMARK_CAPTURE(BM_criticaCampo, null_date_nines_DATA_VENC, "DATA_VENC");
BENCHMARK_CAPTURE(BM_criticaCampo, null_domain_UF, "UF");
BENCHMARK_CAPTURE(BM_criticaCampo, domain_depende_TABUA, "TABUA");
BENCHMARK_CAPTURE(BM_criticaCampo, domain_numeric_PERIODIC, "PERIODIC");
BENCHMARK_CAPTURE(BM_criticaCampo, null_float_VL_RESERVA, "VL_RESERVA");
BENCHMARK_CAPTURE(BM_criticaCampo, null_large_NUM_APOL, "NUM_APOL");

// ---------------------------------------------------------------------------
// Catalogue lookups

void BM_findStructure(benchmark::State& state) {
    RuleBench b;
    const int fields = b.dados.FieldCount();
    std::int64_t lookups = 0;
    for (auto _ : state) {
        for (int pos = 1; pos <= fields; ++pos) {
            auto* row = b.ctx.catalogue.findStructure(validation::Role::Active, pos);
            benchmark::DoNotOptimize(row);
        }
        // One iteration looks up every position, so an item is a single lookup and not a pass over
        // the table.
        lookups += fields;
    }
    state.SetItemsProcessed(lookups);
}
BENCHMARK(BM_findStructure);

void BM_findDomain(benchmark::State& state, bool hit) {
    RuleBench b;
    // The catalogue position, counted from 1, again one more than the field index.
    const int uf = b.dados.FieldByName("UF").Index() + 1;
    // Both values are padded with blanks to eight characters, so the two cases differ only in the
    // letters.
    const std::string_view value = hit ? "SP      " : "ZZ      ";
    for (auto _ : state) {
        bool found = b.ctx.catalogue.findDomain(validation::Role::Active, uf, value, "  ");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_findDomain, listed, true);
BENCHMARK_CAPTURE(BM_findDomain, not_listed, false);

// ---------------------------------------------------------------------------
// A whole validation run, and its heap allocations per record in steady
// state: the difference between two runs of different sizes, so that the
// catalogue load, the report and the file opens drop out.

struct RunCount {
    std::int64_t records = 0;  // records visited in both files
    std::int64_t fields = 0;   // fields checked in them
};

// Does one complete run and returns the allocations it made, with the amount of work done left in
// visited. Files for a new size are generated on the way, before counting starts.
std::uint64_t allocationsOfRun(std::int64_t records, RunCount& visited) {
    validation::SilentHost host;
    const FormatSettings formats = FormatSettings::brazilian();
    // A fixed date keeps the run independent of today's; its year is the one RuleBench uses.
    const platform::FixedClock clock(DateTime{{2026, 6, 30}, 12, 0, 0});
    validation::RunInput in;
    in.kind = 0;
    in.activePath = submissionFolder(records) + "AT_SOB.DBF";
    in.exitsPath = submissionFolder(records) + "SA_SOB.DBF";
    validation::RunEnvironment env;
    env.catalogFolder = catalogFolder();
    env.formats = &formats;
    env.clock = &clock;
    validation::RunOutcome outcome;
    // Everything the run needs is ready by now, so the difference covers executaCritica alone,
    // including what any thread allocates meanwhile.
    const std::uint64_t a0 = gAllocations.load();
    validation::executaCritica(in, env, host, &outcome);
    const std::uint64_t used = gAllocations.load() - a0;
    visited.records = outcome.active.records + outcome.exits.records;
    // Widened before multiplying, so the product is computed in 64 bits.
    visited.fields = std::int64_t{outcome.active.records} * static_cast<std::int64_t>(outcome.active.fields.size())
                     + std::int64_t{outcome.exits.records} * static_cast<std::int64_t>(outcome.exits.fields.size());
    return used;
}

void BM_FullRun(benchmark::State& state) {
    const std::int64_t records = state.range(0);
    // Generates the files ahead of the loop; otherwise the first timed iteration would include
    // writing them.
    submissionFolder(records);
    std::int64_t visited = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        RunCount v;
        allocations += allocationsOfRun(records, v);
        visited += v.records;
    }
    state.SetItemsProcessed(visited);
    state.counters["allocs/run"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FullRun)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What both runs allocate regardless of size cancels in b - a. With 5,000 allocations over 40,000
// records and 5,160 over 200,000, the result would be 160 / 160,000 = 0.001 per record.
void BM_SteadyStateAllocations(benchmark::State& state) {
    RunCount small, large;
    std::uint64_t a = 0, b = 0;
    for (auto _ : state) {
        a = allocationsOfRun(20000, small);
        b = allocationsOfRun(100000, large);
    }
    const double extra = static_cast<double>(b) - static_cast<double>(a);
    // Divides by the records the runs report having visited, not by the sizes asked for, since a
    // run goes through two files.
    state.counters["allocs/record"] = extra / static_cast<double>(large.records - small.records);
    state.counters["allocs/field"] = extra / static_cast<double>(large.fields - small.fields);
}
// One iteration is enough because the result is a count. The time shown may include generating the
// files, so it is not a measure of the validator.
BENCHMARK(BM_SteadyStateAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// A main of its own, in place of the library's, so that the temporary folder can be removed once
// the benchmarks are done.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code form does not throw on a file system error, so a failed removal leaves the
    // exit code at 0. If no benchmark used the folder, benchFolder creates it here just before it
    // is removed.
    std::filesystem::remove_all(benchFolder(), ec);
    return 0;
}
