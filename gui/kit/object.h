// The kit's object tree: window objects with ids, regions, flag words and status bits,
// the numbered information requests, and the window that holds child objects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/kit/event.h"
#include "gui/kit/list.h"

namespace zkit {

// Type identifiers for "derives from" tests; also the object-table ids of the kit's classes.
enum : int {
    ID_WINDOW_OBJECT = 0,
    ID_BUTTON = 2,
    ID_INTEGER = 6,
    ID_REAL = 12,
    ID_STRING = 13,
    ID_GROUP = 23,
    ID_BIGNUM = 24,
    ID_WINDOW = 1007,
    ID_COMBO_BOX = 1008,
    ID_VT_LIST = 1010,
    // Object-table ids of the kit's other classes.
    ID_BORDER = 1,
    ID_ICON = 5,
    ID_MAXIMIZE_BUTTON = 7,
    ID_MINIMIZE_BUTTON = 8,
    ID_PROMPT = 11,
    ID_TEXT = 15,
    ID_TIME = 16,
    ID_TITLE = 17,
    ID_POP_UP_ITEM = 19,
    ID_POP_UP_MENU = 1002,
    ID_PULL_DOWN_ITEM = 1003,
    ID_PULL_DOWN_MENU = 1004,
    ID_SCROLL_BAR = 1005,
    ID_SYSTEM_BUTTON = 1006,
    ID_TOOL_BAR = 1009,
    ID_GEOMETRY_MANAGER = 2003,
    // Classes that no stored window names: ids of our own.
    ID_STATUS_BAR = 1011,
    ID_IMAGE = 1013,
};

// Numbers of the window decorations, so that code can find and remove them.
enum : int {
    NUMID_MAXIMIZE = 0xFFFE,
    NUMID_MINIMIZE = 0xFFFD,
    NUMID_SYSTEM = 0xFFFC,
};

// Object flags (woFlags).
enum : unsigned {
    WOF_NO_FLAGS = 0,
    WOF_JUSTIFY_CENTER = 0x1,
    WOF_JUSTIFY_RIGHT = 0x2,
    WOF_VIEW_ONLY = 0x10,          // shown, not editable
    WOF_MINICELL = 0x40,           // region given in mini-cells
    WOF_PIXEL = 0x80,              // region given in pixels
    WOF_NON_SELECTABLE = 0x400,    // not selectable, shown greyed
};

// Advanced object and window flags (woAdvancedFlags).
enum : unsigned {
    WOAF_NON_CURRENT = 0x2,        // cannot become current
    WOAF_NO_DESTROY = 0x10,        // the window manager never deletes the window
    WOAF_MODAL = 0x100,            // while shown, the windows below are disabled
};

// Window flags (wnFlags).
enum : unsigned {
    WNF_SELECT_MULTIPLE = 0x2,     // several objects may be selected at once
};

// Status bits (woStatus).
enum : unsigned {
    WOS_SELECTED = 0x8,
    WOS_CHANGED = 0x10,
    WOS_READ_ERROR = 0x200,        // reading the object from the resource file failed
};

// Numbered information requests.
enum : int {
    I_GET_NUMBERID_OBJECT = 1,     // data: const int* number; answers the object or null
    I_GET_STRINGID_OBJECT = 2,     // data: const char* name; answers the object or null
    I_GET_FLAGS = 3,               // data: unsigned*; object id 0 reads woFlags
    I_SET_FLAGS = 4,               // data: const unsigned*; sets those bits
    I_CLEAR_FLAGS = 5,             // data: const unsigned*; clears those bits
    I_CHANGED_FLAGS = 6,           // the flags were changed from outside
    I_CHANGED_STATUS = 10,         // the status was changed from outside
    I_GET_TEXT = 11,               // data: std::string* (may be null); answers const char*
    I_SET_TEXT = 12,               // data: const char*
    I_GET_FIRST = 16,              // first child
    I_GET_LAST = 17,               // last child
    I_GET_CURRENT = 18,            // current child
    I_GET_VALUE = 24,              // numeric fields; data: double*
    I_SET_VALUE = 25,              // numeric fields; data: const double*
    I_GET_BITMAP_WIDTH = 501,      // buttons; data: int*
    I_GET_BITMAP_HEIGHT = 503,     // buttons; data: int*
    I_GET_BITMAP_ARRAY = 505,      // buttons; answers the pixel bytes (width x height), or null
    I_GET_CLIENT_OFFSET = 1003,    // windows; data: UI_REGION*, the client area in the parent's units
};

// A rectangle in the object's units (cells unless flagged otherwise); right and bottom inclusive.
struct UI_REGION {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

class UI_WINDOW_OBJECT;
class UIW_WINDOW;
class UI_PAINTER;
// The user function: (object, event, logical code) -> result.
using USER_FUNCTION = std::function<int(UI_WINDOW_OBJECT&, const UI_EVENT&, int)>;

class UI_WINDOW_OBJECT : public UI_ELEMENT {
public:
    UI_WINDOW_OBJECT() = default;
    UI_WINDOW_OBJECT(int left, int top, int width, int height);
    ~UI_WINDOW_OBJECT() override;

    virtual const char* ClassName() const { return "UI_WINDOW_OBJECT"; }
    // True when the object is of the kit type or derives from it.
    virtual bool Inherits(int typeId) const { return typeId == ID_WINDOW_OBJECT; }
    virtual void* Information(int request, void* data, int objectId = 0);
    // Handles one event and returns the code of the handling.
    virtual int Event(const UI_EVENT& event);
    // True for the button that Enter presses in its window.
    virtual bool IsDefaultButton() const { return false; }
    // Draws the object at a place on the screen (cells); the kit's drawing unless overridden.
    virtual void DrawItem(UI_PAINTER& painter, const UI_REGION& place);

