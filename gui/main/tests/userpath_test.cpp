// End to end: the user's path on a real part. zmkzone makes the work zone of an example part;
// zonedesk, in the test's process over the kit's harness, opens it, computes it through its work
// file with the installation's programs (and, in a variant, through the batch queue on loopback),
// takes a changed Z step, post-processes both toolpaths with the installed post-processor, starts
// the viewer, quits and opens the zone again. Every step goes through the windows, as a user's
// clicks and keys; real child processes run, and the fake clock drives the 5-second watch.
// Skipped where the shared part is missing, as the chain's tests are.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/batchcli.h"
#include "batch/batchmsg.h"
#include "gui/kit/fields.h"
#include "gui/kit/window_manager.h"
#include "gui/main/execdaemon.h"
#include "gui/main/mainwin.h"
#include "gui/main/tests/queuetools.h"
#include "gui/main/tests/zdfixture.h"
#include "gui/main/worklist.h"
#include "gui/main/wzitemlist.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/zonerec.h"
#include "model/zwzbatch_entry.h"
#include "testkit/chainzone.h"
#include "testkit/procs.h"
#include "testkit/roughcheck.h"
#include "testkit/runprog.h"
#include "testkit/zonecheck.h"
#include "zonefiles/outildat.h"

namespace {

using namespace zkit;
namespace fs = std::filesystem;

// Children of the main window and its windows that the path clicks.
enum : int {
    kViewerButton = 274,
    kPostProcessButton = 176,
    kRunButton = 144,
    kQuitButton = 145,
    kEditToolpathsItem = 241,  // of the Edit menu
    kZStepsButton = 270,       // of the operation window
    kFixedZStep = 115,         // of the Z-step window
    kApproachButton = 293,     // of the operation window
    kApproachDistance = 119,   // of the approach window
    kOkButton = 1,             // of the operation and the Z-step windows
};

constexpr const char* kExample = "sphere_cutout";
// The Z step that the edit gives toolpath 1, which the example's options make 8.
constexpr const char* kNewZStep = "5";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// The G-code's moves against the result's: in order, G0 for each rapid, G1 for each approach and
// cut at the tool's tip with the feed of its kind (given when it changes); the faults found.
std::vector<std::string> gcode_faults(const std::string& gcode, const std::string& res, const tvk::ParArray& par) {
    const float corner = par.values[2], cut = par.values[22], approach = par.values[23];
    const testkit::ResFile moves = testkit::read_res_file(res);
    std::vector<std::string> faults = moves.faults;
    std::vector<std::string> blocks;
    for (const std::string& line : lines_of(gcode))
        if (line.rfind("G0 ", 0) == 0 || line.rfind("G1 ", 0) == 0) blocks.push_back(line);
    std::size_t at = 0;
    float feed = 0.0f;
    int compared = 0;
    for (const testkit::ResRecord& r : moves.records) {
        if (r.code == -1004) continue;
        if (at >= blocks.size()) {
            faults.push_back("the G-code ends before the result's move " + std::to_string(compared + 1));
            break;
        }
        std::istringstream words(blocks[at++]);
        std::string g, xs, ys, zs, fs;
        words >> g >> xs >> ys >> zs >> fs;
        if (!fs.empty()) feed = std::stof(fs.substr(1));
        const bool rapid = r.code == -1001;
        const auto near = [](const std::string& word, double value) { return std::abs(std::stod(word.substr(1)) - value) < 0.0015; };
        const bool same = g == (rapid ? "G0" : "G1") && near(xs, r.x) && near(ys, r.y) && near(zs, r.z - corner) &&
                          (rapid || feed == (r.code == -1003 ? cut : approach));
        if (!same && faults.size() < 5)
            faults.push_back("move " + std::to_string(compared + 1) + ": " + blocks[at - 1] + " for " + std::to_string(r.x) +
                             " " + std::to_string(r.y) + " " + std::to_string(r.z) + " " + std::to_string(r.code));
        ++compared;
    }
    if (at != blocks.size()) faults.push_back("the G-code holds moves beyond the result's");
    if (compared == 0) faults.push_back("no move");
    return faults;
}

// A process of the system: its number, its name, its process group and the program it runs.
struct Process {
    int pid = 0;
    std::string name;
    int group = 0;
    std::string program;
};
std::vector<Process> processes() {
    std::vector<Process> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        Process p;
        p.pid = std::stoi(pid);
        p.name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        int parent = 0;
        rest >> state >> parent >> p.group;
        std::ifstream cmdline(entry.path() / "cmdline");
        std::getline(cmdline, p.program, '\0');
        found.push_back(p);
    }
    return found;
}

