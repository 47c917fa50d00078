/*
 * Checks the in-memory task queue, the table of waiting zones and the comparison of zone paths.
 * Most tests queue tasks through the same calls, change their state or advance the test clock, and
 * then compare the queue's order from front to back with a written one. Queue, registered daemons
 * and waiting zones are state shared by the whole process, so a test that runs through a table of
 * cases on the queue empties it before each row. Waking depends on the clock as well as on the
 * tasks, so time has to be advanced before a wake that is to find something due.
 */
#include "batch/waitlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batchatt.h"
#include "batch/batchfct.h"
#include "srvfixture.h"
#include "testkit/testkit.h"

using srvtest::queue_order;
using srvtest::request;

namespace {

class Queue : public srvtest::Server {
protected:
    int now() const { return static_cast<int>(tvk::clock_now()); }
    // Queues "<command>:<priority>[:D]" in order; D gives a start an hour ahead (a Delayed task).
    void queue(const std::vector<std::string>& tasks) {
        // Each command gets a zone of its own, "/w/<command>", because a task takes over a later
        // start from tasks queued before it in the same zone, which would turn Ready tasks into
        // Delayed ones here.
        for (const std::string& t : tasks) {
            std::size_t colon = t.find(':');
            std::string command = t.substr(0, colon);
            // stoi stops at the first character that is no digit, so "1:D" gives priority 1 and
            // the suffix needs no cutting off.
            int priority = std::stoi(t.substr(colon + 1));
            int start = t.find(":D") != std::string::npos ? now() + 3600 : 0;
            ASSERT_EQ(queue_task(request(command, "/w/" + command, priority, start), "client", nullptr), 0);
        }
    }
};

}  // namespace

// Status comes before priority: with a:5, b:7:D, c:3:D, d:5:D the Ready a stays in front of b
// despite its lower priority, and d goes between b (7) and c (3), giving "a b d c".
TEST_F(Queue, InsertionOrder) {
    struct Case {
        std::vector<std::string> tasks;
        const char* order;
    } cases[] = {
        // Ready tasks by descending priority, equal priorities in arrival order.
        {{"a:5", "b:9", "c:5"}, "b a c"},
        {{"a:5", "b:5", "c:7", "d:6"}, "c d a b"},
        // A Ready task goes into the leading Ready run, before the other tasks.
        {{"a:5", "b:3:D", "c:7"}, "c a b"},
        {{"a:5", "b:3:D", "c:4"}, "a c b"},
        {{"a:5", "b:3", "c:1:D", "d:4"}, "a d b c"},
        {{"a:3:D", "b:9"}, "b a"},
        // Other tasks: after the Ready ones, by descending priority after those of equal priority.
        {{"a:5", "b:1:D"}, "a b"},
        {{"a:5", "b:9", "c:1:D"}, "b a c"},
        {{"a:5:D", "b:5:D"}, "a b"},
        {{"a:3:D", "b:7:D"}, "b a"},
        {{"a:5", "b:3:D", "c:7:D"}, "a c b"},
        {{"a:5", "b:7:D", "c:3:D", "d:5:D"}, "a b d c"},
        {{"a:5", "b:7:D", "c:3:D", "d:9:D"}, "a d b c"},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& t : c.tasks) name += t + " ";
        SCOPED_TRACE(name);
        // Tasks of the row before would otherwise still be queued and show up in the order.
        task_list_free();
        queue(c.tasks);
        EXPECT_EQ(queue_order(), c.order);
    }
}

