/*
 * Draws two-state buttons from shared bitmap records and builds a selection list out of such
 * buttons. A click enters through Event, which holds the modifier keys while the kit calls
 * userFunction; that calls Pressed or Released, which change the state, and Send then hands the
 * event code to the target or the queue. In a list, each item applies the selection rule itself by
 * walking its siblings, while the list supplies default events and keeps its end item last.
 * Buttons hold plain pointers into the record list, so it may be emptied only when no button will
 * be used again.
 */
#include "gui/toolkit/dtbutton.h"

#include <algorithm>
#include <cctype>
#include <deque>

#include "gui/kit/event_manager.h"
#include "gui/kit/paint.h"
#include "gui/kit/storage.h"
#include "helpers/strtable.h"
#include "foundation/modstate.h"

using namespace zkit;

namespace {

// Records never move: buttons point into the list.
std::deque<BUTTON_BITMAP> bitmaps;

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts keep bytes above 127 from reaching tolower as negative numbers, for which it is undefined.
bool same_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int mouse_flags(const UI_EVENT& event) {
    int flags = 0;
    if (event.rawCode & S_CTRL) flags |= MK_CONTROL;
    if (event.rawCode & S_SHIFT) flags |= MK_SHIFT;
    return flags;
}

const char* generic_text(const char* key, const char* builtIn) {
    if (string_table().flags & STF_LOADED) return string_table().Text("GENERIC", key, 1);
    return builtIn;
}

}  // namespace

int BUTTON_BITMAP::Load(const char* newName) {
    const std::string wanted = newName ? newName : "";
    if (wanted.empty()) {
        name.clear();
        width = height = 0;
        pixels.clear();
        glyph.clear();
        return 1;
    }
    // A record already holding this name is not read again: Load("OK2") on "ok2" returns 1 and
    // keeps the old spelling. To force a new read, load the empty name first.
    if (same_ignoring_case(wanted, name)) return 1;
    // The name is kept even if the lookup below fails, so FindBitmap finds the record next time
    // instead of adding another and searching the storage again.
    name = wanted;
    width = height = 0;
    pixels.clear();
    glyph.clear();
    const UI_STORAGE* storage = default_storage();
    const StoredImage* image = storage ? storage->Bitmap(wanted) : nullptr;
    if (!image) return 0;
    width = image->pixels.width;
    height = image->pixels.height;
    pixels = image->pixels.pixels;
    glyph = image->glyph;
    return 1;
}

BUTTON_BITMAP* FindBitmap(const char* name) {
    std::string wanted = name ? name : "";
    // A name that a record cannot hold is refused, not cut: it would never match again.
    if (wanted.size() > kBitmapNameMax) wanted.clear();
    // This comparison is exact, unlike the one in Load, so "ok2" and "OK2" get a record each.
    for (auto& record : bitmaps)
        if (record.name == wanted) return &record;
    bitmaps.emplace_back();
    bitmaps.back().Load(wanted.c_str());
    return &bitmaps.back();
}

void reset_button_bitmaps() { bitmaps.clear(); }

// --- buttons --------------------------------------------------------------------------------------

DTUI_BUTTON::DTUI_BUTTON(int left, int top, int width, const char* upName, const char* downName, const char* label,
                         int pressed, int released, unsigned buttonFlags, unsigned flags, UI_WINDOW_OBJECT* to)
    : UIW_BUTTON(left, top, width, label ? label : "", buttonFlags, flags), target(to), pressedEvent(pressed),
      releasedEvent(released), upBitmap(FindBitmap(upName)), downBitmap(FindBitmap(downName)) {
    // Drawn flat: the bitmap is the button's face.
    btFlags |= BTF_NO_3D;
    userFunction = [this](UI_WINDOW_OBJECT&, const UI_EVENT& event, int code) {
        UI_EVENT e = event;
        // The flags are copied into the event before Pressed runs, because the redraw it causes
        // goes through Event(S_REDISPLAY) and sets clickFlags_ to 0.
        if (!e.mouseFlags) e.mouseFlags = clickFlags_;
        if (code == L_SELECT) Pressed(e);
        else if (code == L_DOUBLE_SELECT) Released(e);
        return code;
    };
    Refresh();
}

