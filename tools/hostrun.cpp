// hostrun: the command-execution program. "hostrun exec -fw PROGRAM ARGS..." runs the program with
// those arguments in the foreground, waits for it and ends with its exit status.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/wsystem.h"

int main(int argc, char** argv) {
    if (argc < 4 || std::string(argv[1]) != "exec" || std::string(argv[2]) != "-fw") {
        std::fprintf(stderr, "usage: hostrun exec -fw PROGRAM [ARGS...]\n");
        return 2;
    }
    return tvk::run_and_wait(std::vector<std::string>(argv + 3, argv + argc));
}
