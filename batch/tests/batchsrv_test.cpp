/*
 * Drives the queue server inside the test process, mostly without a network: a request is encoded
 * to its wire bytes, handed to the server through srvtest::exchange, and the reply bytes are
 * decoded again. The tests then look both at the reply and at the server's own state, that is the
 * task queue, the daemon slots and the zone slots. Situations that need a live daemon are set up
 * by hand, by moving a task from the queue into a daemon's pending slot or a zone's running slot.
 * Time moves by advancing the fixture's clock. The last tests use real sockets for slow peers, one
 * whole server cycle and the allow list.
 */
#include "batch/batchsrv.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "batch/batchatt.h"
#include "batch/batchwire.h"
#include "batch/waitlist.h"
#include "srvfixture.h"
#include "batch/batchsock.h"
#include "testkit/testkit.h"

using batchsrv::state;
using batchtest::Bytes;
using batchtest::Wire;
using srvtest::add_demon;
using srvtest::decode;
using srvtest::encode;
using srvtest::header;
using srvtest::queue_order;
using srvtest::ref;
using srvtest::request;

namespace {

// The copies are unbounded, so each text must fit its field with the terminator. The test that
// needs an overfull zone field builds its bytes with Wire instead.
batch_host_zone host_zone(const std::string& host, const std::string& zone = "", int a = 0,
                          const std::string& identity = "ID000001") {
    batch_host_zone r;
    std::strcpy(r.host, host.c_str());
    std::strcpy(r.zone, zone.c_str());
    std::strcpy(r.zone_id, identity.c_str());
    r.a = a;
    return r;
}

class ServerCommands : public srvtest::Server {
protected:
    int now() const { return static_cast<int>(tvk::clock_now()); }

    // The request and the reply both pass through their wire form, so a field lost in either
    // direction shows up here. The optional result receives the server's verdict, such as
    // TVK_SERVER_SEND or TVK_SERVER_END.
    batch_header send(const batch_header& h, int* result = nullptr) { return decode(srvtest::exchange(encode(h), result)); }

    batch_header execute(std::vector<batch_task_request> records) {
        // The count in the header has to agree with the number of records, so it is taken from the
        // vector before that is moved away.
        batch_header h = header(TVK_CMD_EXECUTE, static_cast<int>(records.size()));
        h.requests = std::move(records);
        return send(h);
    }
    batch_header with_ref(int type, const batch_task_ref& r) {
        batch_header h = header(type, 1);
        h.refs = {r};
        return send(h);
    }
    batch_header with_host_zone(int type, const batch_host_zone& r, int* result = nullptr) {
        batch_header h = header(type, 1);
        h.host_zones = {r};
        return send(h, result);
    }
    // The zone must already have a slot: Find_Zone gives -1 for an unknown one, which the cast
    // would turn into an enormous index.
    batchsrv::ZoneSlot& zone(const char* z) {
        return state().zones[static_cast<std::size_t>(Find_Zone(z, "ID000001"))];
    }
};

}  // namespace

