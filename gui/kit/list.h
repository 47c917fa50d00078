// The kit's list and list element: an intrusive doubly linked list that owns its elements.
// Windows keep their children in one, and the model's lists derive from it.
#pragma once

#include <functional>
#include <memory>

namespace zkit {

class UI_LIST;

class UI_ELEMENT {
public:
    UI_ELEMENT() = default;
    // An element deleted while held takes itself out of its list first.
    virtual ~UI_ELEMENT();
    UI_ELEMENT(const UI_ELEMENT&) = delete;
    UI_ELEMENT& operator=(const UI_ELEMENT&) = delete;

    UI_ELEMENT* Next() const { return next_; }
    UI_ELEMENT* Previous() const { return previous_; }
    // The list that holds the element, or null.
    UI_LIST* List() const { return list_; }
    // Position in its list counted from 0 by walking back; -1 outside a list.
    int ListIndex() const;

private:
    friend class UI_LIST;
    UI_ELEMENT* previous_ = nullptr;  // neighbour towards the first element
    UI_ELEMENT* next_ = nullptr;      // neighbour towards the last element
    UI_LIST* list_ = nullptr;         // holding list (an element is in at most one)
};

// Orders two elements: negative, 0 or positive.
using UI_COMPARE = std::function<int(const UI_ELEMENT&, const UI_ELEMENT&)>;

class UI_LIST {
public:
    UI_LIST() = default;
    explicit UI_LIST(UI_COMPARE compare) : compare_(std::move(compare)) {}
    virtual ~UI_LIST() { Destroy(); }
    UI_LIST(const UI_LIST&) = delete;
    UI_LIST& operator=(const UI_LIST&) = delete;

    UI_ELEMENT* First() const { return first_; }
    UI_ELEMENT* Last() const { return last_; }
    UI_ELEMENT* Current() const { return current_; }
    // Makes a held element (or null) the current one.
    void SetCurrent(UI_ELEMENT* element);

    // Takes the element at the end (or before `before`, a held element); returns it.
    UI_ELEMENT* Add(std::unique_ptr<UI_ELEMENT> element, UI_ELEMENT* before = nullptr);
    template <typename T>
    T* Add(std::unique_ptr<T> element, UI_ELEMENT* before = nullptr) {
        return static_cast<T*>(Add(std::unique_ptr<UI_ELEMENT>(std::move(element)), before));
    }
    // Takes a held element out without destroying it; null when it is not held here.
    std::unique_ptr<UI_ELEMENT> Subtract(UI_ELEMENT* element);
    // Destroys every element.
    void Destroy();

    int Count() const { return count_; }
    // Element at an index counted from 0, or null.
    UI_ELEMENT* Get(int index) const;
    // Index of a held element counted from 0, or -1.
    int Index(const UI_ELEMENT* element) const;
    // First element for which the test is true, or null.
    UI_ELEMENT* Find(const std::function<bool(const UI_ELEMENT&)>& test) const;

    void SetCompareFunction(UI_COMPARE compare) { compare_ = std::move(compare); }
    // Stable sort by the compare function; nothing without one.
    void Sort();

protected:
    // Hooks for derived lists; called after the change.
    virtual void Added(UI_ELEMENT*) {}
    virtual void Subtracted(UI_ELEMENT*) {}

private:
    friend class UI_ELEMENT;
    void Unlink(UI_ELEMENT* element);

    UI_ELEMENT* first_ = nullptr;    // head, owned
    UI_ELEMENT* last_ = nullptr;     // tail
    UI_ELEMENT* current_ = nullptr;  // current element or null
    int count_ = 0;                  // number of elements
    UI_COMPARE compare_;             // order used by Sort, may be empty
};

}  // namespace zkit
