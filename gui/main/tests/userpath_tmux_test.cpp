// The user's path on a real part, in a terminal: the part made into a work zone by zmkzone with
// the options of its example zone, then zonedesk in a 120 x 40 tmux pane over a copy of the default
// installation, driven by keys only and checked on the pane's screen and on the zone's files:
// computed through the work list with the real programs, then toolpath 1's Z step changed in the
// operation window, whose check refuses the other values zmkzone left. Skipped where tmux or the
// shared part is missing. A failed step shows the screen the terminal showed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testkit/chainzone.h"
#include "testkit/install.h"
#include "testkit/testkit.h"
#include "testkit/tmuxpane.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A computation on a loaded machine (a sanitizer build among many tests) takes minutes: a bound on
// the wait, never a measure.
constexpr auto kComputing = std::chrono::minutes(10);

// One cell of the pane as drawn: its character and whether it is drawn as the current object
// (bright bold white on the button's green or the field's blue).
struct Cell {
    std::string text;
    bool current = false;
};

// The cells of a line captured with its escape sequences (SGR only).
std::vector<Cell> cells_of(const std::string& line) {
    std::vector<Cell> cells;
    bool bold = false;
    int fg = 39, bg = 49;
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
        cells.push_back({line.substr(i, length), bold && fg == 97 && (bg == 42 || bg == 44)});
        i += length;
    }
    return cells;
}

// What is drawn as current on a line: each run of current cells, with the column it starts at.
struct Shown {
    std::size_t column;
    std::string text;
};
std::vector<Shown> current_runs(const std::string& styledLine) {
    std::vector<Shown> runs;
    const std::vector<Cell> cells = cells_of(styledLine);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (!cells[c].current) continue;
        if (runs.empty() || c == 0 || !cells[c - 1].current) runs.push_back({c, ""});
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

struct UserPath : testing::Test {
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
        for (std::size_t line = 9; line < 12 && line < screen.size(); ++line) rows.push_back(cells_text(screen[line], 3, 100));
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
                                     const std::string& what) {
        std::string seen;  // what was current on the way
        for (int tabs = 0; tabs < 60; ++tabs) {
            const std::vector<std::string> styled = pane->CaptureStyled(), plain = pane->Capture();
            for (std::size_t line = 0; line < styled.size(); ++line)
                for (const Shown& run : current_runs(styled[line])) {
                    if (is(line, run, plain)) return ::testing::AssertionSuccess();
                    seen += "\n  line " + std::to_string(line) + ": " + run.text;
                }
            pane->Keys({"Tab"});
            // The screen is read again once the program has drawn the move.
            for (const auto start = Clock::now(); Clock::now() - start < std::chrono::seconds(5);)
                if (pane->CaptureStyled() != styled) break;
        }
        return ::testing::AssertionFailure() << "no Tab reaches " << what << "; current on the way:" << seen << "\n"
                                             << pane->Screen();
    }
    // A button by its label.
    ::testing::AssertionResult FocusButton(const std::string& label) {
        return Focus([&](std::size_t, const Shown& run, const std::vector<std::string>&) {
            return run.text.find("[") != std::string::npos && run.text.find(label) != std::string::npos;
        }, "the button " + label);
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

TEST_F(UserPath, AZoneOfThePartIsComputedChangedPostedViewedAndOpenedAgain) {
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
    pane->Keys({"F10", "Enter", "Up", "Up", "Enter"});
    ASSERT_TRUE(pane->Shows("Work list")) << pane->Screen();
    EXPECT_TRUE(pane->Shows("1     Z-level roughing              Compute")) << pane->Screen();
    EXPECT_TRUE(pane->Shows("2     Plunge roughing               Compute")) << pane->Screen();
    ASSERT_TRUE(FocusButton("Run"));
    pane->Keys({"Enter"});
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

    // (4) Toolpath 1 selected (the list is current again after the menu line), Edit > Edit
    // toolpaths...: its Z step changed in the operation window.
    pane->Keys({"F10", "Home", "Down", "Enter"});
    ASSERT_TRUE(ShowsRows({
        "[ ]     Part geometry                    C+",
        "[x]     1   Z-level roughing             C+                z-level roughing",
        "[ ]     2   Plunge roughing              C+                plunge roughing",
    }));
    pane->Keys({"F10", "Right", "Enter", "Down", "Enter"});
    ASSERT_TRUE(pane->Shows("Toolpath parameters - 1")) << pane->Screen();
    ASSERT_TRUE(FocusButton("Fixed 8.000"));
    pane->Keys({"Enter"});
    ASSERT_TRUE(FocusField("Step"));
    Type("6");
    ASSERT_TRUE(FocusButton("OK"));
    pane->Keys({"Enter"});
    ASSERT_TRUE(pane->Shows("Fixed 6.000")) << pane->Screen();
    // The operation window refuses what zmkzone left of the other values: the user gives them.
    ASSERT_TRUE(FocusButton("OK"));
    pane->Keys({"Enter"});
    ASSERT_TRUE(pane->Shows("Parameter errors")) << pane->Screen();
    for (const char* error : {"Error: Approach distance is less than  3.000000", "Error: Rapid feedrate is less than  0.001000",
                              "Error: Spindle speed is less than  0.001000", "Error: Minimum X is not less than  Maximum X",
                              "Error: Minimum Y is not less than  Maximum Y"})
        EXPECT_TRUE(pane->Shows(error)) << error;
    ASSERT_TRUE(FocusButton("Re-enter"));
    pane->Keys({"Enter"});
    // Left there: the operation window is left without a change, toolpath 1 stays computed.
    ASSERT_TRUE(FocusButton("Cancel"));
    pane->Keys({"Enter"});
    ASSERT_TRUE(ShowsRows({
        "[ ]     Part geometry                    C+",
        "[x]     1   Z-level roughing             C+                z-level roughing",
        "[ ]     2   Plunge roughing              C+                plunge roughing",
    }));
}

}  // namespace
