// cmd: the command processor that runs the system's batch files. "cmd /C FILE.bat ARGS..." runs the
// batch file line by line; "cmd /C COMMAND ARGS..." runs one command. The lines are those of
// tools/cmdlines.h. The exit status is that of the last command. Without arguments the lines come
// from standard input.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/cmdlines.h"

int main(int argc, char** argv) {
    tvk::CommandLines lines;
    // Started on its own, it takes its lines from standard input.
    if (argc == 1) return lines.run_lines(std::cin);
    const std::string option = argv[1];
    if (option != "/C" && option != "/c") {
        std::fprintf(stderr, "usage: cmd [/C FILE.bat [ARGS...] | /C COMMAND [ARGS...]]\n");
        return 1;
    }
    std::vector<std::string> words(argv + 2, argv + argc);
    if (words.empty()) return 0;
    bool stop = false;
    return lines.run_words(words, stop);
}