struct UserPath : Zonedesk {
    UserPath() {
        // The installation's bin/ holds the programs, as the build's ready installation does.
        const std::string bin = install.file("bin") + "/";
        for (const auto& entry : fs::directory_iterator(testkit::binary_dir() + "/install/bin"))
            if (entry.path().filename().string()[0] != '.' && !fs::exists(bin + entry.path().filename().string()))
                fs::create_symlink(fs::canonical(entry.path()), bin + entry.path().filename().string());
        for (const char* queue : {"qserver", "qdaemon", "daemoncmd", "ttyshow"})
            fs::create_symlink(testkit::binary_dir() + "/tools/" + queue, bin + queue);
    }

    // (1): the example's zone made by zmkzone with the options the examples give it; false (the
    // test skips) where the part is missing.
    bool MakeZone() {
        for (const testkit::ChainExample& e : testkit::chain_examples())
            if (e.name == kExample) example = e;
        if (example.name.empty()) return false;
        stl = testkit::example_part(example, place.str());
        if (stl.empty()) return false;
        std::vector<std::string> args{stl, zone};
        args.insert(args.end(), example.options.begin(), example.options.end());
        const auto made = testkit::run_program(testkit::binary_dir() + "/tools/zmkzone", args, place.str(),
                                               testkit::computation_env(install.home(), zone, place.file("tmp")));
        EXPECT_EQ(made.exit_code, 0) << made.output;
        batchLines = lines_of(testkit::read_file(zone + "/tvktrav.bat"));
        return made.exit_code == 0;
    }