TEST_F(ServerCommands, ExecuteGivesADaemonQueuesAndDropsDuplicates) {
    add_demon("vm1");
    // Moves time on after the daemon was added, so that a reply carrying an older time would be
    // noticed below.
    clock_.advance_ms(5000);
    // Three spellings of one zone: /w/z1, /w//z1 and /w/z1/ all come out as /w/z1. That is why the
    // third record is a duplicate of the first.
    batch_header r = execute({request("t1", "/w/z1", 3, 0, "ID000001", TVK_FLAG_LOGFILE | TVK_FLAG_ONTOP),
                              request("t2", "/w//z1", -5, now() + 3600), request("t1", "/w/z1/")});
    ASSERT_EQ(r.type, TVK_REPLY_EXECUTE);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.time, now());
    EXPECT_STREQ(r.host_zones[0].host, "vm1");
    EXPECT_STREQ(r.host_zones[0].zone, "/w/z1");
    EXPECT_STREQ(r.host_zones[0].zone_id, "ID000001");
    EXPECT_EQ(r.host_zones[0].a, TVK_TASK_READY);
    // A start time: queued, no daemon yet.
    EXPECT_STREQ(r.host_zones[1].host, "");
    // A delayed and a dropped request both show a 0 here and no host; the zone, filled in or
    // empty, tells them apart.
    EXPECT_EQ(r.host_zones[1].a, 0);
    EXPECT_STREQ(r.host_zones[1].zone, "/w/z1");
    // The same command for the same zone is dropped.
    EXPECT_STREQ(r.host_zones[2].host, "");
    EXPECT_STREQ(r.host_zones[2].zone, "");
    EXPECT_EQ(r.host_zones[2].a, 0);
    EXPECT_EQ(queue_order(), "t1 t2");
    const task_node* t1 = task_list_next(nullptr);
    EXPECT_EQ(t1->flags, TVK_FLAG_LOGFILE);  // the server's own flag is not taken from a client
    EXPECT_EQ(t1->daemon, "vm1");
    EXPECT_EQ(t1->sender, "client1");
    // The client sent -5, and the queue holds 0.
    EXPECT_EQ(task_list_next(t1)->priority, 0);  // the listings' mark of a running task is not a priority
    EXPECT_EQ(task_list_next(t1)->status, TVK_TASK_DELAYED);
    // Also dropped when the task is pending at a daemon or running in its zone.
    state().demons[0].pending = task_list_unlink(t1);
    // Puts t3 straight into the zone's running slot without queueing it, so the duplicate check
    // has to look there as well.
    zone("/w/z1").running = task_node_from_request(request("t3", "/w/z1"), "c", "vm1");
    r = execute({request("t1", "/w/z1"), request("t3", "/w/z1")});
    EXPECT_EQ(r.host_zones[0].a + r.host_zones[1].a, 0);
    EXPECT_EQ(queue_order(), "t2");
}

TEST_F(ServerCommands, ExecutePausedOrStopped) {
    add_demon("vm1");
    // The task in /w/y is the control: the pause of /w/z must not reach it.
    execute({request("t1", "/w/z"), request("other", "/w/y")});
    // Only t2 asks for the pause. t3 joins the same zone behind it and is held too, while t1,
    // queued earlier, stays Ready.
    batch_header r = execute({request("t2", "/w/z", 0, 0, "ID000001", TVK_FLAG_PAUSED), request("t3", "/w/z")});
    EXPECT_STREQ(r.host_zones[0].host, "vm1");  // the zone has a daemon: given now
    // Reads through the result of the search unchecked, so the task must be in the queue.
    auto status = [](const char* c, const char* z = "/w/z") { return task_list_find(c, z, "ID000001", nullptr)->status; };
    EXPECT_EQ(status("t1"), TVK_TASK_READY);
    EXPECT_EQ(status("t2"), TVK_TASK_PAUSED);
    EXPECT_EQ(status("t3"), TVK_TASK_PAUSED);
    // The pause flag is turned into the task's status and is not kept among its flags.
    EXPECT_EQ(task_list_find("t2", "/w/z", "ID000001", nullptr)->flags & TVK_FLAG_PAUSED, 0);
    EXPECT_EQ(status("other", "/w/y"), TVK_TASK_READY);
    // Stopped for 60 seconds, then Ready; the zone's later tasks with it.
    execute({request("s1", "/w/s", 0, 0, "ID000001", TVK_FLAG_STOPPED), request("s2", "/w/s")});
    EXPECT_EQ(status("s1", "/w/s"), TVK_TASK_STOPPED);
    EXPECT_EQ(status("s2", "/w/s"), TVK_TASK_STOPPED);
    EXPECT_EQ(task_list_find("s1", "/w/s", "ID000001", nullptr)->restart, now() + 60);
    // Queued stopped in a zone that has its daemon: the zone's tasks lose it, so the pause holds.
    execute({request("s3", "/w/z", 0, 0, "ID000001", TVK_FLAG_STOPPED)});
    // The zone had vm1 since t1, and the task that stops it is left without a daemon.
    EXPECT_EQ(task_list_find("s3", "/w/z", "ID000001", nullptr)->daemon, "");
    // One second short of the 60: a wake now must change nothing. The later 2 seconds make it 61,
    // past the restart time.
    clock_.advance_ms(59000);
    // The tests call the wake themselves; it compares the restart times with the clock and
    // releases what is due.
    task_list_wake();
    EXPECT_EQ(status("s1", "/w/s"), TVK_TASK_STOPPED);
    EXPECT_EQ(status("s3"), TVK_TASK_STOPPED);
    clock_.advance_ms(2000);
    task_list_wake();
    EXPECT_EQ(status("s1", "/w/s"), TVK_TASK_READY);
}

