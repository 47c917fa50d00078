// The kit's vertical list (elements are window objects, one per row) and the combo box that shows
// one entry and drops its list down to choose another.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "gui/kit/object.h"

namespace zkit {

class UIW_SCROLL_BAR;

// Orders two list elements as window objects.
using UI_OBJECT_COMPARE = std::function<int(const UI_WINDOW_OBJECT&, const UI_WINDOW_OBJECT&)>;
// The kit's text comparison: by text, without regard to case.
int compare_texts(const UI_WINDOW_OBJECT& a, const UI_WINDOW_OBJECT& b);

class UIW_VT_LIST : public UIW_WINDOW {
public:
    UIW_VT_LIST(int left, int top, int width, int height, UI_OBJECT_COMPARE compare = {},
                unsigned windowFlags = 0, unsigned flags = 0, unsigned listFlags = 0);
    const char* ClassName() const override { return "UIW_VT_LIST"; }
    bool Inherits(int typeId) const override { return typeId == ID_VT_LIST || UIW_WINDOW::Inherits(typeId); }
    // Up, Down, Home and End move the current row (Shift extends a multiple selection);
    // S_SHOW_CURRENT scrolls the current row into view; other input goes to the current row.
    int Event(const UI_EVENT& event) override;
    // A click selects the row; with WNF_SELECT_MULTIPLE, Ctrl toggles it and Shift selects the
    // rows from the last plain or Ctrl click to it.
    void ChildClicked(UI_WINDOW_OBJECT& child, const UI_EVENT& event) override;

    // Element at a row counted from 0, and the row of an element (-1 when not held).
    UI_WINDOW_OBJECT* Element(int row) const;
    int Index(const UI_WINDOW_OBJECT* element) const { return children.Index(element); }
    int Count() const { return ChildCount(); }
    void Destroy() { children.Destroy(); topRow = 0; anchor_ = nullptr; }
    // Sorts the rows with the compare function (nothing without one).
    virtual void Sort();
    void SetCompareFunction(UI_OBJECT_COMPARE compare);
    // Makes a row current (and, in a single selection, the only selected one) and shows it.
    bool SetCurrentRow(UI_WINDOW_OBJECT* element);
    // The list's scroll bar (not owned; null: none). Its range follows the rows.
    void SetScrollBar(UIW_SCROLL_BAR* bar);
    UIW_SCROLL_BAR* ScrollBar() const { return scrollBar_; }
    // Rows the list shows at once.
    int VisibleRows() const { return std::max(1, region.Height()); }

    unsigned lsFlags;          // list flags, kept for the painter
    int topRow = 0;            // first row shown

private:
    void SelectOnly(UI_WINDOW_OBJECT* element);
    void SelectRange(UI_WINDOW_OBJECT* from, UI_WINDOW_OBJECT* to);
    void ShowCurrent();

    UIW_SCROLL_BAR* scrollBar_ = nullptr;
    UI_WINDOW_OBJECT* anchor_ = nullptr;  // where a Shift range starts
};

class UIW_COMBO_BOX : public UIW_WINDOW {
public:
    UIW_COMBO_BOX(int left, int top, int width, int height, UI_OBJECT_COMPARE compare = {},
                  unsigned windowFlags = 0, unsigned flags = 0);
    ~UIW_COMBO_BOX() override;
    const char* ClassName() const override { return "UIW_COMBO_BOX"; }
    bool Inherits(int typeId) const override { return typeId == ID_COMBO_BOX || UIW_WINDOW::Inherits(typeId); }
    // Text: the current entry's; setting a text makes the entry of that text current.
    // First, last and current child, and finding by number, answer of the entries.
    void* Information(int request, void* data, int objectId = 0) override;
    // Closed: Up and Down choose the previous or next entry; Enter, a click or L_SELECT open the
    // list. Open: Up and Down move in it, Enter or a click on an entry chooses it, Escape closes.
    // Choosing an entry selects it (its user function gets L_SELECT).
    int Event(const UI_EVENT& event) override;

    // Takes an entry (sorted in when there is a compare function); the first becomes current.
    UI_WINDOW_OBJECT* AddEntry(std::unique_ptr<UI_WINDOW_OBJECT> entry);
    UI_WINDOW_OBJECT* CurrentEntry() const;
    UIW_VT_LIST& List() { return *list_; }
    bool IsOpen() const { return open_; }
    // Makes an entry current, shows its text, closes the list and selects the entry.
    void Choose(UI_WINDOW_OBJECT* entry);

private:
    class DropList;
    std::unique_ptr<UIW_VT_LIST> list_;   // the entries; its parent is the combo box
    bool open_ = false;
    UI_WINDOW_OBJECT* before_ = nullptr;  // current entry when the list opened
};

}  // namespace zkit
