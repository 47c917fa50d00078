// Two-state bitmap buttons, the OK, Cancel and Help buttons, and the selection list whose items
// are such buttons and which always ends with its fixed end item.
#pragma once

#include <string>
#include <vector>

#include "gui/kit/lists.h"
#include "gui/kit/widgets.h"

// A bitmap read by name from the default storage, shared by every button that shows it.
struct BUTTON_BITMAP {
    std::string name;                  // at most 50 characters, compared case-sensitively
    int width = 0;                     // pixels
    int height = 0;
    std::vector<unsigned char> pixels; // width x height colour indices; empty when not loaded
    std::string glyph;                 // its face on a character display

    // An empty name clears the record (success, 1). A name that differs, ignoring case, from the
    // current one is read from the "~UI_BITMAP" directory of the default storage; 0 when there
    // is no storage or no such bitmap, and the record keeps no pixels.
    int Load(const char* newName);
};

// Names longer than a record holds are refused.
inline constexpr std::size_t kBitmapNameMax = 50;

// The first record of that exact name, else a new one, loaded and kept (also when loading
// failed). A null name counts as empty; a name over 50 characters gives the empty-name record.
BUTTON_BITMAP* FindBitmap(const char* name);
// Empties the shared list (exit, tests).
void reset_button_bitmaps();

class DTUI_BUTTON : public zkit::UIW_BUTTON {
public:
    DTUI_BUTTON(int left, int top, int width, const char* upName, const char* downName, const char* text,
                int pressedEvent, int releasedEvent, unsigned buttonFlags, unsigned flags,
                zkit::UI_WINDOW_OBJECT* target);

    // A click keeps its modifier keys for Pressed.
    int Event(const zkit::UI_EVENT& event) override;

    virtual void Pressed(const zkit::UI_EVENT& event);
    virtual void Released(const zkit::UI_EVENT& event);
    virtual void SetState(int newState);
    int State() const { return state; }
    void SetBitmapUp(const char* name);
    const char* BitmapUpName() const { return upBitmap->name.c_str(); }
    void SetBitmapDown(const char* name);
    const char* BitmapDownName() const { return downBitmap->name.c_str(); }
    // Shows the bitmap of the state and redisplays.
    virtual void Refresh();

    zkit::UI_WINDOW_OBJECT* target = nullptr;  // receives the events; null: the event queue
    int pressedEvent = -2;                     // -2: no event
    int releasedEvent = -2;
    BUTTON_BITMAP* upBitmap;                   // shared records, not owned
    BUTTON_BITMAP* downBitmap;
    int state = 0;                             // 0 up, 1 down

protected:
    // The event to `target` or the end of the queue, carrying the button; nothing for -2.
    void Send(int code);

private:
    int clickFlags_ = 0;  // MK_* of the click being handled
};

// Dialog button events.
enum : int {
    DIALOG_OK = 10001,
    DIALOG_CANCEL = 10002,
    DIALOG_HELP = 10003,
};

class DTUI_BTNOK : public DTUI_BUTTON {
public:
    DTUI_BTNOK(int left, int top, int width, int event = DIALOG_OK);
    const char* ClassName() const override { return "DTUI_BTNOK"; }
};

class DTUI_BTNCANCEL : public DTUI_BUTTON {
public:
    DTUI_BTNCANCEL(int left, int top, int width, int event = DIALOG_CANCEL);
    const char* ClassName() const override { return "DTUI_BTNCANCEL"; }
};

class DTUI_BTNHELP : public DTUI_BUTTON {
public:
    DTUI_BTNHELP(int left, int top, int width, int event = DIALOG_HELP);
};

class ZDLIST;

class ZDLIST_ITEM : public DTUI_BUTTON {
public:
    ZDLIST_ITEM(void* data, const char* upName, const char* downName, zkit::UI_WINDOW_OBJECT* target,
                int pressedEvent, int releasedEvent, unsigned buttonFlags, unsigned flags, unsigned short userFlags);

    void DrawItem(zkit::UI_PAINTER& painter, const zkit::UI_REGION& place) override;
    // The toggle and its event, then the selection rule of the list (Ctrl, Shift or plain).
    void Pressed(const zkit::UI_EVENT& event) override;
    void SetState(int newState) override { DTUI_BUTTON::SetState(newState); }
    // Derived items show their data here.
    virtual void Update() {}

    void SetData(void* data);
    void* Data() const { return userObject; }
};

class ZDLIST : public zkit::UIW_VT_LIST {
public:
    ZDLIST(int left, int top, int width, int height, unsigned windowFlags = 0, unsigned flags = 0,
           unsigned listFlags = 0);

    // A click makes the item current; the items keep the selection themselves.
    void ChildClicked(zkit::UI_WINDOW_OBJECT& child, const zkit::UI_EVENT& event) override;
    // The kit's sort of every item but the end item, which stays last.
    void Sort() override;

    void SetDefaults(zkit::UI_WINDOW_OBJECT* target, int pressed, int released, int endPressed, int endReleased,
                     const char* upName, const char* downName);
    // Before `given` (at the end, before the end item, without one); null for a null item.
    ZDLIST_ITEM* Add(ZDLIST_ITEM* given, std::unique_ptr<ZDLIST_ITEM> item);
    ZDLIST_ITEM* Insert(std::unique_ptr<ZDLIST_ITEM> item);

    ZDLIST_ITEM* First(int selectedOnly = 0) const;
    ZDLIST_ITEM* Last(int selectedOnly = 0) const;
    ZDLIST_ITEM* Next(const ZDLIST_ITEM* item, int selectedOnly = 0) const;
    ZDLIST_ITEM* Previous(const ZDLIST_ITEM* item, int selectedOnly = 0) const;
    void ForEach(int newState);
    void UpdateAll();
    int Count(int selectedOnly = 0) const;

    ZDLIST_ITEM* EndItem() const { return endItem; }

    zkit::UI_WINDOW_OBJECT* defaultTarget = nullptr;
    int defaultPressed = -2;
    int defaultReleased = -2;
    int endPressed = -2;
    int endReleased = -2;
    std::string upName;     // bitmap names of the end item
    std::string downName;

private:
    void TakeDefaults(ZDLIST_ITEM& item) const;
    ZDLIST_ITEM* endItem;   // a child, always the last
};
