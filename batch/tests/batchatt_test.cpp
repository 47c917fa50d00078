/*
 * Checks how zones are given to batch daemons, moved between them, released, and used to pick the
 * next task for a host. The calls work on one shared server state: a zone slot names its daemon,
 * that daemon's used count rises and falls with its zones, and a check table holds a mark per
 * daemon and zone. The task list and the wait list sit beside it, and a zone that gets no daemon
 * goes onto the wait list until a later attribution succeeds. Tests set up daemons first, then
 * queue tasks or attribute zones, and compare return codes with the slots, counts and lists left
 * behind.
 */
#include "batch/batchatt.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "batch/batchsock.h"
#include "batch/batchsrv.h"
#include "batch/waitlist.h"
#include "srvfixture.h"
#include "testkit/install.h"

using batchsrv::state;
using srvtest::add_demon;
using srvtest::request;

namespace {

class Attribution : public srvtest::Server {
protected:
    batchsrv::DemonSlot& demon(int d) { return state().demons[static_cast<std::size_t>(d)]; }
    batchsrv::ZoneSlot& zone(int z) { return state().zones[static_cast<std::size_t>(z)]; }
    // The zone needs a slot when this is called: Find_Zone gives -1 without one, and the cast
    // would turn that into a huge index.
    std::uint8_t& check(int d, const char* z) {
        return state().check[static_cast<std::size_t>(d)][static_cast<std::size_t>(Find_Zone(z, "ID000001"))];
    }
    // ASSERT_EQ leaves only this helper, so after a failed queueing the calling test still runs
    // on.
    void queue(const std::string& command, const std::string& z, const char* host = nullptr, int start = 0) {
        ASSERT_EQ(queue_task(request(command, z, 0, start), "client", host), 0);
    }
    int attribute(const std::string& z) { return AttributeZone(z.c_str(), "ID000001", nullptr); }
};

}  // namespace

TEST_F(Attribution, ByLoad) {
    EXPECT_EQ(attribute("/w/none"), -12);
    EXPECT_EQ(waitlist_contains("/w/none", "ID000001"), 1);
    const int a = add_demon("vm1");
    const int b = add_demon("vm2");
    EXPECT_EQ(attribute("/w/z1"), a);  // equal loads: the lower slot
    EXPECT_EQ(attribute("/w/z2"), b);  // 1 and 0 used: the one with 0
    EXPECT_EQ(attribute("/w/z3"), a);
    EXPECT_EQ(attribute("/w//z1/"), a);  // one zone, however it is spelt
    // z1 and z3 make 2; asking again for z1 under another spelling found its slot and added
    // nothing.
    EXPECT_EQ(demon(a).used, 2);
    EXPECT_EQ(demon(b).used, 1);
    // The waiting zone is given once a daemon is there.
    EXPECT_EQ(attribute("/w/none"), b);
    EXPECT_EQ(waitlist_contains("/w/none", "ID000001"), 0);
    EXPECT_EQ(Demon_Count(), 2);
}

TEST_F(Attribution, TwentyZonesByLoadButMoreForAPreferredHost) {
    // With 30 as second argument the daemon can hold 30 zones, yet attribution by load stops at
    // 20. Zones 20 to 29 get in only because the host is named, and the 31st is refused even then.
    const int d = add_demon("vm1", 30);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(attribute("/w/" + std::to_string(i)), d) << i;
    EXPECT_EQ(attribute("/w/20"), -24);
    EXPECT_EQ(waitlist_contains("/w/20", "ID000001"), 1);
    // The first pass takes /w/20, the zone refused above, which is why it has left the wait list
    // afterwards.
    for (int i = 20; i < 30; ++i) ASSERT_EQ(Attribute_For_Host("vm1", ("/w/" + std::to_string(i)).c_str(), "ID000001"), d);
    EXPECT_EQ(waitlist_contains("/w/20", "ID000001"), 0);
    EXPECT_EQ(demon(d).used, 30);
    EXPECT_EQ(Attribute_For_Host("vm1", "/w/30", "ID000001"), -24);
    // A zone with a slot keeps its daemon whatever host is preferred.
    const int other = add_demon("vm2");
    EXPECT_EQ(Attribute_For_Host("vm2", "/w/5", "ID000001"), d);
    EXPECT_EQ(Attribute_For_Host("vm2", "/w/31", "ID000001"), other);
}