int DTUI_BUTTON::Event(const UI_EVENT& event) {
    clickFlags_ = event.type == E_MOUSE ? mouse_flags(event) : 0;
    const int result = UIW_BUTTON::Event(event);
    // Cleared so that a later selection by key is not taken for a Ctrl or Shift click. The button
    // must still exist here, so a handler may not delete it during the call.
    clickFlags_ = 0;
    return result;
}

void DTUI_BUTTON::Send(int code) {
    if (code == -2) return;
    UI_EVENT event(code, this);
    if (target) target->Event(event);
    else if (UI_EVENT_MANAGER* events = event_manager()) events->Put(event, Q_END);
}

void DTUI_BUTTON::Pressed(const UI_EVENT&) {
    SetState(state == 0 ? 1 : 0);
    Send(pressedEvent);
}

void DTUI_BUTTON::Released(const UI_EVENT&) {
    // A double click ends down whatever came before: if a press has just toggled the button from 1
    // to 0, this puts it back to 1.
    if (state == 0) SetState(1);
    Send(releasedEvent);
}

void DTUI_BUTTON::SetState(int newState) {
    if (newState == state) return;
    state = newState;
    Refresh();
}

void DTUI_BUTTON::SetBitmapUp(const char* name) {
    upBitmap = FindBitmap(name);
    if (state == 0) Refresh();
}

void DTUI_BUTTON::SetBitmapDown(const char* name) {
    downBitmap = FindBitmap(name);
    if (state != 0) Refresh();
}

void DTUI_BUTTON::Refresh() {
    const BUTTON_BITMAP* shown = state ? downBitmap : upBitmap;
    SetBitmap(UI_BITMAP{shown->width, shown->height, shown->pixels});
    bitmapName = shown->name;
    // The painter shows the down state as selected.
    if (state) woStatus |= WOS_SELECTED;
    else woStatus &= ~WOS_SELECTED;
    Event(UI_EVENT(S_REDISPLAY));
}

namespace {
// The ready-made buttons: one event for both, no justification flags, the "GENERIC" text.
void ready_made(DTUI_BUTTON& button, const char* key, const char* builtIn) {
    button.woFlags &= ~(WOF_JUSTIFY_CENTER | WOF_JUSTIFY_RIGHT);
    button.text = generic_text(key, builtIn);
}
constexpr unsigned kReadyMadeFlags = BTF_NO_TOGGLE | BTF_DOWN_CLICK | BTF_AUTO_SIZE;
}  // namespace

DTUI_BTNOK::DTUI_BTNOK(int left, int top, int width, int event)
    : DTUI_BUTTON(left, top, width, "ok2", "ok2", "", event, event, kReadyMadeFlags, 0, nullptr) {
    ready_made(*this, "BTN_OK", "OK");
}

DTUI_BTNCANCEL::DTUI_BTNCANCEL(int left, int top, int width, int event)
    : DTUI_BUTTON(left, top, width, "cancel2", "cancel2", "", event, event, kReadyMadeFlags, 0, nullptr) {
    ready_made(*this, "BTN_CANCEL", "Cancel");
}

DTUI_BTNHELP::DTUI_BTNHELP(int left, int top, int width, int event)
    : DTUI_BUTTON(left, top, width, "help1", "help1", "", event, event, kReadyMadeFlags, 0, nullptr) {
    ready_made(*this, "BTN_HELP", "Help");
}

// --- list items -----------------------------------------------------------------------------------

namespace {
// Kit status bit of list items.
constexpr unsigned kItemStatus = 0x1000;
}  // namespace

