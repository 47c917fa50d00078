// The information files at exit: every engine closes its file without writing an image back, and
// releases its lock, before the record files' own handler runs.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "zonefiles/infofile_engine.h"

namespace tvk {
namespace {

std::vector<InfoEngine*>& engines() {
    static std::vector<InfoEngine*> list;
    return list;
}

void close_all_at_exit() {
    for (InfoEngine* e : engines()) e->close_at_exit();
}

}  // namespace

void info_engine::register_at_exit() {
    // Registered after the record files' own handler, so that it runs before it.
    static bool registered = false;
    if (!registered) {
        std::atexit(close_all_at_exit);
        registered = true;
    }
}

InfoEngine::InfoEngine(const InfoKind& kind) : kind_(kind) {
    engines().push_back(this);
}

// An engine made after the exit handler was registered goes before the handler runs: it closes
// its file itself, before the record files' own handler would.
InfoEngine::~InfoEngine() {
    close_at_exit();
    auto& list = engines();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void InfoEngine::close_at_exit() {
    free_image();
    if (unit_) close_file();
    move_to(State::kIdle);
}

void InfoEngine::reset() {
    close_at_exit();
    slot_digits_ = "00";
    lock_file_.clear();
}

void info_keep_locks_alive() {
    for (InfoEngine* e : engines()) e->keep_lock_alive();
}

}  // namespace tvk
