// zwzrun: the interpreter of the recompute batch file in the model's tests. It is given an
// operation's command line as its arguments, appends them to $TVKZONE/zwzrun.log joined by "|",
// and records the operation as calculated where the work zone keeps its state: a toolpath
// computation ("zrough N") in key CO and a post-processing ("NAME N FILE") in line 4 of the
// toolpath's information file. Other commands are only logged.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/status.h"
#include "model/tpdetails.h"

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
    ZM_TOOLPATH_DETAILS details;
    details.SetFileNumber(std::atoi(argv[2]));
    if (std::string(argv[1]) == "zrough") return details.StoreState(TP_STATE::CALC, WS_CALCULATED);
    if (argc == 4) return details.StoreState(TP_STATE::POST_PROCESS, WS_CALCULATED);
    return 0;
}
