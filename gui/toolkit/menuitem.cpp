/*
 * Runs external commands from menu items and builds menus of such items from configuration
 * sections. Choosing an item queues kMenuItemRunEvent; Event then calls ParseString, which
 * separates options from the command, enters the work zone, calls TVKexec and lets Event report
 * the outcome to the target. build_config_menu descends through nested sections and gives the leaf
 * items their commands. A run changes the process-wide directory and TMPAUTO, and puts them back
 * afterwards.
 */
#include "gui/toolkit/menuitem.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/tvkerr.h"
#include "foundation/wsystem.h"
#include "gui/kit/event_manager.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "helpers/strtable.h"

using namespace zkit;

namespace {

struct RunOption {
    const char* text;
    int flag;
};

// Searched in this order; the flags are those of TVKexec.
constexpr RunOption kRunOptions[] = {
    {"-tvkwait", tvk::kExecWait},          {"-tvknosrch", tvk::kExecNoResolve},
    {"-tvkconsole", tvk::kExecNewConsole}, {"-tvkiconic", tvk::kExecMinimized},
    {"-tvkdetach", tvk::kExecDetached},    {"TVKSHELL", tvk::kExecCommandProcessor},
};
constexpr const char* kTitleOption = "-tvktitle";

// Expands environment references within the field size; false when the result does not fit.
bool expand_field(std::string& text) {
    // One byte more than the limit, zero-filled, so the copied text is terminated even at full
    // length.
    std::vector<char> buffer(kRunOptionsLimit + 1, '\0');
    if (text.size() > kRunOptionsLimit) return false;
    text.copy(buffer.data(), text.size());
    const int code = expchaine_str(buffer.data(), static_cast<int>(buffer.size()));
    // An undefined variable leaves the rest expanded, as the command processor would.
    if (code == -42 || code == -32 || code == -41) return false;
    text = buffer.data();
    return true;
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// Sets or unsets a process variable back to what it was.
void restore_variable(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
}

// Keeps an unset variable apart from an empty one, so that restore_variable can unset it again.
// The value is copied because a later setenv may invalidate the pointer from getenv.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Reads the entries of a section by index until an empty key. path holds the sections now being
// built, from the root down to this one.
void build_into(const std::string& section, const char* group, const config_entry_fn& entries,
                std::vector<std::string>& path, DTUI_MENU_LIST& items) {
    for (int i = 0;; ++i) {
        const auto [key, value] = entries(section, i);
        if (key.empty()) break;
        const char* text = string_table().Text(group, key == "~" ? "" : key.c_str(), 1);
        // Items start without a target and with E_NONE for both outcomes, so running one notifies
        // nobody unless that is set later.
        auto item = std::make_unique<DTUI_MENU_ITEM>(text ? text : "", nullptr, nullptr, E_NONE, E_NONE);
        if (key == "~") item->mniFlags |= MNIF_SEPARATOR;
        const std::size_t open = value.find('[');
        if (open != std::string::npos && value.find(']', open + 1) != std::string::npos && value.size() >= 2) {
            // Drops the first and last character, so "[Tools]" gives "Tools"; the value must
            // consist of the bracketed name alone.
            const std::string sub = value.substr(1, value.size() - 2);
            // A section that names itself, directly or through others, would recurse without end.
            if (std::find(path.begin(), path.end(), sub) != path.end()) {
                tvk::report_error(("build_config_menu : section [" + sub + "] names itself, sub-menu left out").c_str());
            } else {
                path.push_back(sub);
                DTUI_MENU_LIST below;
                build_into(sub, group, entries, path, below);
                // Taken off again after the descent, so two sibling entries may use the same
                // section; only a section inside itself is refused.
                path.pop_back();
                for (auto& child : below) item->Add(std::move(child));
            }
        } else {
            item->SetCommand(value.c_str());
        }
        items.push_back(std::move(item));
    }
}

}  // namespace

// For -tvkwait edit -tvktitle "My tool" a.txt this sets the wait flag, makes the title My tool and
// leaves edit a.txt with some extra spaces. On a result of 0 the record may already be partly
// changed.
int parse_run_options(RUN_OPTIONS& record) {
    if (record.input.size() > kRunOptionsLimit || record.title.size() > kRunOptionsLimit) return 0;
    record.command = record.input;
    // The default is a variable reference, resolved by expand_field at the end.
    if (record.title.empty()) record.title = "$TVKZONE";
    for (const RunOption& option : kRunOptions) {
        const std::size_t at = record.command.find(option.text);
        if (at == std::string::npos) continue;
        // The option is found anywhere in the command, and only its first occurrence is removed.
        // Its flag is added to those already in the record.
        record.command.erase(at, std::char_traits<char>::length(option.text));
        record.flags |= option.flag;
    }
    if (const std::size_t at = record.command.find(kTitleOption); at != std::string::npos) {
        record.command.erase(at, std::char_traits<char>::length(kTitleOption));
        // The search starts where the option stood, so quoted arguments before it are not mistaken
        // for the title. A missing first quote makes second npos as well, and one test covers
        // both.
        const std::size_t first = record.command.find('"', at);
        const std::size_t second = first == std::string::npos ? first : record.command.find('"', first + 1);
        if (second == std::string::npos) return 0;
        record.title = record.command.substr(first + 1, second - first - 1);
        record.command.erase(first, second - first + 1);
    }
    return expand_field(record.command) && expand_field(record.title) ? 1 : 0;
}

DTUI_MENU_ITEM::DTUI_MENU_ITEM() : UIW_POP_UP_ITEM("") {}

DTUI_MENU_ITEM::DTUI_MENU_ITEM(const char* text, const char* command, UI_WINDOW_OBJECT* targetObject,
                               int success, int failure)
    : UIW_POP_UP_ITEM(text ? text : ""), target(targetObject), successEvent(success), failureEvent(failure) {
    SetCommand(command);
}

void DTUI_MENU_ITEM::SetCommand(const char* command) {
    command_ = command ? std::make_unique<std::string>(command) : nullptr;
}

// 1 also when there is nothing to run; 0 for options that cannot be parsed, a work zone that
// cannot be entered, or a TVKexec result of -1.
int DTUI_MENU_ITEM::ParseString() {
    RUN_OPTIONS options;
    options.input = Command() ? Command() : "";
    if (!parse_run_options(options)) {
        std::printf("DTUI_MENU_ITEM::ParseString() error!\n");
        std::fflush(stdout);
        return 0;
    }
    // A blank command still goes to TVKexec when the command processor was asked for.
    if (blank(options.command) && !(options.flags & tvk::kExecCommandProcessor)) return 1;

    // Saved before it is overwritten: TMPAUTO is "on" just for this run.
    const std::optional<std::string> tmpAuto = variable("TMPAUTO");
    ::setenv("TMPAUTO", "on", 1);
    const std::string here = dir_current();
    int result = 1;
    // With no zone set, the command runs in the present directory.
    const char* zone = Wgetenv("TVKZONE");
    if (zone && *zone && dir_change(zone) != 0) {
        // Never run a utility somewhere else than in the work zone it was asked for.
        tvk::report_error(("DTUI_MENU_ITEM : cannot change to the work zone " + std::string(zone)).c_str());
        result = 0;
    } else {
        result = tvk::TVKexec(options.command.c_str(), options.title.c_str(), options.flags) == -1 ? 0 : 1;
    }
    // Reached after failures too, so neither the directory nor TMPAUTO stays changed. An unknown
    // starting directory cannot be restored and is skipped.
    if (!here.empty()) dir_change(here.c_str());
    restore_variable("TMPAUTO", tmpAuto);
    menu_debugf("DTUI_MENU_ITEM::ParseString(%s): %d\n", options.command, result);
    return result;
}

int DTUI_MENU_ITEM::Event(const UI_EVENT& event) {
    if (event.type == kMenuItemRunEvent) {
        const int result = ParseString();
        // E_NONE as the event for an outcome means that the target is not told of it.
        const int told = result ? successEvent : failureEvent;
        if (target && told != E_NONE) target->Event(UI_EVENT(told, this));
        return result;
    }
    return UIW_POP_UP_ITEM::Event(event);
}

int DTUI_MENU_ITEM::Select() {
    // An item with entries below it only opens its menu, and a separator does nothing, so neither
    // queues a run.
    const bool opensMenu = Menu() && Menu()->ChildCount() > 0;
    const int code = UIW_POP_UP_ITEM::Select();
    // Run once the menu has closed.
    if (!opensMenu && !(mniFlags & MNIF_SEPARATOR))
        if (UI_EVENT_MANAGER* events = event_manager()) events->Put(UI_EVENT(kMenuItemRunEvent, this), Q_END);
    return code;
}

std::unique_ptr<DTUI_MENU_LIST> build_config_menu(const char* section, const char* group,
                                                  const config_entry_fn& entries) {
    if (!section) return nullptr;
    auto items = std::make_unique<DTUI_MENU_LIST>();
    // The root section is on the path from the start, so a reference back to it from any depth is
    // caught.
    std::vector<std::string> path{section};
    build_into(section, group, entries, path, *items);
    return items;
}
