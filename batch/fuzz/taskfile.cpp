// Fuzz target: the queue server's task save file as the server finds it at its start. Every task
// loaded names a command and a zone, the queue's indexes agree with its walk, and what the server
// saves of it loads back as the same queue.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "batch/batchsock.h"
#include "batch/batchsrv.h"
#include "batch/batchsrvint.h"
#include "batch/queueidx.h"
#include "batch/waitlist.h"

namespace {

// One directory for this worker, whatever the number of inputs; in memory where the machine has it,
// as every save syncs. Removed when the worker ends.
struct ConfDir {
    ConfDir() {
        char shm[] = "/dev/shm/tvkfuzz.XXXXXX";
        char tmp[] = "/tmp/tvkfuzz.XXXXXX";
        const char* made = ::mkdtemp(shm);
        if (!made) made = ::mkdtemp(tmp);
        if (!made) std::abort();
        path = made;
        ::setenv("TVKCONF", made, 1);
        ::setenv("TVK_BATCH_SERVER", "127.0.0.1:3602", 1);
        sock_state_reset();
    }
    ~ConfDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

const std::string& conf_dir() {
    static const ConfDir dir;
    return dir.path;
}

std::string queue_text() {
    std::string out;
    for (const task_node* n = task_list_next(nullptr); n; n = task_list_next(n)) {
        if (n->command.empty() || n->zone.empty()) __builtin_trap();
        out += n->command + '\n' + n->zone + '\n' + n->zone_id + '\n' + std::to_string(n->status) + '\n';
    }
    return out;
}

}  // namespace

// The loader's lines about damaged records go nowhere while an input is tried.
class Quiet {
public:
    Quiet() {
        std::fflush(stdout);
        saved_ = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, 1);
            ::close(null);
        }
    }
    ~Quiet() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            ::dup2(saved_, 1);
            ::close(saved_);
        }
    }

private:
    int saved_ = -1;
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& dir = conf_dir();
    Quiet quiet;
    const char* name = taskfile_name();
    if (!name) return 0;
    if (std::FILE* f = std::fopen(name, "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    batch_server_state_reset();
    if (Server_Load_Tasks() >= 0) {
        if (!queueidx::check().empty()) __builtin_trap();
        const std::string loaded = queue_text();
        if (Server_Save_Tasks() >= 0) {
            batch_server_state_reset();
            Server_Load_Tasks();
            if (queue_text() != loaded) __builtin_trap();
        }
    }
    batch_server_state_reset();
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(dir, ignored)) std::filesystem::remove(e.path(), ignored);
    return 0;
}
