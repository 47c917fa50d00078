#include "foundation/modstate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tvk {
namespace {

struct Entry {
    const char* name;   // module's source path, without the extension
    StateReset reset;   // forgets the module's state
    ResetOrder order;   // step of reset_module_states that calls it
};

// Function-local, so that registrars of other source files find it built whatever the order of their
// static initialisation; never destroyed, as registrars and resets may outlive the end of main.
std::vector<Entry>& entries() {
    static auto* list = new std::vector<Entry>;
    return *list;
}

// The entries in the order they are forgotten; stable, so one step keeps the order of registration.
std::vector<Entry> ordered() {
    std::vector<Entry> list = entries();
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    return list;
}

}  // namespace

bool register_module_state(const char* name, StateReset reset, ResetOrder order) {
    std::vector<Entry>& list = entries();
    if (std::any_of(list.begin(), list.end(), [&](const Entry& e) { return std::strcmp(e.name, name) == 0; })) {
        // Before main, with no report hook to trust yet.
        std::fprintf(stderr, "module state %s registered twice\n", name);
        std::abort();
    }
    list.push_back({name, reset, order});
    return true;
}

void reset_module_states() {
    for (const Entry& e : ordered()) e.reset();
}

std::vector<std::string> module_state_names() {
    std::vector<std::string> names;
    for (const Entry& e : ordered()) names.emplace_back(e.name);
    return names;
}

}  // namespace tvk