TEST_F(Attribution, AZoneWhoseFirstTaskIsOnHoldWaits) {
    add_demon("vm1");
    for (int status : {TVK_TASK_DELAYED, TVK_TASK_STOPPED, TVK_TASK_PAUSED}) {
        SCOPED_TRACE(status);
        task_list_free();
        queue("t1", "/w/z", "vm1");
        queue("t2", "/w/z", "vm1");
        // Only the head task, t1, is put on hold. t2 keeps its status, so the refusal shows that
        // the first task decides for the whole zone, and both tasks lose their daemon.
        task_set_status(*task_list_next(nullptr), status);
        EXPECT_EQ(attribute("/w/z"), -24);
        EXPECT_EQ(Find_Zone("/w/z", "ID000001"), -1);
        EXPECT_EQ(waitlist_contains("/w/z", "ID000001"), 1);
        for (const task_node* n = task_list_next(nullptr); n; n = task_list_next(n)) EXPECT_TRUE(n->daemon.empty());
    }
}

TEST_F(Attribution, MoveAZoneItsDaemonCannotUse) {
    const int a = add_demon("vm1");
    const int b = add_demon("vm2");
    const int c = add_demon("vm3");
    queue("t1", "/w/z", "vm1");
    ASSERT_EQ(attribute("/w/z"), a);
    // Marks can be set only after the attribution, because the column is the zone's slot number.
    check(a, "/w/z") = batchsrv::kCheckInvalid;
    check(c, "/w/z") = batchsrv::kCheckUsable;
    // vm2 has the lower slot and the same load of 0, so only the usable mark can make vm3 win.
    EXPECT_EQ(Move_Zone_Attribution(nullptr, "/w/z", "ID000001", "vm1"), c);  // a usable one first
    EXPECT_EQ(task_list_next(nullptr)->daemon, "vm3");
    EXPECT_EQ(demon(a).used, 0);
    EXPECT_EQ(demon(c).used, 1);
    check(c, "/w/z") = batchsrv::kCheckInvalid;
    EXPECT_EQ(Move_Zone_Attribution(nullptr, "/w/z", "ID000001", "vm3"), b);  // else one not checked yet
    check(b, "/w/z") = batchsrv::kCheckInvalid;
    task_node* t = task_list_next(nullptr);
    EXPECT_EQ(Move_Zone_Attribution(t, "/w/z", "ID000001", "vm2"), -1);  // nobody left
    EXPECT_EQ(Find_Zone("/w/z", "ID000001"), -1);
    EXPECT_TRUE(t->daemon.empty());
    EXPECT_EQ(demon(b).used, 0);
    EXPECT_EQ(waitlist_contains("/w/z", "ID000001"), 1);
    // The freed slot's column is clear for the next zone that takes it.
    ASSERT_EQ(attribute("/w/next"), a);
    // This entry was set to invalid for /w/z; a leftover would wrongly bar the daemon from the new
    // zone.
    EXPECT_EQ(check(a, "/w/next"), batchsrv::kCheckUnknown);
    EXPECT_EQ(check(b, "/w/next"), batchsrv::kCheckUnknown);
    EXPECT_EQ(Move_Zone_Attribution(nullptr, "/w/unknown", "ID000001", "vm1"), -1);
}

