#include "gui/kit/object.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zkit {

namespace detail {
namespace {
std::vector<std::pair<void*, ObjectGoneHook>>& watchers() {
    static std::vector<std::pair<void*, ObjectGoneHook>> list;
    return list;
}
}  // namespace

void watch_objects(void* owner, ObjectGoneHook hook) { watchers().emplace_back(owner, hook); }

void unwatch_objects(void* owner) {
    auto& list = watchers();
    std::erase_if(list, [owner](const auto& w) { return w.first == owner; });
}
}  // namespace detail

UI_WINDOW_OBJECT::UI_WINDOW_OBJECT(int left, int top, int width, int height)
    : region{left, top, left + width - 1, top + height - 1} {}

UI_WINDOW_OBJECT::~UI_WINDOW_OBJECT() {
    // A copy: a hook may unwatch while we walk.
    const auto list = detail::watchers();
    for (const auto& [owner, hook] : list) hook(owner, this);
}

bool UI_WINDOW_OBJECT::OnScreen() const {
    const UI_WINDOW_OBJECT* top = this;
    while (top->parent) top = top->parent;
    return top->screenID != 0;
}

bool UI_WINDOW_OBJECT::CanBeCurrent() const {
    return !(woAdvancedFlags & WOAF_NON_CURRENT) && !(woFlags & WOF_NON_SELECTABLE);
}

int UI_WINDOW_OBJECT::UserFunction(const UI_EVENT& event, int code) {
    return userFunction ? userFunction(*this, event, code) : code;
}

void* UI_WINDOW_OBJECT::Information(int request, void* data, int objectId) {
    switch (request) {
    case I_GET_NUMBERID_OBJECT:
        return data && *static_cast<const int*>(data) == numberID ? this : nullptr;
    case I_GET_STRINGID_OBJECT:
        return data && stringID == static_cast<const char*>(data) ? this : nullptr;
    case I_GET_FLAGS:
        if (objectId == 0 && data) *static_cast<unsigned*>(data) = woFlags;
        return data;
    case I_SET_FLAGS:
        if (objectId == 0 && data) woFlags |= *static_cast<const unsigned*>(data);
        return data;
    case I_CLEAR_FLAGS:
        if (objectId == 0 && data) woFlags &= ~*static_cast<const unsigned*>(data);
        return data;
    case I_GET_TEXT:
        if (data) *static_cast<std::string*>(data) = text;
        return const_cast<char*>(text.c_str());
    case I_SET_TEXT:
        text = data ? static_cast<const char*>(data) : "";
        return const_cast<char*>(text.c_str());
    default:
        return nullptr;
    }
}

int UI_WINDOW_OBJECT::Event(const UI_EVENT& event) { return event.type; }

void UI_WINDOW_OBJECT::BecomeCurrent() {
    if (parent && parent->Inherits(ID_WINDOW)) static_cast<UIW_WINDOW*>(parent)->SetCurrent(this);
}

bool UI_WINDOW_OBJECT::Clicked(const UI_EVENT& event) {
    // A press changes nothing; the release is the click.
    if (event.type != E_MOUSE || !(event.rawCode & M_LEFT_CHANGE) || (event.rawCode & M_LEFT)) return false;
    if (parent && parent->Inherits(ID_WINDOW)) static_cast<UIW_WINDOW*>(parent)->ChildClicked(*this, event);
    // The focus follows the click up the chain of windows: a list row clicked takes it from the
    // field that was current beside the list, which is left (and takes its text) as by Tab; the
    // menu line clicked takes it, as from the keyboard.
    for (UI_WINDOW_OBJECT* o = parent; o && o->parent && o->parent->Inherits(ID_WINDOW); o = o->parent)
        static_cast<UIW_WINDOW*>(o->parent)->SetCurrent(o);
    return true;
}

