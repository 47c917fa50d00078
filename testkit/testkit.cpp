/*
 * Gives a test control over what the whole process shares: the working directory, module states,
 * report hooks and the clock. The guard objects take hold in their constructors and let go in
 * their destructors, so the order in which a fixture declares them decides what is undone first.
 * The report hooks are plain functions and reach the test's object through one file-wide pointer.
 * The remaining helpers build times and find the source and build folders.
 */
#include "testkit/testkit.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "foundation/modstate.h"

namespace fs = std::filesystem;

namespace testkit {

TempDir::TempDir(bool enter) {
    std::string templ = (fs::temp_directory_path() / "tvktest.XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs this writable string, which afterwards holds
    // the real name.
    if (!mkdtemp(templ.data())) throw std::runtime_error("cannot create a temporary directory");
    path_ = templ;
    if (enter) {
        previous_cwd_ = fs::current_path();
        fs::current_path(path_);
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Steps out of the directory before removing it. Both calls take an error code because a
    // destructor must not throw.
    if (!previous_cwd_.empty()) fs::current_path(previous_cwd_, ec);
    fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& contents) const {
    fs::path p = path_ / name;
    fs::create_directories(p.parent_path());
    write_file(p.string(), contents);
    return p.string();
}

namespace {
// Holds one capture at a time: a second object takes over from the first, and destroying either
// leaves none active.
CaptureReports* active_capture = nullptr;

void capture_error(const char* text) {
    if (active_capture) active_capture->errors.emplace_back(text);
}
void capture_trace(const char* text) {
    if (active_capture) active_capture->traces.emplace_back(text);
}
void throw_fatal(const char* text) {
    if (active_capture) active_capture->fatals.emplace_back(text);
    throw FatalStop(text);
}

bool any_contains(const std::vector<std::string>& texts, const std::string& fragment) {
    for (const auto& t : texts)
        if (t.find(fragment) != std::string::npos) return true;
    return false;
}
}  // namespace

FreshState::FreshState() { tvk::reset_module_states(); }
FreshState::~FreshState() { tvk::reset_module_states(); }

bool forgotten_before(const std::string& first, const std::string& second) {
    const std::vector<std::string> names = tvk::module_state_names();
    const auto a = std::find(names.begin(), names.end(), first);
    const auto b = std::find(names.begin(), names.end(), second);
    // An unregistered name gives false, and so does the same name given twice, since the
    // comparison is strict.
    return a != names.end() && b != names.end() && a < b;
}

CaptureReports::CaptureReports() {
    active_capture = this;
    error_hook = capture_error;
    trace_hook = capture_trace;
    fatal_hook = throw_fatal;
}

CaptureReports::~CaptureReports() {
    active_capture = nullptr;
    tvk::reset_report_hooks();
}

bool CaptureReports::error_contains(const std::string& fragment) const {
    return any_contains(errors, fragment);
}
bool CaptureReports::trace_contains(const std::string& fragment) const {
    return any_contains(traces, fragment);
}
void CaptureReports::clear() {
    errors.clear();
    traces.clear();
    fatals.clear();
}

std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies on that date.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

FakeClock::FakeClock(std::time_t start) : ms_(static_cast<std::int64_t>(start) * 1000) {
    tvk::set_clock(this);
}

FakeClock::~FakeClock() { tvk::set_clock(nullptr); }

void FakeClock::sleep_ms(int ms) {
    ++sleeps_;
    // A sleep of zero or less still counts and still runs the action, but time never goes back
    // through it.
    if (ms > 0) ms_ += ms;
    if (on_sleep_) on_sleep_();
}

std::string source_dir() {
    if (const char* s = std::getenv("TVK_SOURCE_DIR")) return s;
    return TVK_SOURCE_DIR_DEFAULT;
}

std::string binary_dir() {
    if (const char* s = std::getenv("TVK_BINARY_DIR")) return s;
    return TVK_BINARY_DIR_DEFAULT;
}

}  // namespace testkit
