// The queue's programs as real processes on loopback for the tests of tools/: a free port, a running
// program whose standard output is read as it comes, and one message exchanged with the server.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/batchmsg.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace qprocs {

// Bound on every wait for a program; never reached when it works. A client of the 64-client suite can
// wait behind the whole queue on a loaded machine (the server answers some tens of requests a second).
constexpr int kWaitMs = 120000;

int free_port();

// A program of the build's tools/ folder; its standard output is read until a line holds a text.
class Program {
public:
    // In a process group of its own when asked, so that the test can end the group without itself.
    Program(const std::string& name, std::vector<std::string> args, bool own_group = false);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    // Reads the output until it holds the text (counted from the offset); false at its end or after kWaitMs.
    bool wait_for(const std::string& text, std::size_t from = 0);
    // Reads what the program wrote so far, so that its output pipe never fills.
    void drain();
    void kill9();
    void terminate();
    // The exit status once it ended by itself.
    int wait_end();
    const std::string& output() const { return output_; }
    pid_t pid() const { return pid_; }
    // Waits until the outputs of the programs hold the text count times in all; false after kWaitMs
    // without anything new.
    static bool wait_all(const std::vector<Program*>& programs, const std::string& text, int count);

private:
    // Appends what can be read now; false at the end of the output.
    bool read_once();

    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
};

class QServer : public Program {
public:
    explicit QServer(std::vector<std::string> args = {}) : Program("qserver", std::move(args)) {}
};

// One message and its reply over a loopback connection (type -1: no reply).
batch_header exchange(int port, const batch_header& h);

// A client's EXECUTE of one task; the server's reply.
batch_header execute(int port, const std::string& command, const std::string& zone, const char* zone_id,
                     int flags = 0, const char* output = "");

// True when the process has ended (gone, or a zombie that nobody reaped yet).
bool process_gone(pid_t pid);

// A site for the queue's programs: a private installation, a folder for the save file, a free loopback
// port named by TVK_BATCH_SERVER, up to 4 daemons, the default allow-list.
class Site : public testing::Test {
protected:
    Site();
    // A server that listens.
    std::unique_ptr<QServer> start_server();

    testkit::InstallTree install_;
    testkit::TempDir conf_;
    int port_;
    testkit::ScopedEnv server_;
    testkit::ScopedEnv conf_env_;
    testkit::ScopedEnv demons_{"TVK_BATCH_CLIENT", "4"};
    testkit::ScopedEnv allow_{"TVK_BATCH_ALLOW", nullptr};
};

}  // namespace qprocs
