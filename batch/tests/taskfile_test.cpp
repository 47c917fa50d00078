// The task save file: its bytes, its round trip and what a failed save leaves.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "batch/batchatt.h"
#include "batch/batchsock.h"
#include "batch/batchsrv.h"
#include "batch/batchsrvint.h"
#include "batch/waitlist.h"
#include "srvfixture.h"

using batchtest::Bytes;
using batchtest::Wire;
using srvtest::add_demon;
using srvtest::queue_order;
using srvtest::request;

namespace fs = std::filesystem;

namespace {

Bytes file_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& name, const Bytes& b) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class TaskFile : public srvtest::Server {
protected:
    void SetUp() override {
        srvtest::Server::SetUp();
        sock_state_reset();
    }
    int now() const { return static_cast<int>(tvk::clock_now()); }
    std::string name() const { return taskfile_name(); }
    void queue(const batch_task_request& r, const char* daemon = nullptr) {
        ASSERT_EQ(queue_task(r, "client1", daemon), 0);
    }
    // One record as this (little-endian) machine writes it.
    static Bytes record(const std::string& command, const std::string& daemon, int status, int start) {
        return Wire()
            .text(command, 128)
            .text("/w/z1", 1024)
            .text("ID000001", 9)
            .text("qbatch.log", 36)
            .text("client1", 32)
            .text(daemon, 35)
            .i32(3)        // priority
            .i32(status)   // status as saved
            .i32(2)        // flags
            .i32(0)        // value
            .i32(-2)       // display
            .i32(999999000)
            .i32(start)
            .take();
    }
};

TEST_F(TaskFile, NamedByTheServerAddressUnderTVKCONF) {
    testkit::ScopedEnv server{"TVK_BATCH_SERVER", "qhost:7001"};
    sock_state_reset();
    EXPECT_EQ(name(), (conf_.path() / "qhost.7001").string());
    // Set empty (the installation's configuration otherwise gives it a value).
    testkit::ScopedEnv unset{"TVKCONF", ""};
    EXPECT_EQ(taskfile_name(), nullptr);
    queue(request("t1"));
    EXPECT_EQ(Server_Save_Tasks(), -12);  // not a file in whatever directory the server runs in
    EXPECT_EQ(Server_Init(), -12);
}

TEST_F(TaskFile, OneRecordByteForByteAndBack) {
    ASSERT_EQ(add_demon("vm1"), 0);
    queue(request("t1", "/w/z1", 3, 0, "ID000001", TVK_FLAG_LOGFILE), "vm1");
    ASSERT_EQ(Server_Save_Tasks(), 1);
    const Bytes expected = record("t1", "vm1", TVK_TASK_READY, 0);
    ASSERT_EQ(expected.size(), 1292u);
    EXPECT_EQ(file_bytes(name()), expected);

    batch_server_state_reset();
    EXPECT_EQ(Server_Load_Tasks(), 1);
    const task_node* n = task_list_find("t1", "/w/z1", "ID000001", nullptr);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->output, "qbatch.log");
    EXPECT_EQ(n->sender, "client1");
    EXPECT_EQ(n->daemon, "vm1");  // kept, though vm1 is not registered
    EXPECT_EQ(n->priority, 3);
    EXPECT_EQ(n->flags, TVK_FLAG_LOGFILE);
    EXPECT_EQ(n->display, -2);
    EXPECT_EQ(n->submitted, 999999000);
    EXPECT_EQ(n->start, 0);
    EXPECT_EQ(n->status, TVK_TASK_STOPPED);
    EXPECT_EQ(n->restart, now() + 300);
    // Saved again, it is the same record.
    ASSERT_EQ(Server_Save_Tasks(), 1);
    EXPECT_EQ(file_bytes(name()), expected);
}