TEST_F(ServerCommands, SuspendAndResume) {
    add_demon("vm1");
    // ready and delayed share a zone, in this order, so that the effect of one on the other can be
    // seen; given has a zone to itself.
    execute({request("ready", "/w/z"), request("delayed", "/w/z", 0, now() + 3600), request("given", "/w/g")});
    // Stands for a command that went to the daemon and was not acknowledged: it has left the queue
    // and sits in the pending slot.
    state().demons[0].pending = task_list_unlink(task_list_find("given", "/w/g", "ID000001", nullptr));
    struct Case {
        const char* name;
        int type;
        const char* task;
        const char* zone;
        // Type and count of the reply; for an error the count is its negative code: here -23 for a
        // task not found, -24 for one still pending, -31 for a state that does not allow the
        // command.
        int type_after;
        int count_after;
        const char* statuses;  // ready, delayed after the command
    } cases[] = {
        {"unknown", TVK_CMD_SUSPEND, "nope", "/w/z", TVK_REPLY_ERROR, -23, "RD"},
        {"given, not acknowledged", TVK_CMD_SUSPEND, "given", "/w/g", TVK_REPLY_ERROR, -24, "RD"},
        {"resume a Ready task", TVK_CMD_RESUME, "ready", "/w/z", TVK_REPLY_ERROR, -31, "RD"},
        {"suspend the Delayed task", TVK_CMD_SUSPEND, "delayed", "/w/z", TVK_REPLY_OK, 0, "RP"},
        {"suspend it again", TVK_CMD_SUSPEND, "delayed", "/w/z", TVK_REPLY_ERROR, -31, "RP"},
        {"suspend the Ready task: the later one stays paused", TVK_CMD_SUSPEND, "ready", "/w/z", TVK_REPLY_OK, 0, "PP"},
        {"resume the later one: the earlier with it", TVK_CMD_RESUME, "delayed", "/w/z", TVK_REPLY_OK, 0, "RD"},
        {"resume unknown", TVK_CMD_RESUME, "nope", "/w/z", TVK_REPLY_ERROR, -23, "RD"},
    };
    auto letter = [](const char* c) {
        int s = task_list_find(c, "/w/z", "ID000001", nullptr)->status;
        return s == TVK_TASK_READY ? 'R' : s == TVK_TASK_DELAYED ? 'D' : s == TVK_TASK_PAUSED ? 'P' : '?';
    };
    // The cases build on one another. The states go from RD to RP when the later task is
    // suspended, to PP when the earlier one is, and back to RD with one resume. The later task
    // returns to Delayed, not Ready, because its start is still an hour away.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        batch_header r = with_ref(c.type, ref(c.type, c.task, c.zone));
        EXPECT_EQ(r.type, c.type_after);
        EXPECT_EQ(r.count, c.count_after);
        EXPECT_EQ(std::string() + letter("ready") + letter("delayed"), c.statuses);
    }
    // The refused suspend left the pending task where it was.
    EXPECT_TRUE(state().demons[0].pending);
}

