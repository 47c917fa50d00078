// The roughing chain from the STL to both roughings on the largest example part (wheel_in_box), as
// a user runs it: the zone made by zmkzone, then its batch file (the z-level roughing, then the plunge
// roughing), on one thread and on all of them (TVKTHREADS), beside the plain chain of the same steps
// on one thread with nothing kept (the procedures as they were: every preparation and roughing
// computed). Two tools: the example zone's (diameter 16, corner 2, Z step 12, tolerance 0.4) and a
// bull nose of 10 with a corner of 1 at the default tolerance 0.1. Wall time of the whole chain;
// same_bytes is 1 when both results are the bytes of the plain chain's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testkit/chainzone.h"
#include "testkit/stlfile.h"
#include "testkit/testkit.h"
#include "testkit/textfile.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTools[] = {{"-d", "16", "-r", "2", "-z", "12", "-s", "6", "-t", "0.4", "-p"},
                                           {"-d", "10", "-r", "1", "-p"}};

// The results of the plain chain per tool, for the byte comparison.
std::map<int, std::pair<std::string, std::string>>& plain_results() {
    static std::map<int, std::pair<std::string, std::string>> r;
    return r;
}

using Env = std::map<std::string, std::optional<std::string>>;

// One chain in a fresh directory; its wall time, or none when a step failed (the state says why).
std::optional<double> one_chain(benchmark::State& state, int tool, bool plain, const Env& threads,
                                std::pair<std::string, std::string>& results) {
    testkit::TempDir dir;
    const testkit::Chain chain(dir);
    const std::string stl = testkit::example_parts_dir() + "/wheel_in_box.stl";
    double ms = 0.0;
    auto step = [&](const std::string& line) {
        const testkit::ProgramResult r = chain.run("z", line, threads);
        ms += r.wall_ms;
        if (r.exit_code != 0 || fs::exists(chain.tmp() + "/erreur.tmp")) {
            state.SkipWithError((line + " failed: " + r.output).c_str());
            return false;
        }
        return true;
    };
    const testkit::ProgramResult made = chain.make_zone(stl, "z", kTools[tool]);
    ms += made.wall_ms;
    if (made.exit_code != 0) {
        state.SkipWithError(("zmkzone failed: " + made.output).c_str());
        return std::nullopt;
    }
    const std::string zone = chain.zone("z"), tmp = chain.tmp();
    if (plain) {
        for (const int toolpath : {1, 2}) {
            fs::copy_file(zone + "/outil" + std::to_string(toolpath) + ".par", tmp + "/outil.par",
                          fs::copy_options::overwrite_existing);
            // Nothing kept: the preparation of each toolpath is made.
            fs::remove(tmp + "/zprep.kpt");
            if (!step("zprep") || !step("zrough")) return std::nullopt;
        }
        // The stock top of the zone's settings: "STOCKTOP=" and its value to the end of the line.
        const std::string settings = testkit::read_file(zone + "/environ.cfg");
        const std::size_t at = settings.find('=', settings.find("STOCKTOP"));
        std::string top = settings.substr(at + 1, settings.find('\n', at) - at - 1);
        top.erase(0, top.find_first_not_of(" \t"));
        top.erase(top.find_last_not_of(" \t\r") + 1);
        if (!step("plungemill " + top)) return std::nullopt;
        fs::copy_file(zone + "/plungemill.res", zone + "/outil2.res", fs::copy_options::overwrite_existing);
    } else if (!step("tvktrav.bat")) {
        return std::nullopt;
    }
    results = {testkit::read_file(zone + "/outil1.res"), testkit::read_file(zone + "/outil2.res")};
    return ms;
}

// range(0): the tool; range(1): 0 the plain chain on one thread, 1 the batch file on one thread,
// 2 the batch file on all threads.
void chain(benchmark::State& state) {
    if (testkit::example_parts_dir().empty()) {
        state.SkipWithError("no example parts (set TVK_PARTS_DIR)");
        return;
    }
    const int tool = static_cast<int>(state.range(0)), kind = static_cast<int>(state.range(1));
    const Env threads{{"TVKTHREADS", kind == 2 ? std::optional<std::string>() : std::optional<std::string>("1")}};
    bool same = true;
    for (auto _ : state) {
        std::pair<std::string, std::string> results;
        const auto ms = one_chain(state, tool, kind == 0, threads, results);
        if (!ms) break;
        state.SetIterationTime(*ms / 1000.0);
        auto& plain = plain_results();
        if (kind == 0 && !plain.count(tool)) plain[tool] = results;
        if (plain.count(tool)) same = same && plain[tool] == results;
    }
    state.counters["threads"] = kind == 2 ? static_cast<double>(std::max(1u, std::thread::hardware_concurrency())) : 1.0;
    state.counters["same_bytes"] = plain_results().count(tool) && same ? 1.0 : 0.0;
}

const bool registered = [] {
    const char* names[] = {"plain_one_thread", "batch_one_thread", "batch_all_threads"};
    for (int tool = 0; tool < 2; ++tool)
        for (int kind = 0; kind < 3; ++kind)
            benchmark::RegisterBenchmark(("chain/" + std::string(tool == 0 ? "example_tool/" : "bull10_corner1/") + names[kind]).c_str(), chain)
                ->Args({tool, kind})
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
    return true;
}();

}  // namespace
