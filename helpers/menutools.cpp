#include "helpers/menutools.h"

#include <stdlib.h>

#include <cstring>
#include <vector>

#include "foundation/environ.h"
#include "foundation/modstate.h"
#include "foundation/tvkerr.h"
#include "helpers/menulog.h"

namespace {

constexpr std::size_t kStackDepth = 10;

// A saved value of TVKZONE; unset is kept apart from empty, since an empty process variable
// would hide the value of the configuration chain.
struct SavedZone {
    bool set = false;   // TVKZONE was set in the process environment
    std::string value;  // its value then
};

std::vector<SavedZone> zone_stack;    // saved values, last pushed at the back
int refused_pushes = 0;               // pushes refused on a full stack, not yet popped
std::string popped;                   // the text that tvkzone_pop answers

std::string zone_now() {
    const char* value = std::getenv("TVKZONE");
    return value ? value : "";
}

SavedZone zone_saved() {
    const char* value = std::getenv("TVKZONE");
    return value ? SavedZone{true, value} : SavedZone{};
}

void set_zone(const std::string& value) { ::setenv("TVKZONE", value.c_str(), 1); }

void restore_zone(const SavedZone& saved) {
    if (saved.set) set_zone(saved.value); else ::unsetenv("TVKZONE");
}

}  // namespace

int env_switch_on(const char* name) {
    const char* value = name ? Wgetenv(name) : nullptr;
    if (!value || !*value) return 0;
    return std::strcmp(value, "off") != 0 && std::strcmp(value, "OFF") != 0 ? 1 : 0;
}

std::string path_join3(const std::string& directory, const std::string& name) {
    std::string out = directory;
    if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '/';
    return out + name;
}

char* path_join3(char* out, std::size_t size, const char* directory, const char* name) {
    if (!out || size == 0) return nullptr;
    const std::string joined = path_join3(std::string(directory ? directory : ""), std::string(name ? name : ""));
    if (joined.size() >= size) {
        out[0] = '\0';
        return nullptr;
    }
    std::memcpy(out, joined.c_str(), joined.size() + 1);
    return out;
}

const char* tvkzone_push(const char* directory) {
    const char* before = std::getenv("TVKZONE");
    const std::string was = before ? before : "<NULL>";
    if (zone_stack.size() >= kStackDepth) {
        // Never overwrite a saved value: refuse, and let the matching pop leave TVKZONE alone.
        ++refused_pushes;
        tvk::report_error("TVKZONE stack full: work-zone directory not changed");
        return nullptr;
    }
    zone_stack.push_back(zone_saved());
    if (directory) set_zone(directory);
    const char* after = std::getenv("TVKZONE");
    menu_debugf("%d %s(%s) -> (%s)\n", static_cast<int>(zone_stack.size()), "Push", was.c_str(),
                after ? after : "<NULL>");
    return directory;
}

const char* tvkzone_pop() {
    if (refused_pushes > 0) {
        --refused_pushes;
        popped = zone_now();
        return popped.c_str();
    }
    if (zone_stack.empty()) return nullptr;
    const char* before = std::getenv("TVKZONE");
    const std::string was = before ? before : "<NULL>";
    const SavedZone saved = zone_stack.back();
    zone_stack.pop_back();
    restore_zone(saved);
    popped = saved.value;
    menu_debugf("%d %s(%s) -> (%s)\n", static_cast<int>(zone_stack.size()), "Pop ", was.c_str(),
                saved.set ? popped.c_str() : "<NULL>");
    return popped.c_str();
}

void tvkzone_reset() {
    zone_stack.clear();
    refused_pushes = 0;
}

const bool state_registered =
    tvk::register_module_state("helpers/menutools", tvkzone_reset, tvk::ResetOrder::program);
