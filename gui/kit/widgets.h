// The kit's plain widgets: window decorations, prompt, text, icon, image, buttons (check, radio,
// default and bitmap forms), group, scroll bar, status bar and tool bar. Each keeps its state and
// answers its requests and events without a display.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/kit/object.h"

namespace zkit {

// The frame of a window; its client area lies inside.
class UIW_BORDER : public UI_WINDOW_OBJECT {
public:
    UIW_BORDER() { woAdvancedFlags |= WOAF_NON_CURRENT; searchID = ID_BORDER; }
    const char* ClassName() const override { return "UIW_BORDER"; }
    bool Inherits(int typeId) const override { return typeId == ID_BORDER || UI_WINDOW_OBJECT::Inherits(typeId); }
};

// The title line of a window; the window's client area starts below it.
class UIW_TITLE : public UI_WINDOW_OBJECT {
public:
    explicit UIW_TITLE(std::string title, unsigned flags = WOF_JUSTIFY_CENTER);
    const char* ClassName() const override { return "UIW_TITLE"; }
    bool Inherits(int typeId) const override { return typeId == ID_TITLE || UI_WINDOW_OBJECT::Inherits(typeId); }
};

// The three title-line buttons carry fixed numbers so that code can find and remove them.
class UIW_SYSTEM_BUTTON : public UI_WINDOW_OBJECT {
public:
    UIW_SYSTEM_BUTTON();
    const char* ClassName() const override { return "UIW_SYSTEM_BUTTON"; }
    bool Inherits(int typeId) const override { return typeId == ID_SYSTEM_BUTTON || UI_WINDOW_OBJECT::Inherits(typeId); }
};

class UIW_MAXIMIZE_BUTTON : public UI_WINDOW_OBJECT {
public:
    UIW_MAXIMIZE_BUTTON();
    const char* ClassName() const override { return "UIW_MAXIMIZE_BUTTON"; }
    bool Inherits(int typeId) const override { return typeId == ID_MAXIMIZE_BUTTON || UI_WINDOW_OBJECT::Inherits(typeId); }
};

class UIW_MINIMIZE_BUTTON : public UI_WINDOW_OBJECT {
public:
    UIW_MINIMIZE_BUTTON();
    const char* ClassName() const override { return "UIW_MINIMIZE_BUTTON"; }
    bool Inherits(int typeId) const override { return typeId == ID_MINIMIZE_BUTTON || UI_WINDOW_OBJECT::Inherits(typeId); }
};

// A static label.
class UIW_PROMPT : public UI_WINDOW_OBJECT {
public:
    UIW_PROMPT(int left, int top, std::string label, unsigned flags = 0);
    const char* ClassName() const override { return "UIW_PROMPT"; }
    bool Inherits(int typeId) const override { return typeId == ID_PROMPT || UI_WINDOW_OBJECT::Inherits(typeId); }
};

// Multi-line text ("\r\n" or "\n" line ends) of at most maxLength characters; view only with
// WOF_VIEW_ONLY, and then it cannot become current.
class UIW_TEXT : public UI_WINDOW_OBJECT {
public:
    UIW_TEXT(int left, int top, int width, int height, std::string value, int maxLength,
             unsigned textFlags = 0, unsigned flags = 0);
    const char* ClassName() const override { return "UIW_TEXT"; }
    bool Inherits(int typeId) const override { return typeId == ID_TEXT || UI_WINDOW_OBJECT::Inherits(typeId); }
    void* Information(int request, void* data, int objectId = 0) override;
    int Event(const UI_EVENT& event) override;
    // Sets the text, cut at maxLength.
    void DataSet(const char* value);
    // The number of lines.
    int LineCount() const;

    int maxLength;           // characters the text holds at most
    unsigned txFlags;        // text flags, kept for the painter
};

// A named icon of the default storage; never selectable.
class UIW_ICON : public UI_WINDOW_OBJECT {
public:
    UIW_ICON(int left, int top, std::string iconName, unsigned iconFlags = 0);
    const char* ClassName() const override { return "UIW_ICON"; }
    bool Inherits(int typeId) const override { return typeId == ID_ICON || UI_WINDOW_OBJECT::Inherits(typeId); }
    // False when the storage holds no icon of that name.
    bool Loaded() const { return loaded_; }

    std::string name;        // icon name ("QUESTION", "EXCLAMATION", "ASTERISK", "HAND")
    unsigned icFlags;

private:
    bool loaded_;
};

// An image read from a .bmp file; a file that cannot be read leaves it "not loaded".
class UIW_IMAGE : public UI_WINDOW_OBJECT {
public:
    UIW_IMAGE(int left, int top, int width, int height, std::string path, unsigned flags = 0);
    const char* ClassName() const override { return "UIW_IMAGE"; }
    bool Inherits(int typeId) const override { return typeId == ID_IMAGE || UI_WINDOW_OBJECT::Inherits(typeId); }
    bool Loaded() const { return imageWidth > 0; }

