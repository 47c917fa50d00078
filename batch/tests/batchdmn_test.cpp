// The daemon dialogue, message by message over socket pairs, under the fake clock.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "batch/batchatt.h"
#include "batch/batchsock.h"
#include "batch/batchsrv.h"
#include "batch/batchsrvint.h"
#include "batch/batchwire.h"
#include "batch/waitlist.h"
#include "srvfixture.h"

using batchsrv::state;
using batchtest::Bytes;
using srvtest::add_demon;
using srvtest::decode;
using srvtest::encode;
using srvtest::header;
using srvtest::queue_order;
using srvtest::ref;
using srvtest::request;

namespace {

Bytes drain(int fd) {
    Bytes out;
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

struct Answer {
    int result = -1;
    batch_header reply;
    int kept = -1;  // the daemon's end of a connection the server kept for stand-by
};

class Dialogue : public srvtest::Server {
protected:
    testkit::ScopedEnv demons_{"TVK_BATCH_CLIENT", "8"};
    int now() const { return static_cast<int>(tvk::clock_now()); }
    void wait(int seconds) { clock_.advance_ms(seconds * 1000LL); }

    Answer talk(const batch_header& h) {
        Answer a;
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        Bytes bytes = encode(h);
        ::send(fds[1], bytes.data(), bytes.size(), MSG_NOSIGNAL);
        EXPECT_EQ(batchsrv::read_request(fds[0]), 0);
        batch_header reply;
        a.result = Server_Make_Message(fds[0], &reply);
        if (a.result == TVK_SERVER_STANDBY) {
            a.kept = fds[1];
            return a;
        }
        Server_Send_Message(fds[0], &reply);
        a.reply = decode(drain(fds[1]));
        ::close(fds[1]);
        return a;
    }
    // What the server wrote on a kept connection, which it closed.
    batch_header later(int& kept) {
        Bytes b = drain(kept);
        ::close(kept);
        kept = -1;
        return decode(b);
    }

    batch_header demon_msg(int type, const std::string& host, int count = 0) { return header(type, count, host); }
    batch_header with_ref(int type, const std::string& host, const batch_task_ref& r) {
        batch_header h = header(type, 1, host);
        h.refs.push_back(r);
        return h;
    }

    void execute(std::vector<batch_task_request> records) {
        batch_header h = header(TVK_CMD_EXECUTE, static_cast<int>(records.size()));
        h.requests = std::move(records);
        ASSERT_EQ(talk(h).reply.type, TVK_REPLY_EXECUTE);
    }
    int start(const std::string& host, int zones = 4) { return talk(demon_msg(TVK_DMN_STARTING, host, zones)).reply.type; }

    // Ask, check the zone it names, take the command: the command given.
    std::string take_task(const std::string& host) {
        Answer a = talk(demon_msg(ASKSOMETHING, host));
        if (a.reply.type != TVK_REPLY_CHECKZONE || a.reply.refs.empty()) {
            ADD_FAILURE() << "no zone to check for " << host << ", reply " << a.reply.type;
            if (a.kept >= 0) ::close(a.kept);
            return "";
        }
        batch_task_ref r = a.reply.refs[0];
        r.value = 1;
        Answer c = talk(with_ref(TVK_DMN_CHECKZONE, host, r));
        if (c.reply.type != TVK_CMD_EXECUTE || c.reply.requests.empty()) {
            ADD_FAILURE() << "no command after the check, reply " << c.reply.type;
            return "";
        }
        return c.reply.requests[0].command;
    }

    const batchsrv::ZoneSlot* zone(const std::string& z, const std::string& id = "ID000001") {
        int i = Find_Zone(z.c_str(), id.c_str());
        return i >= 0 ? &state().zones[static_cast<std::size_t>(i)] : nullptr;
    }
    batchsrv::DemonSlot& demon(const std::string& host) {
        return state().demons[static_cast<std::size_t>(Find_Demon(host.c_str()))];
    }
    std::string saved_file() const { return taskfile_name() ? taskfile_name() : ""; }
};

TEST_F(Dialogue, ATaskFromAskToItsEnd) {
    execute({request("t1", "/w/z1"), request("t2", "/w/z1"), request("u1", "/w/z2")});
    EXPECT_EQ(start("vm1"), TVK_REPLY_OK);

    Answer ask = talk(demon_msg(ASKSOMETHING, "vm1"));
    ASSERT_EQ(ask.reply.type, TVK_REPLY_CHECKZONE);
    ASSERT_EQ(ask.reply.refs.size(), 1u);
    EXPECT_STREQ(ask.reply.refs[0].zone, "/w/z1");
    EXPECT_EQ(ask.reply.refs[0].code, TVK_REPLY_CHECKZONE);

    batch_task_ref checked = ask.reply.refs[0];
    checked.value = 1;
    Answer given = talk(with_ref(TVK_DMN_CHECKZONE, "vm1", checked));
    ASSERT_EQ(given.reply.type, TVK_CMD_EXECUTE);
    const batch_task_request& cmd = given.reply.requests[0];
    EXPECT_STREQ(cmd.command, "t1");
    EXPECT_STREQ(given.reply.host, "client1");  // the client that submitted it
    EXPECT_STREQ(cmd.host, "vm1");
    EXPECT_STREQ(cmd.output, "qbatch.log");
    EXPECT_EQ(queue_order(), "t2 u1");
    ASSERT_TRUE(demon("vm1").pending);

    wait(3);
    EXPECT_EQ(talk(with_ref(TVK_DMN_ACKNOWLEDGE, "vm1", ref(TVK_DMN_ACKNOWLEDGE, "t1"))).reply.type, TVK_REPLY_OK);
    ASSERT_TRUE(zone("/w/z1") && zone("/w/z1")->running);
    EXPECT_EQ(zone("/w/z1")->running->status, TVK_TASK_RUNNING);
    EXPECT_EQ(zone("/w/z1")->running->submitted, now());
    EXPECT_FALSE(demon("vm1").pending);
    // The running task is saved first.
    ASSERT_TRUE(std::filesystem::exists(saved_file()));
    EXPECT_EQ(std::filesystem::file_size(saved_file()), 3u * 1292u);

    EXPECT_EQ(talk(demon_msg(PING, "vm1")).reply.type, TVK_REPLY_OK);
    batch_header ended = talk(with_ref(TVK_DMN_ENDTASK, "vm1", ref(TVK_DMN_ENDTASK, "t1"))).reply;
    EXPECT_EQ(ended.type, TVK_REPLY_OK);
    EXPECT_EQ(ended.count, TVK_DMN_ENDTASK);
    EXPECT_FALSE(zone("/w/z1") && zone("/w/z1")->running);
    EXPECT_EQ(std::filesystem::file_size(saved_file()), 2u * 1292u);

    // The zone is free again: its next task is offered.
    EXPECT_EQ(take_task("vm1"), "t2");

    // Leaving: the tasks of the daemon wait Stopped for another.
    EXPECT_EQ(talk(demon_msg(TVK_DMN_ENDING, "vm1")).reply.type, TVK_REPLY_OK);
    EXPECT_EQ(Demon_Count(), 0);
    EXPECT_EQ(queue_order(), "t2 u1");
    EXPECT_EQ(task_list_find("t2", "/w/z1", "ID000001", nullptr)->status, TVK_TASK_STOPPED);
    batch_header again = talk(demon_msg(TVK_DMN_ENDING, "vm1")).reply;
    EXPECT_EQ(again.type, TVK_REPLY_ERROR);
    EXPECT_EQ(again.count, -23);
}

TEST_F(Dialogue, AnUnknownDaemonIsToldToRegisterWhateverItAsks) {
    for (int type : {ASKSOMETHING, PING, TVK_DMN_CHECKZONE, TVK_DMN_ACKNOWLEDGE, TVK_DMN_ENDTASK}) {
        SCOPED_TRACE(type);
        batch_header h = type == ASKSOMETHING || type == PING ? demon_msg(type, "ghost")
                                                              : with_ref(type, "ghost", ref(type, "t1"));
        EXPECT_EQ(talk(h).reply.type, TVK_REPLY_REGISTER);
    }
    EXPECT_EQ(Demon_Count(), 0);
}

TEST_F(Dialogue, StandBy) {
    EXPECT_EQ(start("vm1"), TVK_REPLY_OK);
    Answer ask = talk(demon_msg(ASKSOMETHING, "vm1"));
    ASSERT_EQ(ask.result, TVK_SERVER_STANDBY);
    EXPECT_GE(demon("vm1").socket, 0);
    EXPECT_EQ(Server_Stand_By_Service(), 0);  // nothing yet

    // A task comes in: the next service hands its zone to check on the kept connection.
    execute({request("t1")});
    EXPECT_EQ(Server_Stand_By_Service(), 1);
    batch_header r = later(ask.kept);
    EXPECT_EQ(r.type, TVK_REPLY_CHECKZONE);
    EXPECT_STREQ(r.refs[0].zone, "/w/z1");
    EXPECT_LT(demon("vm1").socket, 0);

    // Nothing to do (the only zone is vm1's): the stand-by ends with OK once more than 4 seconds passed.
    EXPECT_EQ(start("vm2"), TVK_REPLY_OK);
    Answer idle = talk(demon_msg(ASKSOMETHING, "vm2"));
    ASSERT_EQ(idle.result, TVK_SERVER_STANDBY);
    wait(4);
    EXPECT_EQ(Server_Stand_By_Service(), 0);
    wait(1);
    EXPECT_EQ(Server_Stand_By_Service(), 1);
    r = later(idle.kept);
    EXPECT_EQ(r.type, TVK_REPLY_OK);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(demon("vm2").contact, now());

    // A kill asked for a daemon in stand-by is written at once by the service.
    idle = talk(demon_msg(ASKSOMETHING, "vm2"));
    ASSERT_EQ(idle.result, TVK_SERVER_STANDBY);
    demon("vm2").kill = 1;
    EXPECT_EQ(Server_Stand_By_Service(), 1);
    r = later(idle.kept);
    EXPECT_EQ(r.type, TVK_REPLY_KILLDEMON);
    EXPECT_STREQ(r.host_zones[0].host, "vm2");
    EXPECT_EQ(demon("vm2").kill, -1);
}

TEST_F(Dialogue, ContactEstimateAndGoneDaemons) {
    execute({request("t1", "/w/z1"), request("u1", "/w/z2")});
    EXPECT_EQ(start("vm1", 1), TVK_REPLY_OK);
    // Calling every 20 seconds brings the estimate from 115 down to 21.
    const int expected[] = {105, 95, 85, 75, 65, 55, 45, 35, 28, 24, 22, 21, 21};
    for (int e : expected) {
        wait(20);
        talk(demon_msg(PING, "vm1"));
        EXPECT_EQ(demon("vm1").interval, e);
    }
    EXPECT_EQ(take_task("vm1"), "t1");
    talk(with_ref(TVK_DMN_ACKNOWLEDGE, "vm1", ref(TVK_DMN_ACKNOWLEDGE, "t1")));

    // Gone after more than interval + 110 seconds of silence.
    wait(21 + 110);
    EXPECT_EQ(Server_Stand_By_Service(), 0);
    EXPECT_EQ(Demon_Count(), 1);
    wait(1);
    Server_Stand_By_Service();
    EXPECT_EQ(Demon_Count(), 0);
    const task_node* t1 = task_list_find("t1", "/w/z1", "ID000001", nullptr);
    ASSERT_TRUE(t1);  // the running task is back in the queue, once
    EXPECT_EQ(t1->status, TVK_TASK_STOPPED);
    EXPECT_EQ(task_count(), 2);
    EXPECT_EQ(std::filesystem::file_size(saved_file()), 2u * 1292u);

    // Another daemon gets it once the 60 seconds have passed, not before.
    EXPECT_EQ(start("vm2", 2), TVK_REPLY_OK);
    EXPECT_EQ(take_task("vm2"), "u1");
    talk(with_ref(TVK_DMN_ACKNOWLEDGE, "vm2", ref(TVK_DMN_ACKNOWLEDGE, "u1", "/w/z2")));
    Answer a = talk(demon_msg(ASKSOMETHING, "vm2"));
    ASSERT_EQ(a.result, TVK_SERVER_STANDBY);
    ::close(a.kept);
    wait(60);
    // The ask that wakes it leaves it to the next one, which gives its zone a daemon.
    a = talk(demon_msg(ASKSOMETHING, "vm2"));
    if (a.kept >= 0) ::close(a.kept);
    EXPECT_EQ(task_list_find("t1", "/w/z1", "ID000001", nullptr)->status, TVK_TASK_READY);
    EXPECT_EQ(take_task("vm2"), "t1");
}

TEST_F(Dialogue, Acknowledges) {
    execute({request("t1"), request("t2")});
    EXPECT_EQ(start("vm1"), TVK_REPLY_OK);
    EXPECT_EQ(take_task("vm1"), "t1");
    // Not what it was given.
    EXPECT_EQ(talk(with_ref(TVK_DMN_ACKNOWLEDGE, "vm1", ref(TVK_DMN_ACKNOWLEDGE, "t2"))).reply.type,
              TVK_REPLY_REGISTER);
    EXPECT_EQ(talk(with_ref(TVK_DMN_ACKNOWLEDGE, "vm1", ref(TVK_DMN_ACKNOWLEDGE, "t1"))).reply.type, TVK_REPLY_OK);
    // Once more for the same running task: success as an error reply with 0.
    batch_header same = talk(with_ref(TVK_DMN_ACKNOWLEDGE, "vm1", ref(TVK_DMN_ACKNOWLEDGE, "t1"))).reply;
    EXPECT_EQ(same.type, TVK_REPLY_ERROR);
    EXPECT_EQ(same.count, 0);
    talk(with_ref(TVK_DMN_ENDTASK, "vm1", ref(TVK_DMN_ENDTASK, "t1")));

    // A task the server lost is re-created Running.
    ASSERT_TRUE(zone("/w/z1"));
    batch_header lost = talk(with_ref(TVK_DMN_ACKNOWLEDGE, "vm1", ref(TVK_DMN_ACKNOWLEDGE, "lost"))).reply;
    EXPECT_EQ(lost.type, TVK_REPLY_ERROR);
    EXPECT_EQ(lost.count, 0);
    ASSERT_TRUE(zone("/w/z1")->running);
    EXPECT_EQ(zone("/w/z1")->running->command, "lost");
    EXPECT_EQ(zone("/w/z1")->running->status, TVK_TASK_RUNNING);
    EXPECT_EQ(zone("/w/z1")->running->sender, "vm1");
    // A task of a zone without slot is not taken.
    EXPECT_EQ(talk(with_ref(TVK_DMN_ACKNOWLEDGE, "vm1", ref(TVK_DMN_ACKNOWLEDGE, "x", "/w/none"))).reply.type,
              TVK_REPLY_REGISTER);
}

TEST_F(Dialogue, AZoneUnusableForItsOnlyDaemonWaits) {
    execute({request("t1", "/w/z1"), request("u1", "/w/z2")});
    EXPECT_EQ(start("vm1"), TVK_REPLY_OK);
    Answer ask = talk(demon_msg(ASKSOMETHING, "vm1"));
    batch_task_ref r = ask.reply.refs[0];
    r.value = 0;
    batch_header h = talk(with_ref(TVK_DMN_CHECKZONE, "vm1", r)).reply;
    EXPECT_EQ(h.type, TVK_REPLY_OK);
    EXPECT_FALSE(zone("/w/z1"));
    EXPECT_TRUE(waitlist_contains("/w/z1", "ID000001"));
    EXPECT_EQ(queue_order(), "u1 t1");
}

TEST_F(Dialogue, DaemonLimit) {
    struct Case {
        int limit;
        const char* host;
        bool accepted;
    } cases[] = {{1, "elsewhere", false}, {1, nullptr, true}, {2, "elsewhere", true}};
    char own[128];
    ASSERT_TRUE(sock_host_name(own, sizeof own));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        batch_server_state_reset();
        testkit::ScopedEnv limit{"TVK_BATCH_CLIENT", std::to_string(c.limit).c_str()};
        const std::string host = c.host ? c.host : own;
        batch_header r = talk(demon_msg(TVK_DMN_STARTING, host, 3)).reply;
        EXPECT_EQ(r.type, c.accepted ? TVK_REPLY_OK : TVK_REPLY_KILLDEMON);
        if (!c.accepted) {
            EXPECT_EQ(r.host_zones[0].a, -24);
            EXPECT_EQ(r.host_zones[0].b, 0);
        } else {
            EXPECT_EQ(demon(host).allowed, 3);
        }
    }
    // Full: the refusal says how many are registered.
    testkit::ScopedEnv limit{"TVK_BATCH_CLIENT", "2"};
    batch_server_state_reset();
    start("vm1");
    start("vm2");
    batch_header r = talk(demon_msg(TVK_DMN_REGISTER, "vm3")).reply;
    EXPECT_EQ(r.type, TVK_REPLY_KILLDEMON);
    EXPECT_EQ(r.host_zones[0].b, 2);
}

// After a restart of the server, a daemon reports its places.
TEST_F(Dialogue, RegisterReconcilesWhatTheDaemonRuns) {
    struct Case {
        const char* name;
        const char* other_runs;  // another daemon holds the zone with this running task; nullptr none
        bool queued;             // the reported task is in the queue
    } cases[] = {
        {"queued task becomes running", nullptr, true},
        {"unknown task holds its zone", nullptr, false},
        {"zone taken from another daemon", "other", true},
        {"another running task is replaced", "other", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        batch_server_state_reset();
        if (c.queued) execute({request("t1")});
        if (c.other_runs) {
            add_demon("vm2");
            int d = Attribute_For_Host("vm2", "/w/z1", "ID000001");
            ASSERT_GE(d, 0);
            state().zones[static_cast<std::size_t>(Find_Zone("/w/z1", "ID000001"))].running =
                task_node_from_ref(ref(TVK_DMN_ACKNOWLEDGE, c.other_runs), "client9", "vm2");
        }
        batch_header h = header(TVK_DMN_REGISTER, 2, "vm1");
        h.refs = {ref(TVK_DMN_REGISTER, "t1"), ref(TVK_DMN_REGISTER, "", "")};
        EXPECT_EQ(talk(h).reply.type, TVK_REPLY_OK);
        const batchsrv::ZoneSlot* s = zone("/w/z1");
        ASSERT_TRUE(s);
        EXPECT_EQ(s->daemon, Find_Demon("vm1"));
        EXPECT_EQ(s->sent, 1);  // no other task goes to the zone while t1 runs there
        ASSERT_TRUE(s->command);
        EXPECT_EQ(*s->command, "t1");
        if (!c.queued && !c.other_runs) {
            EXPECT_FALSE(s->running);  // nothing known of it but its command
            continue;
        }
        ASSERT_TRUE(s->running);
        EXPECT_EQ(s->running->command, "t1");
        EXPECT_EQ(s->running->status, TVK_TASK_RUNNING);
        EXPECT_EQ(task_count(), 0);
        EXPECT_EQ(demon("vm1").used, 1);
        EXPECT_EQ(demon("vm1").allowed, 2);
        if (c.other_runs) {
            EXPECT_EQ(demon("vm2").used, 0);
            if (!c.queued) {
                EXPECT_EQ(s->running->sender, "client9");
            }
        }
    }
}

TEST_F(Dialogue, LoadedTasksWaitForTheirDaemon) {
    execute({request("t1", "/w/z1"), request("u1", "/w/z2")});
    EXPECT_EQ(start("vm1", 1), TVK_REPLY_OK);
    EXPECT_EQ(take_task("vm1"), "t1");
    talk(with_ref(TVK_DMN_ACKNOWLEDGE, "vm1", ref(TVK_DMN_ACKNOWLEDGE, "t1")));
    ASSERT_EQ(std::filesystem::file_size(saved_file()), 2u * 1292u);

    // The server restarts from its file; vm2 registers first.
    batch_server_state_reset();
    EXPECT_EQ(Server_Load_Tasks(), 2);
    EXPECT_EQ(start("vm2"), TVK_REPLY_OK);
    Answer a = talk(demon_msg(ASKSOMETHING, "vm2"));
    ASSERT_EQ(a.reply.type, TVK_REPLY_CHECKZONE);  // u1 had no daemon: it runs anywhere
    EXPECT_STREQ(a.reply.refs[0].zone, "/w/z2");
    EXPECT_EQ(task_list_find("t1", "/w/z1", "ID000001", nullptr)->status, TVK_TASK_STOPPED);
    EXPECT_EQ(task_list_find("t1", "/w/z1", "ID000001", nullptr)->daemon, "vm1");

    // vm1 comes back and reports t1 still running: it is not run twice.
    batch_header h = header(TVK_DMN_REGISTER, 1, "vm1");
    h.refs = {ref(TVK_DMN_REGISTER, "t1")};
    EXPECT_EQ(talk(h).reply.type, TVK_REPLY_OK);
    ASSERT_TRUE(zone("/w/z1") && zone("/w/z1")->running);
    EXPECT_EQ(task_list_find("t1", "/w/z1", "ID000001", nullptr), nullptr);
}

TEST_F(Dialogue, ADaemonThatRestartsReleasesItsZones) {
    execute({request("t1"), request("t2")});
    EXPECT_EQ(start("vm1"), TVK_REPLY_OK);
    EXPECT_EQ(take_task("vm1"), "t1");
    talk(with_ref(TVK_DMN_ACKNOWLEDGE, "vm1", ref(TVK_DMN_ACKNOWLEDGE, "t1")));
    // Started again before it was noticed as gone: t1 died with it and runs again, before t2.
    EXPECT_EQ(start("vm1"), TVK_REPLY_OK);
    EXPECT_EQ(queue_order(), "t1 t2");
    EXPECT_EQ(take_task("vm1"), "t1");
}

TEST_F(Dialogue, PingsCarryKills) {
    execute({request("t1")});
    EXPECT_EQ(start("vm1"), TVK_REPLY_OK);
    EXPECT_EQ(take_task("vm1"), "t1");
    talk(with_ref(TVK_DMN_ACKNOWLEDGE, "vm1", ref(TVK_DMN_ACKNOWLEDGE, "t1")));
    batch_header kill = header(TVK_CMD_KILLZONE, 1);
    batch_host_zone z;
    std::strcpy(z.zone, "/w/z1");
    std::strcpy(z.zone_id, "ID000001");
    z.a = 1;
    kill.host_zones = {z};
    talk(kill);
    batch_header r = talk(demon_msg(PING, "vm1")).reply;
    ASSERT_EQ(r.type, TVK_REPLY_KILLTASK);
    EXPECT_STREQ(r.refs[0].task, "t1");
    EXPECT_EQ(r.refs[0].code, TVK_REPLY_KILLTASK);

    demon("vm1").kill = 1;
    r = talk(demon_msg(PING, "vm1")).reply;
    EXPECT_EQ(r.type, TVK_REPLY_KILLDEMON);
    EXPECT_EQ(demon("vm1").kill, -1);
    // The server waits for a told daemon, at most its contact interval.
    state().ending = true;
    EXPECT_EQ(Server_End_Timeout(), 0);
    wait(115);
    EXPECT_EQ(Server_End_Timeout(), 0);
    wait(1);
    EXPECT_EQ(Server_End_Timeout(), 1);
}

// A daemon is who its connection says it is.
TEST_F(Dialogue, ADaemonMessageFromAnotherAddressIsRefused) {
    struct Case {
        const char* host;
        bool taken;
    } cases[] = {{"localhost", true}, {nullptr, true}, {"192.0.2.9", false}, {"nosuchhost.invalid", false}};
    char own[128];
    ASSERT_TRUE(sock_host_name(own, sizeof own));
    for (const Case& c : cases) {
        const std::string host = c.host ? c.host : own;
        SCOPED_TRACE(host);
        batch_server_state_reset();
        batchtest::LoopbackPair pair;
        pair.write(encode(demon_msg(TVK_DMN_STARTING, host, 2)));
        ASSERT_EQ(batchsrv::read_request(pair.mine), 0);
        batch_header reply;
        EXPECT_EQ(Server_Make_Message(pair.mine, &reply), TVK_SERVER_SEND);
        EXPECT_EQ(reply.type, c.taken ? TVK_REPLY_OK : TVK_REPLY_ERROR);
        EXPECT_EQ(Demon_Count(), c.taken ? 1 : 0);
    }
}

}  // namespace