ZDLIST_ITEM::ZDLIST_ITEM(void* data, const char* up, const char* down, UI_WINDOW_OBJECT* to, int pressed,
                         int released, unsigned buttonFlags, unsigned flags, unsigned short itemUserFlags)
    : DTUI_BUTTON(0, 0, 50, up, down, "", pressed, released, buttonFlags, flags, to) {
    woStatus |= kItemStatus;
    // Called from a constructor, this reaches the empty Update of ZDLIST_ITEM, so a derived item
    // must show its first data itself or wait for DrawItem.
    SetData(data);
    userFlags = itemUserFlags;
}

void ZDLIST_ITEM::SetData(void* data) {
    if (data == userObject) return;
    userObject = data;
    Update();
}

void ZDLIST_ITEM::DrawItem(UI_PAINTER& painter, const UI_REGION& place) {
    painter.DrawDefault(*this, place);
    Update();
}

void ZDLIST_ITEM::Pressed(const UI_EVENT& event) {
    const bool ctrl = event.mouseFlags & MK_CONTROL;
    const bool shift = !ctrl && (event.mouseFlags & MK_SHIFT);
    // The clicked item toggles and sends its event first, so a target called directly sees the
    // other items as they were before the click.
    DTUI_BUTTON::Pressed(event);
    auto* list = dynamic_cast<ZDLIST*>(parent);
    if (ctrl || !list) return;
    if (shift) {
        // From the nearest selected item before this one, else after it.
        const ZDLIST_ITEM* from = nullptr;
        // With items A to E and only B selected, Shift on E walks back D, C, B and stops at B; the
        // loop below then selects D and C. E itself was already toggled above.
        for (auto* p = list->Previous(this); p && !from; p = list->Previous(p))
            if (p->State()) from = p;
        if (from) {
            for (auto* p = list->Previous(this); p && p != from; p = list->Previous(p)) p->SetState(1);
            return;
        }
        for (auto* n = list->Next(this); n && !from; n = list->Next(n))
            if (n->State()) from = n;
        if (from)
            for (auto* n = list->Next(this); n && n != from; n = list->Next(n)) n->SetState(1);
        return;
    }
    if (userFlags & 1) return;  // several selections allowed
    // The clicked item is left out because it has already toggled; a click on the sole selected
    // item therefore leaves nothing selected. The others change without sending events.
    for (auto* item = list->First(); item; item = list->Next(item))
        if (item != this) item->SetState(0);
}

// --- list -----------------------------------------------------------------------------------------

namespace {
constexpr unsigned kListWindowFlag = 0x4;
constexpr unsigned kEndItemFlags = BTF_NO_TOGGLE | BTF_DOWN_CLICK | BTF_NO_3D;
}  // namespace

ZDLIST::ZDLIST(int left, int top, int width, int height, unsigned windowFlags, unsigned flags, unsigned listFlags)
    : UIW_VT_LIST(left, top, width, height, UI_OBJECT_COMPARE{}, windowFlags | kListWindowFlag, flags, listFlags) {
    userFlags = 1;
    endItem = static_cast<ZDLIST_ITEM*>(
        UIW_WINDOW::Add(std::make_unique<ZDLIST_ITEM>(nullptr, "", "", nullptr, -2, -2, kEndItemFlags, 0, 1)));
    SetDefaults(nullptr, 19900, 19901, 19902, 19903, "", "");
    // The first item added becomes the current row, not the end item.
    children.SetCurrent(nullptr);
}

void ZDLIST::ChildClicked(UI_WINDOW_OBJECT& child, const UI_EVENT& event) { UIW_WINDOW::ChildClicked(child, event); }

void ZDLIST::SetDefaults(UI_WINDOW_OBJECT* target, int pressed, int released, int endPress, int endRelease,
                         const char* up, const char* down) {
    defaultTarget = target;
    defaultPressed = pressed;
    defaultReleased = released;
    endPressed = endPress;
    endReleased = endRelease;
    upName = up ? up : "";
    downName = down ? down : "";
    // A null target or a -2 leaves the end item as it was, although the stored defaults take the
    // value. Items already in the list are not changed; they took their defaults when added.
    if (target) endItem->target = target;
    if (endPress != -2) endItem->pressedEvent = endPress;
    if (endRelease != -2) endItem->releasedEvent = endRelease;
    Sort();
}