TEST_F(Queue, WakeMovesDueTasksIntoTheReadyRun) {
    // In each row only d comes due. A woken task is placed as a newly queued Ready one would be:
    // in the third row d (7) goes between a (9) and b (5), while x stays Delayed at the end.
    struct Case {
        std::vector<std::string> tasks;  // "d" tasks start 10 s ahead instead of an hour
        const char* order;
    } cases[] = {
        {{"a:5", "b:5", "d:9:D"}, "d a b"},
        {{"a:9", "d:9:D"}, "a d"},
        {{"a:9", "b:5", "x:1:D", "d:7:D"}, "a d b x"},
        {{"d:7:D"}, "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        task_list_free();
        queue(c.tasks);
        for (task_node* n = task_list_next(nullptr); n; n = task_list_next(n))
            if (n->command == "d") task_set_start(*n, now() + 10);
        // 11 s passes the 10 s start of d but not the hour of the other Delayed tasks, so the wake
        // must count exactly one task.
        clock_.advance_ms(11000);
        EXPECT_EQ(task_list_wake(), 1);
        EXPECT_EQ(queue_order(), c.order);
        const task_node* d = task_list_find("d", "/w/d", "ID000001", nullptr);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->status, TVK_TASK_READY);
        // A woken task loses its start time, so it is not taken for a Delayed one later.
        EXPECT_EQ(d->start, 0);
    }
}

