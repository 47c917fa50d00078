/*
 * Runs selection and scrolling for a list of rows, and a drop-down box built on such a list. The
 * list keeps three things in step: the current row, the WOS_SELECTED bits of the rows, and the
 * anchor from which a Shift range is measured. A successful move by key or click passes through
 * ShowCurrent, which corrects the first shown row and then the scroll bar. The combo box holds its
 * entries in a private list subclass, and arrow keys in the open list leave the box's text alone
 * until an entry is chosen.
 */
#include "gui/kit/lists.h"

#include <algorithm>
#include <strings.h>

#include "gui/kit/widgets.h"

namespace zkit {

int compare_texts(const UI_WINDOW_OBJECT& a, const UI_WINDOW_OBJECT& b) {
    return strcasecmp(a.text.c_str(), b.text.c_str());
}

UIW_VT_LIST::UIW_VT_LIST(int left, int top, int width, int height, UI_OBJECT_COMPARE compare,
                         unsigned windowFlags, unsigned flags, unsigned listFlags)
    : UIW_WINDOW(left, top, width, height), lsFlags(listFlags) {
    wnFlags = windowFlags;
    woFlags = flags;
    searchID = ID_VT_LIST;
    SetCompareFunction(std::move(compare));
}

// An empty function must be passed on as empty: wrapped in the lambda it would look set, and the
// next sort would call it and throw. The casts rely on each child being a window object.
void UIW_VT_LIST::SetCompareFunction(UI_OBJECT_COMPARE compare) {
    if (!compare) {
        children.SetCompareFunction({});
        return;
    }
    children.SetCompareFunction([compare = std::move(compare)](const UI_ELEMENT& a, const UI_ELEMENT& b) {
        return compare(static_cast<const UI_WINDOW_OBJECT&>(a), static_cast<const UI_WINDOW_OBJECT&>(b));
    });
}

void UIW_VT_LIST::Sort() { children.Sort(); }

UI_WINDOW_OBJECT* UIW_VT_LIST::Element(int row) const { return static_cast<UI_WINDOW_OBJECT*>(children.Get(row)); }

// ShowCurrent runs at once so that a newly attached bar gets its range and position without
// waiting for the next move.
void UIW_VT_LIST::SetScrollBar(UIW_SCROLL_BAR* bar) {
    scrollBar_ = bar;
    ShowCurrent();
}

// Clears the bit on the other rows in the same pass; a null element therefore deselects the whole
// list.
void UIW_VT_LIST::SelectOnly(UI_WINDOW_OBJECT* element) {
    for (auto* e = First(); e; e = static_cast<UI_WINDOW_OBJECT*>(e->Next())) {
        if (e == element) e->woStatus |= WOS_SELECTED; else e->woStatus &= ~WOS_SELECTED;
    }
}

// Selects the rows between both ends inclusive, in either order, and deselects the rest: from row
// 5 to row 2 leaves exactly rows 2 to 5 selected. When `from` has no row here, the range shrinks
// to `to` alone.
void UIW_VT_LIST::SelectRange(UI_WINDOW_OBJECT* from, UI_WINDOW_OBJECT* to) {
    int a = Index(from), b = Index(to);
    if (a < 0) a = b;
    if (a > b) std::swap(a, b);
    int row = 0;
    for (auto* e = First(); e; e = static_cast<UI_WINDOW_OBJECT*>(e->Next()), ++row) {
        if (row >= a && row <= b) e->woStatus |= WOS_SELECTED; else e->woStatus &= ~WOS_SELECTED;
    }
}

// Scrolls by the least amount that brings the current row into view. With 5 rows shown from row 0,
// moving to row 7 gives a top row of 7 - 5 + 1 = 3, so rows 3 to 7 show.
void UIW_VT_LIST::ShowCurrent() {
    const int row = Index(Current());
    const int shown = VisibleRows();
    if (row >= 0) {
        if (row < topRow) topRow = row;
        else if (row >= topRow + shown) topRow = row - shown + 1;
    }
    // Applied even without a current row, so the top row also comes back into range after rows
    // were removed; a list shorter than its window stays at 0.
    topRow = std::clamp(topRow, 0, std::max(0, Count() - shown));
    if (scrollBar_) scrollBar_->Set(0, std::max(0, Count() - shown), topRow, shown);
}

bool UIW_VT_LIST::SetCurrentRow(UI_WINDOW_OBJECT* element) {
    if (!SetCurrent(element)) return false;
    // In a multiple selection the bits stay as they are, so an arrow key without Shift moves only
    // the current row and the anchor.
    if (!(wnFlags & WNF_SELECT_MULTIPLE)) SelectOnly(element);
    anchor_ = element;
    ShowCurrent();
    return true;
}

void UIW_VT_LIST::ChildClicked(UI_WINDOW_OBJECT& child, const UI_EVENT& event) {
    if (!SetCurrent(&child)) return;
    const bool multiple = wnFlags & WNF_SELECT_MULTIPLE;
    // Modifiers may arrive in the mouse flags or in the shift state, and either one counts.
    const bool ctrl = (event.mouseFlags & MK_CONTROL) || (event.shiftState & S_CTRL);
    const bool shift = (event.mouseFlags & MK_SHIFT) || (event.shiftState & S_SHIFT);
    if (multiple && shift) {
        // The anchor stays put here, so further Shift clicks stretch or shrink the range around
        // the same row.
        SelectRange(anchor_ ? anchor_ : &child, &child);
    } else if (multiple && ctrl) {
        child.woStatus ^= WOS_SELECTED;
        anchor_ = &child;
    } else {
        SelectOnly(&child);
        anchor_ = &child;
    }
    ShowCurrent();
}

int UIW_VT_LIST::Event(const UI_EVENT& event) {
    if (event.type == S_SHOW_CURRENT) {
        ShowCurrent();
        return event.type;
    }
    if (event.type != E_KEY) return UIW_WINDOW::Event(event);
    const int count = Count();
    // Index gives -1 without a current row, so both Up and Down then land on row 0. In an empty
    // list Element finds no row and the key has no effect.
    int row = Index(Current());
    switch (event.key) {
    case K_UP: row = std::max(0, row - 1); break;
    case K_DOWN: row = std::min(count - 1, row + 1); break;
    case K_HOME: row = 0; break;
    case K_END: row = count - 1; break;
    default: return UIW_WINDOW::Event(event);
    }
    UI_WINDOW_OBJECT* target = Element(row);
    if (!target) return event.type;
    // Saved before SetCurrentRow, which moves the anchor to the target; a Shift range needs the
    // old one, and it is put back afterwards.
    UI_WINDOW_OBJECT* from = anchor_;
    if (!SetCurrentRow(target)) return event.type;
    if ((wnFlags & WNF_SELECT_MULTIPLE) && (event.shiftState & S_SHIFT)) {
        SelectRange(from ? from : target, target);
        anchor_ = from ? from : target;
    }
    return event.type;
}

// The combo box's list tells the combo box which entry a click chose.
class UIW_COMBO_BOX::DropList final : public UIW_VT_LIST {
public:
    DropList(UIW_COMBO_BOX& box, int width, int height, UI_OBJECT_COMPARE compare)
        : UIW_VT_LIST(0, 1, width, height, std::move(compare)), box_(box) {}
    // The base class runs first, so the current row and the selection are settled before the box
    // closes and takes over the text.
    void ChildClicked(UI_WINDOW_OBJECT& child, const UI_EVENT& event) override {
        UIW_VT_LIST::ChildClicked(child, event);
        box_.open_ = false;
        box_.text = child.text;
    }

private:
    // The box owns this list, so the reference stays valid for the list's whole life.
    UIW_COMBO_BOX& box_;
};

UIW_COMBO_BOX::UIW_COMBO_BOX(int left, int top, int width, int height, UI_OBJECT_COMPARE compare,
                             unsigned windowFlags, unsigned flags)
    : UIW_WINDOW(left, top, width, height) {
    wnFlags = windowFlags;
    woFlags = flags;
    searchID = ID_COMBO_BOX;
    // The list sits one row below the box's top and gets the remaining height, at least one row: a
    // height of 6 leaves 5 for the list.
    list_ = std::make_unique<DropList>(*this, width, std::max(1, height - 1), std::move(compare));
    list_->parent = this;
}

UIW_COMBO_BOX::~UIW_COMBO_BOX() = default;

UI_WINDOW_OBJECT* UIW_COMBO_BOX::AddEntry(std::unique_ptr<UI_WINDOW_OBJECT> entry) {
    UI_WINDOW_OBJECT* added = list_->Add(std::move(entry));
    list_->Sort();
    // The text follows the current entry, which need not be the one just added.
    if (auto* current = list_->Current()) text = current->text;
    return added;
}

UI_WINDOW_OBJECT* UIW_COMBO_BOX::CurrentEntry() const { return list_->Current(); }

void UIW_COMBO_BOX::Choose(UI_WINDOW_OBJECT* entry) {
    // Closes first, so Enter in an open but empty list still closes it.
    open_ = false;
    if (!entry || !list_->SetCurrentRow(entry)) return;
    text = entry->text;
    // Sent last, so a handler already finds the list closed and the new text and current entry in
    // place.
    entry->Event(UI_EVENT(L_SELECT));
}

void* UIW_COMBO_BOX::Information(int request, void* data, int objectId) {
    switch (request) {
    case I_SET_TEXT: {
        // A copy, because `data` may point into `text` itself, whose buffer this request returns.
        // Null counts as an empty text.
        const std::string wanted = data ? static_cast<const char*>(data) : "";
        text = wanted;
        // The match is exact, including case, and the first one wins. Without a match the box
        // shows the new text while the current entry stays as it was. No L_SELECT is sent from
        // here.
        for (auto* e = list_->First(); e; e = static_cast<UI_WINDOW_OBJECT*>(e->Next()))
            if (e->text == wanted) {
                list_->SetCurrentRow(e);
                break;
            }
        return const_cast<char*>(text.c_str());
    }
    case I_GET_FIRST:
    case I_GET_LAST:
    case I_GET_CURRENT:
        // The entries are children of the inner list, not of the box, so these requests must be
        // answered there.
        return list_->Information(request, data, objectId);
    case I_GET_NUMBERID_OBJECT:
    case I_GET_STRINGID_OBJECT:
        // The box itself is tried first; the entries are searched only when it does not match.
        if (auto* self = UI_WINDOW_OBJECT::Information(request, data, objectId)) return self;
        return list_->Information(request, data, objectId);
    default:
        return UIW_WINDOW::Information(request, data, objectId);
    }
}

int UIW_COMBO_BOX::Event(const UI_EVENT& event) {
    if (woFlags & WOF_NON_SELECTABLE) return event.type;
    switch (event.type) {
    case E_MOUSE:
        if (Clicked(event)) return Event(UI_EVENT(L_SELECT));
        return event.type;
    case L_SELECT:
        // A toggle: a second click or L_SELECT closes the list again and keeps the row reached
        // meanwhile. The entry noted in `before_` is what Escape returns to.
        open_ = !open_;
        before_ = CurrentEntry();
        return event.type;
    case E_KEY:
        break;
    default:
        return UIW_WINDOW::Event(event);
    }
    if (open_) {
        switch (event.key) {
        case K_ENTER: Choose(CurrentEntry()); return event.type;
        case K_ESCAPE:
            open_ = false;
            if (before_ && before_->List()) list_->SetCurrentRow(before_);
            return event.type;
        default: return list_->Event(event);
        }
    }
    switch (event.key) {
    case K_ENTER: return Event(UI_EVENT(L_SELECT));
    case K_UP:
    case K_DOWN: {
        UI_WINDOW_OBJECT* current = CurrentEntry();
        // Without a current entry either arrow starts at the first one. At both ends `next` is
        // null and nothing happens, so there is no wrap-around; each real step goes through Choose
        // and sends L_SELECT.
        UI_ELEMENT* next = !current ? list_->First() : event.key == K_DOWN ? current->Next() : current->Previous();
        if (next) Choose(static_cast<UI_WINDOW_OBJECT*>(next));
        return event.type;
    }
    default:
        return event.type;
    }
}

}  // namespace zkit
