// The task save file: its bytes, its round trip and what a failed save leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

TEST_F(TaskFile, AFailedSaveKeepsTheFileBefore) {
    queue(request("t1"));
    ASSERT_EQ(Server_Save_Tasks(), 1);
    const Bytes before = file_bytes(name());
    queue(request("t2"));
    // The temporary file cannot be made.
    fs::create_directory(name() + ".tmp");
    EXPECT_LT(Server_Save_Tasks(), 0);
    EXPECT_EQ(file_bytes(name()), before);
    fs::remove(name() + ".tmp");
    EXPECT_EQ(Server_Save_Tasks(), 2);
    EXPECT_EQ(file_bytes(name()).size(), 2u * 1292u);
    EXPECT_FALSE(fs::exists(name() + ".tmp"));
}

TEST_F(TaskFile, DamagedRecordsAreNotTaken) {
    struct Case {
        const char* name;
        Bytes bytes;
        int loaded;
    } cases[] = {
        {"cut short", [] {
             Bytes b = record("t1", "", 2, 0);
             Bytes c = record("t2", "", 2, 0);
             b.insert(b.end(), c.begin(), c.begin() + 600);
             return b;
         }(), 1},
        {"command without its end", [] {
             Bytes b = Wire().text(std::string(128, 'c'), 128).take();
             Bytes r = record("t1", "", 2, 0);
             b.insert(b.end(), r.begin() + 128, r.end());
             b.insert(b.end(), r.begin(), r.end());
             return b;
         }(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        batch_server_state_reset();
        write_bytes(name(), c.bytes);
        EXPECT_EQ(Server_Load_Tasks(), c.loaded);
        EXPECT_EQ(queue_order(), "t1");
    }
}

}  // namespace
