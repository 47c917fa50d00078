/*
 * Checks the selection list and the picture buttons, mostly by handing events straight to an
 * object instead of going through the window manager. What an object sends in reply lands in the
 * environment's queue, which the tests drain and compare. Bitmaps and the default storage are
 * shared by the whole process, so the fixture resets both after each test. The list keeps a hidden
 * end item behind its real items, and many checks confirm that it stays out of counts, walks and
 * selections.
 */
#include "gui/toolkit/dtbutton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/harness/harness.h"
#include "gui/kit/storage.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

struct Buttons : testing::Test {
    // The body runs before the members are destroyed, so the shared records are dropped while env
    // and the temporary directory still exist.
    ~Buttons() override {
        reset_button_bitmaps();
        reset_default_storage();
    }
    // A click released on the object with modifier keys (S_CTRL, S_SHIFT).
    static void click(UI_WINDOW_OBJECT& object, int modifiers = 0) {
        UI_EVENT e(E_MOUSE);
        // The change bit without the bit for a held button means the left button has just gone up.
        e.rawCode = M_LEFT_CHANGE | modifiers;
        object.Event(e);
    }
    // The states of the items, "1" for down.
    static std::string states(const ZDLIST& list) {
        std::string out;
        // First and Next pass over the end item, so a list of 8 items gives exactly 8 characters.
        for (auto* item = list.First(); item; item = list.Next(item)) out += item->State() ? '1' : '0';
        return out;
    }
    // A list of n items with user flags 0 or 1.
    std::vector<ZDLIST_ITEM*> fill(ZDLIST& list, int n) {
        // The list owns the items; the pointers returned are valid only as long as it keeps them.
        std::vector<ZDLIST_ITEM*> items;
        for (int i = 0; i < n; ++i)
            items.push_back(list.Insert(std::make_unique<ZDLIST_ITEM>(nullptr, "", "", nullptr, -2, -2, 0, 0, 0)));
        return items;
    }
    std::vector<UI_EVENT> queued() {
        std::vector<UI_EVENT> out;
        // Empties the queue as it reads, so a call whose result is dropped discards earlier events
        // before a check.
        UI_EVENT e;
        while (env.events.Get(e, Q_NO_WAIT) == 0) out.push_back(e);
        return out;
    }
    Env env;
    testkit::TempDir dir;
};

TEST_F(Buttons, SelectionRulesOfTheList) {
    ZDLIST list(0, 0, 20, 10);
    auto items = fill(list, 8);
    // Several selections allowed (the list's default user flags 1).
    click(*items[1]);
    click(*items[4]);
    EXPECT_EQ(states(list), "01001000");
    click(*items[4]);
    EXPECT_EQ(states(list), "01000000") << "a click on a selected item deselects it";
    // Item 1 is the nearest selected one before item 6, so items 2 to 6 are switched on.
    click(*items[6], S_SHIFT);
    EXPECT_EQ(states(list), "01111110") << "Shift fills back to the selected item before it";

    // One selection at a time.
    ZDLIST single(0, 0, 20, 10);
    single.userFlags = 0;
    auto one = fill(single, 8);
    click(*one[1]);
    click(*one[3]);
    EXPECT_EQ(states(single), "00010000") << "a plain click leaves only the clicked item";
    // Counting from 0, the run goes from the selected item 3 to the clicked item 6.
    click(*one[6], S_SHIFT);
    EXPECT_EQ(states(single), "00011110") << "items three to seven";
    click(*one[0], S_CTRL);
    EXPECT_EQ(states(single), "10011110") << "Ctrl only toggles";
    single.ForEach(0);
    click(*one[5]);
    click(*one[2], S_SHIFT);
    EXPECT_EQ(states(single), "00111100") << "with none before, forwards to the selected one";
    // The extra argument 1 limits counting and walking to selected items, here 2 to 5, so nothing
    // selected comes before item 2.
    EXPECT_EQ(single.Count(1), 4);
    EXPECT_EQ(single.First(1), one[2]);
    EXPECT_EQ(single.Last(1), one[5]);
    EXPECT_EQ(single.Next(one[2], 1), one[3]);
    EXPECT_EQ(single.Previous(one[2], 1), nullptr);
}