TEST_F(TaskFile, OrderAndSavedStatus) {
    add_demon("vm1");
    const int later = now() + 3600;
    queue(request("q1", "/w/z1", 3));
    queue(request("q2", "/w/z1", 3, later));
    ASSERT_GE(Attribute_For_Host("vm1", "/w/z1", "ID000001"), 0);
    auto& zone = batchsrv::state().zones[static_cast<std::size_t>(Find_Zone("/w/z1", "ID000001"))];
    zone.running = task_node_from_request(request("run", "/w/z1", 3), "client1", "vm1");
    task_set_status(*zone.running, TVK_TASK_RUNNING);
    batchsrv::state().demons[0].pending = task_node_from_request(request("pend", "/w/z1", 3), "client1", "vm1");
    task_set_status(*task_list_find("q1", "/w/z1", "ID000001", nullptr), TVK_TASK_PAUSED);
    ASSERT_EQ(Server_Save_Tasks(), 4);
    const Bytes b = file_bytes(name());
    ASSERT_EQ(b.size(), 4u * 1292u);
    const char* commands[] = {"run", "pend", "q1", "q2"};
    const int statuses[] = {TVK_TASK_READY, TVK_TASK_READY, TVK_TASK_PAUSED, TVK_TASK_DELAYED};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(batchtest::text_at(b, 1292u * i, 128), commands[i]);
        EXPECT_EQ(batchtest::le32(b, 1292u * i + 1268), statuses[i]);
    }
    // Back: the paused task stays paused, the others wait for their daemon.
    batch_server_state_reset();
    EXPECT_EQ(Server_Load_Tasks(), 4);
    EXPECT_EQ(task_list_find("q1", "/w/z1", "ID000001", nullptr)->status, TVK_TASK_PAUSED);
    for (const char* c : {"run", "pend", "q2"})
        EXPECT_EQ(task_list_find(c, "/w/z1", "ID000001", nullptr)->status, TVK_TASK_STOPPED) << c;
    // After the hold the queue wakes them (the saved daemon is dropped when it has not come back).
    clock_.advance_ms(301000);
    task_list_wake();
    EXPECT_EQ(task_list_find("run", "/w/z1", "ID000001", nullptr)->status, TVK_TASK_READY);
    EXPECT_EQ(task_list_find("run", "/w/z1", "ID000001", nullptr)->daemon, "");
    EXPECT_EQ(task_list_find("q2", "/w/z1", "ID000001", nullptr)->status, TVK_TASK_DELAYED);
    EXPECT_EQ(task_list_find("q1", "/w/z1", "ID000001", nullptr)->status, TVK_TASK_PAUSED);
}

