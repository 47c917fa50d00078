// The kit's menus: the pull-down menu of a window with its items, each opening a pop-up menu of
// pop-up items, which may open sub-menus of their own. Items are buttons: choosing one calls its
// user function with L_SELECT and, with BTF_SEND_MESSAGE, posts its value.
#pragma once

#include <memory>
#include <string>

#include "gui/kit/widgets.h"

namespace zkit {

class UIW_POP_UP_MENU;

// Menu item flags (mniFlags).
enum : unsigned {
    MNIF_SEPARATOR = 0x1,   // a line between items; never chosen
    MNIF_CHECK_MARK = 0x2,  // choosing toggles a check mark (the selected status)
};

// What the items of both menu kinds share: the menu they open, and the closing of the chain of
// open menus once a choice is made.
class UI_MENU_ITEM : public UIW_BUTTON {
public:
    UI_MENU_ITEM(std::string label, unsigned itemFlags, unsigned buttonFlags, unsigned flags,
                 USER_FUNCTION function, int itemValue);
    ~UI_MENU_ITEM() override;
    // S_ADD_OBJECT / S_SUBTRACT_OBJECT with an item as data go to its menu; finding by number also
    // looks in the menu.
    int Event(const UI_EVENT& event) override;
    void* Information(int request, void* data, int objectId = 0) override;
    // With a menu: opens it. Without: chooses the item and closes every open menu above it.
    int Select() override;

    // Adds an item to the item's menu (made on first use) and answers it.
    UI_MENU_ITEM* Add(std::unique_ptr<UI_MENU_ITEM> item);
    UIW_POP_UP_MENU* Menu() const { return menu_.get(); }
    bool MenuOpen() const;
    void CloseMenu();

    unsigned mniFlags;

private:
    UIW_POP_UP_MENU& OwnMenu();
    std::unique_ptr<UIW_POP_UP_MENU> menu_;  // its parent is this item
};

class UIW_POP_UP_ITEM : public UI_MENU_ITEM {
public:
    UIW_POP_UP_ITEM(std::string label, unsigned itemFlags = 0, unsigned buttonFlags = BTF_NO_TOGGLE,
                    unsigned flags = 0, USER_FUNCTION function = {}, int itemValue = 0);
    const char* ClassName() const override { return "UIW_POP_UP_ITEM"; }
    bool Inherits(int typeId) const override { return typeId == ID_POP_UP_ITEM || UIW_BUTTON::Inherits(typeId); }
};

class UIW_PULL_DOWN_ITEM : public UI_MENU_ITEM {
public:
    UIW_PULL_DOWN_ITEM(std::string label, unsigned itemFlags = 0, USER_FUNCTION function = {}, int itemValue = 0);
    const char* ClassName() const override { return "UIW_PULL_DOWN_ITEM"; }
    bool Inherits(int typeId) const override { return typeId == ID_PULL_DOWN_ITEM || UIW_BUTTON::Inherits(typeId); }
};

// A column of items. Up and Down move (over separators and greyed items), Enter or Right chooses
// or opens the current item, Escape or Left closes; keys go to an open sub-menu first.
class UIW_POP_UP_MENU : public UIW_WINDOW {
public:
    UIW_POP_UP_MENU(int left = 0, int top = 0, unsigned menuFlags = 0, unsigned flags = 0);
    const char* ClassName() const override { return "UIW_POP_UP_MENU"; }
    bool Inherits(int typeId) const override { return typeId == ID_POP_UP_MENU || UIW_WINDOW::Inherits(typeId); }
    int Event(const UI_EVENT& event) override;

    bool open = false;   // shown below or beside its item
    unsigned mnFlags;
};

// The menu line of a window. Left and Right move, Down or Enter opens the current item's menu;
// while a menu is open keys go to it.
class UIW_PULL_DOWN_MENU : public UIW_WINDOW {
public:
    explicit UIW_PULL_DOWN_MENU(int indentation = 0, unsigned flags = 0);
    const char* ClassName() const override { return "UIW_PULL_DOWN_MENU"; }
    bool Inherits(int typeId) const override { return typeId == ID_PULL_DOWN_MENU || UIW_WINDOW::Inherits(typeId); }
    int Event(const UI_EVENT& event) override;

    int indentation;
};

}  // namespace zkit