    static MAIN_WINDOW& Main() { return *main_window(); }
    static ZWZ_ITEM* Toolpath(int number) {
        for (ZWZ_ITEM* item = Main().project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
            if (item->ToolpathDetails()->Number() == number) return item;
        return nullptr;
    }
    // The states of an operation of both toolpaths as their rows show them.
    static std::string States(int op = ZOT_TP_CALC) {
        std::string states;
        for (int n : {1, 2})
            if (const ZWZ_ITEM* item = Toolpath(n))
                states += (states.empty() ? "" : " ") + DTUI_WZITEM::StateCode(op, item->OperationFlags(op));
        return states;
    }
    // The screen's line of the row that begins so.
    static std::string Row(const std::string& start) {
        const std::string screen = ScreenText();
        const std::size_t at = screen.find(start);
        return at == std::string::npos ? std::string() : screen.substr(at, screen.find('\n', at) - at);
    }
    // The rows of the part geometry and both toolpaths show these codes.
    void ExpectRows(const std::string& geometry, const std::string& first, const std::string& second) {
        env.input.Do([=] {
            EXPECT_NE(Row("Part geometry").find(geometry), std::string::npos) << ScreenText();
            EXPECT_NE(Row(" 1   Z-level roughing").find(first), std::string::npos) << ScreenText();
            EXPECT_NE(Row(" 2   Plunge roughing").find(second), std::string::npos) << ScreenText();
        });
    }

    // A click on the child of that number of the window on top.
    void Click(int number) {
        env.input.Click([number]() -> UI_WINDOW_OBJECT* {
            UIW_WINDOW* top = window_manager()->Current();
            return top ? GetChildByNumber(top, number) : nullptr;
        });
    }
    // A click on the button of that text in the window on top.
    void Press(const std::string& label) {
        env.input.Click([label]() -> UI_WINDOW_OBJECT* {
            UIW_WINDOW* top = window_manager()->Current();
            return top ? top->Find([&](const UI_WINDOW_OBJECT& o) {
                return o.Inherits(ID_BUTTON) && !o.Inherits(ID_SYSTEM_BUTTON) && o.text == label;
            })
                       : nullptr;
        });
    }
    // A click on the row of toolpath n (Ctrl held: added to the selection).
    void ClickRow(int n, int modifiers = 0) {
        env.input.Click([n]() -> UI_WINDOW_OBJECT* { return Toolpath(n) ? Main().RowOfItem(Toolpath(n)) : nullptr; },
                        modifiers);
    }
    // The work list from the Run button: its rows are the operations given, and Run is pressed.
    void RunWorkList(const std::vector<std::pair<int, int>>& operations, int button = WL_EXECUTE) {
        Click(kRunButton);
        env.input.Do([operations] {
            auto* list = dynamic_cast<WORKLIST_WINDOW*>(window_manager()->Current());
            ASSERT_NE(list, nullptr) << ScreenText();
            std::vector<std::pair<int, int>> rows;
            for (ZDLIST_ITEM* r = list->List()->First(); r; r = list->List()->Next(r)) {
                auto* row = static_cast<WORKLIST_ITEM*>(r);
                rows.emplace_back(row->Item()->IsToolpath() ? row->Item()->ToolpathDetails()->Number() : 0, row->Operation());
            }
            EXPECT_EQ(rows, operations);
        });
        Click(button);
    }
    // A local run: it started; a tick while it runs shows its rows submitted or executing; its end
    // is awaited and the tick after it reads the states back.
    void AwaitLocalRun(int op, const std::vector<int>& numbers) {
        auto pid = std::make_shared<int>(0);
        env.input.Do([pid] {
            *pid = Main().runProcessId;
            ASSERT_GT(*pid, 0) << ScreenText();
        });
        env.input.Advance(kMainTimerMs).Do([pid, op, numbers] {
            EXPECT_NE(Main().runProcessId, 0) << "the tick came while the run goes";
            for (int n : numbers)
                EXPECT_EQ(DTUI_WZITEM::StateCode(op, Toolpath(n)->OperationFlags(op)).substr(1, 1), "!") << n;
            if (*pid > 0) {
                EXPECT_TRUE(testkit::wait_for_process_work([pid] { return testkit::process_ended(*pid); }, 600));
            }
        });
        env.input.Advance(kMainTimerMs).Do([] { EXPECT_EQ(Main().runProcessId, 0); });
    }
    std::string WorkFile() const { return testkit::read_file(zone + "/tvktrav.bat"); }

    // The batch queue's programs are real processes, whose replies the client awaits on the fake
    // clock, which would pass a wait's time at once: each sleep on it also lets real time pass, as
    // much as the clock moved but at most a poll's step, so a tick of the main timer stays short.
    void PassRealTimeInSleeps() {
        auto last = std::make_shared<std::int64_t>(env.clock.now_ms());
        env.clock.on_sleep([this, last] {
            const std::int64_t moved = std::clamp<std::int64_t>(env.clock.now_ms() - *last, 0, kRealSleepMaxMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(moved));
            *last = env.clock.now_ms();
        });
    }
    static constexpr std::int64_t kRealSleepMaxMs = 16;
    // The batch queue servers that the installation's setting started.
    std::vector<int> QueueServers() const {
        std::vector<int> pids;
        for (const Process& p : processes())
            if (p.name == "qserver" && p.program.rfind(install.file("bin/"), 0) == 0) pids.push_back(p.pid);
        return pids;
    }

    // The toolpath's parameter file.
    tvk::ParArray Par(int n) const {
        tvk::ParArray par;
        EXPECT_EQ(tvk::read_par_file(zone + "/outil" + std::to_string(n) + ".par", par), 0);
        return par;
    }
    // The file the toolpath's posted-file record names, relative to the zone.
    std::string Posted(int n) const {
        char text[256] = "";
        zone_set_dir((zone + "/").c_str());
        const int read = zone_toolpath_record_read(n, 0, 36, text, sizeof text);
        zone_reset_dir();
        return read > 0 ? text : "";
    }

    testkit::TempDir place;
    const std::string zone = place.file("sphere");
    testkit::ChainExample example;
    std::string stl;
    std::vector<std::string> batchLines;  // zmkzone's batch file
    testkit::ScopedEnv lockZone{"LOCKZONE", "on"};
    testkit::ScopedEnv useBatch{"TVKUSEBATCH", nullptr};
    testkit::ScopedEnv lockItems{"TVK_MENU_LOCK_ITEMS", nullptr};
    testkit::ScopedEnv path{"PATH", (install.file("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str()};
};

TEST_F(UserPath, APartMadeIntoAZoneIsComputedChangedPostProcessedViewedAndOpenedAgain) {
    if (!MakeZone()) GTEST_SKIP() << "no part " << kExample;
    const std::vector<std::string> computeLines{"call shellrun01 zrough 1", "call shellrun01 plungemill 2"};
    for (const std::string& line : computeLines)
        EXPECT_NE(std::find(batchLines.begin(), batchLines.end(), line), batchLines.end()) << line;

    // (2) The zone opens, locked, with its part geometry activated and its toolpaths to compute.
    ExpectRows("C+", "C-", "C-");
    env.input.Do([&] {
        EXPECT_TRUE(Shows("TARVEK - [sphere]")) << ScreenText();
        EXPECT_TRUE(fs::exists(zone + "/zonedesk.lck"));
        EXPECT_EQ(Toolpath(1)->ToolpathDetails()->type, 201);
        EXPECT_EQ(Toolpath(2)->ToolpathDetails()->type, 206);
    });

    // (3) Computed through the work list and the work file.
    RunWorkList({{1, ZOT_TP_CALC}, {2, ZOT_TP_CALC}});
    env.input.Do([&] {
        EXPECT_EQ(lines_of(WorkFile()), computeLines);
        EXPECT_EQ(States(), "C! C!");
    });
    AwaitLocalRun(ZOT_TP_CALC, {1, 2});
    ExpectRows("C+", "C+", "C+");
    env.input.Do([&] { EXPECT_EQ(States(), "C+ C+") << testkit::read_file(zone + "/tvktrav.log"); });

    // (4) Toolpath 1's Z step changed in the operation window: only it is computed again.
    ClickRow(1);
    env.input.Key(K_F10).Key(K_RIGHT).Key(K_ENTER);
    Click(kEditToolpathsItem);
    env.input.Do([] { ASSERT_EQ(window_manager()->Current(), &Main().OperationWindow()) << ScreenText(); });
    Click(kZStepsButton);
    Click(kFixedZStep);
    env.input.Do([] {
        UI_WINDOW_OBJECT* field = GetChildByNumber(window_manager()->Current(), kFixedZStep);
        ASSERT_NE(field, nullptr) << ScreenText();
        static_cast<UIW_STRING*>(field)->DataSet("");
    });
    env.input.Type(kNewZStep).Key(K_ENTER);
    Click(kOkButton);
    env.input.Do([] { ASSERT_EQ(window_manager()->Current(), &Main().OperationWindow()) << ScreenText(); });
    // The zone maker's approach distance, 2, lies below the least the window takes: the user gives it.
    Click(kApproachButton);
    Click(kApproachDistance);
    env.input.Do([] { static_cast<UIW_STRING*>(GetChildByNumber(window_manager()->Current(), kApproachDistance))->DataSet(""); });
    env.input.Type("3").Key(K_ENTER);
    Click(kOkButton);
    env.input.Do([] { ASSERT_EQ(window_manager()->Current(), &Main().OperationWindow()) << ScreenText(); });
    Click(kOkButton);
    // A warning: the approach distance is not greater than the Z step. The user goes on.
    env.input.Do([] { EXPECT_TRUE(Shows("The approach distance is not greater than the Z step.")) << ScreenText(); });
    Press("Continue");
    ExpectRows("C+", "C-", "C+");
    RunWorkList({{1, ZOT_TP_CALC}});
    env.input.Do([&] {
        EXPECT_EQ(lines_of(WorkFile()), std::vector<std::string>{computeLines[0]});
        EXPECT_FLOAT_EQ(Par(1).values[18], std::stof(kNewZStep)) << "the Z step the run takes";
    });
    AwaitLocalRun(ZOT_TP_CALC, {1});
    ExpectRows("C+", "C+", "C+");

    // (5) Both post-processed, simply, with the installed post-processor.
    ClickRow(1);
    ClickRow(2, S_CTRL);
    Click(kPostProcessButton);
    Press("OK");
    env.input.Do([] { EXPECT_EQ(States(ZOT_TP_PP), "P- P-") << ScreenText(); });
    RunWorkList({{1, ZOT_TP_PP}, {2, ZOT_TP_PP}});
    AwaitLocalRun(ZOT_TP_PP, {1, 2});
    env.input.Do([&] {
        EXPECT_EQ(States(ZOT_TP_PP), "P+ P+") << ScreenText();
        EXPECT_NE(Row(" 1   Z-level roughing").find("P+"), std::string::npos) << ScreenText();
        for (int n : {1, 2}) {
            const std::string name = "outil" + std::to_string(n);
            EXPECT_EQ(Posted(n), name + ".iso");
            for (const std::string& f : gcode_faults(testkit::read_file(zone + "/" + name + ".iso"), zone + "/" + name + ".res", Par(n)))
                ADD_FAILURE() << name << ".iso: " << f;
        }
        const std::string tmp = install.file("tmp/") + testkit::read_file(zone + "/workzone.num").substr(0, 8);
        for (const std::string& f : testkit::check_zone_roughings(zone, stl, tmp, testkit::min_cleared(kExample)).faults)
            ADD_FAILURE() << f;
    });

    // (6) Toolpath 1 in the viewer: its picture, and its running file gone when it ends.
    ClickRow(1);
    Click(kViewerButton);
    env.input.Do([&] {
        const int viewer = Main().viewerProcessId;
        ASSERT_GT(viewer, 0);
        EXPECT_TRUE(fs::exists(zone + "/visu.run"));
        const std::string svg = zone + "/outil1.svg";
        // Drawn once the viewer stays: its output closed, the summary's picture there.
        std::map<std::string, std::optional<std::string>> env_zone{{"TVKZONE", zone}};
        const auto summary = testkit::run_program(install.file("bin/zsummary"), {"1", place.file("summary.svg")}, zone, env_zone);
        ASSERT_EQ(summary.exit_code, 0) << summary.output;
        EXPECT_TRUE(testkit::wait_for_process_work(
            [&] { return fs::exists(svg) && testkit::read_file(svg) == testkit::read_file(place.file("summary.svg")); }, 120))
            << "the moves over the part, as the summary draws them";
        // The viewer's window closed: its program ends.
        for (const Process& p : processes())
            if (p.name == "pathview" && p.group == viewer) ::kill(p.pid, SIGTERM);
        EXPECT_TRUE(testkit::wait_for_process_work([&] { return !fs::exists(zone + "/visu.run"); }));
        EXPECT_TRUE(testkit::wait_for_process_work([&] { return testkit::process_ended(viewer); }));
    });

    // (7) Quit, saving.
    Click(kQuitButton);
    Press("Yes");
    EXPECT_EQ(Run({"-z", zone + "/"}), 0);
    EXPECT_EQ(env.input.Pending(), 0);
    EXPECT_FALSE(fs::exists(zone + "/zonedesk.lck"));

    // (8) Opened again: the same states, the G-code files still posted.
    ExpectRows("C+", "C+ P+", "C+ P+");
    env.input.Do([&] {
        EXPECT_EQ(States(), "C+ C+");
        EXPECT_EQ(States(ZOT_TP_PP), "P+ P+");
        for (int n : {1, 2}) EXPECT_EQ(Posted(n), "outil" + std::to_string(n) + ".iso");
    });
    // Opened, nothing changed, the quit still asks to save (noted for the lead); not saved.
    Click(kQuitButton);
    Press("No");
    EXPECT_EQ(Run({"-z", zone + "/"}), 0);
    EXPECT_EQ(env.input.Pending(), 0);
}

// The computation of step (3) through the batch queue on loopback: no server answers, the manager
// starts it with its BATCH STARTUP command, a daemon of this host comes up, and the rows stay
// submitted until the batch information file says their commands are done.
TEST_F(UserPath, TheComputationGoesThroughTheBatchQueueItsServerStartedByTheManager) {
    if (!MakeZone()) GTEST_SKIP() << "no part " << kExample;
    testkit::ScopedEnv server{"TVK_BATCH_SERVER", ("127.0.0.1:" + std::to_string(testkit::free_port())).c_str()};
    testkit::ScopedEnv conf{"TVKCONF", install.file("client/tvkconf").c_str()};
    testkit::ScopedEnv wait{"TVK_BATCH_CLIENT", "4"};
    testkit::ScopedEnv queue{"TVKUSEBATCH", "on"};
    PassRealTimeInSleeps();
    std::unique_ptr<queuetest::Tool> daemon;
    // Whatever the test came to, no server of its installation stays.
    struct EndQueue {
        ~EndQueue() {
            for (int pid : owner.QueueServers()) ::kill(pid, SIGKILL);
        }
        const UserPath& owner;
    } endQueue{*this};

    ExpectRows("C+", "C-", "C-");
    RunWorkList({{1, ZOT_TP_CALC}, {2, ZOT_TP_CALC}}, WL_EXECUTE_DAEMON);
    env.input.Do([] { EXPECT_TRUE(Shows("No batch queue server answers. Start it?")) << ScreenText(); });
    Press("Yes");
    // The process window starts the command on its first tick; the daemon comes up once the server
    // answers; the next tick sees the command ended, and the server is asked again.
    env.input.Advance(500).Do([&] {
        EXPECT_TRUE(Shows("Starting the batch queue server...")) << ScreenText();
        ASSERT_TRUE(testkit::wait_for_process_work([] { return batch_send_listhosts(1) == 0; })) << "the server listens";
        EXPECT_EQ(QueueServers().size(), 1u) << "the installation's server, from the setting";
        daemon = std::make_unique<queuetest::Tool>("qdaemon", std::vector<std::string>{"-n", "localhost"});
        ASSERT_TRUE(testkit::wait_for_process_work(
            [] { return batch_send_listhosts(1) == 0 && batch_header_get()->count == 1; }))
            << "the daemon is registered";
    });
    env.input.Advance(500);
    // The daemon dialog: its one host, the tasks' output into the zone's log.
    Click(XD_DISPLAY_FILE);
    Press("OK");
    env.input.Do([] {
        EXPECT_EQ(States(), "C! C!") << ScreenText();
        EXPECT_EQ(Main().runProcessId, 0) << "followed through the states alone";
    });
    // The ticks until the batch information file says both commands are done: until then the rows
    // of the commands not done show them submitted or executing (a row that does not ends the wait).
    const auto entry = [](int n) {
        int status = -1, free = 0;
        zwz_command_get(Toolpath(n)->OperationCommand(ZOT_TP_CALC), status, free);
        return status;
    };
    int ticks = 0;
    env.input.AdvanceUntil(
        kMainTimerMs,
        [&] {
            const int first = entry(1), second = entry(2);
            if (first == WS_CALCULATED && second == WS_CALCULATED) return true;
            ++ticks;
            for (int n : {1, 2}) {
                if (entry(n) == WS_CALCULATED) continue;
                const std::string code = DTUI_WZITEM::StateCode(ZOT_TP_CALC, Toolpath(n)->OperationFlags(ZOT_TP_CALC));
                if (code.substr(0, 2) == "C!") continue;
                ADD_FAILURE() << n << " shows " << code << " before its command is done\n" << testkit::read_file(zone + "/qbatch.log");
                return true;
            }
            testkit::wait_for_process_work([&] { return entry(1) != first || entry(2) != second; }, 120);
            return false;
        },
        100);
    env.input.Advance(kMainTimerMs);
    ExpectRows("C+", "C+", "C+");
    env.input.Do([&] {
        EXPECT_GT(ticks, 0) << "a tick came while the queue ran";
        EXPECT_EQ(States(), "C+ C+") << testkit::read_file(zone + "/qbatch.log");
        EXPECT_TRUE(fs::exists(zone + "/outil1.res") && fs::exists(zone + "/outil2.res"));
    });
    Click(kQuitButton);
    Press("Yes");
    EXPECT_EQ(Run({"-z", zone + "/"}), 0);
    EXPECT_EQ(env.input.Pending(), 0);

    // The daemon leaves on SIGTERM, telling the server; the server that the manager started is then
    // told to end, and ends (a daemon still registered would hold it for its contact interval).
    ASSERT_NE(daemon, nullptr);
    ::kill(daemon->pid, SIGTERM);
    EXPECT_TRUE(testkit::wait_for_process_work([&] { return testkit::process_ended(daemon->pid); })) << "the daemon ends";
    EXPECT_EQ(batch_send_killserver(1, 5), 0);
    EXPECT_TRUE(testkit::wait_for_process_work([&] { return QueueServers().empty(); })) << "the server ends";
}

}  // namespace
