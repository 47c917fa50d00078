// The user's path on a real part, in a terminal: the part made into a work zone by zmkzone with
// the options of its example zone, then zonedesk in a 120 x 40 tmux pane over a copy of the default
// installation, driven by keys only and checked on the pane's screen and on the zone's files:
// computed through the work list with the real programs, toolpath 1's Z step changed in the
// operation window (with the approach distance that window takes) and computed again alone, both
// post-processed with the installed isopost, toolpath 1 shown by the viewer stand-in, quit saving
// and opened again. Skipped where tmux or the shared part is missing. A failed step shows the
// screen the terminal showed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/zonerec.h"
#include "testkit/chainzone.h"
#include "testkit/install.h"
#include "testkit/testkit.h"
#include "testkit/tmuxpane.h"
#include "testkit/zonecheck.h"
#include "zonefiles/outildat.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A computation on a loaded machine (a sanitizer build among many tests) takes minutes: a bound on
// the wait, never a measure.
constexpr auto kComputing = std::chrono::minutes(10);

// One cell of the pane as drawn: its character and its style.
struct Cell {
    std::string text;
    bool bold = false;
    int fg = 39, bg = 49;
};
// Drawn as the current object of a window: bright bold white on the button's green or the field's blue.
bool current_object(const Cell& c) { return c.bold && c.fg == 97 && (c.bg == 42 || c.bg == 44); }
// The chosen title of the menu line or item of an open menu: bright bold white on black.
bool chosen_in_menu(const Cell& c) { return c.bold && c.fg == 97 && c.bg == 40; }
// The current row of the item list: bold bright yellow on blue.
bool current_row(const Cell& c) { return c.bold && c.fg == 93 && c.bg == 44; }

// The cells of a line captured with its escape sequences (SGR only), from the style the line
// begins in; `end` takes the style it ends in.
std::vector<Cell> cells_of(const std::string& line, const Cell& begin = {}, Cell* end = nullptr) {
    std::vector<Cell> cells;
    bool bold = begin.bold;
    int fg = begin.fg, bg = begin.bg;
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
            const std::size_t end = line.find('m', i);
            if (end == std::string::npos) break;
            std::string codes = line.substr(i + 2, end - i - 2);
            if (codes.empty()) codes = "0";
            for (std::size_t at = 0; at <= codes.size();) {
                const std::size_t semi = std::min(codes.find(';', at), codes.size());
                const int code = std::atoi(codes.substr(at, semi - at).c_str());
                if (code == 0) bold = false, fg = 39, bg = 49;
                else if (code == 1) bold = true;
                else if (code == 22) bold = false;
                else if ((code >= 30 && code <= 39) || (code >= 90 && code <= 97)) fg = code;
                else if ((code >= 40 && code <= 49) || (code >= 100 && code <= 107)) bg = code;
                at = semi + 1;
            }
            i = end + 1;
            continue;
        }
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        cells.push_back({line.substr(i, length), bold, fg, bg});
        i += length;
    }
    if (end) *end = {"", bold, fg, bg};
    return cells;
}

// The styled capture names a change of style only: a line goes on in the style the line before
// it ended in. Each line is given that style at its start, so that it reads alone.
std::vector<std::string> self_contained(std::vector<std::string> lines) {
    Cell style;
    for (std::string& line : lines) {
        const std::string start = "\x1b[0" + std::string(style.bold ? ";1" : "") + ";" + std::to_string(style.fg) + ";" +
                                  std::to_string(style.bg) + "m";
        cells_of(line, style, &style);
        line.insert(0, start);
    }
    return lines;
}

// What is drawn in a style on a line: each run of such cells, with the column it starts at.
struct Shown {
    std::size_t column;
    std::string text;
};
std::vector<Shown> runs_of(const std::string& styledLine, bool (*style)(const Cell&) = current_object) {
    std::vector<Shown> runs;
    const std::vector<Cell> cells = cells_of(styledLine);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (!style(cells[c])) continue;
        if (runs.empty() || c == 0 || !style(cells[c - 1])) runs.push_back({c, ""});
        runs.back().text += cells[c].text;
    }
    return runs;
}

