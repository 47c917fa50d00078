// The kit's object tree: window objects with ids, regions, flag words and status bits,
// the numbered information requests, and the window that holds child objects.
#pragma once

#include <functional>
#include <memory>
#include <string>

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
    // Takes a direct child out and hands it back; null when it is not a child.
    std::unique_ptr<UI_WINDOW_OBJECT> Subtract(UI_WINDOW_OBJECT* child);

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
    UI_LIST children;      // child objects, owned
};

namespace detail {
// Told when a window object goes, so that queues, timers and managers forget it.
using ObjectGoneHook = void (*)(void* owner, UI_WINDOW_OBJECT* object);
void watch_objects(void* owner, ObjectGoneHook hook);
void unwatch_objects(void* owner);
}  // namespace detail

}  // namespace zkit
