/*
 * Keeps track of which menus are open and turns keys into moves, openings and choices. An item may
 * own one pop-up menu, whose parent pointer leads back to that item, so the chain can be walked
 * both ways. Open state lives in the menus' open flags and is looked up through the current item,
 * so an item must be current for its menu to get keys. Keys pass down from the menu line through
 * the open menus and reach an item as L_SELECT; a choice then climbs the parents and clears the
 * flags.
 */
#include "gui/kit/menus.h"

namespace zkit {

namespace {
bool choosable(const UI_WINDOW_OBJECT* o) {
    return o && o->CanBeCurrent();
}

// The next choosable item of a menu after (or before) the current one, wrapping.
void move_in_menu(UIW_WINDOW& menu, bool forward) {
    const int count = menu.ChildCount();
    UI_ELEMENT* e = menu.Current();
    // At most one full round, so a menu of separators only ends with its current item unchanged.
    // With no current item, forward starts at the first and backward at the last.
    for (int i = 0; i < count; ++i) {
        if (forward) e = e && e->Next() ? e->Next() : menu.First();
        else e = e && e->Previous() ? e->Previous() : menu.Last();
        if (choosable(static_cast<UI_WINDOW_OBJECT*>(e))) {
            menu.SetCurrent(static_cast<UI_WINDOW_OBJECT*>(e));
            return;
        }
    }
}

// The open sub-menu of a menu's current item, if any.
UIW_POP_UP_MENU* open_submenu(const UIW_WINDOW& menu) {
    auto* current = menu.Current();
    if (!current || !current->Inherits(ID_BUTTON)) return nullptr;
    auto* item = dynamic_cast<UI_MENU_ITEM*>(current);
    return item && item->MenuOpen() ? item->Menu() : nullptr;
}
}  // namespace

UI_MENU_ITEM::UI_MENU_ITEM(std::string label, unsigned itemFlags, unsigned buttonFlags, unsigned flags,
                           USER_FUNCTION function, int itemValue)
    : UIW_BUTTON(0, 0, static_cast<int>(label.size()), std::move(label), buttonFlags, flags, std::move(function), itemValue),
      mniFlags(itemFlags) {
    if (mniFlags & MNIF_SEPARATOR) woAdvancedFlags |= WOAF_NON_CURRENT;
}

// Defined here because the header only forward-declares UIW_POP_UP_MENU, and the unique_ptr needs
// the complete type to delete it.
UI_MENU_ITEM::~UI_MENU_ITEM() = default;

UIW_POP_UP_MENU& UI_MENU_ITEM::OwnMenu() {
    if (!menu_) {
        menu_ = std::make_unique<UIW_POP_UP_MENU>();
        // The menu is not in the item's child list; this link alone lets Select and CloseMenu
        // climb from a menu to its item.
        menu_->parent = this;
    }
    return *menu_;
}

UI_MENU_ITEM* UI_MENU_ITEM::Add(std::unique_ptr<UI_MENU_ITEM> item) { return OwnMenu().Add(std::move(item)); }

bool UI_MENU_ITEM::MenuOpen() const { return menu_ && menu_->open; }

void UI_MENU_ITEM::CloseMenu() {
    if (!menu_) return;
    // Closes the deepest menu first: sub->parent is the item that owns the open sub-menu, and it
    // repeats this for its own. Otherwise a sub-menu would still be flagged open when this menu is
    // shown again.
    if (auto* sub = open_submenu(*menu_)) static_cast<UI_MENU_ITEM*>(sub->parent)->CloseMenu();
    menu_->open = false;
}

int UI_MENU_ITEM::Select() {
    if (menu_ && menu_->ChildCount() > 0) {
        // Needed before opening, since open_submenu looks only at the current item. An item whose
        // menu is empty does not get here and is chosen like a plain one.
        BecomeCurrent();
        menu_->open = true;
        if (!choosable(menu_->Current())) move_in_menu(*menu_, true);
        return L_SELECT;
    }
    if (mniFlags & MNIF_SEPARATOR) return E_NONE;
    if (mniFlags & MNIF_CHECK_MARK) woStatus ^= WOS_SELECTED;
    // A choice closes the whole chain: every menu up to the menu line.
    for (UI_WINDOW_OBJECT* menu = parent; menu && menu->Inherits(ID_POP_UP_MENU); ) {
        static_cast<UIW_POP_UP_MENU*>(menu)->open = false;
        // Two steps up per level: from the menu to its item, then to the menu holding that item.
        // The menu line does not inherit ID_POP_UP_MENU, which ends the loop.
        UI_WINDOW_OBJECT* owner = menu->parent;
        menu = owner ? owner->parent : nullptr;
    }
    return UIW_BUTTON::Select();
}

int UI_MENU_ITEM::Event(const UI_EVENT& event) {
    if (event.type == S_ADD_OBJECT || event.type == S_SUBTRACT_OBJECT) {
        auto* item = static_cast<UI_WINDOW_OBJECT*>(event.data);
        if (!item || item == this) return event.type;
        if (event.type == S_SUBTRACT_OBJECT) {
            // Keep ignores an object that is not a direct child of the menu; a removed item stays
            // owned by the menu.
            if (menu_) menu_->Keep(item);
        } else if (dynamic_cast<UI_MENU_ITEM*>(item)) {
            OwnMenu().Adopt(item);
        }
        return event.type;
    }
    return UIW_BUTTON::Event(event);
}

void* UI_MENU_ITEM::Information(int request, void* data, int objectId) {
    if (request == I_GET_NUMBERID_OBJECT || request == I_GET_STRINGID_OBJECT) {
        if (auto* self = UIW_BUTTON::Information(request, data, objectId)) return self;
        return menu_ ? menu_->Information(request, data, objectId) : nullptr;
    }
    return UIW_BUTTON::Information(request, data, objectId);
}

UIW_POP_UP_ITEM::UIW_POP_UP_ITEM(std::string label, unsigned itemFlags, unsigned buttonFlags, unsigned flags,
                                 USER_FUNCTION function, int itemValue)
    : UI_MENU_ITEM(std::move(label), itemFlags, buttonFlags, flags, std::move(function), itemValue) {
    searchID = ID_POP_UP_ITEM;
}

// With itemValue 0 the BTF_SEND_MESSAGE flag is left out, so an item without a value posts none.
UIW_PULL_DOWN_ITEM::UIW_PULL_DOWN_ITEM(std::string label, unsigned itemFlags, USER_FUNCTION function, int itemValue)
    : UI_MENU_ITEM(std::move(label), itemFlags, BTF_NO_TOGGLE | (itemValue ? unsigned{BTF_SEND_MESSAGE} : 0u), 0,
                   std::move(function), itemValue) {
    searchID = ID_PULL_DOWN_ITEM;
}

UIW_POP_UP_MENU::UIW_POP_UP_MENU(int left, int top, unsigned menuFlags, unsigned flags)
    : UIW_WINDOW(left, top, 0, 0), mnFlags(menuFlags) {
    woFlags = flags;
    searchID = ID_POP_UP_MENU;
}

int UIW_POP_UP_MENU::Event(const UI_EVENT& event) {
    if (event.type != E_KEY) return UIW_WINDOW::Event(event);
    if (auto* sub = open_submenu(*this)) {
        // Left is handled here, not passed down, so it closes the sub-menu and whatever is open
        // below it. Escape does go down and closes only the innermost menu.
        if (event.key == K_LEFT) {
            static_cast<UI_MENU_ITEM*>(Current())->CloseMenu();
            return event.type;
        }
        return sub->Event(event);
    }
    switch (event.key) {
    case K_UP: move_in_menu(*this, false); return event.type;
    case K_DOWN: move_in_menu(*this, true); return event.type;
    case K_ENTER:
    case K_RIGHT:
        if (choosable(Current())) Current()->Event(UI_EVENT(L_SELECT));
        return event.type;
    case K_ESCAPE:
    case K_LEFT:
        open = false;
        return event.type;
    default: return event.type;
    }
}

UIW_PULL_DOWN_MENU::UIW_PULL_DOWN_MENU(int indent, unsigned flags) : UIW_WINDOW(0, 0, 0, 1), indentation(indent) {
    woFlags = flags;
    searchID = ID_PULL_DOWN_MENU;
}

int UIW_PULL_DOWN_MENU::Event(const UI_EVENT& event) {
    if (event.type != E_KEY) return UIW_WINDOW::Event(event);
    if (auto* menu = open_submenu(*this)) {
        auto* item = static_cast<UI_MENU_ITEM*>(Current());
        // Left and Right at the top level of an open menu move along the line, keeping it open.
        const bool top = !open_submenu(*menu);
        if (event.key == K_ESCAPE && top) {
            item->CloseMenu();
        } else if ((event.key == K_LEFT || event.key == K_RIGHT) && top) {
            // Close before moving: once another item is current, open_submenu no longer finds the
            // old menu. From the last item, Right wraps to the first choosable one.
            item->CloseMenu();
            move_in_menu(*this, event.key == K_RIGHT);
            Current()->Event(UI_EVENT(L_SELECT));
        } else {
            menu->Event(event);
        }
        return event.type;
    }
    switch (event.key) {
    case K_LEFT: move_in_menu(*this, false); return event.type;
    case K_RIGHT: move_in_menu(*this, true); return event.type;
    case K_DOWN:
    case K_ENTER:
        if (Current()) Current()->Event(UI_EVENT(L_SELECT));
        return event.type;
    default: return event.type;
    }
}

}  // namespace zkit