// The text of a line's cells from a column on, trailing blanks dropped.
std::string cells_text(const std::string& row, std::size_t from, std::size_t count) {
    std::string text;
    const std::vector<Cell> cells = cells_of(row);
    for (std::size_t c = from; c < cells.size() && c < from + count; ++c) text += cells[c].text;
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Beside the scripted user's path (suite UserPath), a suite of its own.
struct UserPathInTmux : testing::Test {
    // The lines of the main window's menu line and of the item list's first row.
    static constexpr std::size_t kMenuLine = 2, kFirstRow = 9;

    void SetUp() override {
        if (!testkit::have_tmux()) GTEST_SKIP() << "tmux is not installed";
        for (const testkit::ChainExample& e : testkit::chain_examples())
            if (e.name == "sphere_cutout") example = e;
        ASSERT_EQ(example.name, "sphere_cutout") << "examples/parts/zones names it";
        part = testkit::example_part(example, place.str());
        if (part.empty()) GTEST_SKIP() << "the shared part " << example.part << " is not there";
        fs::create_directories(install.file("tmp"));
    }

    // Starts zonedesk on the zone in a pane of its own.
    void Start() {
        pane = std::make_unique<testkit::TmuxPane>(
            std::vector<std::string>{testkit::binary_dir() + "/gui/main/zonedesk", "-z", zone}, place.str());
        ASSERT_TRUE(pane->Started());
        ASSERT_TRUE(pane->Shows("TARVEK - [zone]")) << pane->Screen();
        ASSERT_TRUE(pane->Shows("Run status: Idle")) << pane->Screen();
    }

    // The rows of the item list, as the user reads them.
    std::vector<std::string> Rows() const {
        const std::vector<std::string> screen = pane->Capture();
        std::vector<std::string> rows;
        for (std::size_t line = kFirstRow; line < kFirstRow + 3 && line < screen.size(); ++line) rows.push_back(cells_text(screen[line], 3, 100));
        return rows;
    }
    // Waits (bounded) until the item list shows the rows.
    ::testing::AssertionResult ShowsRows(const std::vector<std::string>& rows, Clock::duration bound = std::chrono::minutes(2)) {
        for (const auto start = Clock::now(); Clock::now() - start < bound;)
            if (Rows() == rows) return ::testing::AssertionSuccess();
        std::string shown;
        for (const auto& r : Rows()) shown += r + "\n";
        return ::testing::AssertionFailure() << "the rows show\n" << shown << "the screen:\n" << pane->Screen();
    }

    // Tab (at most once round any window) until the current object is one the test takes.
    ::testing::AssertionResult Focus(const std::function<bool(std::size_t line, const Shown&, const std::vector<std::string>&)>& is,
                                     const std::string& what, bool (*style)(const Cell&) = current_object) {
        std::string seen;  // what was current on the way
        for (int tabs = 0; tabs < 60; ++tabs) {
            const std::vector<std::string> styled = Styled(), plain = pane->Capture();
            for (std::size_t line = 0; line < styled.size(); ++line)
                for (const Shown& run : runs_of(styled[line], style)) {
                    if (is(line, run, plain)) return ::testing::AssertionSuccess();
                    seen += "\n  line " + std::to_string(line) + ": " + run.text;
                }
            pane->Keys({"Tab"});
            // The screen is read again once the program has drawn the move.
            for (const auto start = Clock::now(); Clock::now() - start < std::chrono::seconds(5);)
                if (Styled() != styled) break;
        }
        return ::testing::AssertionFailure() << "no Tab reaches " << what << "; current on the way:" << seen << "\n"
                                             << pane->Screen();
    }
    // A button by its label (a question's default button is drawn in angle brackets).
    ::testing::AssertionResult FocusButton(const std::string& label) {
        return Focus([&](std::size_t, const Shown& run, const std::vector<std::string>&) {
            return run.text.find_first_of("[<") != std::string::npos && run.text.find(label) != std::string::npos;
        }, "the button " + label);
    }
    // A button pressed by keys: Tab to it, Enter.
    ::testing::AssertionResult Press(const std::string& label) {
        ::testing::AssertionResult reached = FocusButton(label);
        if (reached) pane->Keys({"Enter"});
        return reached;
    }
    // The n-th field (from 0) right of a prompt on its line.
    ::testing::AssertionResult FocusField(const std::string& prompt, int nth = 0) {
        return Focus([&](std::size_t line, const Shown& run, const std::vector<std::string>& plain) {
            const std::size_t at = plain[line].find(prompt);
            if (at == std::string::npos || run.text.find('[') != std::string::npos) return false;
            const std::string left = cells_text(plain[line], 0, run.column);
            const std::size_t promptEnd = left.find(prompt);
            if (promptEnd == std::string::npos) return false;
            // The fields between the prompt and this one.
            std::string between = left.substr(promptEnd + prompt.size());
            int fields = 0;
            bool inWord = false;
            for (char c : between) {
                if (c != ' ' && !inWord) ++fields;
                inWord = c != ' ';
            }
            return fields == nth;
        }, "the field " + std::to_string(nth) + " after " + prompt);
    }
    std::vector<std::string> Styled() const { return self_contained(pane->CaptureStyled()); }
    // Reads the screen again (bounded) until the test holds.
    bool Until(const std::function<bool()>& test, Clock::duration bound = std::chrono::seconds(10)) const {
        for (const auto start = Clock::now(); Clock::now() - start < bound;)
            if (test()) return true;
        return false;
    }
    // What is drawn in the style on the line, or below it with `below` (the first such run, its
    // blanks around dropped; "" when there is none).
    std::string Drawn(bool (*style)(const Cell&), std::size_t line, bool below = false) const {
        const std::vector<std::string> styled = Styled();
        for (std::size_t l = line; l < styled.size() && (below || l == line); ++l)
            for (const Shown& run : runs_of(styled[l], style)) {
                const std::size_t from = run.text.find_first_not_of(' ');
                return from == std::string::npos ? "" : run.text.substr(from, run.text.find_last_not_of(' ') - from + 1);
            }
        return "";
    }
    std::string ChosenMenu() const { return Drawn(chosen_in_menu, kMenuLine); }
    std::string ChosenItem() const { return Drawn(chosen_in_menu, kMenuLine + 1, true); }
    // Sends a key and waits (bounded) until what the probe reads has changed.
    void Step(const std::string& key, const std::function<std::string()>& probe) {
        const std::string was = probe();
        pane->Keys({key});
        Until([&] { return probe() != was; }, std::chrono::seconds(5));
    }

    // A command of the main window's menus, by keys only: the menu line made current (F10) where it
    // is not, Right along it to the menu, Down to open it and down its items to the command, Enter.
    // The menu line stays current afterwards, and the menu it last opened is remembered.
    ::testing::AssertionResult Choose(const std::string& menu, const std::string& item) {
        if (ChosenMenu().empty()) pane->Keys({"F10"});
        if (!Until([&] { return !ChosenMenu().empty(); }))
            return ::testing::AssertionFailure() << "F10 makes no menu current\n" << pane->Screen();
        for (int i = 0; i < 8 && ChosenMenu() != menu; ++i) Step("Right", [&] { return ChosenMenu(); });
        if (ChosenMenu() != menu) return ::testing::AssertionFailure() << "no menu " << menu << "\n" << pane->Screen();
        pane->Keys({"Down"});
        if (!Until([&] { return !ChosenItem().empty(); }))
            return ::testing::AssertionFailure() << "the menu " << menu << " does not open\n" << pane->Screen();
        for (int i = 0; i < 20 && ChosenItem() != item; ++i) Step("Down", [&] { return ChosenItem(); });
        if (ChosenItem() != item)
            return ::testing::AssertionFailure() << "no item " << item << " in " << menu << "\n" << pane->Screen();
        pane->Keys({"Enter"});
        return ::testing::AssertionSuccess();
    }
    // The main window's objects current again after a menu command (F10 leaves the menu line).
    ::testing::AssertionResult LeaveMenuLine() {
        if (!ChosenMenu().empty()) pane->Keys({"F10"});
        if (Until([&] { return ChosenMenu().empty(); })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the menu line stays current\n" << pane->Screen();
    }
    // The row of the item list that shows the text made the one selected: Tab to the list, Up or
    // Down to the row, Enter.
    ::testing::AssertionResult SelectRow(const std::string& text) {
        if (auto left = LeaveMenuLine(); !left) return left;
        if (auto reached = Focus([](std::size_t, const Shown&, const std::vector<std::string>&) { return true; },
                                 "the item list", current_row);
            !reached)
            return reached;
        const auto line_of = [&](bool (*style)(const Cell&)) {
            const std::vector<std::string> styled = Styled(), plain = pane->Capture();
            for (std::size_t l = kFirstRow; l < kFirstRow + 3 && l < plain.size(); ++l)
                if (style ? !runs_of(styled[l], style).empty() : plain[l].find(text) != std::string::npos) return l;
            return std::string::npos;
        };
        const std::size_t target = line_of(nullptr);
        for (int i = 0; i < 3 && line_of(current_row) != target; ++i)
            Step(line_of(current_row) < target ? "Down" : "Up", [&] { return std::to_string(line_of(current_row)); });
        if (target == std::string::npos || line_of(current_row) != target)
            return ::testing::AssertionFailure() << "no row " << text << " is current\n" << pane->Screen();
        pane->Keys({"Enter"});
        if (Until([&] { const auto plain = pane->Capture(); return target < plain.size() && cells_text(plain[target], 3, 3) == "[x]"; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the row " << text << " is not selected\n" << pane->Screen();
    }

    // Each toolpath's posted-file record names its G-code file in the zone, which holds rapid (G0)
    // and feed (G1) moves.
    void ExpectPosted() const {
        for (int n : {1, 2}) {
            const std::string name = "outil" + std::to_string(n) + ".iso";
            char text[256] = "";
            zone_set_dir((zone + "/").c_str());
            const int read = zone_toolpath_record_read(n, 0, 36, text, sizeof text);
            zone_reset_dir();
            EXPECT_GT(read, 0) << name;
            EXPECT_STREQ(text, name.c_str());
            const std::string gcode = testkit::read_file(zone + "/" + name);
            EXPECT_NE(gcode.find("\nG0 "), std::string::npos) << name;
            EXPECT_NE(gcode.find("\nG1 "), std::string::npos) << name;
        }
    }

    // A value given in the window a button opens: the button pressed, the field after the prompt
    // given the value, OK; the button then shows `shown`.
    ::testing::AssertionResult Give(const std::string& button, const std::string& prompt, const std::string& value,
                                    const std::string& shown) {
        if (auto done = Press(button); !done) return done;
        if (auto done = FocusField(prompt); !done) return done;
        Type(value);
        if (auto done = Press("OK"); !done) return done;
        if (pane->Shows(shown)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << button << " does not become " << shown << "\n" << pane->Screen();
    }

    // The current field's text replaced by the value.
    void Type(const std::string& value) {
        pane->Keys({"End"});
        for (int i = 0; i < 14; ++i) pane->Keys({"BSpace"});
        pane->Text(value);
    }

    testkit::ChainExample example;
    testkit::TempDir place;
    std::string part;
    const std::string zone = place.file("zone");
    testkit::InstallTree install;
    const testkit::TempDir home;
    const testkit::ScopedEnv homeVariable{"HOME", home.str().c_str()};
    const testkit::ScopedEnv lockZone{"LOCKZONE", "on"};
    // The programs of a run along TVKBIN and PATH: the build's ready installation.
    const std::string bin = testkit::binary_dir() + "/install/bin";
    const testkit::ScopedEnv binVariable{"TVKBIN", bin.c_str()};
    const testkit::ScopedEnv path{"PATH", (bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str()};
    std::unique_ptr<testkit::TmuxPane> pane;
};

TEST_F(UserPathInTmux, AZoneOfThePartIsComputedChangedPostedViewedAndOpenedAgain) {
    // (1) The zone of the part, made as examples/parts/zones makes it.
    std::vector<std::string> make{bin + "/zmkzone", part, zone};
    make.insert(make.end(), example.options.begin(), example.options.end());
    const testkit::ProgramRun made = testkit::run_program(make);
    ASSERT_EQ(made.status, 0) << made.out;

    // (2) Opened: the part geometry activated, the two roughings to compute.
    Start();
    ASSERT_TRUE(ShowsRows({
        "[ ]     Part geometry                    C+",
        "[ ]     1   Z-level roughing             C-                z-level roughing",
        "[ ]     2   Plunge roughing              C-                plunge roughing",
    }));
    EXPECT_TRUE(fs::exists(zone + "/zonedesk.lck"));

    // (3) Work zone > Run...: the work list of the two roughings, run; the timer reads the states
    // back while the programs compute.
    ASSERT_TRUE(Choose("Work zone", "Run..."));
    ASSERT_TRUE(pane->Shows("Work list")) << pane->Screen();
    EXPECT_TRUE(pane->Shows("1     Z-level roughing              Compute")) << pane->Screen();
    EXPECT_TRUE(pane->Shows("2     Plunge roughing               Compute")) << pane->Screen();
    ASSERT_TRUE(Press("Run"));
    ASSERT_TRUE(ShowsRows({
        "[ ]     Part geometry                    C+",
        "[ ]     1   Z-level roughing             C!                z-level roughing",
        "[ ]     2   Plunge roughing              C!                plunge roughing",
    }));
    ASSERT_TRUE(ShowsRows({
        "[ ]     Part geometry                    C+",
        "[ ]     1   Z-level roughing             C+                z-level roughing",
        "[ ]     2   Plunge roughing              C+                plunge roughing",
    }, kComputing)) << testkit::read_file(home.file("zonedesk.log"));
    EXPECT_EQ(testkit::read_file(zone + "/tvktrav.bat"), "call shellrun01 zrough 1\ncall shellrun01 plungemill 2\n");
    for (const char* result : {"/outil1.res", "/outil2.res"}) EXPECT_TRUE(fs::exists(zone + result)) << result;

    // (4) Toolpath 1 selected, Edit > Edit toolpaths...: its Z step changed in the operation window,
    // accepted; only it is to compute again, and the work list computes it alone.
    ASSERT_TRUE(SelectRow("1   Z-level roughing"));
    ASSERT_TRUE(Choose("Edit", "Edit toolpaths..."));
    ASSERT_TRUE(pane->Shows("Toolpath parameters - 1")) << pane->Screen();
    ASSERT_TRUE(Give("Fixed 8.000", "Step", "6", "Fixed 6.000"));
    // The approach distance zmkzone gives, 2, is below the least the operation window takes: the
    // user gives 3.
    ASSERT_TRUE(Give("3D 2.000", "Approach distance", "3", "3D 3.000"));
    ASSERT_TRUE(Press("OK"));
    // An approach distance not above the Z step is a warning only: the user goes on.
    ASSERT_TRUE(pane->Shows("Parameter errors")) << pane->Screen();
    EXPECT_EQ(pane->Screen().find("Error:"), std::string::npos) << pane->Screen();
    ASSERT_TRUE(Press("Continue"));
    ASSERT_TRUE(ShowsRows({
        "[ ]     Part geometry                    C+",
        "[x]     1   Z-level roughing             C-                z-level roughing",
        "[ ]     2   Plunge roughing              C+                plunge roughing",
    }));
    ASSERT_TRUE(LeaveMenuLine());
    ASSERT_TRUE(Press("Run "));
    ASSERT_TRUE(pane->Shows("Work list")) << pane->Screen();
    EXPECT_TRUE(pane->Shows("1     Z-level roughing              Compute")) << pane->Screen();
    EXPECT_EQ(pane->Screen().find("2     Plunge roughing"), std::string::npos) << pane->Screen();
    ASSERT_TRUE(Press("Run "));
    ASSERT_TRUE(ShowsRows({
        "[ ]     Part geometry                    C+",
        "[ ]     1   Z-level roughing             C+                z-level roughing",
        "[ ]     2   Plunge roughing              C+                plunge roughing",
    }, kComputing)) << testkit::read_file(home.file("zonedesk.log"));
    EXPECT_EQ(testkit::read_file(zone + "/tvktrav.bat"), "call shellrun01 zrough 1\n");
    tvk::ParArray par;
    ASSERT_EQ(tvk::read_par_file(zone + "/outil1.par", par), 0);
    EXPECT_FLOAT_EQ(par.values[18], 6.0f) << "the Z step the run took";
    EXPECT_FLOAT_EQ(par.values[19], 3.0f) << "the approach distance the run took";

    // (5) Both toolpaths selected (Edit > Select all leaves the part geometry out) and
    // post-processed, simply, with the installed isopost; the work list runs it.
    ASSERT_TRUE(Choose("Edit", "Select all"));
    ASSERT_TRUE(ShowsRows({
        "[ ]     Part geometry                    C+",
        "[x]     1   Z-level roughing             C+                z-level roughing",
        "[x]     2   Plunge roughing              C+                plunge roughing",
    }));
    ASSERT_TRUE(LeaveMenuLine());
    ASSERT_TRUE(Press("Post-process"));
    ASSERT_TRUE(pane->Shows("Post-processing")) << pane->Screen();
    EXPECT_TRUE(pane->Shows("ISO post-processor")) << pane->Screen();
    ASSERT_TRUE(Press("OK"));
    ASSERT_TRUE(ShowsRows({
        "[ ]     Part geometry                    C+",
        "[x]     1   Z-level roughing             C+ P-             z-level roughing",
        "[x]     2   Plunge roughing              C+ P-             plunge roughing",
    }));
    ASSERT_TRUE(Press("Run "));
    ASSERT_TRUE(pane->Shows("Work list")) << pane->Screen();
    ASSERT_TRUE(Press("Run "));
    const std::vector<std::string> posted{
        "[ ]     Part geometry                    C+",
        "[ ]     1   Z-level roughing             C+ P+             z-level roughing",
        "[ ]     2   Plunge roughing              C+ P+             plunge roughing",
    };
    ASSERT_TRUE(ShowsRows(posted, kComputing)) << testkit::read_file(home.file("zonedesk.log"));
    EXPECT_EQ(testkit::read_file(zone + "/tvktrav.bat"),
              "call shellrun01 \"isopost\" 1 \"iso.dat\"\ncall shellrun01 \"isopost\" 2 \"iso.dat\"\n");
    ExpectPosted();
    // Both results, toolpath 1's of the new Z step, checked against the part.
    const std::string tmp = install.file("tmp/") + testkit::read_file(zone + "/workzone.num").substr(0, 8);
    const testkit::ZoneRoughings checked = testkit::check_zone_roughings(zone, part, tmp, testkit::min_cleared(example.name));
    for (const std::string& fault : checked.faults) ADD_FAILURE() << fault;
    EXPECT_GT(checked.levels, 0);
    EXPECT_GT(checked.plunges, 0);

    // (6) Toolpath 1 in the viewer stand-in: its picture, drawn as the summary draws it, while its
    // running file says it runs.
    ASSERT_TRUE(SelectRow("1   Z-level roughing"));
    ASSERT_TRUE(Press("Viewer"));
    const std::string picture = zone + "/outil1.svg", summary = place.file("summary.svg");
    {
        const testkit::ScopedEnv zoneVariable{"TVKZONE", zone.c_str()};
        ASSERT_EQ(testkit::run_program({bin + "/zsummary", "1", summary}).status, 0);
    }
    EXPECT_TRUE(Until([&] { return fs::exists(picture) && testkit::read_file(picture) == testkit::read_file(summary); },
                      std::chrono::minutes(2)))
        << "the viewer's picture " << picture << " is not the summary's " << summary << "\n" << pane->Screen();
    EXPECT_TRUE(fs::exists(zone + "/visu.run"));

    // (7) Quit, saving: the program ends, the viewer with it, and the lock is gone.
    ASSERT_TRUE(Press("Quit"));
    ASSERT_TRUE(pane->Shows("Save them now?")) << pane->Screen();
    ASSERT_TRUE(Press("Yes"));
    ASSERT_EQ(pane->ExitStatus(), 0) << pane->Screen();
    EXPECT_FALSE(fs::exists(zone + "/zonedesk.lck"));
    EXPECT_TRUE(Until([&] { return !fs::exists(zone + "/visu.run"); })) << "the viewer's running file stays";

    // (8) Opened again: the same states, the G-code files still posted.
    Start();
    ASSERT_TRUE(ShowsRows(posted));
    ExpectPosted();
    // Quit: an open zone is always offered to be saved; not saved this time.
    ASSERT_TRUE(Press("Quit"));
    ASSERT_TRUE(pane->Shows("Save them now?")) << pane->Screen();
    ASSERT_TRUE(Press("No"));
    EXPECT_EQ(pane->ExitStatus(), 0) << pane->Screen();
    EXPECT_FALSE(fs::exists(zone + "/zonedesk.lck"));
}

}  // namespace
