// tvk_exitfile STATUS-FILE PROGRAM [ARGS...]: runs the program, waits for it and writes its exit
// status (-1 when a signal ended it) into STATUS-FILE, written beside it and renamed, then ends
// with the same status. The tmux pane of the tests starts its program under it, so that the status
// never depends on the terminal server reaping the program.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tvk_exitfile STATUS-FILE PROGRAM [ARGS...]\n");
        return 2;
    }
    const pid_t child = ::fork();
    if (child < 0) return 127;
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        std::_Exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string path = argv[1];
    const std::string staged = path + ".new";
    if (std::FILE* f = std::fopen(staged.c_str(), "w")) {
        std::fprintf(f, "%d\n", code);
        std::fclose(f);
        std::rename(staged.c_str(), path.c_str());
    }
    return code < 0 ? 128 : code;
}
