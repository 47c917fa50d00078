// An information file of n records: a toolpath journal's plunge points written and read back one
// record at a time (each access opens, locks and closes the file, as a program that keeps nothing
// open does), and through the memory image (one load, one write-back). The cost per record should
// stay about flat as n grows. Beside them the plain loop: the same bytes written and read with stdio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "zonefiles/journal.h"

namespace {

constexpr int kTool = 7;

struct Zone {
    testkit::TempDir dir;
    Zone() { journal_set_dir(dir.str().c_str()); }
    ~Zone() { tvk::journal_reset(); }
    std::string journal() const { return dir.str() + "/outil7.inf"; }
};

void read_back(int n, benchmark::State& state) {
    float x, y, zmax, zmin;
    int type;
    // Each read starts after the record the last one found.
    int rec = 0;
    for (int k = 1; k <= n; ++k) {
        journal_get_pp(kTool, rec, x, y, zmax, zmin, type);
        if (rec <= 0 || x != float(k - 1)) return state.SkipWithError("a record was not read back");
    }
}

void BM_OneRecordPerAccess(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Zone zone;
        for (int k = 0; k < n; ++k) {
            int rec = 0;
            journal_pp_set(kTool, rec, float(k), float(2 * k), 10.0f, 0.0f, 1);
            if (rec <= 0) return state.SkipWithError("a record was not written");
        }
        read_back(n, state);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_OneRecordPerAccess)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MemoryImage(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Zone zone;
        int err = 0;
        journal_load(kTool, err);
        for (int k = 0; k < n; ++k) {
            int rec = 0;
            journal_pp_set(kTool, rec, float(k), float(2 * k), 10.0f, 0.0f, 1);
        }
        journal_end_memory(err);
        if (err != 0) return state.SkipWithError("the image was not written back");
        journal_load(kTool, err);
        read_back(n, state);
        journal_end_memory(err);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MemoryImage)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The plain reference: n records of the plunge point's 39 bytes written and read back with stdio.
void BM_PlainRecordLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Zone zone;
        std::vector<char> record(39, 'x');
        std::FILE* f = std::fopen(zone.journal().c_str(), "w+b");
        for (int k = 0; k < n; ++k) std::fwrite(record.data(), 1, record.size(), f);
        std::rewind(f);
        for (int k = 0; k < n; ++k)
            if (std::fread(record.data(), 1, record.size(), f) != record.size()) state.SkipWithError("short read");
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainRecordLoop)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