    std::string path;
    int imageWidth = 0;      // pixels, 0 when not loaded
    int imageHeight = 0;
};

// Button flags (btFlags). The meanings for the painter are ours; the behaviour is below.
enum : unsigned {
    BTF_NO_TOGGLE = 0x1,        // pressing does not toggle the selected state
    BTF_DOWN_CLICK = 0x10,      // acts on the press (drawn so)
    BTF_AUTO_SIZE = 0x20,       // height follows the text
    BTF_NO_3D = 0x40,           // drawn flat
    BTF_RADIO_BUTTON = 0x100,   // selecting it unselects the other radio buttons of its window
    BTF_SEND_MESSAGE = 0x200,   // pressing posts the button's value as an event carrying the button
    BTF_CHECK_BOX = 0x400,      // drawn as a check box; toggles
    BTF_DEFAULT_BUTTON = 0x800, // Enter in its window presses it
};

// Pixels of a button's bitmap: one palette index per pixel, rows top first.
struct UI_BITMAP {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

class UIW_BUTTON : public UI_WINDOW_OBJECT {
public:
    UIW_BUTTON(int left, int top, int width, std::string label, unsigned buttonFlags = BTF_NO_TOGGLE,
               unsigned flags = 0, USER_FUNCTION function = {}, int buttonValue = 0, std::string bitmap = "");
    const char* ClassName() const override { return "UIW_BUTTON"; }
    bool Inherits(int typeId) const override { return typeId == ID_BUTTON || UI_WINDOW_OBJECT::Inherits(typeId); }
    void* Information(int request, void* data, int objectId = 0) override;
    // A click or Enter or L_SELECT presses it; L_DOUBLE_SELECT calls the user function with 1012.
    int Event(const UI_EVENT& event) override;
    // Presses the button: radio and toggle states, the user function with L_SELECT, the value posted.
    virtual int Select();
    void DataSet(const char* label) { text = label ? label : ""; }
    bool IsDefaultButton() const override { return btFlags & BTF_DEFAULT_BUTTON; }
    void SetBitmap(UI_BITMAP pixels) { bitmap = std::move(pixels); }

    unsigned btFlags;        // BTF_*
    int value;               // posted when pressed with BTF_SEND_MESSAGE
    std::string bitmapName;  // name of the bitmap in the storage, may be empty
    UI_BITMAP bitmap;        // the pixels, empty without a bitmap
};

// A titled container; its region may be in mini-cells (WOF_MINICELL).
class UIW_GROUP : public UIW_WINDOW {
public:
    UIW_GROUP(int left, int top, int width, int height, std::string title, unsigned flags = 0);
    const char* ClassName() const override { return "UIW_GROUP"; }
    bool Inherits(int typeId) const override { return typeId == ID_GROUP || UIW_WINDOW::Inherits(typeId); }
};

// Scroll bar flags.
enum : unsigned {
    SBF_VERTICAL = 0x1,
    SBF_HORIZONTAL = 0x2,
};

// A scroll bar: a position between minimum and maximum, `showing` of the range visible.
class UIW_SCROLL_BAR : public UI_WINDOW_OBJECT {
public:
    UIW_SCROLL_BAR(int left, int top, int width, int height, unsigned scrollFlags = SBF_VERTICAL);
    const char* ClassName() const override { return "UIW_SCROLL_BAR"; }
    bool Inherits(int typeId) const override { return typeId == ID_SCROLL_BAR || UI_WINDOW_OBJECT::Inherits(typeId); }
    // Up / Down (Left / Right) move by delta, within the range.
    int Event(const UI_EVENT& event) override;
    void Set(int low, int high, int position, int shown);

    unsigned sbFlags;
    int minimum = 0;
    int maximum = 0;
    int current = 0;
    int showing = 0;
    int delta = 1;
};

// The line at the bottom of a window that holds prompts; never current.
class UIW_STATUS_BAR : public UIW_WINDOW {
public:
    explicit UIW_STATUS_BAR(int height = 1, unsigned flags = 0);
    const char* ClassName() const override { return "UIW_STATUS_BAR"; }
    bool Inherits(int typeId) const override { return typeId == ID_STATUS_BAR || UIW_WINDOW::Inherits(typeId); }
};

// A row of buttons under the menu.
class UIW_TOOL_BAR : public UIW_WINDOW {
public:
    UIW_TOOL_BAR(int left, int top, int width, int height, unsigned flags = 0);
    const char* ClassName() const override { return "UIW_TOOL_BAR"; }
    bool Inherits(int typeId) const override { return typeId == ID_TOOL_BAR || UIW_WINDOW::Inherits(typeId); }
};

// Stored windows name it to keep their children's places as the window is sized; the kit lays
// out nothing itself, so it only holds its place in the tree.
class UI_GEOMETRY_MANAGER : public UI_WINDOW_OBJECT {
public:
    UI_GEOMETRY_MANAGER() { woAdvancedFlags |= WOAF_NON_CURRENT; searchID = ID_GEOMETRY_MANAGER; }
    const char* ClassName() const override { return "UI_GEOMETRY_MANAGER"; }
    bool Inherits(int typeId) const override { return typeId == ID_GEOMETRY_MANAGER || UI_WINDOW_OBJECT::Inherits(typeId); }
};

// Gives a window the frame, the system button, the title and the two size buttons.
void add_decorations(UIW_WINDOW& window, const std::string& title, bool minimize = true, bool maximize = true);

}  // namespace zkit