TEST_F(ServerCommands, KillZone) {
    // Plays the daemon's waiting connection: the server is given the first end, and the test reads
    // from the second.
    int standby[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, standby), 0);
    add_demon("vm1");
    add_demon("vm2");
    // Covers the three ways a kill can go: /w/a runs at a daemon in stand-by, /w/b runs at a
    // daemon out of reach, and /w/c has a queued task with nothing running.
    execute({request("run", "/w/a"), request("next", "/w/a"), request("run", "/w/b"), request("idle", "/w/c")});
    for (const char* z : {"/w/a", "/w/b"}) {
        batchsrv::ZoneSlot& s = zone(z);
        // Makes the task a running one by hand: it leaves the queue and the zone's slot takes it
        // over.
        s.running = task_list_unlink(task_list_find("run", z, "ID000001", nullptr));
        SetZoneUsage(z, "ID000001", "run", 1);
    }
    // The slot's daemon is an index into the daemons, 0 for vm1 and 1 for vm2. The rest relies on
    // this split, since only vm1 gets a connection.
    ASSERT_EQ(zone("/w/a").daemon, 0);
    ASSERT_EQ(zone("/w/b").daemon, 1);
    ASSERT_EQ(Keep_Stand_By_Socket("vm1", standby[0]), 0);
    // The daemon waits in stand-by: the kill goes out at once on its connection.
    batch_header r = with_host_zone(TVK_CMD_KILLZONE, host_zone("", "/w/a", 1));
    ASSERT_EQ(r.type, TVK_REPLY_KILLZONE);
    // The reply lists the running task first, marked by priority -1, and then the zone's queued
    // one.
    ASSERT_EQ(r.count, 2);
    EXPECT_STREQ(r.host_zones[0].host, "vm1");
    EXPECT_EQ(r.host_zones[0].a, 2);
    EXPECT_STREQ(r.statuses[0].task, "run");
    EXPECT_EQ(r.statuses[0].priority, -1);
    EXPECT_STREQ(r.statuses[1].task, "next");
    EXPECT_EQ(task_list_has_zone("/w/a", "ID000001"), 0);
    // The stand-by connection is used up by the one message and the daemon has none left, which -1
    // stands for.
    EXPECT_EQ(state().demons[0].socket, -1);
    // A header of 52 bytes and one task record of 1172. In the record the task begins at 8 with
    // 128 bytes, the zone at 136 with 1024, and the identity at 1160 takes the last 12.
    Bytes kill(52 + 1172);
    // MSG_WAITALL gathers the whole message even if it arrives in pieces.
    ASSERT_EQ(::recv(standby[1], kill.data(), kill.size(), MSG_WAITALL), static_cast<ssize_t>(kill.size()));
    EXPECT_EQ(batchtest::le32(kill, 4), TVK_REPLY_KILLTASK);
    EXPECT_EQ(batchtest::text_at(kill, 52 + 8, 128), "run");
    EXPECT_EQ(batchtest::text_at(kill, 52 + 136, 1024), "/w/a");
    ::close(standby[1]);
    // Otherwise the kill waits for the daemon's next contact.
    r = with_host_zone(TVK_CMD_KILLZONE, host_zone("", "/w/b", 1));
    EXPECT_EQ(r.count, 1);
    // vm2 has no connection to send on, so the slot is kept with its kill mark set.
    EXPECT_EQ(zone("/w/b").kill, 1);
    // Once the kill waits, the running task is no longer listed.
    r = with_host_zone(TVK_CMD_LISTBYZONE, host_zone("", "/w/b"));
    EXPECT_EQ(r.count, 0);
    // A zone whose command was not sent is released; its queued tasks go.
    r = with_host_zone(TVK_CMD_KILLZONE, host_zone("", "/w/c", 1));
    EXPECT_EQ(r.count, 1);
    // Nothing runs in /w/c, so there is no daemon to wait for and the slot is free at once.
    EXPECT_EQ(Find_Zone("/w/c", "ID000001"), -1);
    EXPECT_EQ(task_count(), 0);
}

