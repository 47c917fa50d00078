// Saving and loading a work zone's item list of n toolpaths: each item stores its parameter and
// companion files and its information file, so the cost per item should stay about flat as n grows.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/tpdetails.h"
#include "model/tpparams.h"
#include "model/zonerec.h"
#include "model/zwzlist.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// Times one save of a filled item list and repeated loads of a saved one, both inside a temporary
// zone. Zone sets up those surroundings: it points TVKZONE and the zone directory at its own
// temporary directory, then opens the configuration, string table and command table before fill
// builds items 1 to n. The members are initialised in the order written, which matters because
// path reads dir and tvkzone reads path. The destructor body runs before the members go, so the
// zone directory is reset while the temporary one still exists.
struct Zone {
    testkit::InstallTree install;
    testkit::TempDir dir;
    std::string path = dir.str() + "/";
    testkit::ScopedEnv tvkzone{"TVKZONE", path.c_str()};
    Zone() {
        zone_set_dir(dir.str().c_str());
        zcfg_dbase().Load("menu97.cfg");
        string_table().Open("menu97-2.en");
        tp_command_config().Open("tpinfo97.cfg");
    }
    ~Zone() { zone_reset_dir(); }
    void fill(ZWZ_LIST& list, int n) {
        for (int i = 1; i <= n; ++i) {
            auto* d = new ZM_TOOLPATH_DETAILS();
            d->SetType(204);
            d->SetNumber(i);
            ZWZ_ITEM* item = list.Append(new ZWZ_ITEM(d, ZWZ_TOOLPATH, 1));
            item->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
        }
    }
};

void BM_SaveNewList(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::optional<ZWZ_LIST> list;
    std::optional<Zone> zone;
    for (auto _ : state) {
        state.PauseTiming();
        // Dropping the last round's list and zone here keeps their clean-up out of the timed part,
        // and the save meets a new directory.
        list.reset();
        zone.reset();
        zone.emplace();
        list.emplace();
        zone->fill(*list, n);
        state.ResumeTiming();
        benchmark::DoNotOptimize(list->Save(zone->path.c_str(), 1));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SaveNewList)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LoadList(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Zone zone;
    {
        ZWZ_LIST list;
        zone.fill(list, n);
        list.Save(zone.path.c_str(), 1);
    }
    for (auto _ : state) {
        ZWZ_LIST list;
        benchmark::DoNotOptimize(list.Load(zone.path.c_str(), nullptr));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LoadList)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
