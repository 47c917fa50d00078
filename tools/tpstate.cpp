// tpstate: the state writer of the procedures. "tpstate N STATE" records the computation of toolpath
// N (its number text as the batch line gives it: 5, or 5.1 for a sub-toolpath) in the journal key CO
// of its information file in the work zone ($TVKZONE), where the work-zone manager reads it back:
//   executing   the procedure has started
//   calculated  it has run to its end; but when a computation program of the chain stopped (they end
//               with status 0 and leave their run marker $TMP/erreur.tmp, which also stops every
//               program after them), the computation is recorded in error
//   error       one of its lines failed; the state is recorded and tpstate fails as that line did
// A procedure that computes a toolpath begins with "onerror tpstate %1 error" and "tpstate %1
// executing" and ends with "tpstate %1 calculated" (see the procedure interpreter's onerror).
// Exit status: 0 recorded, 1 the error recorded, 2 a wrong line or a state that cannot be written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/crenom.h"
#include "foundation/expand.h"
#include "model/status.h"
#include "model/tpdetails.h"

namespace {

[[noreturn]] void refuse(const std::string& text) {
    std::fprintf(stderr, "tpstate: %s\n", text.c_str());
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) refuse("usage: tpstate TOOLPATH executing|calculated|error");
    const int number = tool_number_of_text(argv[1]);
    if (number == 0) refuse(std::string("not a toolpath number: ") + argv[1]);
    const char* zone = std::getenv("TVKZONE");
    if (!zone || !*zone) refuse("TVKZONE does not name the work zone");
    const std::string word = argv[2];
    int state = word == "executing" ? WS_CALCULATING : word == "calculated" ? WS_CALCULATED
                      : word == "error"   ? WS_CALCERROR
                                          : -1;
    if (state < 0) refuse("not a state: " + word + " (executing, calculated or error)");
    std::string marker = "$TMP/erreur.tmp";
    if (state == WS_CALCULATED && tvk::expand_text(marker, 384, true) == 0 && std::filesystem::exists(marker)) {
        std::fprintf(stderr, "tpstate: toolpath %s in error: a program of its chain stopped (%s)\n", argv[1], marker.c_str());
        state = WS_CALCERROR;
    }
    ZM_TOOLPATH_DETAILS details;
    details.SetFileNumber(number);
    if (details.StoreState(TP_STATE::CALC, state) != 0)
        refuse("the state of toolpath " + std::string(argv[1]) + " cannot be written in " + zone);
    return state == WS_CALCERROR ? 1 : 0;
}
