// zproc: the procedure interpreter of the model's end-to-end tests. "zproc COMMAND N" computes
// toolpath N as far as the work zone can tell: its result file outil<N>.res names the command,
// and its journal key CO records the computation as done. A command without a number (the part
// geometry's activation) leaves nothing. Run in the work zone by its batch file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/crenom.h"
#include "zonefiles/journal.h"

int main(int argc, char** argv) {
    if (argc == 2) return 0;
    if (argc != 3) {
        std::fprintf(stderr, "usage: zproc COMMAND [NUMBER]\n");
        return 2;
    }
    char* end = nullptr;
    const long number = std::strtol(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || number <= 0 || number > 99999) {
        std::fprintf(stderr, "zproc: not a toolpath number: %s\n", argv[2]);
        return 2;
    }
    const int n = static_cast<int>(number);
    std::FILE* result = std::fopen(tool_file_name(n, ".res"), "w");
    if (!result || std::fprintf(result, "%s %d\n", argv[1], n) < 0 || std::fclose(result) != 0) {
        std::fprintf(stderr, "zproc: the result of toolpath %d cannot be written\n", n);
        return 1;
    }
    int rec = 0;
    journal_co_delete(n, rec);
    rec = -1;
    journal_co_set(n, rec, 2, 0);
    if (rec <= 0) {
        std::fprintf(stderr, "zproc: the journal of toolpath %d cannot be written: %d\n", n, rec);
        return 1;
    }
    return 0;
}