TEST_F(ServerCommands, Listings) {
    // With an empty server a listing is a normal reply with no records, not an error.
    batch_header r = send(header(TVK_CMD_LISTZONES, 1));
    EXPECT_EQ(r.type, TVK_REPLY_LISTZONES);
    EXPECT_EQ(r.count, 0);
    r = send(header(TVK_CMD_LISTHOSTS, 1));
    EXPECT_EQ(r.type, TVK_REPLY_LISTHOSTS);
    EXPECT_EQ(r.count, 0);
    add_demon("vm1", 5);
    // Four zones in four different states, once r1 has been moved to running below; r2 stays
    // queued behind it.
    execute({request("r1", "/w/run"), request("r2", "/w/run"), request("q", "/w/queued"),
             request("d", "/w/later", 0, now() + 3600), request("p", "/w/paused", 0, 0, "ID000001", TVK_FLAG_PAUSED)});
    zone("/w/run").running = task_list_unlink(task_list_find("r1", "/w/run", "ID000001", nullptr));
    r = send(header(TVK_CMD_LISTHOSTS, 1));
    ASSERT_EQ(r.count, 1);
    EXPECT_STREQ(r.host_zones[0].host, "vm1");
    // Counts zones, not tasks: vm1 has /w/run and /w/queued here, though three tasks belong to it.
    // b is the 5 it was added with.
    EXPECT_EQ(r.host_zones[0].a, 2);
    EXPECT_EQ(r.host_zones[0].b, 5);
    EXPECT_STREQ(r.host_zones[0].zone_id, "@@@@@@@@");
    r = send(header(TVK_CMD_LISTZONES, 1));
    // Five tasks make four records, because r1 and r2 share a zone.
    ASSERT_EQ(r.count, 4);
    struct Row {
        const char* host;
        const char* zone;
        // 1 is queued with a daemon, 2 running, 3 waiting for a start time and 5 paused; a zone
        // without tasks gives 6, as checked below.
        int state;
    } rows[] = {{"vm1", "/w/run", 2}, {"vm1", "/w/queued", 1}, {"", "/w/paused", 5}, {"", "/w/later", 3}};
    // The order is part of the check: the zones with a daemon come first, then those without. The
    // paused zone precedes the delayed one although it was requested after it.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].zone);
        EXPECT_STREQ(r.host_zones[i].host, rows[i].host);
        EXPECT_STREQ(r.host_zones[i].zone, rows[i].zone);
        EXPECT_EQ(r.host_zones[i].a, rows[i].state);
    }
    EXPECT_EQ(Zone_State("/w/nothing", "ID000001"), 6);
    r = with_host_zone(TVK_CMD_LISTBYHOST, host_zone("vm1"));
    ASSERT_EQ(r.type, TVK_REPLY_LISTBYHOST);
    // The running task leads, then the queued ones; the delayed and the paused task have no daemon
    // and are left out.
    ASSERT_EQ(r.count, 3);
    EXPECT_STREQ(r.lines[0].task, "r1");
    EXPECT_EQ(r.lines[0].status, TVK_TASK_READY);
    EXPECT_STREQ(r.lines[1].task, "r2");
    EXPECT_STREQ(r.lines[2].task, "q");
    EXPECT_STREQ(r.lines[2].zone, "/w/queued");
    r = with_host_zone(TVK_CMD_LISTBYZONE, host_zone("", "/w/run"));
    ASSERT_EQ(r.type, TVK_REPLY_LISTBYZONE);
    ASSERT_EQ(r.count, 2);
    EXPECT_STREQ(r.host_zones[0].host, "vm1");
    // In this reply a holds the mode of the waiting list, not the state of the zone as in the zone
    // listing.
    EXPECT_EQ(r.host_zones[0].a, waitlist_mode_get());
    EXPECT_EQ(r.statuses[0].priority, -1);
    EXPECT_STREQ(r.statuses[1].task, "r2");
}

TEST_F(ServerCommands, DaemonsAndTheServerEnd) {
    add_demon("vm1");
    add_demon("vm2");
    // A value that differs from TVK_SERVER_END, so the later check shows that the exchange wrote
    // it.
    int result = -1;
    batch_header r = with_host_zone(TVK_CMD_KILLDEMON, host_zone("ghost"));
    EXPECT_EQ(r.type, TVK_REPLY_ERROR);
    EXPECT_EQ(r.count, -21);
    r = with_host_zone(TVK_CMD_KILLDEMON, host_zone("vm1"));
    EXPECT_EQ(r.type, TVK_REPLY_OK);
    // A kill of a daemon is a mark in its slot; OK means the mark was set, not that the daemon has
    // ended.
    EXPECT_EQ(state().demons[0].kill, 1);
    // Set by hand to see what the kill of everything does with it: it must stay -1, while the
    // unmarked vm2 goes from 0 to 1.
    state().demons[0].kill = -1;
    r = send(header(TVK_CMD_KILLSERVER, 1), &result);
    EXPECT_EQ(r.type, TVK_REPLY_OK);
    EXPECT_EQ(result, TVK_SERVER_END);
    EXPECT_TRUE(state().ending);
    // Ending the server alone leaves the daemons unmarked.
    EXPECT_EQ(state().demons[1].kill, 0);
    r = send(header(TVK_CMD_KILLALL, 1), &result);
    EXPECT_EQ(result, TVK_SERVER_END);
    EXPECT_EQ(state().demons[0].kill, -1);
    EXPECT_EQ(state().demons[1].kill, 1);
}

