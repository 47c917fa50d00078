/*
 * Keeps elements in a doubly linked list that owns them, with the links and a pointer to the list
 * stored in the elements themselves. Ownership comes in through Add and goes out through Subtract,
 * while Destroy deletes. An element deleted elsewhere unlinks itself, so the list keeps no pointer
 * to it. list_ marks membership; Unlink does not check it and relies on its callers.
 */
#include "gui/kit/list.h"

#include <algorithm>
#include <vector>

namespace zkit {

UI_ELEMENT::~UI_ELEMENT() {
    if (list_) list_->Unlink(this);
}

int UI_ELEMENT::ListIndex() const {
    if (!list_) return -1;
    int index = 0;
    for (const UI_ELEMENT* e = previous_; e; e = e->previous_) ++index;
    return index;
}

void UI_LIST::SetCurrent(UI_ELEMENT* element) {
    // Null clears the current element; an element of another list is ignored.
    if (!element || element->list_ == this) current_ = element;
}

UI_ELEMENT* UI_LIST::Add(std::unique_ptr<UI_ELEMENT> owned, UI_ELEMENT* before) {
    if (!owned) return nullptr;
    UI_ELEMENT* element = owned.release();
    // A position outside this list counts as none, so the element goes to the end.
    if (before && before->list_ != this) before = nullptr;
    element->list_ = this;
    element->next_ = before;
    element->previous_ = before ? before->previous_ : last_;
    if (element->previous_) element->previous_->next_ = element; else first_ = element;
    if (before) before->previous_ = element; else last_ = element;
    ++count_;
    Added(element);
    return element;
}

void UI_LIST::Unlink(UI_ELEMENT* element) {
    if (element->previous_) element->previous_->next_ = element->next_; else first_ = element->next_;
    if (element->next_) element->next_->previous_ = element->previous_; else last_ = element->previous_;
    if (current_ == element) current_ = nullptr;
    element->previous_ = element->next_ = nullptr;
    element->list_ = nullptr;
    --count_;
}

std::unique_ptr<UI_ELEMENT> UI_LIST::Subtract(UI_ELEMENT* element) {
    if (!element || element->list_ != this) return nullptr;
    // Subtracted runs when the list no longer holds the element.
    Unlink(element);
    Subtracted(element);
    return std::unique_ptr<UI_ELEMENT>(element);
}

void UI_LIST::Destroy() {
    while (first_) {
        UI_ELEMENT* element = first_;
        // Clears list_, so the destructor does not unlink a second time.
        Unlink(element);
        delete element;
    }
}

UI_ELEMENT* UI_LIST::Get(int index) const {
    if (index < 0) return nullptr;
    UI_ELEMENT* e = first_;
    while (e && index-- > 0) e = e->next_;
    return e;
}

int UI_LIST::Index(const UI_ELEMENT* element) const {
    return element && element->list_ == this ? element->ListIndex() : -1;
}

UI_ELEMENT* UI_LIST::Find(const std::function<bool(const UI_ELEMENT&)>& test) const {
    for (UI_ELEMENT* e = first_; e; e = e->next_)
        if (test(*e)) return e;
    return nullptr;
}

void UI_LIST::Sort() {
    if (!compare_ || count_ < 2) return;
    std::vector<UI_ELEMENT*> items;
    for (UI_ELEMENT* e = first_; e; e = e->next_) items.push_back(e);
    // Elements that compare equal keep their order.
    std::stable_sort(items.begin(), items.end(),
                     [this](const UI_ELEMENT* a, const UI_ELEMENT* b) { return compare_(*a, *b) < 0; });
    UI_ELEMENT* previous = nullptr;
    for (UI_ELEMENT* e : items) {
        e->previous_ = previous;
        if (previous) previous->next_ = e; else first_ = e;
        previous = e;
    }
    // The last element still has its link from the old order.
    previous->next_ = nullptr;
    last_ = previous;
}

}  // namespace zkit
