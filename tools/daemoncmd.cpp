// daemoncmd: the program a daemon runs for a command of the work-zone manager ("DAEMONCMD N"). It
// reads command entry N of the batch information file of the work zone (TVKZONE), marks it
// calculating on this host, runs its command as the process start resolves it (an argument vector,
// never a shell), and marks it calculated or in error by the command's exit status, which it ends with.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "batch/batchsock.h"
#include "batch/taskcmd.h"
#include "foundation/clock.h"
#include "foundation/wsystem.h"
#include "zonefiles/batchinfo.h"

namespace {

// A daemon that dies sends SIGTERM; the command runs in our group, so end it with us.
void end_group(int) { kill(0, SIGKILL); }

int set_state(COMMAND_ENTRY entry, int status) {
    entry.status = status;
    return set_command(entry);
}

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const long n = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || *end != '\0' || n < 1 || n > 1000000) {
        std::fprintf(stderr, "usage: daemoncmd N\n");
        return 2;
    }
    if (getpgrp() == getpid()) std::signal(SIGTERM, end_group);
    COMMAND_ENTRY entry{};
    if (int rc = get_command(entry, static_cast<int>(n)); rc != 0) {
        std::fprintf(stderr, "daemoncmd: no command entry %ld (%d)\n", n, rc);
        return 1;
    }
    if (entry.cle_libre == 1) {
        std::fprintf(stderr, "daemoncmd: command entry %ld is released\n", n);
        return 1;
    }
    std::string command = entry.commande;
    if (entry.sous_commande[0]) command += std::string(" ") + entry.sous_commande;
    std::vector<std::string> argv_run;
    if (int rc = task_command_argv(command, false, argv_run); rc != 0) {
        std::fprintf(stderr, "daemoncmd: command '%s' refused (%d)\n", command.c_str(), rc);
        set_state(entry, WS_CALCERROR);
        return 1;
    }
    char host[32];
    sock_host_name(host, sizeof host);
    std::snprintf(entry.machine, sizeof entry.machine, "%s", host);
    entry.heure_depart = static_cast<std::int32_t>(tvk::clock_now());
    set_state(entry, WS_CALCULATING);
    const int status = tvk::run_and_wait(argv_run);
    set_state(entry, status == 0 ? WS_CALCULATED : WS_CALCERROR);
    return status;
}
