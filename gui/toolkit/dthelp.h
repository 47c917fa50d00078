// The help system: help contexts of windows and fields are numbers; the window resource file's
// "~UI_HELP" directory gives each its topic name, and a help viewer shows the topic. The viewer
// takes the commands and macro texts that the help file's viewer expects, so that another
// viewer can stand in; ours shows the topic from the help text file in a kit window.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/kit/help.h"
#include "gui/kit/object.h"

// Commands of a help viewer.
enum : int {
    HELP_QUIT = 0x0002,     // the help is no longer needed
    HELP_FINDER = 0x000B,   // show the contents
    HELP_COMMAND = 0x0102,  // run a macro (data: the macro text)
};

// Context that stands for the contents.
inline constexpr int kHelpContentsContext = 0xF001;

class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // handle: the asking window's (0: none); data: the macro of HELP_COMMAND, else empty.
    virtual void Help(int handle, const std::string& helpFile, int command, const std::string& data) = 0;
};

class DTUI_HELP : public zkit::UI_HELP_SYSTEM {
public:
    // Without a viewer, the help text viewer.
    DTUI_HELP(const char* helpFile, int defaultContext, std::unique_ptr<HelpViewer> viewer = nullptr);
    // Tells the viewer HELP_QUIT when help was shown.
    ~DTUI_HELP() override;
    void DisplayHelp(zkit::UI_WINDOW_OBJECT* window, int helpContext) override;

    std::string helpFile;
    int defaultContext;
    int windowHandle = 0;   // of the window that last asked; 0 until then

private:
    std::unique_ptr<HelpViewer> viewer_;
    bool shown_ = false;
};

// At start-up, when the switch TVKUSEHELP is on and "menuhelp.$TVKLANG" is found along TXT, a
// DTUI_HELP over it becomes the kit's help system; 1 then, else 0 (nothing reported).
int DTUI_HELP_Start();

// The help text file: one section per topic, "[TOPIC]" on a line of its own, then its text.
// The text of a topic (lines joined with "\n", trailing blank lines dropped), or nothing.
std::optional<std::string> help_topic_text(const std::string& path, const std::string& topic);
// The topics in file order.
std::vector<std::string> help_topics(const std::string& path);

// Shows a topic ("JumpID" macro) or the list of topics (contents) in a kit window of its own.
class TextHelpViewer : public HelpViewer {
public:
    TextHelpViewer();
    ~TextHelpViewer() override;
    void Help(int handle, const std::string& helpFile, int command, const std::string& data) override;
    // The window shown last, or null once help has quit.
    zkit::UIW_WINDOW* Window() const { return window_.get(); }

private:
    void Show(const std::string& title, const std::string& text);
    std::unique_ptr<zkit::UIW_WINDOW> window_;
};