TEST_F(Queue, StoppedTasksWakeWhenTheirPauseEndsOrTheirDaemonIsBack) {
    // A Stopped task becomes Ready when its pause ends or, sooner, when its daemon registers. It
    // keeps its host if that daemon is registered by then; otherwise the host is cleared. The row
    // with 60 s shows that the pause is over at exactly its end, not a second later.
    struct Case {
        const char* name;
        const char* host;
        bool registered_at_stop;
        bool registered_later;
        int after;  // seconds
        int status;
        const char* host_after;
    } cases[] = {
        {"pause not over", "vm1", false, false, 30, TVK_TASK_STOPPED, "vm1"},
        {"pause over, daemon gone", "vm1", false, false, 61, TVK_TASK_READY, ""},
        {"daemon registered again", "vm1", false, true, 1, TVK_TASK_READY, "vm1"},
        {"pause over, daemon there", "vm1", true, true, 61, TVK_TASK_READY, "vm1"},
        {"no daemon", "", false, false, 60, TVK_TASK_READY, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the queue would not do here: daemons registered by an earlier row have to go
        // too.
        batch_server_state_reset();
        if (c.registered_at_stop) srvtest::add_demon(c.host);
        ASSERT_EQ(queue_task_status(request("t", "/w/z", 0, 0, "ID000001", TVK_FLAG_STOPPED), "client", c.host,
                                    TVK_TASK_STOPPED),
                  0);
        task_node* t = task_list_next(nullptr);
        // restart is a point in time, not a duration. The flag only asks for the 60 s pause at
        // queueing and is not kept in the task.
        EXPECT_EQ(t->restart, now() + 60);
        EXPECT_EQ(t->flags & TVK_FLAG_STOPPED, 0);
        // This wake runs while a daemon registered later is still absent. It also starts the
        // one-second interval, which is why the shortest wait in the table is 1 s: a sooner second
        // wake would do nothing.
        task_list_wake();
        if (c.registered_later) srvtest::add_demon(c.host);
        clock_.advance_ms(c.after * 1000);
        task_list_wake();
        EXPECT_EQ(t->status, c.status);
        EXPECT_EQ(t->daemon, c.host_after);
    }
}

TEST_F(Queue, WakeRunsAtMostOncePerSecond) {
    ASSERT_EQ(queue_task_status(request("t"), "client", nullptr, TVK_TASK_STOPPED), 0);
    task_node* t = task_list_next(nullptr);
    EXPECT_EQ(task_list_wake(), 0);
    // Puts the end of the pause in the past, so that only the limit on wakes can still hold the
    // task back.
    t->restart = now() - 1;
    clock_.advance_ms(999);
    EXPECT_EQ(task_list_wake(), 0);
    EXPECT_EQ(t->status, TVK_TASK_STOPPED);
    // The call refused at 999 ms did not restart the interval: 1 ms later, a full second after the
    // first wake, the next one runs.
    clock_.advance_ms(1);
    EXPECT_EQ(task_list_wake(), 1);
    EXPECT_EQ(t->status, TVK_TASK_READY);
    EXPECT_EQ(t->restart, 0);
}

TEST_F(Queue, StartTimes) {
    // Sets the clock to nine in the morning local time, since the times of day below are judged
    // against it.
    clock_.advance_ms((testkit::local_time(2026, 1, 5, 9, 0, 0) - tvk::clock_now()) * 1000);
    // A positive delay is the number of seconds since the start time, a negative one the seconds
    // still to wait, and start 0 means no start time. Small values are seconds since local
    // midnight, large ones absolute times: at 9:00, 10 * 3600 gives -3600 and now() - 5 gives 5.
    struct Delay {
        int start;
        long delay;
    } delays[] = {
        {0, 0}, {9 * 3600, 0}, {10 * 3600, -3600}, {8 * 3600, 3600}, {now() - 5, 5}, {now() + 5, -5},
    };
    for (const Delay& d : delays) EXPECT_EQ(task_start_delay(d.start), d.delay) << d.start;
    // A time of day that has come, until midnight: the task is queued Ready at once.
    ASSERT_EQ(queue_task(request("early", "/w/a", 0, 8 * 3600), "client", nullptr), 0);
    EXPECT_EQ(task_list_next(nullptr)->status, TVK_TASK_READY);
    EXPECT_EQ(task_list_next(nullptr)->start, 0);
    // A task never starts before the tasks queued before it in its zone.
    ASSERT_EQ(queue_task(request("ten", "/w/z", 0, 10 * 3600), "client", nullptr), 0);
    ASSERT_EQ(queue_task(request("eleven", "/w/z", 0, 11 * 3600), "client", nullptr), 0);
    // The path is spelled differently but names the same zone, so the task gets the latest start
    // queued there, 11:00, although it asked for none.
    ASSERT_EQ(queue_task(request("none", "/w//z/", 0, 0), "client", nullptr), 0);
    ASSERT_EQ(queue_task(request("other zone", "/w/y", 0, 0), "client", nullptr), 0);
    const task_node* none = task_list_find("none", "/w/z", "ID000001", nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->start, 11 * 3600);
    EXPECT_EQ(none->status, TVK_TASK_DELAYED);
    EXPECT_EQ(task_list_find("other zone", "/w/y", "ID000001", nullptr)->start, 0);
    // ten, eleven and none; early and the task of the other zone are Ready.
    EXPECT_EQ(task_count_delayed(), 3);
}

TEST_F(Queue, RotateZone) {
    // Rotation moves the zone's Ready run behind the Ready tasks that follow it, but not past a
    // Delayed one, and pays no heed to priority: z1:9 z2:9 a:5 b:5 c:1:D becomes "a b z1 z2 c".
    // With nothing to move past, the result is -23 and the order stays.
    struct Case {
        const char* name;
        std::vector<std::string> tasks;  // "<command>:<priority>[:D]"; commands z* belong to the zone
        int result;
        const char* order;
    } cases[] = {
        {"one task", {"z1:5"}, -23, "z1"},
        {"zone not queued", {"a:5", "b:5"}, -23, "a b"},
        {"first of the zone Delayed", {"a:5", "z1:3:D"}, -23, "a z1"},
        {"zone's run reaches the end", {"a:5", "z1:3"}, -23, "a z1"},
        {"a Delayed task right behind", {"z1:5", "b:3:D"}, -23, "z1 b"},
        {"moves behind the others", {"z1:9", "z2:9", "a:5", "b:5", "c:1:D"}, 0, "a b z1 z2 c"},
        {"up to the next Delayed task", {"z1:9", "a:5", "b:5:D"}, 0, "a z1 b"},
        {"no Delayed task", {"z1:9", "a:5"}, 0, "a z1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        task_list_free();
        for (const std::string& t : c.tasks) {
            std::size_t colon = t.find(':');
            std::string command = t.substr(0, colon);
            int start = t.find(":D") != std::string::npos ? now() + 3600 : 0;
            // Commands starting with z share one zone, so that z1 and z2 move as a block; the
            // others get a zone each.
            std::string zone = command[0] == 'z' ? "/w/z" : "/w/" + command;
            ASSERT_EQ(queue_task(request(command, zone, std::stoi(t.substr(colon + 1)), start), "c", nullptr), 0);
        }
        EXPECT_EQ(task_list_rotate_zone("/w/z", "ID000001"), c.result);
        EXPECT_EQ(queue_order(), c.order);
    }
}

TEST_F(Queue, ZoneOnTopAndOtherChanges) {
    ASSERT_EQ(queue_task(request("a", "/w/a", 9), "c", "vm1"), 0);
    ASSERT_EQ(queue_task(request("z1", "/w/z", 5), "c", "vm2"), 0);
    ASSERT_EQ(queue_task(request("z2", "/w/z", 1, now() + 3600), "c", "vm2"), 0);
    ASSERT_EQ(queue_task(request("b", "/w/b", 0, now() + 3600), "c", "vm1"), 0);
    // Takes both tasks of the zone, z2 included though it was Delayed, and keeps their order. They
    // lose start time and daemon host, and the identity "@@@@@@@@" matches ID000001.
    ASSERT_EQ(task_list_zone_on_top("/w//z", "@@@@@@@@"), 0);
    EXPECT_EQ(queue_order(), "z1 z2 a b");
    for (const task_node* n = task_list_next_on_top(nullptr); n; n = task_list_next_on_top(n)) {
        EXPECT_EQ(n->status, TVK_TASK_READY);
        EXPECT_EQ(n->start, 0);
        EXPECT_TRUE(n->daemon.empty());
    }
    // The walk ends with the tasks put on top, though a still follows z2 in the queue.
    EXPECT_EQ(task_list_next_on_top(task_list_find("z2", "/w/z", "ID000001", nullptr)), nullptr);
    // A Stopped task keeps its daemon host.
    task_set_status(*task_list_find("b", "/w/b", "ID000001", nullptr), TVK_TASK_STOPPED);
    // Both a and b name vm1, but only a is released, so the count is 1 and the next search for vm1
    // finds b.
    EXPECT_EQ(task_list_release_host("vm1"), 1);
    EXPECT_EQ(task_list_next_for_host("vm1", nullptr)->command, "b");
    EXPECT_EQ(task_list_delete_zone("/w/z", "ID000001"), 2);
    EXPECT_EQ(queue_order(), "a b");
    EXPECT_EQ(task_list_has_zone("/w/z", "@@@@@@@@"), 0);
    task_ptr a = task_list_unlink(task_list_find("a", "/w/a", "ID000001", nullptr));
    ASSERT_TRUE(a);
    // The node is still alive, owned by a, but no longer queued: a second unlink returns null
    // instead of a second owner.
    EXPECT_FALSE(task_list_unlink(a.get()));
    EXPECT_EQ(task_list_push_front(std::move(a)), 0);
    EXPECT_EQ(queue_order(), "a b");
    EXPECT_EQ(task_count(), 2);
}

// A host gets neither its Paused nor its Delayed task, so vm1 gets nothing at first. Once d is
// Stopped instead, vm1 can take it.
TEST_F(Queue, TakeForHostStopsAtADelayedTask) {
    ASSERT_EQ(queue_task(request("p", "/w/p"), "c", "vm1"), 0);
    task_set_status(*task_list_next(nullptr), TVK_TASK_PAUSED);
    ASSERT_EQ(queue_task(request("other", "/w/o"), "c", "vm2"), 0);
    ASSERT_EQ(queue_task(request("d", "/w/d", 0, now() + 3600), "c", "vm1"), 0);
    ASSERT_EQ(queue_task(request("late", "/w/l", 0, now() + 7200), "c", "vm1"), 0);
    EXPECT_EQ(task_list_take_for_host("vm1"), nullptr);
    EXPECT_EQ(task_list_take_for_host("vm2")->command, "other");
    task_set_status(*task_list_find("d", "/w/d", "ID000001", nullptr), TVK_TASK_STOPPED);
    EXPECT_EQ(task_list_take_for_host("vm1")->command, "d");
}

TEST_F(Queue, WaitingZones) {
    // 1 means added and 0 already there, whether by another spelling of the path or by the
    // identity "@@@@@@@@". The same path with another identity is a separate entry.
    EXPECT_EQ(waitlist_add("/w/z", "ID000001"), 1);
    EXPECT_EQ(waitlist_add("/w//z/", "ID000001"), 0);
    EXPECT_EQ(waitlist_add("/w/z", "@@@@@@@@"), 0);
    EXPECT_EQ(waitlist_add("/w/z", "ID000002"), 1);
    EXPECT_EQ(waitlist_contains("/w/z", "ID000003"), 0);
    // Adds 638 zones to the two already there, which fills the table at 640; one more is refused
    // with -42.
    for (int i = 2; i < 640; ++i) ASSERT_EQ(waitlist_add(("/w/" + std::to_string(i)).c_str(), "ID000001"), 1);
    EXPECT_EQ(waitlist_count(), 640);
    EXPECT_EQ(waitlist_add("/w/last", "ID000001"), -42);
    EXPECT_EQ(waitlist_remove("/w/z", "ID000001"), 1);
    EXPECT_EQ(waitlist_remove("/w/z", "ID000001"), 0);
    // The freed entry is taken first.
    EXPECT_EQ(waitlist_add("/w/last", "ID000009"), 1);
    // Room for the eight characters of an identity and the terminator; waitlist_next writes it
    // here beside the path it returns.
    char id[9];
    EXPECT_STREQ(waitlist_next(nullptr, id), "/w/last");
    EXPECT_STREQ(id, "ID000009");
    EXPECT_STREQ(waitlist_next("/w/last", id), "/w/z");
    EXPECT_STREQ(id, "ID000002");
    int n = 0;
    for (const char* z = waitlist_next(nullptr, id); z; z = waitlist_next(z, id)) ++n;
    EXPECT_EQ(n, 640);
    waitlist_free();
    EXPECT_EQ(waitlist_count(), 0);
}

namespace {

// Zones are the same directory once separators are normalised and one trailing separator dropped,
// with identities that match.
TEST(ZoneSpelling, SameDirectoryAndIdentity) {
    // Repeated separators, backslashes and a "." inside the path make no difference, but a "." at
    // the end does. An empty path is not the root, and a relative path is not the absolute one.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"/w/zone", "/w/zone", true},     {"/w//zone", "/w/zone/", true},  {"\\w\\zone\\", "/w/zone", true},
        {"/w/./zone", "/w/zone", true},   {"/w/././/zone", "/w/zone", true}, {"/", "//", true},
        {"/w/zone", "/w/zone2", false},   {"/w/zone", "/w/zon", false},    {"/w/zone/.", "/w/zone", false},
        {"", "", true},                   {"", "/", false},                {"/w/zone//", "/w/zone", true},
        {"w/zone", "/w/zone", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(task_zone_is(c.a, TVK_ANY_ZONE_ID, c.b, TVK_ANY_ZONE_ID), c.same) << c.a << " | " << c.b;
        // The match must not depend on which zone is given first.
        EXPECT_EQ(task_zone_is(c.b, TVK_ANY_ZONE_ID, c.a, TVK_ANY_ZONE_ID), c.same) << c.b << " | " << c.a;
    }
    EXPECT_FALSE(task_zone_is("/w/zone", TVK_ANY_ZONE_ID, nullptr, nullptr));
}

}  // namespace