TEST_F(ServerCommands, ZoneOnTop) {
    add_demon("vm1");
    // Both tasks of /w/z lose against a at first sight: it has the higher priority number and no
    // start time, while theirs lie one and two hours ahead.
    execute({request("a", "/w/a", 9), request("z1", "/w/z", 1, now() + 3600), request("z2", "/w/z", 0, now() + 7200)});
    batch_header r = with_host_zone(TVK_CMD_ZONEONTOP, host_zone("", "/w/z"));
    EXPECT_EQ(r.type, TVK_REPLY_OK);
    // The whole zone moves to the front, and z1 and z2 keep their order between themselves.
    EXPECT_EQ(queue_order(), "z1 z2 a");
    const task_node* z1 = task_list_next(nullptr);
    EXPECT_EQ(z1->flags & TVK_FLAG_ONTOP, TVK_FLAG_ONTOP);
    // Being put on top overrides the start time; z1 does not wait out its hour.
    EXPECT_EQ(z1->status, TVK_TASK_READY);
    EXPECT_EQ(z1->daemon, "vm1");  // given a daemon again
}

TEST_F(ServerCommands, DebugOpensAndClosesTheJournal) {
    testkit::TempDir dir(true);
    add_demon("vm1");
    // The trace level travels in the record's a, and the same bits must come back from
    // batch_trace_get. A level other than 0 opens the journal.
    batch_header r = with_host_zone(TVK_CMD_DEBUG, host_zone("vm1", "", 8192 | 16));
    EXPECT_EQ(r.type, TVK_REPLY_OK);
    EXPECT_EQ(batch_trace_get(), 8192 | 16);
    ASSERT_TRUE(state().journal);
    execute({request("t", "/w/z")});
    // Level 0 closes the journal, here through the zone instead of the host. The file is read
    // after that, when its lines are written out.
    r = with_host_zone(TVK_CMD_DEBUG, host_zone("", "/w/z", 0));
    EXPECT_FALSE(state().journal);
    EXPECT_EQ(batch_trace_get(), 0);
    const std::string journal = testkit::read_file(dir.file("batch.dbg"));
    EXPECT_NE(journal.find("Server received 1 commands for zone /w/z\n\tt - W\n"), std::string::npos) << journal;
}

TEST_F(ServerCommands, MalformedAndUnknownMessagesGetErrorReplies) {
    clock_.advance_ms(7000);
    execute({request("t", "/w/z")});  // a change: its time goes with every reply
    const int changed = now();
    clock_.advance_ms(3000);
    // The messages are built byte by byte with Wire, because they break rules that the ordinary
    // encoding of a header would keep.
    struct Case {
        const char* name;
        Bytes bytes;
        int count;
    } cases[] = {
        {"another protocol version", Wire().header(TVK_CMD_LISTHOSTS, 1, "c", 0, std::string_view("001\0", 4)).take(), -13},
        {"type 0", Wire().header(0, 0).take(), -31},
        {"a reply sent to the server", Wire().header(TVK_REPLY_REGISTER, 1).take(), -31},
        {"an acknowledge without its reference", Wire().header(TVK_DMN_ACKNOWLEDGE, 0).take(), -31},
        {"list by zone without its record", Wire().header(TVK_CMD_LISTBYZONE, 0).take(), -31},
        {"suspend without its record", Wire().header(TVK_CMD_SUSPEND, 0).take(), -31},
        {"a zone that fills its field",
         Wire().header(TVK_CMD_KILLZONE, 1).text("", 32).text(std::string(1024, 'z'), 1024).text("ID000001", 12)
             .i32(1).i32(0).take(),
         -42},
    };
    // A bad message still gets an answer: the result is TVK_SERVER_SEND with an error reply. The
    // last case fills all 1024 bytes of the zone and leaves no terminator, which gives -42.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        batch_header r = decode(srvtest::exchange(c.bytes, &result));
        EXPECT_EQ(result, TVK_SERVER_SEND);
        EXPECT_EQ(r.type, TVK_REPLY_ERROR);
        EXPECT_EQ(r.count, c.count);
    }
    EXPECT_EQ(task_count(), 1);  // nothing was taken from the refused kill
    batch_header r = send(header(TVK_CMD_LISTHOSTS, 1));
    // The time in a reply is that of the last change to the queue: 3 seconds have passed since,
    // and neither the listings nor the refused messages moved it.
    EXPECT_EQ(r.time, changed);
}

