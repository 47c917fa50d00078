// pathview: the least toolpath viewer that serves the work-zone manager, which starts it as PATHVIEW on
// the open work zone ($TVKZONE) and then creates the viewer's running file (the zone followed by
// VISURUNFILE of the menu configuration), whose presence says that a viewer works on the zone.
//   pathview [N ...]
// It draws the result of each toolpath named, or of every toolpath of the zone that has a result and a
// parameter file when none is named, as zsummary draws it (tools/toolpic.h), into outil<N>.svg in the
// zone, says where on its standard output unless that is a terminal (the manager's screen), and closes
// that output. Then it stays, as a viewer's window stays open, until it is ended (SIGTERM, SIGINT,
// SIGHUP) or the program that started it ends; on its way out it removes the running file.
// Exit status: 0, or 1 when a toolpath could not be drawn (said on standard error).
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/crenom.h"
#include "model/cfgdbase.h"
#include "model/zonefns.h"
#include "tools/toolpic.h"
#include "tools/zprepare.h"

namespace {

namespace fs = std::filesystem;

// The toolpaths of the zone with a result and a parameter file, in number order.
std::vector<std::string> zone_toolpaths(const std::string& zone) {
    std::vector<std::pair<int, std::string>> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(zone, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= 9 || name.rfind("outil", 0) != 0 || name.substr(name.size() - 4) != ".res") continue;
        const std::string text = name.substr(5, name.size() - 9);
        const int number = tool_number_of_text(text.c_str());
        if (number != 0 && fs::exists(zone_path(zone.c_str(), ("outil" + text + ".par").c_str())))
            found.emplace_back(number, text);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> texts;
    for (const auto& f : found) texts.push_back(f.second);
    return texts;
}

}  // namespace

int main(int argc, char** argv) {
    // A signal that ends the viewer waits until the pictures are drawn, then ends it cleanly.
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, s);
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGHUP);

    const char* zone = std::getenv("TVKZONE");
    if (!zone || !*zone) {
        std::fprintf(stderr, "pathview: TVKZONE does not name the work zone\n");
        return 1;
    }
    std::string running;
    if (zcfg_dbase().Load("menu97.cfg") == 0 && *zcfg_dbase().Get("VISURUNFILE"))
        running = zone_path(zone, zcfg_dbase().Get("VISURUNFILE"));

    int status = 0;
    std::vector<std::string> numbers(argv + 1, argv + argc);
    if (numbers.empty()) numbers = zone_toolpaths(zone);
    std::string error;
    const auto facets = tvk::part_base_facets(error);
    const bool quiet = isatty(1);
    for (const std::string& n : numbers) {
        tvk::ToolpathResult result;
        if (error.empty()) result = tvk::read_toolpath_result(n);
        const std::string picture = zone_path(zone, ("outil" + n + ".svg").c_str());
        if (error.empty() && result.error.empty()) result.error = tvk::draw_toolpath(picture, facets, result);
        if (!error.empty() || !result.error.empty()) {
            std::fprintf(stderr, "pathview: toolpath %s: %s\n", n.c_str(), (error.empty() ? result.error : error).c_str());
            status = 1;
        } else if (!quiet) {
            std::printf("pathview: toolpath %s drawn in %s\n", n.c_str(), picture.c_str());
        }
    }
    if (numbers.empty()) std::fprintf(stderr, "pathview: no toolpath result in %s\n", zone);
    std::fflush(stdout);
    std::fclose(stdout);

    // Open until ended, or until the manager that started it is gone.
    if (getppid() == parent) {
        int signal = 0;
        sigwait(&ending, &signal);
    }
    if (!running.empty()) std::remove(running.c_str());
    return status;
}