TEST_F(TaskFile, NoTaskNoFile) {
    queue(request("t1"));
    ASSERT_EQ(Server_Save_Tasks(), 1);
    ASSERT_TRUE(fs::exists(name()));
    task_list_free();
    EXPECT_EQ(Server_Save_Tasks(), 0);
    EXPECT_FALSE(fs::exists(name()));
    testing::internal::CaptureStdout();
    EXPECT_EQ(Server_Load_Tasks(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The steps of a save, one name each time the save file's writing comes to one.
std::vector<std::string> steps_seen;
int kill_at = -1;   // the step before which the server is killed
int fail_at = -1;   // the step that fails
int counted = 0;

int note_step(const char* step) {
    steps_seen.emplace_back(step);
    const int at = counted++;
    if (at == kill_at) ::raise(SIGKILL);
    return at == fail_at ? 1 : 0;
}

class SaveSteps : public TaskFile {
protected:
    void SetUp() override {
        TaskFile::SetUp();
        steps_seen.clear();
        kill_at = fail_at = -1;
        counted = 0;
        batchsrv::set_taskfile_step_hook(note_step);
    }
    void TearDown() override {
        batchsrv::set_taskfile_step_hook(nullptr);
        TaskFile::TearDown();
    }
    std::string steps() {
        std::string out;
        for (const std::string& s : steps_seen) out += (out.empty() ? "" : ", ") + s;
        steps_seen.clear();
        return out;
    }

    // The changes a save writes: tasks that come behind the ones saved, a change of one saved
    // (rewrites), the last task gone (the file goes).
    struct Change {
        const char* name;
        int before;  // tasks saved first
        std::function<void()> change;
        std::size_t steps;  // of the save that writes it
    };
    static std::vector<Change> changes() {
        return {
            {"append", 3, [] {
                 for (int i = 0; i < 70; ++i) ASSERT_EQ(queue_task(request("n" + std::to_string(i)), "client1", nullptr), 0);
             }, 4},  // open, two writes, sync
            {"rewrite", 3, [] {
                 task_set_status(*task_list_find("t1", "/w/z1", "ID000001", nullptr), TVK_TASK_PAUSED);
                 ASSERT_EQ(queue_task(request("n1"), "client1", nullptr), 0);
             }, 6},
            {"remove", 1, [] { task_list_free(); }, 1},
        };
    }
    static void save_before(int tasks) {
        for (int i = 0; i < tasks; ++i) ASSERT_EQ(queue_task(request("t" + std::to_string(i)), "client1", nullptr), 0);
        ASSERT_EQ(Server_Save_Tasks(), tasks);
    }
    // The tasks the file holds, as the server would load them.
    std::string loaded() {
        batch_server_state_reset();
        Server_Load_Tasks();
        return queue_order();
    }
};

TEST_F(SaveSteps, OnlyWhatChangedIsWritten) {
    save_before(2);
    EXPECT_EQ(steps(), "create temporary, write records, sync temporary, close temporary, rename, sync directory");
    EXPECT_EQ(Server_Save_Tasks(), 2);
    EXPECT_EQ(steps(), "");  // nothing changed: nothing written
    queue(request("t2"));
    EXPECT_EQ(Server_Save_Tasks(), 3);
    EXPECT_EQ(steps(), "open for append, append records, sync file");
    task_set_daemon(*task_list_find("t0", "/w/z1", "ID000001", nullptr), "vm1");
    EXPECT_EQ(Server_Save_Tasks(), 3);
    EXPECT_EQ(steps(), "create temporary, write records, sync temporary, close temporary, rename, sync directory");
    // The bytes are those a whole rewrite writes.
    const Bytes appended = file_bytes(name());
    task_list_free();
    EXPECT_EQ(Server_Save_Tasks(), 0);
    EXPECT_EQ(steps(), "remove file");
    EXPECT_FALSE(fs::exists(name()));
    EXPECT_EQ(loaded(), "");
    write_bytes(name(), appended);
    EXPECT_EQ(loaded(), "t0 t1 t2");
    EXPECT_EQ(Server_Save_Tasks(), 3);
    EXPECT_EQ(file_bytes(name()), appended);
}

// Clients whose requests wait together: each sends one execute of one task on a loopback connection
// to the listening socket.
std::vector<int> waiting_clients;

int steps_before_any_reply(const char* step) {
    for (int fd : waiting_clients) {
        char byte;
        if (::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0) ADD_FAILURE() << "a reply went out before " << step;
    }
    return note_step(step);
}

TEST_F(SaveSteps, RequestsThatCameTogetherShareOneSaveMadeBeforeTheirReplies) {
    int port = 0;
    {
        batchtest::Listener probe;
        port = probe.port;
    }
    const int listening = sock_listen(port);
    ASSERT_GE(listening, 0);
    batchsrv::set_taskfile_step_hook(steps_before_any_reply);
    auto submit = [&](int n, int first) {
        waiting_clients.clear();
        for (int i = 0; i < n; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            batch_header h = srvtest::header(TVK_CMD_EXECUTE, 1);
            h.requests = {request("t" + std::to_string(first + i), "/w/z" + std::to_string(first + i))};
            const Bytes bytes = srvtest::encode(h);
            EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
            waiting_clients.push_back(fd);
        }
        EXPECT_EQ(Server_Serve_Ready(listening, 64), 0);
        std::vector<int> types;
        for (int fd : waiting_clients) {
            Bytes reply(65536);
            const ssize_t got = ::recv(fd, reply.data(), reply.size(), MSG_DONTWAIT);
            reply.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            const batch_header r = srvtest::decode(reply);
            types.push_back(r.type == TVK_REPLY_ERROR ? r.count : r.type);
            ::close(fd);
        }
        waiting_clients.clear();
        return types;
    };
    EXPECT_EQ(submit(3, 0), (std::vector<int>{TVK_REPLY_EXECUTE, TVK_REPLY_EXECUTE, TVK_REPLY_EXECUTE}));
    EXPECT_EQ(steps(), "create temporary, write records, sync temporary, close temporary, rename, sync directory");
    // The save fails: no reply tells of tasks the file does not hold.
    counted = 0;
    fail_at = 1;
    EXPECT_EQ(submit(2, 3), (std::vector<int>{-26, -26}));
    EXPECT_EQ(steps(), "open for append, append records");
    fail_at = -1;
    EXPECT_EQ(loaded(), "t0 t1 t2");
    sock_close(listening);
}

// A step that fails leaves the file as it was before the save, or as the save would leave it once it
// can no longer be undone; the next save writes it whole.
TEST_F(SaveSteps, AFailedStepKeepsTheTasksBefore) {
    for (const Change& c : changes()) {
        for (int step = 0;; ++step) {
            SCOPED_TRACE(std::string(c.name) + " failing at step " + std::to_string(step));
            batch_server_state_reset();
            fs::remove(name());
            fail_at = -1;
            save_before(c.before);
            const Bytes before = file_bytes(name());
            c.change();
            counted = 0;
            fail_at = step;
            const int rc = Server_Save_Tasks();
            fail_at = -1;
            if (counted <= step) {
                EXPECT_GE(rc, 0);  // every step passed: the change is saved
                break;
            }
            EXPECT_LT(rc, 0);
            EXPECT_FALSE(fs::exists(name() + ".tmp"));
            const Bytes failed = file_bytes(name());
            EXPECT_GE(Server_Save_Tasks(), 0);
            const Bytes after = file_bytes(name());
            EXPECT_TRUE(failed == before || failed == after);
        }
    }
}

// The server killed between any two steps of a save: the file then holds every task saved before, and
// either none of the change or, appending, the records written before the kill, never a task twice.
TEST_F(SaveSteps, KilledBetweenAnyTwoStepsLosesNoSavedTask) {
    for (const Change& c : changes()) {
        std::vector<std::string> held;  // what the file holds after a kill before each step
        std::string after;
        for (int step = 0; after.empty(); ++step) {
            SCOPED_TRACE(std::string(c.name) + " killed before step " + std::to_string(step));
            batch_server_state_reset();
            fs::remove(name());
            std::fflush(stdout);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                kill_at = -1;
                save_before(c.before);
                c.change();
                counted = 0;
                kill_at = step;
                _exit(Server_Save_Tasks() >= 0 ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const std::string tasks = loaded();
            if (WIFEXITED(status)) {
                ASSERT_EQ(WEXITSTATUS(status), 0);
                after = tasks.empty() ? "(none)" : tasks;
            } else {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
                held.push_back(tasks);
            }
        }
        if (after == "(none)") after.clear();
        ASSERT_EQ(held.size(), c.steps) << c.name;
        const std::string before = held.front();
        EXPECT_NE(after, before) << c.name;
        for (std::size_t step = 0; step < held.size(); ++step) {
            SCOPED_TRACE(std::string(c.name) + " killed before step " + std::to_string(step));
            if (std::string(c.name) == "append") {
                EXPECT_EQ(held[step].substr(0, before.size()), before);
                EXPECT_EQ(after.substr(0, held[step].size()), held[step]);
            } else {
                EXPECT_TRUE(held[step] == before || held[step] == after) << held[step];
            }
        }
    }
}

// Records that hold no task are passed over; the file as it was is kept beside it before the next save
// writes only what was taken.
TEST_F(TaskFile, DamagedRecordsAreNotTaken) {
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes b;
        for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    const Bytes t1 = record("t1", "", 2, 0);
    const Bytes t3 = record("t3", "", 2, 0);
    auto with = [&](std::size_t offset, std::size_t size, char c) {
        Bytes r = record("t2", "", 2, 0);
        std::fill(r.begin() + static_cast<std::ptrdiff_t>(offset), r.begin() + static_cast<std::ptrdiff_t>(offset + size), c);
        return r;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const char* said;
        const char* taken;
        bool kept;  // a copy of the file is kept: a record not taken held something
    } cases[] = {
        {"cut short", join({t1, Bytes(t3.begin(), t3.begin() + 600)}), "record 2 is cut short", "t1", true},
        {"command without its end", join({with(0, 128, 'c'), t1}), "record 1 has a text without its end", "t1", true},
        {"a hole of zero bytes", join({t1, Bytes(1292, 0), t3}), "record 2 has no command", "t1 t3", false},
        {"no command", join({t1, with(0, 128, 0), t3}), "record 2 has no command", "t1 t3", true},
        {"no zone", join({t1, with(128, 1024, 0), t3}), "record 2 has no zone", "t1 t3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        batch_server_state_reset();
        for (const auto& e : fs::directory_iterator(conf_.path())) fs::remove(e.path());
        write_bytes(name(), c.bytes);
        testing::internal::CaptureStdout();
        const int loaded = Server_Load_Tasks();
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(queue_order(), c.taken);
        EXPECT_EQ(Server_Save_Tasks(), loaded);
        if (c.kept)
            EXPECT_EQ(file_bytes(name() + ".damaged"), c.bytes);
        else
            EXPECT_FALSE(fs::exists(name() + ".damaged"));
    }
}

// A file of more records than the server keeps is not read (a sparse one of 2 GB would hold the
// server for long): it is set aside, and the server starts with no task.
TEST_F(TaskFile, AFileTooLargeIsSetAsideUnread) {
    {
        std::ofstream out(name(), std::ios::binary);
    }
    fs::resize_file(name(), std::uintmax_t{1} << 31);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Server_Load_Tasks(), 0);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("more than the " + std::to_string(TVK_MOST_SAVED) + " tasks"), std::string::npos) << said;
    EXPECT_EQ(task_count(), 0);
    EXPECT_FALSE(fs::exists(name()));
    ASSERT_TRUE(fs::exists(name() + ".refused"));
    EXPECT_EQ(fs::file_size(name() + ".refused"), std::uintmax_t{1} << 31);
    queue(request("t1"));
    EXPECT_EQ(Server_Save_Tasks(), 1);
    EXPECT_EQ(fs::file_size(name()), 1292u);
    EXPECT_EQ(fs::file_size(name() + ".refused"), std::uintmax_t{1} << 31);
}

}  // namespace
