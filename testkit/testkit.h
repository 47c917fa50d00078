// Fixture helpers shared by the tests of every folder.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/tvkerr.h"
#include "testkit/textfile.h"

namespace testkit {

// A fresh directory under the system's temporary directory, removed with its contents on destruction.
// With `enter` the process works inside it for the object's lifetime.
class TempDir {
public:
    explicit TempDir(bool enter = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Path of a name inside the directory.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Writes a file inside the directory (parents created) and returns its path.
    std::string write(const std::string& name, const std::string& contents) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_cwd_;
};


// Forgets the process-wide state of every module linked into the test program when made and when
// destroyed, so that each test starts as a fresh process would, whatever ran before it. A module that
// registers its reset is forgotten without any list naming it. In a fixture, declare it after the
// directories the test's files live in (they are closed before the directories go) and before the
// report hooks the fixture installs (which it would undo).
class FreshState {
public:
    FreshState();
    ~FreshState();
    FreshState(const FreshState&) = delete;
    FreshState& operator=(const FreshState&) = delete;
};

// True when both module states are registered and the first is forgotten before the second.
bool forgotten_before(const std::string& first, const std::string& second);

// Thrown by the capturing fatal hook, so that fatal stops are tested in-process.
struct FatalStop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Installs capturing error and trace hooks and a throwing fatal hook for its lifetime;
// restores the defaults afterwards.
class CaptureReports {
public:
    CaptureReports();
    ~CaptureReports();
    CaptureReports(const CaptureReports&) = delete;
    CaptureReports& operator=(const CaptureReports&) = delete;

    std::vector<std::string> errors;
    std::vector<std::string> traces;
    std::vector<std::string> fatals;

    // The last error text, or empty.
    std::string last_error() const { return errors.empty() ? std::string() : errors.back(); }
    // True when some error text contains the fragment.
    bool error_contains(const std::string& fragment) const;
    bool trace_contains(const std::string& fragment) const;
    void clear();
};

// The calendar time of a local date and time (month 1..12), for clocks that must show a given date.
std::time_t local_time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// A clock that moves only when told to, or when something sleeps on it.
class FakeClock final : public tvk::Clock {
public:
    explicit FakeClock(std::time_t start = 1000000000);
    ~FakeClock() override;
    std::time_t now() override { return static_cast<std::time_t>(ms_ / 1000); }
    std::int64_t now_ms() override { return ms_; }
    void sleep_ms(int ms) override;
    void advance_ms(std::int64_t ms) { ms_ += ms; }
    // Called at every sleep, after time has moved; lets a test act "while" code waits.
    void on_sleep(std::function<void()> action) { on_sleep_ = std::move(action); }
    int sleeps() const { return sleeps_; }

private:
    std::int64_t ms_;
    int sleeps_ = 0;
    std::function<void()> on_sleep_;
};

// Folder of the source tree and of the build tree (set by CTest; fall back to the compiled-in ones).
std::string source_dir();
std::string binary_dir();

}  // namespace testkit
