// ttyshow: the echo program of a daemon's pipe child. It shows what arrives on its standard input on
// its standard output, appends it to the log file given as its argument, and ends when the line
// "@KILL@" arrives or its input closes.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/cfile.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: ttyshow [LOGFILE]\n");
        return 2;
    }
    tvk::UniqueFile log;
    if (argc == 2) {
        log.reset(std::fopen(argv[1], "ae"));
        if (!log) {
            std::fprintf(stderr, "ttyshow: cannot append to %s\n", argv[1]);
            return 1;
        }
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::string line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c != '\n') continue;
        if (line == "@KILL@\n" || line == "@KILL@\r\n") return 0;
        std::fwrite(line.data(), 1, line.size(), stdout);
        if (log) {
            std::fwrite(line.data(), 1, line.size(), log.get());
            std::fflush(log.get());
        }
        line.clear();
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (log) std::fwrite(line.data(), 1, line.size(), log.get());
    return 0;
}
