// qserver: the queue server program. It serves the batch queue at the address of TVK_BATCH_SERVER,
// one message per connection, serves its daemons in stand-by between messages, and ends on a
// kill-server or kill-all request (after its daemons had their time to answer) or on SIGTERM/SIGINT,
// saving its tasks. Tasks are acknowledged only once the save file holds them: the connections that
// came together are answered after one save.
//
// "qserver -a" is how the work-zone manager starts it when no server answers: when another server
// already holds the port by then, it ends at once with status 0 instead of an error. Otherwise,
// once it listens, it goes on in the background, away from the starter's session and output, and
// the command ends with status 0: the manager waits for the start command to end before it asks
// the server again.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "batch/batchmsg.h"
#include "batch/batchsock.h"
#include "batch/batchsrv.h"

namespace {

volatile std::sig_atomic_t stop_asked = 0;

void on_stop(int) { stop_asked = 1; }

}  // namespace

int main(int argc, char** argv) {
    bool automatic = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-a") == 0) {
            automatic = true;
        } else {
            std::fprintf(stderr, "usage: qserver [-a]\n");
            return 2;
        }
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);

    // While the save file loads, SIGTERM and SIGINT end the server at once: it has changed nothing yet.
    const int listening = Server_Init();
    struct sigaction stop {};
    stop.sa_handler = on_stop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    if (listening < 0) {
        const int error = sock_last_error();
        if (automatic && error == EADDRINUSE) return 0;
        if (listening == -27) {
            std::fprintf(stderr, "qserver: its save file can neither be read nor set aside\n");
            return 1;
        }
        std::fprintf(stderr, "qserver: cannot serve %s:%d (%d, %s)\n", batch_server_host(), batch_server_port(),
                     listening, std::strerror(error));
        return 1;
    }
    std::printf("(S) Queue server listening on port %d\n", batch_server_port());
    if (automatic) {
        std::fflush(stdout);
        const pid_t server = fork();
        if (server < 0) {
            std::fprintf(stderr, "qserver: cannot go on in the background (%s)\n", std::strerror(errno));
            Server_End(listening);
            return 1;
        }
        if (server > 0) _exit(0);
        setsid();
        // No output of the starter is held open: its reader sees the end.
        if (const int null = open("/dev/null", O_RDWR); null >= 0) {
            for (int fd : {0, 1, 2}) dup2(null, fd);
            if (null > 2) close(null);
        }
    }

    Server_Serve(listening, &stop_asked);
    Server_End(listening);
    return 0;
}