void ZDLIST::Sort() {
    // Taking the end item out and putting it back can move the current row, so it is saved and
    // restored. The pointer stays good even for the end item, which the local owner keeps alive
    // meanwhile.
    UI_ELEMENT* current = children.Current();
    auto end = UIW_WINDOW::Subtract(endItem);
    UIW_VT_LIST::Sort();
    UIW_WINDOW::Add(std::move(end));
    children.SetCurrent(current);
}

// Only gaps are filled, except for userFlags, which is always replaced by the list's. An item
// given -2 to stay silent takes the default event here.
void ZDLIST::TakeDefaults(ZDLIST_ITEM& item) const {
    if (!item.target) item.target = defaultTarget;
    if (item.pressedEvent == -2) item.pressedEvent = defaultPressed;
    if (item.releasedEvent == -2) item.releasedEvent = defaultReleased;
    item.userFlags = userFlags;
}

ZDLIST_ITEM* ZDLIST::Add(ZDLIST_ITEM* given, std::unique_ptr<ZDLIST_ITEM> item) {
    if (!item) return nullptr;
    TakeDefaults(*item);
    // A position in another list counts as none. Inserting before endItem is what keeps it last:
    // A, B, end plus X becomes A, B, X, end. Nothing is sorted here.
    if (!given || given->parent != this) given = endItem;
    return static_cast<ZDLIST_ITEM*>(UIW_WINDOW::Insert(std::move(item), given));
}

ZDLIST_ITEM* ZDLIST::Insert(std::unique_ptr<ZDLIST_ITEM> item) { return Add(nullptr, std::move(item)); }

namespace {
// The casts are unchecked, so every child of the list must be a ZDLIST_ITEM.
ZDLIST_ITEM* item_of(UI_ELEMENT* e) { return static_cast<ZDLIST_ITEM*>(static_cast<UI_WINDOW_OBJECT*>(e)); }
}  // namespace

ZDLIST_ITEM* ZDLIST::Next(const ZDLIST_ITEM* item, int selectedOnly) const {
    if (!item) return nullptr;
    for (UI_ELEMENT* e = item->Next(); e && e != endItem; e = e->Next())
        if (!selectedOnly || item_of(e)->State()) return item_of(e);
    return nullptr;
}

ZDLIST_ITEM* ZDLIST::Previous(const ZDLIST_ITEM* item, int selectedOnly) const {
    if (!item) return nullptr;
    // Starting from the end item is allowed and gives the last real item.
    for (UI_ELEMENT* e = item->Previous(); e; e = e->Previous())
        if (e != endItem && (!selectedOnly || item_of(e)->State())) return item_of(e);
    return nullptr;
}

ZDLIST_ITEM* ZDLIST::First(int selectedOnly) const {
    UI_ELEMENT* e = UIW_WINDOW::First();
    if (!e || e == endItem) return nullptr;
    if (!selectedOnly || item_of(e)->State()) return item_of(e);
    return Next(item_of(e), 1);
}

ZDLIST_ITEM* ZDLIST::Last(int selectedOnly) const {
    UI_ELEMENT* e = endItem->Previous();
    if (!e) return nullptr;
    if (!selectedOnly || item_of(e)->State()) return item_of(e);
    return Previous(item_of(e), 1);
}

void ZDLIST::ForEach(int newState) {
    for (auto* item = First(); item; item = Next(item)) item->SetState(newState);
    Event(UI_EVENT(S_REDISPLAY));
}

void ZDLIST::UpdateAll() {
    for (auto* item = First(); item; item = Next(item)) item->Update();
}

// Walks the list on every call, so keep the result when looping.
int ZDLIST::Count(int selectedOnly) const {
    int n = 0;
    for (auto* item = First(selectedOnly); item; item = Next(item, selectedOnly)) ++n;
    return n;
}

namespace {
const bool state_registered =
    tvk::register_module_state("gui/toolkit/dtbutton", reset_button_bitmaps, tvk::ResetOrder::program);
}  // namespace
