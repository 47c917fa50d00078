/*
 * Keeps a copy of the command line for the whole program: set_arguments must fill it before the
 * lookups, and the registered reset empties it again.
 */
#include "programs/plungemill/argv.h"
#include "foundation/modstate.h"

#include <algorithm>
#include <string>
#include <vector>

namespace plunge {
namespace {

std::vector<std::string> g_arguments;  // argv[0] .. argv[argc - 1]

}  // namespace

void set_arguments(int argc, const char* const* argv) {
    g_arguments.assign(argv, argv + std::max(argc, 0));
}

// While the list is empty the size less one is -1, which the clamp turns into 0.
int argument_count() { return std::max(static_cast<int>(g_arguments.size()) - 1, 0); }

int get_argument(const int& n, char* buffer, const int& length) {
    if (n < 0 || static_cast<std::size_t>(n) >= g_arguments.size()) return -1;
    const std::string& a = g_arguments[static_cast<std::size_t>(n)];
    std::size_t room = static_cast<std::size_t>(std::max(length, 0));
    std::size_t used = std::min(a.size(), room);
    std::copy_n(a.data(), used, buffer);
    // For "abc" and a length of 8, five blanks follow and 3 is returned; no null byte is added.
    std::fill(buffer + used, buffer + room, ' ');
    return static_cast<int>(a.size());
}

void reset_arguments() { g_arguments.clear(); }

}  // namespace plunge

namespace {
const bool state_registered =
    tvk::register_module_state("programs/plungemill/argv", plunge::reset_arguments, tvk::ResetOrder::program);
}  // namespace
