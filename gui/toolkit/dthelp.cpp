/*
 * Turns a help request with a context number into a topic name and shows that topic's text.
 * DisplayHelp looks the number up in the default storage and sends the viewer either a JumpID
 * macro or the contents command. The text viewer takes the macro apart again, reads the matching
 * section of the help text file and puts it in a kit window. DTUI_HELP_Start installs this chain
 * as the kit's help system.
 */
#include "gui/toolkit/dthelp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "foundation/environ.h"
#include "foundation/expand.h"
#include "gui/kit/storage.h"
#include "gui/kit/widgets.h"
#include "gui/kit/window_manager.h"
#include "helpers/menutools.h"
#include "helpers/strfns.h"

using namespace zkit;

DTUI_HELP::DTUI_HELP(const char* file, int context, std::unique_ptr<HelpViewer> viewer)
    : helpFile(file ? file : ""), defaultContext(context),
      viewer_(viewer ? std::move(viewer) : std::make_unique<TextHelpViewer>()) {}

DTUI_HELP::~DTUI_HELP() {
    // The viewer is a member, so it still exists here; it gets the handle of the window that asked
    // last.
    if (shown_) viewer_->Help(windowHandle, helpFile, HELP_QUIT, "");
}

void DTUI_HELP::DisplayHelp(UI_WINDOW_OBJECT* window, int context) {
    int handle = window ? window->screenID : 0;
    if (!handle && window && window->parent) handle = window->parent->screenID;
    windowHandle = handle;
    shown_ = true;
    // Only the low 16 bits count as a context; when they are 0 the default stands in, and a
    // context without a topic ends in the contents below.
    if ((context & 0xFFFF) == 0) context = defaultContext;
    if (context == kHelpContentsContext) {
        viewer_->Help(windowHandle, helpFile, HELP_FINDER, "");
        return;
    }
    if (const UI_STORAGE* storage = default_storage()) {
        const std::string* topic = storage->HelpTopic(context & 0xFFFF);
        // "." and ".." are the directory's own entries, not topics.
        if (topic && *topic != "." && *topic != "..") {
            const std::string file = str_replace_all(helpFile, "\\", "/");
            // With the file C:\h\menuhelp.x and the topic INTRO the macro is
            // JumpID("C:/h/menuhelp.x", "INTRO"); the separate file argument keeps its
            // backslashes.
            viewer_->Help(windowHandle, helpFile, HELP_COMMAND, "JumpID(\"" + file + "\", \"" + *topic + "\")");
            return;
        }
    }
    viewer_->Help(windowHandle, helpFile, HELP_FINDER, "");
}

int DTUI_HELP_Start() {
    if (!env_switch_on("TVKUSEHELP")) return 0;
    // The language may come from the environ.cfg chain as well as from the process.
    const char* lang = Wgetenv("TVKLANG");
    std::string name = std::string("?TXT/menuhelp.") + (lang ? lang : "");
    char path[611];
    // A name of exactly 611 characters is refused too, since strcpy also writes the terminator.
    if (name.size() >= sizeof path) return 0;
    std::strcpy(path, name.c_str());
    if (find_in_path(path, sizeof path) != 0) return 0;
    if (!std::ifstream(path)) return 0;
    set_help_system(std::make_unique<DTUI_HELP>(path, 0));
    return 1;
}

namespace {

// "[TOPIC]" -> TOPIC, else nothing.
std::optional<std::string> section_of(const std::string& line) {
    // The minimum of 3 makes "[]" ordinary text, so no topic has an empty name.
    if (line.size() < 3 || line.front() != '[' || line.back() != ']') return std::nullopt;
    return line.substr(1, line.size() - 2);
}

// Each line of the file, without its line end.
template <typename Fn>
void each_line(const std::string& path, Fn&& fn) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // The file is read in binary, so a CR stays at the line end; left there, "[TOPIC]\r" would
        // not pass as a heading.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!fn(line)) return;
    }
}

// JumpID("file", "topic") -> topic.
std::optional<std::string> jump_topic(const std::string& macro) {
    const auto comma = macro.find("\", \"");
    // The size check keeps the unsigned length below from wrapping round. In JumpID("a", "B") the
    // separator is found at 9 and the size is 16, so the topic starts at 13 and is 16 - 9 - 6 = 1
    // long.
    if (macro.rfind("JumpID(\"", 0) != 0 || comma == std::string::npos || macro.size() < comma + 6) return std::nullopt;
    return macro.substr(comma + 4, macro.size() - comma - 6);
}

}  // namespace

// The first section with exactly this name wins, and reading stops at the next heading. A heading
// with no text under it gives an empty string, a missing topic gives nothing.
std::optional<std::string> help_topic_text(const std::string& path, const std::string& topic) {
    std::optional<std::string> text;
    bool inside = false;
    each_line(path, [&](const std::string& line) {
        if (const auto section = section_of(line)) {
            if (inside) return false;
            inside = *section == topic;
            if (inside) text.emplace();
            return true;
        }
        if (inside) *text += line + "\n";
        return true;
    });
    while (text && !text->empty() && text->back() == '\n') text->pop_back();
    return text;
}

std::vector<std::string> help_topics(const std::string& path) {
    std::vector<std::string> topics;
    each_line(path, [&](const std::string& line) {
        if (const auto section = section_of(line)) topics.push_back(*section);
        return true;
    });
    return topics;
}

TextHelpViewer::TextHelpViewer() = default;

TextHelpViewer::~TextHelpViewer() {
    if (window_)
        if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(window_.get());
}

void TextHelpViewer::Show(const std::string& title, const std::string& text) {
    UI_WINDOW_MANAGER* windows = window_manager();
    // The old window must leave the manager before the assignment below deletes it.
    if (window_ && windows) windows->Subtract(window_.get());
    window_ = std::make_unique<UIW_WINDOW>(0, 0, 70, 20);
    // window_ owns the window, so the manager must not delete it.
    window_->woAdvancedFlags |= WOAF_NO_DESTROY;
    add_decorations(*window_, title);
    window_->Add(std::make_unique<UIW_TEXT>(1, 1, 66, 16, text, static_cast<int>(text.size()), 0, WOF_VIEW_ONLY));
    if (windows) {
        windows->Center(window_.get());
        windows->Add(window_.get());
    }
}

void TextHelpViewer::Help(int, const std::string& helpFile, int command, const std::string& data) {
    const std::string file = str_replace_all(helpFile, "\\", "/");
    if (command == HELP_QUIT) {
        if (window_)
            if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(window_.get());
        window_.reset();
        return;
    }
    // A macro that cannot be taken apart, or a topic missing from the file, falls through to the
    // contents.
    if (command == HELP_COMMAND)
        if (const auto topic = jump_topic(data))
            if (const auto text = help_topic_text(file, *topic)) {
                Show(*topic, *text);
                return;
            }
    // The contents: every topic of the file, one a line.
    std::string list;
    for (const std::string& topic : help_topics(file)) list += topic + "\r\n";
    Show("Help", list);
}