TEST_F(Attribution, ReleaseZone) {
    struct Case {
        const char* name;
        int first_status;  // of the one queued task; 0: no task
        bool on_top_elsewhere;
        // True when the zone gives up its slot, false when it keeps it for more work.
        bool complete;
    } cases[] = {
        {"no work left", 0, false, true},
        {"a Ready task", TVK_TASK_READY, false, false},
        {"a Ready task, but a zone moved to the head", TVK_TASK_READY, true, true},
        {"a Stopped task", TVK_TASK_STOPPED, false, true},
        {"a Delayed task only", TVK_TASK_DELAYED, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        batch_server_state_reset();
        const int d = add_demon("vm1");
        ASSERT_EQ(attribute("/w/z"), d);
        // The index is kept because Find_Zone gives -1 after a complete release, while the slot's
        // fields must still be read to see that they were cleared.
        const int z = Find_Zone("/w/z", "ID000001");
        zone(z).running = task_node_from_request(request("run", "/w/z"), "client", "vm1");
        zone(z).sent = 1;
        zone(z).kill = 1;
        if (c.first_status) {
            queue("next", "/w/z", "vm1");
            task_set_status(*task_list_next(nullptr), c.first_status);
        }
        if (c.on_top_elsewhere) {
            queue("top", "/w/other");
            task_list_zone_on_top("/w/other", "ID000001");
        }
        EXPECT_EQ(ReleaseZone("/w/z", "ID000001"), 0);
        EXPECT_FALSE(zone(z).running);
        EXPECT_EQ(zone(z).kill, 0);
        EXPECT_EQ(zone(z).sent, 0);
        EXPECT_EQ(Find_Zone("/w/z", "ID000001") >= 0, !c.complete);
        EXPECT_EQ(demon(d).used, c.complete ? 0 : 1);
        // A zone that gave up its slot waits only if a task is left: 1 for the Stopped case, 0 for
        // "no work left".
        EXPECT_EQ(waitlist_contains("/w/z", "ID000001"), c.complete && c.first_status ? 1 : 0);
    }
    EXPECT_EQ(ReleaseZone("/w/none", "ID000001"), -21);
}

TEST_F(Attribution, GetTaskForHost) {
    const int a = add_demon("vm1");
    add_demon("vm2");
    EXPECT_EQ(GetTaskForHost("vm1"), nullptr);
    EXPECT_EQ(GetTaskForHost("nobody"), nullptr);
    // A zone without slot is attributed on the way, preferring the task's daemon host.
    queue("t1", "/w/z1", "vm1");
    task_node* t1 = GetTaskForHost("vm1");
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->command, "t1");
    EXPECT_EQ(zone(Find_Zone("/w/z1", "ID000001")).daemon, a);
    // The zone's command was sent: the next task of the zone waits.
    SetZoneUsage("/w/z1", "ID000001", "t1", 1);
    // Holding the unlinked node leaves t2 as the zone's only listed task, so the null result comes
    // from the zone being in use.
    task_ptr taken = task_list_unlink(t1);
    queue("t2", "/w/z1", "vm1");
    EXPECT_EQ(GetTaskForHost("vm1"), nullptr);
    // A Stopped task of a zone that keeps its slot is re-activated.
    queue("s", "/w/z2", "vm1");
    task_node* s = task_list_find("s", "/w/z2", "ID000001", nullptr);
    task_set_status(*s, TVK_TASK_STOPPED);
    s->restart = static_cast<int>(tvk::clock_now()) + 60;
    // Naming the host gives the zone a slot although its first task is Stopped, which attribution
    // by load refuses with -24.
    ASSERT_EQ(Attribute_For_Host("vm1", "/w/z2", "ID000001"), a);
    // The running task is what lets the zone keep its slot during the search. The restart time, 60
    // seconds ahead, does not hold the task back.
    zone(Find_Zone("/w/z2", "ID000001")).running = task_node_from_request(request("old", "/w/z2"), "c", "vm1");
    EXPECT_EQ(GetTaskForHost("vm1"), s);
    EXPECT_EQ(s->status, TVK_TASK_READY);
    // A Delayed task of the host ends the search.
    task_list_free();
    const int later = static_cast<int>(tvk::clock_now()) + 3600;
    queue("d", "/w/z3", "vm1", later);
    // Queued to start one second after d, then made Stopped with start 0, so st would be returned
    // if the search got past d.
    queue("st", "/w/z4", "vm1", later + 1);
    task_node* st = task_list_find("st", "/w/z4", "ID000001", nullptr);
    task_set_status(*st, TVK_TASK_STOPPED);
    task_set_start(*st, 0);
    for (const char* z : {"/w/z3", "/w/z4"}) {
        ASSERT_EQ(Attribute_For_Host("vm1", z, "ID000001"), a);
        zone(Find_Zone(z, "ID000001")).running = task_node_from_request(request("old", z), "c", "vm1");
    }
    EXPECT_EQ(GetTaskForHost("vm1"), nullptr);
    // Without a running task the zone of the Delayed task is released, and the search goes on.
    ReleaseZone("/w/z3", "ID000001");
    // Ties d to vm1 again, so the search has to pass over it to reach st.
    task_set_daemon(*task_list_find("d", "/w/z3", "ID000001", nullptr), "vm1");
    EXPECT_EQ(GetTaskForHost("vm1")->command, "st");
    task_list_free();
    // Tasks of a zone moved to the head come first, for any daemon the zone is given to.
    queue("top", "/w/z5", "vm2");
    task_list_zone_on_top("/w/z5", "ID000001");
    EXPECT_EQ(GetTaskForHost("vm1")->command, "top");
    // ... but not while the zone is another daemon's.
    zone(Find_Zone("/w/z5", "ID000001")).daemon = Find_Demon("vm2");
    EXPECT_EQ(GetTaskForHost("vm1"), nullptr);
}

