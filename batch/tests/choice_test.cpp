// The server's attribution pass and task choice against the plain walks of the queue: the same random
// run of clients and daemons, once with each, gives the same reply bytes, the same task for every host
// at every step, and the same save file; and the queue's indexes agree with its walk all along.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batchatt.h"
#include "batch/batchsrv.h"
#include "batch/batchsrvint.h"
#include "batch/queueidx.h"
#include "batch/waitlist.h"
#include "plain/plainrule.h"
#include "srvfixture.h"

using batchtest::Bytes;
using srvtest::encode;
using srvtest::header;

namespace {

// Names one task by command, zone and identity. The task stays empty where just a zone is meant,
// as in a check.
struct Ref {
    std::string task, zone, id;
};

// What one simulated daemon remembers between its steps. Work passes through it from check to
// given to running, driven by the server's replies, so a server that answers differently also gets
// different messages afterwards.
struct Daemon {
    std::string host;
    std::optional<Ref> check;  // a zone the server asked to check
    std::optional<Ref> given;  // the command given, not yet acknowledged
    std::vector<Ref> running;
};

// Fills a fixed field of a record; the size comes from the field itself, and text that is too long
// is cut and still terminated.
template <std::size_t N>
void put(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%s", text.c_str());
}

// One run of clients and daemons drawn from a seed; every step is written down as its request and the
// bytes of the reply.
class Traffic {
public:
    // All chance comes from this one generator. Two runs with the same seed therefore send the
    // same messages as long as the server's replies are the same.
    explicit Traffic(unsigned seed) : random_(seed) {
        for (int i = 0; i < 4; ++i) daemons_.push_back(Daemon{"vm" + std::to_string(i), {}, {}, {}});
    }

