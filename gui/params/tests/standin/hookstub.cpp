// hookstub: the outside program of the cutter hook's tests. Started as "hookstub -o REPLY ARGS...",
// it writes each of its arguments, its own name first, on a line of REPLY.args, and copies the
// file that $HOOKSTUB_REPLY names, when there is one, to REPLY.
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3 || std::string(argv[1]) != "-o") return 2;
    const std::string reply = argv[2];
    std::ofstream args(reply + ".args", std::ios::binary);
    for (int i = 0; i < argc; ++i) args << argv[i] << '\n';
    if (const char* source = std::getenv("HOOKSTUB_REPLY")) {
        std::ifstream in(source, std::ios::binary);
        if (!in) return 0;
        std::ofstream out(reply, std::ios::binary);
        out << in.rdbuf();
    }
    return 0;
}