TEST_F(ServerCommands, ASlowOrSilentPeerCostsTheServerEightSecondsAtMost) {
    Bytes request = Wire().header(TVK_CMD_LISTHOSTS, 1).take();
    struct Case {
        const char* name;
        // Out of the 52 bytes of a header. None at all gives -24, a part such as 20 gives -25, and
        // the complete header gives 0.
        std::size_t bytes;  // sent before the peer falls silent
        int result;
    } cases[] = {{"silent", 0, -24}, {"stalls in the header", 20, -25}, {"whole message", 52, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        ::send(fds[1], request.data(), c.bytes, MSG_NOSIGNAL);
        // Measured on the program's own clock; the bound below is the eight seconds with a margin
        // of 100 ms.
        const std::int64_t start = tvk::clock_now_ms();
        EXPECT_EQ(batchsrv::read_request(fds[0]), c.result);
        EXPECT_LE(tvk::clock_now_ms() - start, 8100);
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

TEST_F(ServerCommands, TheCycleOverLoopback) {
    int port = 0;
    {
        batchtest::Listener probe;
        port = probe.port;
    }
    testkit::ScopedEnv server{"TVK_BATCH_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str()};
    // Follows the change of the environment, so that no address from before is kept.
    sock_state_reset();
    // There to be lost: the count after Server_Init must be 0.
    add_demon("vm1");
    const int listening = Server_Init();
    ASSERT_GE(listening, 0);
    EXPECT_EQ(Demon_Count(), 0);  // a fresh server
    int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    // Connecting succeeds before anyone accepts, since the system completes it in the backlog.
    // This lets one thread play both client and server, in the order connect, send, accept.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    Bytes request = Wire().header(TVK_CMD_KILLSERVER, 1).take();
    ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    const int s = Server_Accept(listening);
    ASSERT_GE(s, 0);
    // No child of the server inherits a peer's connection.
    EXPECT_TRUE(::fcntl(s, F_GETFD) & FD_CLOEXEC);
    batch_header reply;
    // Asked to end, the server still has a reply to deliver: the result ends the cycle, but the
    // message must be sent first.
    EXPECT_EQ(Server_Make_Message(s, &reply), TVK_SERVER_END);
    EXPECT_EQ(Server_Send_Message(s, &reply), 0);
    Bytes answer(52);
    ASSERT_EQ(::recv(client, answer.data(), answer.size(), MSG_WAITALL), 52);
    EXPECT_EQ(batchtest::le32(answer, 4), TVK_REPLY_OK);
    ::close(client);
    EXPECT_EQ(Server_End(listening), 0);
    // The end also clears the mark, so a later start in the same process does not stop at once.
    EXPECT_FALSE(state().ending);
}

TEST_F(ServerCommands, TheAllowList) {
    struct Case {
        const char* list;  // nullptr: unset
        bool loopback_peer;
    } cases[] = {
        {nullptr, true},
        {"192.0.2.7", false},
        {"192.0.2.7;127.0.0.1", true},
        {"localhost", true},
        {", ;", true},  // names nobody: this host only
    };
    // A real TCP connection over loopback, whose peer has an address to compare with the list.
    batchtest::LoopbackPair pair;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list ? c.list : "unset");
        testkit::ScopedEnv allow{"TVK_BATCH_ALLOW", c.list};
        // The list is set anew for every case; the reset comes after that so nothing from the
        // previous list is left.
        batch_server_state_reset();
        EXPECT_EQ(Server_Peer_Allowed(pair.mine), c.loopback_peer);
        // A local socket pair has no network address, so it is accepted whatever the list says,
        // even one that refuses loopback.
        EXPECT_TRUE(Server_Peer_Allowed(fds[0]));  // a socket pair of this process
    }
    ::close(fds[0]);
    ::close(fds[1]);
}