    // Runs the steps and hands back the log. The first fault found is kept in index_fault, and
    // once it is set both kinds of check are skipped; the traffic itself goes on.
    std::vector<std::string> go(int steps, std::string& index_fault) {
        for (int i = 0; i < steps; ++i) {
            step();
            // What the saves write, only what changed each time, is what a whole rewrite writes.
            if (i % 25 == 24 && index_fault.empty()) {
                // The first save writes what has changed since the last one. After
                // task_saves_reset the second has nothing to build on and writes everything, and
                // both files must be equal byte for byte. This happens at steps 24, 49, 74 and so
                // on.
                Server_Save_Tasks();
                const Bytes written = file_bytes();
                batchsrv::task_saves_reset();
                Server_Save_Tasks();
                if (file_bytes() != written) index_fault = "step " + std::to_string(i) + ": the save file differs";
            }
            if (i % 4 != 3 || !index_fault.empty()) continue;
            // An empty text means that the indexes agree with the queue. Checked at steps 3, 7, 11
            // and so on, to keep the long runs quick.
            if (std::string fault = queueidx::check(); !fault.empty())
                index_fault = "step " + std::to_string(i) + ": " + fault;
        }
        // Moves the log out, so an object is good for one run.
        return std::move(log_);
    }

private:
    static Bytes file_bytes() {
        // A file that does not exist reads as no bytes, so two absent files count as equal.
        std::ifstream in(taskfile_name(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Gives 0 to n - 1; n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int percent) { return pick(100) < percent; }
    int now() const { return static_cast<int>(tvk::clock_now()); }

    // Zones spelt several ways, identities that match one another or any.
    std::string zone() {
        static const char* spellings[] = {"/w/z%d", "/w//z%d/", "\\w\\z%d", "/w/./z%d"};
        char text[64];
        // Seven times in ten the plain spelling, otherwise one of the four at random, the plain
        // one among them. With nine zones the same ones come up again and again, which is what
        // makes tasks meet.
        std::snprintf(text, sizeof text, spellings[pick(chance(70) ? 1 : 4)], pick(9));
        return text;
    }
    std::string identity() {
        // The repeated entry is a weight: three draws in five give ID000001, one gives the other
        // identity and one the identity that matches any.
        static const char* ids[] = {"ID000001", "ID000001", "ID000001", "ID000002", "@@@@@@@@"};
        return ids[pick(5)];
    }
    // Twelve commands over nine zones, few enough for duplicates and for references that hit a
    // queued task.
    std::string command() { return "c" + std::to_string(pick(12)); }

    // Writes the bytes as decimal numbers, so a difference can be read in the failure message.
    void record(const std::string& what, const Bytes& reply) {
        std::ostringstream line;
        line << what << " ->";
        for (std::uint8_t b : reply) line << ' ' << static_cast<int>(b);
        log_.push_back(line.str());
    }

    // The result code goes into the log beside the bytes, so a request that gets no reply is still
    // compared. Such a request returns a default header, as there is nothing to decode.
    batch_header send(const std::string& what, const batch_header& h) {
        int result = 0;
        const Bytes reply = srvtest::exchange(encode(h), &result);
        record(what + " [" + std::to_string(result) + "]", reply);
        if (reply.empty()) return batch_header{};
        return srvtest::decode(reply);
    }

    // Builds a message with one record for each reference and the daemon's name in the header.
    // Every record repeats the message type as its code.
    batch_header ref_message(int type, const Daemon& d, const std::vector<Ref>& refs, int value = 0) {
        batch_header h = header(type, static_cast<int>(refs.size()), d.host);
        for (const Ref& r : refs) {
            batch_task_ref t;
            t.code = type;
            t.value = value;
            put(t.task, r.task);
            put(t.zone, r.zone);
            put(t.zone_id, r.id);
            h.refs.push_back(t);
        }
        return h;
    }

    void execute() {
        const int n = 1 + pick(3);
        batch_header h = header(TVK_CMD_EXECUTE, n);
        // One zone and identity for the message, which most of its records then share, so that
        // several tasks often arrive for the same zone together.
        const std::string z = zone(), id = identity();
        for (int i = 0; i < n; ++i) {
            batch_task_request r;
            r.priority = pick(4);
            // About one task in seven starts up to 400 seconds ahead. A few have a start time ten
            // seconds in the past, which has to be handled as well.
            if (chance(15)) r.start = now() + 1 + pick(400);
            else if (chance(5)) r.start = now() - 10;
            if (chance(6)) r.flags = TVK_FLAG_PAUSED;
            else if (chance(6)) r.flags = TVK_FLAG_STOPPED;
            put(r.command, command());
            put(r.zone, chance(70) ? z : zone());
            put(r.zone_id, chance(80) ? id : identity());
            // One task in five asks for a particular host; the others leave the choice to the
            // server.
            if (chance(20)) put(r.host, daemons_[static_cast<std::size_t>(pick(4))].host);
            h.requests.push_back(r);
        }
        send("execute", h);
    }

    // The task is drawn blindly and is often not in the queue. That is fine, since the error
    // replies must agree between the runs too.
    void client_ref(int type) {
        batch_header h = header(type, 1);
        batch_task_ref r;
        put(r.task, command());
        put(r.zone, zone());
        put(r.zone_id, identity());
        h.refs = {r};
        send("ref " + std::to_string(type), h);
    }

    void client_zone(int type) {
        batch_header h = header(type, 1);
        batch_host_zone r;
        put(r.host, daemons_[static_cast<std::size_t>(pick(4))].host);
        put(r.zone, zone());
        put(r.zone_id, identity());
        // Either 0 or 1; the same message form serves for kills, moves to the top and listings.
        r.a = pick(2);
        h.host_zones = {r};
        send("zone " + std::to_string(type), h);
    }

    void daemon_step(Daemon& d) {
        // Asking and checking have two numbers each and so come up twice as often as the others. A
        // case whose precondition is missing does nothing and logs nothing.
        switch (pick(9)) {
            case 0: {
                batch_header r = send(d.host + " starting", header(TVK_DMN_STARTING, 1 + pick(3), d.host));
                // A daemon that starts anew has nothing running. A check or a command it held is
                // kept, so late answers to earlier replies occur as well.
                if (r.type == TVK_REPLY_OK) d.running.clear();
                break;
            }
            case 1:
            case 2: {
                batch_header r = send(d.host + " ask", header(ASKSOMETHING, 0, d.host));
                // A new check replaces one that has not been answered yet.
                if (r.type == TVK_REPLY_CHECKZONE && !r.refs.empty())
                    d.check = Ref{"", r.refs[0].zone, r.refs[0].zone_id};
                break;
            }
            case 3:
            case 4: {
                if (!d.check) break;
                // The 1 is sent in 85 cases of 100, the 0 in the rest, so both answers to a check
                // are tried.
                batch_header r = send(d.host + " check", ref_message(TVK_DMN_CHECKZONE, d, {*d.check}, chance(85) ? 1 : 0));
                // Cleared before the reply is looked at, because the reply may bring the next zone
                // to check.
                d.check.reset();
                // The answer to a check is either the command to run or another zone to look at;
                // both feed a later step.
                if (r.type == TVK_CMD_EXECUTE && !r.requests.empty())
                    d.given = Ref{r.requests[0].command, r.requests[0].zone, r.requests[0].zone_id};
                else if (r.type == TVK_REPLY_CHECKZONE && !r.refs.empty())
                    d.check = Ref{"", r.refs[0].zone, r.refs[0].zone_id};
                break;
            }
            case 5: {
                if (!d.given) break;
                send(d.host + " acknowledge", ref_message(TVK_DMN_ACKNOWLEDGE, d, {*d.given}));
                // The acknowledge turns the given command into a running one; from here on an end
                // of task can name it.
                d.running.push_back(*d.given);
                d.given.reset();
                break;
            }
            case 6: {
                if (d.running.empty()) break;
                const std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(d.running.size())));
                send(d.host + " end task", ref_message(TVK_DMN_ENDTASK, d, {d.running[i]}));
                d.running.erase(d.running.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
            case 7: {
                std::vector<Ref> places = d.running;
                // Pads the list with empty references and never shortens it. With one task running
                // and a 2 drawn, the size becomes the larger of 1 and 3, so two empty places
                // follow the task.
                places.resize(std::max<std::size_t>(places.size(), 1 + static_cast<std::size_t>(pick(3))));
                send(d.host + " register", ref_message(TVK_DMN_REGISTER, d, places));
                break;
            }
            default:
                if (chance(30)) {
                    send(d.host + " ending", header(TVK_DMN_ENDING, 0, d.host));
                    // Back to a blank daemon that keeps its name; the new value is complete, with
                    // its copy of the host, before it replaces the old one.
                    d = Daemon{d.host, {}, {}, {}};
                } else {
                    send(d.host + " ping", header(PING, 0, d.host));
                }
        }
    }

    // The task each daemon would be given now.
    void choices() {
        std::string line = "choices";
        for (const Daemon& d : daemons_) {
            // Asked directly, without a message, so all four hosts are compared even when none of
            // them is calling. A dash stands for no task.
            const task_node* t = GetTaskForHost(d.host.c_str());
            line += " " + d.host + "=" + (t ? t->command + "@" + t->zone + "[" + t->zone_id + "]" : "-");
        }
        log_.push_back(line);
    }

    void step() {
        // The limits are running percentages: 30 for execute, 32 for the daemons, 20 for the other
        // client requests, 8 for time passing and the remaining 10 for comparing choices.
        const int what = pick(100);
        if (what < 30) execute();
        else if (what < 62) daemon_step(daemons_[static_cast<std::size_t>(pick(4))]);
        else if (what < 67) client_ref(chance(50) ? TVK_CMD_SUSPEND : TVK_CMD_RESUME);
        else if (what < 70) client_zone(TVK_CMD_KILLZONE);
        else if (what < 73) client_zone(TVK_CMD_ZONEONTOP);
        else if (what < 77) client_zone(chance(50) ? TVK_CMD_LISTBYHOST : TVK_CMD_LISTBYZONE);
        else if (what < 80) send("zones", header(TVK_CMD_LISTZONES, 0));
        else if (what < 82) send("hosts", header(TVK_CMD_LISTHOSTS, 0));
        else if (what < 90) {
            // Usually 1 to 20 seconds, in one case of five up to 400, enough for start times and
            // the 60 seconds of a stopped task to fall due. The cast needs a FakeClock in place,
            // which run sees to.
            static_cast<testkit::FakeClock&>(tvk::clock()).advance_ms(1000 * (1 + pick(chance(20) ? 400 : 20)));
            log_.push_back("stand-by " + std::to_string(Server_Stand_By_Service()));
        } else {
            choices();
        }
    }

    std::mt19937 random_;
    std::vector<Daemon> daemons_;
    std::vector<std::string> log_;
};

class ChoiceRule : public srvtest::Server {
protected:
    int now_plus(int seconds) const { return static_cast<int>(tvk::clock_now()) + seconds; }
    // The rule is global to the process; nullptr brings back the server's own, so no later test
    // runs with the plain one.
    void TearDown() override {
        batchsrv::set_choice_rule(nullptr);
        srvtest::Server::TearDown();
    }

    struct Outcome {
        std::vector<std::string> log;
        std::string index_fault;
        Bytes saved;
    };

    // One run from a clean start: no server state, no save file and the same clock value, so that
    // the rule is the one thing that differs between two runs of a seed.
    Outcome run(unsigned seed, const batchsrv::ChoiceRule* rule) {
        batch_server_state_reset();
        // A file left by the previous run would otherwise still be there for the saves and the
        // comparison.
        std::filesystem::remove(taskfile_name());
        batchsrv::set_choice_rule(rule);
        Outcome out;
        testkit::FakeClock clock(1000000000);
        out.log = Traffic(seed).go(1000, out.index_fault);
        std::ifstream in(taskfile_name(), std::ios::binary);
        out.saved = Bytes(std::istreambuf_iterator<char>(in), {});
        batchsrv::set_choice_rule(nullptr);
        batch_server_state_reset();
        return out;
    }
    testkit::ScopedEnv demons_{"TVK_BATCH_CLIENT", "4"};
};

TEST_F(ChoiceRule, IndexedAndPlainChooseAlike) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        const Outcome indexed = run(seed, nullptr);
        const Outcome plain = run(seed, &plainrule::rule());
        // The runs used clocks of their own, which are gone by now; the fixture's clock is put
        // back before anything asks for the time.
        tvk::set_clock(&clock_);
        EXPECT_EQ(indexed.index_fault, "");
        EXPECT_EQ(plain.index_fault, "");
        // Ends the test on unequal lengths, since the loop below reads both logs with one index.
        ASSERT_EQ(indexed.log.size(), plain.log.size());
        for (std::size_t i = 0; i < plain.log.size(); ++i)
            ASSERT_EQ(indexed.log[i], plain.log[i]) << "step " << i;
        // The file at the end of the run is compared too, so a difference that reached no reply
        // still shows.
        EXPECT_EQ(indexed.saved, plain.saved);
    }
}

// More zones than the waiting zones hold and than the daemons take: the zones that could not wait
// wait once there is room, the ones waiting for a daemon get one as zones are released, in queue order.
TEST_F(ChoiceRule, MoreZonesThanTheServerHoldsChooseAlike) {
    auto run_script = [&](const batchsrv::ChoiceRule* rule) {
        batch_server_state_reset();
        std::filesystem::remove(taskfile_name());
        batchsrv::set_choice_rule(rule);
        testkit::FakeClock clock(1000000000);
        std::vector<std::string> log;
        // Logs the reply bytes and then the whole waiting list in its order, because two rules
        // could give the same reply and still leave different zones waiting.
        auto note = [&](const std::string& what, const Bytes& reply) {
            std::string line = what;
            for (std::uint8_t b : reply) line += " " + std::to_string(b);
            // Eight characters of identity and the terminator; the walk fills it in and takes it
            // back to find the next zone.
            char id[9];
            line += " | waiting";
            for (const char* z = waitlist_next(nullptr, id); z; z = waitlist_next(z, id)) line += std::string(" ") + z;
            log.push_back(line);
        };
        auto zone_message = [&](int type, const std::string& host, const std::string& zone) {
            batch_header h = header(type, 1);
            batch_host_zone r;
            put(r.host, host);
            put(r.zone, zone);
            put(r.zone_id, "ID000001");
            r.a = 1;
            h.host_zones = {r};
            return h;
        };
        // Sends 33 messages of 20 tasks, each task in a zone of its own: 660 zones before any
        // daemon exists.
        for (int i = 0; i < 660; i += 20) {
            batch_header h = header(TVK_CMD_EXECUTE, 20);
            for (int k = i; k < i + 20; ++k) {
                batch_task_request r;
                put(r.command, "t" + std::to_string(k));
                put(r.zone, "/w/zone" + std::to_string(k));
                put(r.zone_id, "ID000001");
                // Every seventh task, numbers 3, 10, 17 and so on, starts ten minutes later, so
                // zones that are not ready lie between the others.
                r.start = k % 7 == 3 ? now_plus(600) : 0;
                h.requests.push_back(r);
            }
            note("execute " + std::to_string(i), srvtest::exchange(encode(h)));
        }
        // A pass finds the waiting zones full; zones killed make room for the next pass.
        auto again = [&] {
            batch_header h = header(TVK_CMD_EXECUTE, 1);
            batch_task_request r;
            put(r.command, "t1");
            put(r.zone, "/w/zone1");
            put(r.zone_id, "ID000001");
            h.requests = {r};
            note("execute again", srvtest::exchange(encode(h)));
        };
        again();
        for (int i : {5, 100, 639})
            note("kill zone " + std::to_string(i),
                 srvtest::exchange(encode(zone_message(TVK_CMD_KILLZONE, "", "/w/zone" + std::to_string(i)))));
        again();
        note("list", srvtest::exchange(encode(header(TVK_CMD_LISTZONES, 0))));
        // The daemons arrive with the queue already long, so the order in which waiting zones are
        // given out is put to the test.
        for (const char* host : {"vm1", "vm2", "vm3"}) note(host, srvtest::exchange(encode(header(TVK_DMN_STARTING, 20, host))));
        for (int i = 0; i < 4; ++i) {
            note("execute late", srvtest::exchange(encode([&] {
                     batch_header h = header(TVK_CMD_EXECUTE, 1);
                     batch_task_request r;
                     put(r.command, "late" + std::to_string(i));
                     put(r.zone, "/w/late" + std::to_string(i));
                     put(r.zone_id, "ID000001");
                     h.requests = {r};
                     return h;
                 }())));
            // vm2 leaves in rounds 0 and 2 and comes back in rounds 1 and 3 under the same log
            // label. Its zones are released twice, with a new zone queued before each change, and
            // it is present for the final listings.
            note("vm2 leaves", srvtest::exchange(encode(header(i % 2 ? TVK_DMN_STARTING : TVK_DMN_ENDING, 20, "vm2"))));
        }
        note("list", srvtest::exchange(encode(header(TVK_CMD_LISTZONES, 0))));
        for (const char* host : {"vm1", "vm2", "vm3"}) {
            batch_host_zone r;
            put(r.host, host);
            batch_header h = header(TVK_CMD_LISTBYHOST, 1);
            h.host_zones = {r};
            note(std::string("by host ") + host, srvtest::exchange(encode(h)));
        }
        // An EXPECT, because a fatal ASSERT returns without a value, which this lambda with its
        // result does not allow.
        EXPECT_EQ(queueidx::check(), "");
        batchsrv::set_choice_rule(nullptr);
        batch_server_state_reset();
        return log;
    };
    const auto restore_clock = [&] { tvk::set_clock(&clock_); };
    const std::vector<std::string> indexed = run_script(nullptr);
    const std::vector<std::string> plain = run_script(&plainrule::rule());
    // Both runs come first and the clock is restored once after them; from here on just the two
    // logs are compared.
    restore_clock();
    ASSERT_EQ(indexed.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(indexed[i], plain[i]) << "step " << i;
}

}  // namespace
