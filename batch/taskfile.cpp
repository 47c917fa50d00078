// The queue server's task save file. Until tasks are kept across restarts, nothing is written or read.
#include <cstring>
#include <string>

#include "batch/batchsock.h"
#include "batch/batchsrv.h"
#include "foundation/expand.h"

// The text stays valid until the next call.
const char* taskfile_name() {
    static char name[1024];
    std::string text = "$TVKCONF/" + std::string(batch_server_host()) + "." + std::to_string(batch_server_port());
    if (text.size() >= sizeof name) text.resize(sizeof name - 1);
    std::memcpy(name, text.c_str(), text.size() + 1);
    expchaine_str(name, sizeof name);
    return name;
}

int Server_Save_Tasks() { return 0; }

int Server_Load_Tasks() { return 0; }
