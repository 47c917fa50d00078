#include "gui/kit/object.h"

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

void* UIW_WINDOW::Information(int request, void* data, int objectId) {
    switch (request) {
    case I_GET_NUMBERID_OBJECT:
        if (auto* self = UI_WINDOW_OBJECT::Information(request, data, objectId)) return self;
        return data ? Get(*static_cast<const int*>(data)) : nullptr;
    case I_GET_STRINGID_OBJECT:
        if (auto* self = UI_WINDOW_OBJECT::Information(request, data, objectId)) return self;
        return data ? Get(std::string(static_cast<const char*>(data))) : nullptr;
    case I_GET_FIRST: return First();
    case I_GET_LAST: return Last();
    case I_GET_CURRENT: return Current();
    default: return UI_WINDOW_OBJECT::Information(request, data, objectId);
    }
}

int UIW_WINDOW::Event(const UI_EVENT& event) {
    switch (event.type) {
    case S_ADD_OBJECT: {
        auto* object = static_cast<UI_WINDOW_OBJECT*>(event.data);
        if (object && object->parent == this) SetCurrent(object);
        return event.type;
    }
    case E_KEY:
    case E_MOUSE:
    case E_SYSTEM:
        // Input goes to the current child.
        if (auto* child = Current()) return child->Event(event);
        return event.type;
    default:
        return UI_WINDOW_OBJECT::Event(event);
    }
}

UI_WINDOW_OBJECT* UIW_WINDOW::Add(std::unique_ptr<UI_WINDOW_OBJECT> owned) {
    if (!owned) return nullptr;
    UI_WINDOW_OBJECT* child = children.Add(std::move(owned));
    child->parent = this;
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
