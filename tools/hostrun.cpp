// hostrun: the command-execution program. "hostrun exec -fw PROGRAM ARGS..." runs the program with
// those arguments in the foreground, waits for it and ends with its exit status; "-fwd" is the same
// run for a daemon whose output already goes to the log it opened.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/wsystem.h"

namespace {

// A daemon that dies sends its children SIGTERM; the program runs in our group, so end it with us.
void end_group(int) { kill(0, SIGKILL); }

}  // namespace

int main(int argc, char** argv) {
    const std::string option = argc > 2 ? argv[2] : "";
    if (argc < 4 || std::string(argv[1]) != "exec" || (option != "-fw" && option != "-fwd")) {
        std::fprintf(stderr, "usage: hostrun exec -fw|-fwd PROGRAM [ARGS...]\n");
        return 2;
    }
    // Only as the leader of a group of its own, never in a shell's group.
    if (getpgrp() == getpid()) std::signal(SIGTERM, end_group);
    return tvk::run_and_wait(std::vector<std::string>(argv + 3, argv + argc));
}
