// Micro-benchmarks of the hot paths of a validation run, and a count of heap
// allocations per record in steady state. The binary replaces the global
// operator new/delete with counting ones, so every benchmark can report how
// many allocations its loop makes per item.
#include "dbf/DbfTable.h"
#include "dbf/DbfWriter.h"
#include "validation/Validators.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

// ---------------------------------------------------------------------------
// Counting allocator

namespace {
std::atomic<std::uint64_t> gAllocations{0};

void* countedAlloc(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* countedAlignedAlloc(std::size_t n, std::align_val_t al) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(al);
    if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t n) { return countedAlloc(n); }
void* operator new[](std::size_t n) { return countedAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try { return countedAlloc(n); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try { return countedAlloc(n); } catch (...) { return nullptr; }
}
void* operator new(std::size_t n, std::align_val_t al) { return countedAlignedAlloc(n, al); }
void* operator new[](std::size_t n, std::align_val_t al) { return countedAlignedAlloc(n, al); }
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
using ledra::dbf::DbfTable;
using ledra::dbf::DbfWriter;
using ledra::dbf::FieldSpec;

// Allocations made while the counter's owner lives, per item.
class AllocationMeter {
public:
    AllocationMeter() : start_(gAllocations.load()) {}
    std::uint64_t count() const { return gAllocations.load() - start_; }

private:
    std::uint64_t start_;
};

void reportAllocations(benchmark::State& state, const AllocationMeter& m, double items) {
    state.counters["allocs/item"] =
        benchmark::Counter(items > 0 ? static_cast<double>(m.count()) / items : 0.0);
}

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
    static const std::string path = [] {
        DbfWriter w({{"TEXTO", 'C', 20, 0},
                     {"INTEIRO", 'N', 9, 0},
                     {"GRANDE", 'N', 14, 0},
                     {"REAL", 'N', 12, 2},
                     {"DATA", 'D', 8, 0},
                     {"LOGICO", 'L', 1, 0}});
        for (int i = 0; i < kWalkRecords; ++i) {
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

void BM_WalkAsVariant(benchmark::State& state, const char* fieldName) {
    DbfTable t("tbDados", true);
    t.SetFileName(typesFile());
    t.Open();
    auto& f = t.FieldByName(fieldName);
    std::int64_t records = 0;
    AllocationMeter meter;
    for (auto _ : state) {
        for (t.First(); !t.Eof(); t.Next()) {
            const bool n = f.IsNull();
            auto v = f.AsVariant();
            benchmark::DoNotOptimize(n);
            benchmark::DoNotOptimize(v);
            ++records;
        }
    }
    state.SetItemsProcessed(records);
    reportAllocations(state, meter, static_cast<double>(records));
    t.Close();
}
BENCHMARK_CAPTURE(BM_WalkAsVariant, C, "TEXTO");
BENCHMARK_CAPTURE(BM_WalkAsVariant, N_int, "INTEIRO");
BENCHMARK_CAPTURE(BM_WalkAsVariant, N_large, "GRANDE");
BENCHMARK_CAPTURE(BM_WalkAsVariant, N_float, "REAL");
BENCHMARK_CAPTURE(BM_WalkAsVariant, D, "DATA");
BENCHMARK_CAPTURE(BM_WalkAsVariant, L, "LOGICO");

void BM_WalkAsStringView(benchmark::State& state, const char* fieldName) {
    DbfTable t("tbDados", true);
    t.SetFileName(typesFile());
    t.Open();
    auto& f = t.FieldByName(fieldName);
    std::int64_t records = 0;
    AllocationMeter meter;
    for (auto _ : state) {
        for (t.First(); !t.Eof(); t.Next()) {
            auto s = f.AsStringView();
            benchmark::DoNotOptimize(s);
            ++records;
        }
    }
    state.SetItemsProcessed(records);
    reportAllocations(state, meter, static_cast<double>(records));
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
    DbfTable t("tbDados", true);
    t.SetFileName(typesFile());
    t.Open();
    std::int64_t records = 0;
    AllocationMeter meter;
    for (auto _ : state) {
        for (t.First(); !t.Eof(); t.Next()) ++records;
    }
    state.SetItemsProcessed(records);
    reportAllocations(state, meter, static_cast<double>(records));
    t.Close();
}
BENCHMARK(BM_WalkCursorOnly);

// ---------------------------------------------------------------------------
// Value validators

// A CPF with right check digits, built from its first nine digits.
std::string cpfWithDigits(const std::string& nine) {
    std::string s = nine;
    for (int round = 0; round < 2; ++round) {
        int sum = 0;
        const int n = static_cast<int>(s.size());
        for (int k = 0; k < n; ++k) sum += (s[static_cast<std::size_t>(k)] - '0') * (n + 1 - k);
        s += static_cast<char>('0' + (11 - sum % 11) % 11 % 10);
    }
    return s;
}

void BM_validaCPF(benchmark::State& state, int which) {
    const std::string good = cpfWithDigits("123456789");
    std::string text;
    switch (which) {
    case 0: text = good; break;
    case 1: text = good.substr(0, 3) + "." + good.substr(3, 3) + "." + good.substr(6, 3) + "-" +
                   good.substr(9); break;
    case 2: text = good; text[10] = text[10] == '0' ? '1' : '0'; break;
    default: text = "11111111111"; break;
    }
    AllocationMeter meter;
    for (auto _ : state) {
        std::string_view v = text;
        benchmark::DoNotOptimize(v);
        bool ok = validation::validaCPF(v);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations());
    reportAllocations(state, meter, static_cast<double>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_validaCPF, digits, 0);
BENCHMARK_CAPTURE(BM_validaCPF, punctuated, 1);
BENCHMARK_CAPTURE(BM_validaCPF, wrong_digit, 2);
BENCHMARK_CAPTURE(BM_validaCPF, repeated, 3);

void BM_validaAnoMes(benchmark::State& state, const char* text) {
    AllocationMeter meter;
    for (auto _ : state) {
        std::string_view v = text;
        benchmark::DoNotOptimize(v);
        bool ok = validation::validaAnoMes(v, 2026);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations());
    reportAllocations(state, meter, static_cast<double>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_validaAnoMes, year_month_day, "20190415");
BENCHMARK_CAPTURE(BM_validaAnoMes, month_13, "20191301");
BENCHMARK_CAPTURE(BM_validaAnoMes, letters, "ABCD0101");

void BM_validaTamanho(benchmark::State& state) {
    const std::string text = "  00123   ";
    AllocationMeter meter;
    for (auto _ : state) {
        std::string_view v = text;
        benchmark::DoNotOptimize(v);
        bool ok = validation::validaTamanho(v, 5);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations());
    reportAllocations(state, meter, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_validaTamanho);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(benchFolder(), ec);
    return 0;
}
