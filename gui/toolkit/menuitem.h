// Configured menu items: utility commands listed in the menu configuration become menu items that
// run their command line in the current work zone, with run options that say how to start it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/kit/menus.h"

// The main window hands this back to the item it carries, once the menu has closed.
inline constexpr int kMenuItemRunEvent = 11095;
// Each field of the run options holds at most this many characters.
inline constexpr std::size_t kRunOptionsLimit = 1023;

// One command run.
struct RUN_OPTIONS {
    std::string input;    // the command line as configured
    std::string command;  // the command line with the options taken out, then expanded
    std::string title;    // the console title, "$TVKZONE" when none is given, then expanded
    int flags = 0;        // the TVKexec flags of the options found
};

// 1, or 0 when "-tvktitle" is not followed by a title in double quotes or a field does not fit.
int parse_run_options(RUN_OPTIONS& record);

class DTUI_MENU_ITEM : public zkit::UIW_POP_UP_ITEM {
public:
    DTUI_MENU_ITEM();
    DTUI_MENU_ITEM(const char* text, const char* command, zkit::UI_WINDOW_OBJECT* target, int successEvent,
                   int failureEvent);
    const char* ClassName() const override { return "UIW_POP_UP_ITEM"; }

    void SetCommand(const char* command);
    const char* Command() const { return command_ ? command_->c_str() : nullptr; }
    // 1 when the command was started or there was nothing to run; 0 when the options cannot be
    // parsed or the start failed.
    int ParseString();
    // Choosing the item queues 11095 carrying it, so that the command runs after the menu closed.
    int Select() override;
    // 11095 runs the command and tells the target.
    int Event(const zkit::UI_EVENT& event) override;

    zkit::UI_WINDOW_OBJECT* target = nullptr;  // told the outcome, not owned
    int successEvent = zkit::E_NONE;           // E_NONE: nothing is sent
    int failureEvent = zkit::E_NONE;

private:
    std::unique_ptr<std::string> command_;     // null: no command
};

// The items a builder returns; the caller moves them into a menu.
using DTUI_MENU_LIST = std::vector<std::unique_ptr<DTUI_MENU_ITEM>>;

// The key and the value of the n-th entry of a configuration section; an empty key ends the section.
using config_entry_fn = std::function<std::pair<std::string, std::string>(const std::string& section, int n)>;

// The menu of a section: an item per key up to the first empty one, its text the key's text in the
// string group ("~": a separator), its value the command or "[section]" for a sub-menu. Null for
// a null section. A section met again below itself is refused with an error and gives no items there.
std::unique_ptr<DTUI_MENU_LIST> build_config_menu(const char* section, const char* group,
                                                  const config_entry_fn& entries);
