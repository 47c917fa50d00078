// Helpers of the curve machining tests: text files on units, and the texts of program stops.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/unitio.h"
#include "testkit/calcrun.h"
#include "testkit/testkit.h"

namespace curvemill {

// What the action printed up to its program stop, without the stop's own line; "no stop" when it
// returned.
inline std::string stop_text(testkit::ConsoleCapture& console, const std::function<void()>& action) {
    console.clear();
    try {
        action();
        return "no stop";
    } catch (const tvk::ProgramStop&) {
    }
    std::string all;
    for (const auto& l : console.lines())
        if (l != "Stop - Program terminated.") all += l + "\n";
    return all;
}

// A text file in a fresh directory, open on a unit for the test's lifetime.
class TextUnit {
public:
    explicit TextUnit(const std::string& contents, int unit = 7) : unit_(unit) {
        path_ = dir_.write("data.txt", contents);
        EXPECT_EQ(tvk::unit_open_text(unit_, path_), 0);
    }
    ~TextUnit() { tvk::unit_close(unit_); }
    TextUnit(const TextUnit&) = delete;
    TextUnit& operator=(const TextUnit&) = delete;
    int unit() const { return unit_; }
    const std::string& path() const { return path_; }
    std::string rest() {
        std::string all, line;
        while (tvk::unit_read_line(unit_, line) == 0) all += line + "\n";
        return all;
    }

private:
    testkit::TempDir dir_;
    std::string path_;
    int unit_;
};

}  // namespace curvemill