void* UIW_WINDOW::Information(int request, void* data, int objectId) {
    switch (request) {
    case I_GET_NUMBERID_OBJECT:
    case I_GET_STRINGID_OBJECT:
        if (auto* self = UI_WINDOW_OBJECT::Information(request, data, objectId)) return self;
        // Each child answers for what it holds (a menu item for its menu).
        for (auto* e = children.First(); data && e; e = e->Next())
            if (auto* found = static_cast<UI_WINDOW_OBJECT*>(e)->Information(request, data, objectId)) return found;
        return nullptr;
    case I_GET_FIRST: return First();
    case I_GET_LAST: return Last();
    case I_GET_CURRENT: return Current();
    case I_GET_CLIENT_OFFSET: {
        // The client area starts inside the frame and below the title.
        if (!data) return nullptr;
        auto* client = static_cast<UI_REGION*>(data);
        *client = region;
        for (auto* e = children.First(); e; e = e->Next()) {
            const auto* child = static_cast<const UI_WINDOW_OBJECT*>(e);
            if (child->Inherits(ID_BORDER)) {
                ++client->left;
                ++client->top;
                --client->right;
                --client->bottom;
            } else if (child->Inherits(ID_TITLE)) {
                ++client->top;
            }
        }
        return data;
    }
    default: return UI_WINDOW_OBJECT::Information(request, data, objectId);
    }
}

UI_REGION screen_region(const UI_WINDOW_OBJECT& object) {
    UI_REGION r = object.region;
    for (UI_WINDOW_OBJECT* p = object.parent; p; p = p->parent) {
        UI_REGION client;
        if (!p->Information(I_GET_CLIENT_OFFSET, &client)) continue;
        r.left += client.left;
        r.right += client.left;
        r.top += client.top;
        r.bottom += client.top;
    }
    return r;
}

int UIW_WINDOW::Event(const UI_EVENT& event) {
    switch (event.type) {
    case S_ADD_OBJECT: {
        auto* object = static_cast<UI_WINDOW_OBJECT*>(event.data);
        if (object && object != this) Adopt(object);
        return event.type;
    }
    case S_SUBTRACT_OBJECT:
        Keep(static_cast<UI_WINDOW_OBJECT*>(event.data));
        return event.type;
    case E_KEY:
        if (event.key == K_TAB) {
            MoveFocus(!(event.shiftState & S_SHIFT));
            return event.type;
        }
        if (event.key == K_ENTER) return EnterPressed(event);
        [[fallthrough]];
    case E_MOUSE:
        // A click aimed at the window's own cells (its background, frame or title) is not one
        // on the current child: it would press the button that happens to be current.
        if (event.type == E_MOUSE && event.target == this) return event.type;
        [[fallthrough]];
    case E_SYSTEM:
        // Input goes to the current child.
        if (auto* child = Current()) return child->Event(event);
        return event.type;
    default:
        // The program's own codes (a pressed button's value) go on to the current child, which
        // may be the object that posted them.
        if (event.type > 0 && event.type != E_TIMER)
            if (auto* child = Current()) return child->Event(event);
        return UI_WINDOW_OBJECT::Event(event);
    }
}

int UIW_WINDOW::EnterPressed(const UI_EVENT& event) {
    UI_WINDOW_OBJECT* child = Current();
    const int code = child ? child->Event(event) : event.type;
    // The current field takes the Enter first (accepting its text); then the window's default
    // button is pressed, unless the field is a button itself or a text that breaks its lines.
    if (child && (child->Inherits(ID_BUTTON) || child->Inherits(ID_TEXT) || child->Inherits(ID_WINDOW))) return code;
    UI_WINDOW_OBJECT* button = Find([this](const UI_WINDOW_OBJECT& o) { return o.parent == this && o.IsDefaultButton(); });
    if (button && button->CanBeCurrent()) return button->Event(UI_EVENT(L_SELECT));
    return code;
}

UI_WINDOW_OBJECT* UIW_WINDOW::Adopt(UI_WINDOW_OBJECT* object) {
    if (!object || object == this) return nullptr;
    if (object->parent != this) {
        std::unique_ptr<UI_WINDOW_OBJECT> owned;
        if (object->parent && object->parent->Inherits(ID_WINDOW)) {
            owned = static_cast<UIW_WINDOW*>(object->parent)->Subtract(object);
        } else if (object->keeper) {
            auto& kept = object->keeper->kept_;
            auto at = std::find_if(kept.begin(), kept.end(), [object](const auto& k) { return k.get() == object; });
            if (at != kept.end()) {
                owned = std::move(*at);
                kept.erase(at);
            }
        }
        if (!owned) owned.reset(object);
        Add(std::move(owned));
    }
    SetCurrent(object);
    return object;
}

void UIW_WINDOW::Keep(UI_WINDOW_OBJECT* child) {
    auto owned = Subtract(child);
    if (!owned) return;
    owned->keeper = this;
    kept_.push_back(std::move(owned));
}