    const std::string& Text() const { return text; }
    void SetText(std::string value) { text = std::move(value); }
    // The parent window or null.
    UI_WINDOW_OBJECT* Parent() const { return parent; }
    // True while the object is on the screen (its window is held by a window manager).
    bool OnScreen() const;
    bool CanBeCurrent() const;
    // Calls the user function when there is one; else answers the code.
    int UserFunction(const UI_EVENT& event, int code);

    int numberID = 0;                 // number id (0: none)
    std::string stringID;             // string id (the name in the resource file)
    int searchID = ID_WINDOW_OBJECT;  // type id given by the object table
    UI_REGION region;                 // position and size
    std::string text;                 // the object's text
    unsigned woFlags = 0;             // object flags (WOF_*)
    unsigned woAdvancedFlags = 0;     // advanced flags (WOAF_*)
    unsigned woStatus = 0;            // status bits (WOS_*)
    UI_WINDOW_OBJECT* parent = nullptr;  // holding window, not owned
    USER_FUNCTION userFunction;       // called on logical events, may be empty
    unsigned short userFlags = 0;     // 16 bits for the program
    void* userObject = nullptr;       // program data, not owned
    int helpContext = 0;              // help topic number
    int font = 0;                     // logical font number
    int screenID = 0;                 // non-zero while shown by a window manager
    UIW_WINDOW* keeper = nullptr;     // window that holds the object while it is subtracted

protected:
    // Makes the object current in its parent (a click or a key chose it).
    void BecomeCurrent();
    // True for the release of the left button on the object; the parent is told of the click.
    bool Clicked(const UI_EVENT& event);
};

class UIW_WINDOW : public UI_WINDOW_OBJECT {
public:
    UIW_WINDOW() = default;
    UIW_WINDOW(int left, int top, int width, int height) : UI_WINDOW_OBJECT(left, top, width, height) {}

    const char* ClassName() const override { return "UIW_WINDOW"; }
    bool Inherits(int typeId) const override { return typeId == ID_WINDOW || UI_WINDOW_OBJECT::Inherits(typeId); }
    void* Information(int request, void* data, int objectId = 0) override;
    int Event(const UI_EVENT& event) override;

    // Takes a child (owned by the window from then on) and returns it.
    UI_WINDOW_OBJECT* Add(std::unique_ptr<UI_WINDOW_OBJECT> child);
    template <typename T>
    T* Add(std::unique_ptr<T> child) {
        return static_cast<T*>(Add(std::unique_ptr<UI_WINDOW_OBJECT>(std::move(child))));
    }
    // The same, placed before a child (at the end when it is null or not a child).
    UI_WINDOW_OBJECT* Insert(std::unique_ptr<UI_WINDOW_OBJECT> child, UI_WINDOW_OBJECT* before);
    // Takes a direct child out and hands it back; null when it is not a child.
    std::unique_ptr<UI_WINDOW_OBJECT> Subtract(UI_WINDOW_OBJECT* child);
    // Takes an object from wherever it is held (another window, a window keeping it subtracted)
    // and adds it; an object that nobody holds is taken over. The object becomes current.
    UI_WINDOW_OBJECT* Adopt(UI_WINDOW_OBJECT* object);
    // Takes a child out of the window, keeping it alive (and owned) until it is added again:
    // a subtracted field still keeps its value.
    void Keep(UI_WINDOW_OBJECT* child);
    // Moves the current child to the next (or previous) child that can become current, wrapping.
    bool MoveFocus(bool forward);
    // A child was clicked (event: the click): by default it becomes current. Lists also select.
    virtual void ChildClicked(UI_WINDOW_OBJECT& child, const UI_EVENT& event);

    // Finds an object of the tree below by number id or string id (depth first), or null.
    UI_WINDOW_OBJECT* Get(int number) const;
    UI_WINDOW_OBJECT* Get(const std::string& name) const;
    // First object of the tree below for which the test is true (depth first), or null.
    UI_WINDOW_OBJECT* Find(const std::function<bool(const UI_WINDOW_OBJECT&)>& test) const;

    UI_WINDOW_OBJECT* First() const { return static_cast<UI_WINDOW_OBJECT*>(children.First()); }
    UI_WINDOW_OBJECT* Last() const { return static_cast<UI_WINDOW_OBJECT*>(children.Last()); }
    UI_WINDOW_OBJECT* Current() const { return static_cast<UI_WINDOW_OBJECT*>(children.Current()); }
    // Makes a child current; the one that loses it gets S_LOST_FOCUS. False when it cannot be.
    bool SetCurrent(UI_WINDOW_OBJECT* child);
    int ChildCount() const { return children.Count(); }

    unsigned wnFlags = 0;  // window flags (WNF_*)

protected:
    // Enter goes to the current child, then presses the default button.
    int EnterPressed(const UI_EVENT& event);

    UI_LIST children;      // child objects, owned
    std::vector<std::unique_ptr<UI_WINDOW_OBJECT>> kept_;  // subtracted by event, still owned
};

// The object's region on the screen: its region moved by the client offset of each parent.
UI_REGION screen_region(const UI_WINDOW_OBJECT& object);

namespace detail {
// Told when a window object goes, so that queues, timers and managers forget it.
using ObjectGoneHook = void (*)(void* owner, UI_WINDOW_OBJECT* object);
void watch_objects(void* owner, ObjectGoneHook hook);
void unwatch_objects(void* owner);
}  // namespace detail

}  // namespace zkit
