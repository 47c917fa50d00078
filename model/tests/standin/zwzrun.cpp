// zwzrun: the interpreter of the recompute batch file in the model's tests. It is given an
// operation's command line as its arguments, appends them to $TVKZONE/zwzrun.log joined by "|",
// and records the operation as calculated where the work zone keeps its state: a toolpath
// computation ("zrough N") in key CO and a post-processing ("NAME N FILE") in line 4 of the
// toolpath's information file. Other commands are only logged.
//
// Built twice more from this file, for the tests of running computations:
//   zwzfail  records each such operation in error and fails (exit 1).
//   zwzslow  records it as executing, adds its process id as a line to $TVKZONE/zwzslow.pid, then
//            waits until $TVKZONE/zwzslow<N>.go (N the operation's number text) or
//            $TVKZONE/zwzslow.go exists, and records what that file holds: "error" records the
//            operation in error and fails, anything else (an empty file) calculated. It waits for
//            as long as it takes, so a test that never writes the file can cancel the run.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/clock.h"
#include "model/status.h"
#include "model/tpdetails.h"

#ifndef ZWZRUN_MODE
#define ZWZRUN_MODE 0
#endif

namespace {

enum Mode { kCalculated = 0, kFail = 1, kSlow = 2 };

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// The outcome a waiting stand-in is given: its own file first, else the one for every operation.
int wait_for_go(const std::string& zone, const std::string& number) {
    const std::string own = zone + "/zwzslow" + number + ".go", all = zone + "/zwzslow.go";
    for (;;) {
        for (const std::string& path : {own, all}) {
            if (!exists(path)) continue;
            std::string word;
            std::ifstream(path) >> word;
            return word == "error" ? WS_CALCERROR : WS_CALCULATED;
        }
        tvk::clock_sleep_ms(20);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* zone = std::getenv("TVKZONE");
    if (!zone || argc < 2) return 2;
    std::string line;
    for (int i = 1; i < argc; ++i) line.append(i > 1 ? "|" : "").append(argv[i]);
    if (std::FILE* log = std::fopen((std::string(zone) + "/zwzrun.log").c_str(), "a")) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
    if (argc < 3) return 0;
    TP_STATE which;
    if (std::string(argv[1]) == "zrough")
        which = TP_STATE::CALC;
    else if (argc == 4)
        which = TP_STATE::POST_PROCESS;
    else
        return 0;
    ZM_TOOLPATH_DETAILS details;
    details.SetFileNumber(std::atoi(argv[2]));
    int state = ZWZRUN_MODE == kFail ? WS_CALCERROR : WS_CALCULATED;
    if (ZWZRUN_MODE == kSlow) {
        if (details.StoreState(which, WS_CALCULATING) != 0) return 23;
        if (std::FILE* pids = std::fopen((std::string(zone) + "/zwzslow.pid").c_str(), "a")) {
            std::fprintf(pids, "%d\n", static_cast<int>(getpid()));
            std::fclose(pids);
        }
        state = wait_for_go(zone, argv[2]);
    }
    if (const int stored = details.StoreState(which, state)) return stored;
    return state == WS_CALCERROR ? 1 : 0;
}
