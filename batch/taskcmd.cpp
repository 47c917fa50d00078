#include "batch/taskcmd.h"

#include <cstring>

#include "foundation/modstate.h"
#include "foundation/wsystem.h"

namespace {

// "Take the first 384 characters of the text": a longer text is refused, never cut.
constexpr std::size_t kTextMax = 384;

int last_kind = TVK_TASK_LINE_ERROR;

tvk::ExecPlan plan_for(const std::string& text, bool log) {
    tvk::ExecPlan plan;
    if (text.size() > kTextMax) return plan;
    plan = tvk::build_exec_line(text, 0, tvk::installation_lookup(), log ? "fwd" : "fw");
    last_kind = plan.ok ? plan.kind : TVK_TASK_LINE_ERROR;
    return plan;
}

// A program part the daemon will not take: a path given outright, or a name that could climb out of
// the list it is looked up in ("a/../../x", "?EXE/../x") or that the expansion would change ('$').
// Only bare names and path-list references "?X/name" stay inside the installation's lists.
bool outside_path_lists(const std::string& text) {
    std::string name = text.substr(0, text.find(' '));
    if (name.empty()) return false;
    if (name[0] == '?') {
        const auto sep = name.find_first_of("/\\");
        if (sep == std::string::npos) return true;
        name = name.substr(sep + 1);
    }
    return name.empty() || name.find_first_of("/\\:$") != std::string::npos || name.find("..") != std::string::npos;
}

}  // namespace

int task_command_line(const char* text, char* buffer, int size, int log) {
    if (!text || !buffer || size <= 0) return -13;
    const std::string t(text);
    if (t.size() > kTextMax) return -42;
    const tvk::ExecPlan plan = plan_for(t, log != 0);
    if (!plan.ok) return -21;
    if (plan.line.size() + 1 > static_cast<std::size_t>(size)) return -42;
    std::memcpy(buffer, plan.line.c_str(), plan.line.size() + 1);
    return 0;
}

int task_command_normal(const char* text, char* buffer, int size) { return task_command_line(text, buffer, size, 0); }

int task_command_log(const char* text, char* buffer, int size) { return task_command_line(text, buffer, size, 1); }

int task_command_kind() { return last_kind; }

int task_command_argv(const std::string& text, bool log, std::vector<std::string>& argv) {
    argv.clear();
    if (text.size() > kTextMax) return -42;
    if (outside_path_lists(text)) return -13;
    const tvk::ExecPlan plan = plan_for(text, log);
    if (!plan.ok) return -21;
    if (plan.kind == TVK_TASK_LINE_NOWHERE) return -13;
    argv = tvk::split_command_line(plan.line);
    return argv.empty() ? -21 : 0;
}

void task_command_reset() { last_kind = TVK_TASK_LINE_ERROR; }

const bool state_registered =
    tvk::register_module_state("batch/taskcmd", task_command_reset, tvk::ResetOrder::program);