void UIW_WINDOW::ChildClicked(UI_WINDOW_OBJECT& child, const UI_EVENT&) { SetCurrent(&child); }

namespace {

// The objects the focus stops at, in order: the objects of a group stand in its place, so that a
// keyboard reaches the fields the groups of a window hold.
void focus_stops(const UIW_WINDOW& window, std::vector<UI_WINDOW_OBJECT*>& stops) {
    for (UI_WINDOW_OBJECT* o = window.First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next())) {
        if (!o->CanBeCurrent()) continue;
        if (o->Inherits(ID_GROUP)) focus_stops(static_cast<const UIW_WINDOW&>(*o), stops);
        else stops.push_back(o);
    }
}

}  // namespace

bool UIW_WINDOW::MoveFocus(bool forward) {
    std::vector<UI_WINDOW_OBJECT*> stops;
    focus_stops(*this, stops);
    if (stops.empty()) return false;
    UI_WINDOW_OBJECT* from = Current();
    while (from && from->Inherits(ID_GROUP)) from = static_cast<UIW_WINDOW*>(from)->Current();
    const auto at = std::find(stops.begin(), stops.end(), from);
    const std::size_t count = stops.size();
    std::size_t next = 0;
    if (at != stops.end()) {
        const auto index = static_cast<std::size_t>(at - stops.begin());
        if (count == 1) return false;
        next = forward ? (index + 1) % count : (index + count - 1) % count;
    } else if (!forward) {
        next = count - 1;
    }
    UI_WINDOW_OBJECT* to = stops[next];
    // Current in each group on the way up; a field left in another group is told it lost the focus.
    for (UI_WINDOW_OBJECT* o = to; o != this; o = o->parent)
        if (!static_cast<UIW_WINDOW*>(o->parent)->SetCurrent(o)) return false;
    if (from && from != to && from->parent && static_cast<UIW_WINDOW*>(from->parent)->Current() == from)
        from->Event(UI_EVENT(S_LOST_FOCUS));
    return true;
}

UI_WINDOW_OBJECT* UIW_WINDOW::Add(std::unique_ptr<UI_WINDOW_OBJECT> owned) { return Insert(std::move(owned), nullptr); }

UI_WINDOW_OBJECT* UIW_WINDOW::Insert(std::unique_ptr<UI_WINDOW_OBJECT> owned, UI_WINDOW_OBJECT* before) {
    if (!owned) return nullptr;
    if (before && before->parent != this) before = nullptr;
    UI_WINDOW_OBJECT* child = static_cast<UI_WINDOW_OBJECT*>(children.Add(std::move(owned), before));
    child->parent = this;
    child->keeper = nullptr;
    if (!Current() && child->CanBeCurrent()) children.SetCurrent(child);
    return child;
}

std::unique_ptr<UI_WINDOW_OBJECT> UIW_WINDOW::Subtract(UI_WINDOW_OBJECT* child) {
    if (!child || child->parent != this) return nullptr;
    auto owned = children.Subtract(child);
    child->parent = nullptr;
    return std::unique_ptr<UI_WINDOW_OBJECT>(static_cast<UI_WINDOW_OBJECT*>(owned.release()));
}

bool UIW_WINDOW::SetCurrent(UI_WINDOW_OBJECT* child) {
    if (!child || child->parent != this || !child->CanBeCurrent()) return false;
    UI_WINDOW_OBJECT* previous = Current();
    if (previous == child) return true;
    children.SetCurrent(child);
    if (previous) previous->Event(UI_EVENT(S_LOST_FOCUS));
    return true;
}

UI_WINDOW_OBJECT* UIW_WINDOW::Find(const std::function<bool(const UI_WINDOW_OBJECT&)>& test) const {
    for (auto* e = children.First(); e; e = e->Next()) {
        auto* object = static_cast<UI_WINDOW_OBJECT*>(e);
        if (test(*object)) return object;
        if (object->Inherits(ID_WINDOW))
            if (auto* found = static_cast<const UIW_WINDOW*>(object)->Find(test)) return found;
    }
    return nullptr;
}

UI_WINDOW_OBJECT* UIW_WINDOW::Get(int number) const {
    return Find([number](const UI_WINDOW_OBJECT& o) { return o.numberID == number; });
}

UI_WINDOW_OBJECT* UIW_WINDOW::Get(const std::string& name) const {
    return Find([&name](const UI_WINDOW_OBJECT& o) { return o.stringID == name; });
}

}  // namespace zkit
