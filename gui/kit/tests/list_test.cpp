/*
 * Checks a linked list whose elements carry their own links, using an element type that has a name
 * and can count its own destruction. Tests change a list by adding, subtracting, deleting or
 * sorting, then read the names back in link order, so a wrong link shows as a wrong string.
 * Elements enter through unique_ptr and leave through Subtract the same way, so ownership is
 * checked along with order.
 */
#include "gui/kit/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zkit::UI_ELEMENT;
using zkit::UI_LIST;

struct Item : UI_ELEMENT {
    Item(std::string n, int* destroyed = nullptr) : name(std::move(n)), gone(destroyed) {}
    ~Item() override { if (gone) ++*gone; }
    std::string name;
    int* gone;
};

// Walks the list from both ends. The backward walk inserts at the front, so both strings must come
// out equal; a broken Previous link fails here even when the forward order is right.
std::string names(const UI_LIST& list) {
    std::string out;
    for (auto* e = list.First(); e; e = e->Next()) out += static_cast<Item*>(e)->name;
    std::string back;
    for (auto* e = list.Last(); e; e = e->Previous()) back.insert(0, static_cast<Item*>(e)->name);
    EXPECT_EQ(out, back) << "links forward and back disagree";
    return out;
}

TEST(KitList, AnElementDeletedWhileHeldLeavesItsList) {
    UI_LIST list;
    list.Add(std::make_unique<Item>("a"));
    auto* b = list.Add(std::make_unique<Item>("b"));
    list.Add(std::make_unique<Item>("c"));
    list.SetCurrent(b);
    // The list holds b, yet b is deleted directly: the element has to unlink itself, or the list
    // would keep a dangling pointer and delete it again later.
    delete b;
    EXPECT_EQ(names(list), "ac");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Current(), nullptr);
    delete list.First();
    delete list.Last();
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Count(), 0);
}

TEST(KitList, AddInsertSubtractAndIndex) {
    UI_LIST list;
    auto* a = list.Add(std::make_unique<Item>("a"));
    auto* c = list.Add(std::make_unique<Item>("c"));
    // The second argument is the element to insert before: b goes before c, then "0" before a,
    // which gives "0abc" and index 2 for b.
    auto* b = list.Add(std::make_unique<Item>("b"), c);
    list.Add(std::make_unique<Item>("0"), a);
    EXPECT_EQ(names(list), "0abc");
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Index(b), 2);
    EXPECT_EQ(b->ListIndex(), 2);
    EXPECT_EQ(list.Get(3), c);
    EXPECT_EQ(list.Get(4), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);

    list.SetCurrent(b);
    auto taken = list.Subtract(b);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->List(), nullptr);
    EXPECT_EQ(list.Current(), nullptr) << "a subtracted element is no longer current";
    EXPECT_EQ(names(list), "0ac");
    EXPECT_EQ(list.Index(b), -1);
    EXPECT_FALSE(list.Subtract(b)) << "an element not held is refused";

    UI_LIST other;
    other.Add(std::move(taken));
    EXPECT_FALSE(list.Subtract(other.First())) << "an element of another list is refused";
    EXPECT_EQ(names(list), "0ac");
    // An insertion point of another list counts as none: the element goes at the end.
    list.Add(std::make_unique<Item>("z"), other.First());
    EXPECT_EQ(names(list), "0acz");
}

TEST(KitList, DestroyDeletesEveryElementAndSubtractedOnesSurvive) {
    int gone = 0;
    std::unique_ptr<UI_ELEMENT> kept;
    {
        UI_LIST list;
        for (const char* n : {"a", "b", "c"}) list.Add(std::make_unique<Item>(n, &gone));
        // Subtract hands b over to kept, so Destroy counts only a and c (2), the list's end adds d
        // (3), and b goes last (4).
        kept = list.Subtract(list.Get(1));
        list.Destroy();
        EXPECT_EQ(gone, 2);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.First(), nullptr);
        list.Add(std::make_unique<Item>("d", &gone));
    }
    EXPECT_EQ(gone, 3) << "the destructor destroys what is left";
    kept.reset();
    EXPECT_EQ(gone, 4);
}

TEST(KitList, SortIsStableByTheCompareFunction) {
    UI_LIST list([](const UI_ELEMENT& a, const UI_ELEMENT& b) {
        // Compares the first letter only, so c1 and c2 are equal and must keep the order they were
        // added in.
        return static_cast<const Item&>(a).name[0] - static_cast<const Item&>(b).name[0];
    });
    for (const char* n : {"c1", "a1", "b1", "a2", "c2"}) list.Add(std::make_unique<Item>(n));
    list.Sort();
    EXPECT_EQ(names(list), "a1a2b1c1c2");
    EXPECT_EQ(static_cast<Item*>(list.Last())->name, "c2");

    UI_LIST unordered;
    for (const char* n : {"b", "a"}) unordered.Add(std::make_unique<Item>(n));
    unordered.Sort();
    EXPECT_EQ(names(unordered), "ba") << "without a compare function the order stays";
}

}  // namespace