TEST_F(Buttons, TheEndItemStaysLastAndIsNeverAnItem) {
    ZDLIST list(0, 0, 20, 10);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    EXPECT_EQ(list.Add(nullptr, nullptr), nullptr);
    auto items = fill(list, 2);
    // Given an item as position, Add places the new one in front of it, while the current row
    // stays on items[0].
    auto* front = list.Add(items[0], std::make_unique<ZDLIST_ITEM>(nullptr, "", "", nullptr, -2, -2, 0, 0, 0));
    front->text = "c";
    items[0]->text = "b";
    items[1]->text = "a";
    EXPECT_EQ(list.First(), front);
    EXPECT_EQ(list.Current(), items[0]) << "the first item added is the current row";
    EXPECT_EQ(list.Last(), items[1]);
    EXPECT_EQ(list.Next(items[1]), nullptr);
    EXPECT_EQ(list.Count(), 3);
    // The cast picks the base class's Count, which sees 3 items plus the end item.
    EXPECT_EQ(static_cast<UIW_VT_LIST&>(list).Count(), 4) << "the kit list holds the end item too";

    // The texts run c, b, a before the sort, so the order is reversed and items[1] comes first.
    list.SetCompareFunction(compare_texts);
    list.Sort();
    EXPECT_EQ(list.First(), items[1]);
    EXPECT_EQ(list.Element(3), list.EndItem()) << "sorted, the end item is still last";

    // Items added with -2 take the list's events: pressed 19900, double click 19901.
    queued();
    click(*items[1]);
    UI_EVENT twice(L_DOUBLE_SELECT);
    items[0]->Event(twice);
    auto events = queued();
    // Stops the test here on a wrong count, because the lines below index into the vector.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, 19900);
    EXPECT_EQ(events[0].data, items[1]);
    EXPECT_EQ(events[1].type, 19901);
    EXPECT_EQ(items[0]->State(), 1) << "a double click on an unselected item selects it";
    click(*list.EndItem());
    EXPECT_EQ(queued()[0].type, 19902);

    // A target given to the defaults receives the end item's events.
    int seen = 0;
    struct Owner : UIW_WINDOW {
        int* seen;
        explicit Owner(int* s) : UIW_WINDOW(0, 0, 1, 1), seen(s) {}
        int Event(const UI_EVENT& e) override { *seen = e.type; return e.type; }
    } target(&seen);
    // 500 replaces 19902 as the end item's event, and with a target set it goes there instead of
    // to the queue.
    list.SetDefaults(&target, -2, -2, 500, -2, "", "");
    click(*list.EndItem());
    EXPECT_EQ(seen, 500);
    list.ForEach(1);
    EXPECT_EQ(list.Count(1), 3);
    EXPECT_EQ(list.EndItem()->State(), 0);
}

TEST_F(Buttons, BitmapsAreSharedByName) {
    // Each hex digit in a picture row is one pixel, so "1f" becomes the values 1 and 15.
    set_default_storage(std::make_unique<UI_STORAGE>(dir.write("b.zrc",
        "zrc 1\nbitmap ok2 size=2,1 glyph=\"OK\" {\n \"1f\"\n}\nbitmap down size=1,1 {\n \"3\"\n}\n")));
    DTUI_BUTTON a(0, 0, 6, "ok2", "down", "", -2, -2, 0, 0, nullptr);
    DTUI_BUTTON b(0, 0, 6, "ok2", "ok2", "", -2, -2, 0, 0, nullptr);
    EXPECT_EQ(a.upBitmap, b.upBitmap) << "one record for one name";
    EXPECT_EQ(a.bitmap.pixels, (std::vector<unsigned char>{1, 15}));
    // The click turns the button down, and its bitmap changes from the up picture to the down one.
    click(a);
    EXPECT_EQ(a.State(), 1);
    EXPECT_EQ(a.bitmap.pixels, (std::vector<unsigned char>{3}));
    click(b);
    EXPECT_EQ(b.bitmap.pixels, (std::vector<unsigned char>{1, 15})) << "the same picture in both states";
    EXPECT_STREQ(b.BitmapDownName(), "ok2");

    DTUI_BUTTON missing(0, 0, 6, "nothere", "", "", -2, -2, 0, 0, nullptr);
    EXPECT_TRUE(missing.bitmap.pixels.empty());
    EXPECT_EQ(FindBitmap("nothere"), missing.upBitmap) << "a failed load is kept too";
    // 51 characters are too many for a record's name, so the lookup gives the same result as an
    // empty or null name.
    const std::string longName(51, 'x');
    EXPECT_EQ(FindBitmap(longName.c_str()), FindBitmap("")) << "a name the record cannot hold is refused";
    EXPECT_EQ(FindBitmap(longName.c_str()), FindBitmap(nullptr));

    DTUI_BTNOK ok(0, 0, 8);
    DTUI_BTNCANCEL cancel(10, 0, 8);
    DTUI_BTNHELP help(20, 0, 8);
    // The ready-made OK button shares the record already loaded for "ok2" instead of loading its
    // own.
    EXPECT_EQ(ok.upBitmap, a.upBitmap);
    EXPECT_STREQ(ok.ClassName(), "DTUI_BTNOK");
    EXPECT_STREQ(cancel.ClassName(), "DTUI_BTNCANCEL");
    EXPECT_STREQ(help.ClassName(), "UIW_BUTTON");
    // Drops whatever the clicks on a and b queued, so that only the Cancel button's event is
    // counted.
    queued();
    cancel.Select();
    auto events = queued();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, DIALOG_CANCEL);
}

}  // namespace