TEST_F(Attribution, DaemonsComeAndGo) {
    testkit::InstallTree install;
    testkit::ScopedEnv server{"TVK_BATCH_SERVER", "127.0.0.1:3999"};
    testkit::ScopedEnv limit{"TVK_BATCH_CLIENT", nullptr};
    char name[128];
    const std::string local = sock_host_name(name, sizeof name) ? name : "none";
    EXPECT_EQ(Demon_Accepted("elsewhere"), 0);
    EXPECT_EQ(Demon_Accepted(local.c_str()), 1);
    EXPECT_EQ(Demon_Accepted((local + ".example.com").c_str()), 1);
    int fds[2];
    // One end goes to the daemon slot, which then owns and closes it; the test keeps the other end
    // to notice that close.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    const int d = Keep_Stand_By_Socket(local.c_str(), fds[0]);
    ASSERT_GE(d, 0);
    EXPECT_EQ(Demon_Accepted(local.c_str()), 0);
    // A new stand-by socket closes the one kept before.
    int other[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, other), 0);
    EXPECT_EQ(Keep_Stand_By_Socket(local.c_str(), other[0]), d);
    char byte;
    // A result of 0 means the peer end was closed. If it were still open, recv would block and the
    // test would hang instead of failing.
    EXPECT_EQ(::recv(fds[1], &byte, 1, 0), 0);
    // Removing the host frees its zones and tasks and gives them to the others.
    const int b = add_demon("vm2");
    queue("t", "/w/z", local.c_str());
    ASSERT_EQ(Attribute_For_Host(local.c_str(), "/w/z", "ID000001"), d);
    // Gives the slot a pending task as well, so the host is removed while it still holds a task
    // outside the list.
    state().demons[static_cast<std::size_t>(d)].pending = task_node_from_request(request("p"), "c", local.c_str());
    EXPECT_EQ(Remove_Host(local.c_str()), 0);
    EXPECT_EQ(::recv(other[1], &byte, 1, 0), 0);
    EXPECT_EQ(Is_Demon(local.c_str()), 0);
    EXPECT_EQ(task_list_next(nullptr)->daemon, "vm2");
    EXPECT_EQ(zone(Find_Zone("/w/z", "ID000001")).daemon, b);
    EXPECT_EQ(Remove_Host(local.c_str()), -23);
    ::close(fds[1]);
    ::close(other[1]);
    // The removed host's slot is free again, so vm2 and these 31 make 32 daemons, and the next one
    // is refused.
    for (int i = 0; i < 31; ++i) ASSERT_GE(add_demon("h" + std::to_string(i)), 0);
    EXPECT_EQ(Keep_Stand_By_Socket("one too many", -1), -24);
}
