/*
 * Runs the file combo boxes against a temporary directory of small files and compares the entries,
 * the shown text and the stored name. The fixture writes the files first; a test then sets a box's
 * directory, which fills its list, and picks entries by pointer or by name. Notices a box sends
 * land in Target, where a test can count them. The last test builds the boxes from a window
 * description and drives one with queued clicks.
 */
#include "gui/params/zonefile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/viewfiles.h"
#include "gui/params/pg.h"
#include "gui/toolkit/dtfields.h"
#include "paramtest.h"

namespace {

using namespace zkit;

// Keeps the order of the list, so a comparison checks the sorting as well as the entries.
std::vector<std::string> texts_of(ZoneFileComboBox& box) {
    std::vector<std::string> texts;
    for (auto* e = box.List().First(); e; e = static_cast<UI_WINDOW_OBJECT*>(e->Next())) texts.push_back(e->text);
    return texts;
}

// Matches the text as the box shows it: "b.crv" in a curve box, "top" in a view box. Null when no
// entry has that text.
UI_WINDOW_OBJECT* entry_of(ZoneFileComboBox& box, const std::string& text) {
    for (auto* e = box.List().First(); e; e = static_cast<UI_WINDOW_OBJECT*>(e->Next()))
        if (e->text == text) return e;
    return nullptr;
}

// Notes the notices a box sends.
struct Target : UI_WINDOW_OBJECT {
    int Event(const UI_EVENT& event) override {
        seen.emplace_back(event.type, event.data);
        return event.type;
    }
    std::vector<std::pair<int, void*>> seen;
};

struct ZoneFiles : paramtest::ParamTest {
    ZoneFiles() {
        // data/top.trn lies one level down and stays out of the listing of the zone itself, where
        // trn finds c alone.
        for (const char* name : {"a.ccv", "b.crv", "c.trn", "notes.txt", "data/top.trn"}) zone.write(name, "x");
    }
    std::string Dir() const { return zone.str() + "/"; }
    testkit::TempDir zone;
};

TEST_F(ZoneFiles, ABoxListsItsKindsInTextOrderWithNone) {
    const struct {
        const char* extensions;
        std::vector<std::string> texts;
    } cases[] = {
        {"ccv|crv", {"(none)", "a", "b"}},
        {"crv", {"(none)", "b"}},
        {"trn|txt", {"(none)", "c", "notes"}},
        {"dwg", {"(no files)", "(none)"}},
        {"", {"(no files)", "(none)"}},
        // Ten extensions are looked at, no more.
        {"e1|e2|e3|e4|e5|e6|e7|e8|e9|ccv|crv", {"(none)", "a"}},
    };
    // In the last case e1 to e9 and ccv make ten, so crv is the eleventh and b is missing. "(no
    // files)" sorts before "(none)" because a space comes before n.
    for (const auto& c : cases) {
        ZoneFileComboBox box(0, 0, 20, 6);
        ASSERT_EQ(box.SetExtensions(c.extensions), 0);
        box.SetDirectory(Dir().c_str());
        EXPECT_EQ(texts_of(box), c.texts) << c.extensions;
        // The count takes in the entries that are no files: dwg matches nothing and still counts
        // 2.
        EXPECT_EQ(box.ItemCount(), static_cast<int>(c.texts.size()));
    }
    ZoneFileComboBox box(0, 0, 20, 6, 0, 0, "dwg");
    box.SetDirectory(zone.str().c_str());
    EXPECT_EQ(box.Directory(), Dir()) << "a directory ends with its separator";
    EXPECT_TRUE(entry_of(box, "(no files)")->woFlags & WOF_NON_SELECTABLE);
    EXPECT_NE(box.List().ScrollBar(), nullptr);
    // Lists longer than the box holds are refused.
    EXPECT_EQ(box.SetExtensions(std::string(41, 'x').c_str()), -42);
    // A refused call leaves the earlier value in place.
    EXPECT_EQ(box.Extensions(), "dwg");
    EXPECT_EQ(box.SetDirectory(std::string(611, 'd').c_str()), -42);
    EXPECT_EQ(box.Directory(), Dir());
}

TEST_F(ZoneFiles, ACurveBoxShowsExtensionsAndAChoiceGivesTheFullName) {
    DTUI_IMPORTED_CURVE box(0, 0, 20, 6);
    Target group;
    // Set before the list is filled: the single notice counted below shows that filling sends
    // none.
    box.SetNotify(&group, PG_FIELD_CHANGED);
    box.SetDirectory(Dir().c_str());
    EXPECT_EQ(texts_of(box), (std::vector<std::string>{"(none)", "a.ccv", "b.crv"}));
    box.Choose(entry_of(box, "b.crv"));
    ASSERT_NE(box.SelectedName(), nullptr);
    EXPECT_EQ(std::string(box.SelectedName()), Dir() + "b.crv");
    EXPECT_EQ(std::string(static_cast<const char*>(box.Information(ZFB_SELECTION, nullptr))), Dir() + "b.crv");
    EXPECT_TRUE(entry_of(box, "b.crv")->woStatus & WOS_SELECTED);
    EXPECT_FALSE(entry_of(box, "a.ccv")->woStatus & WOS_SELECTED);
    ASSERT_EQ(group.seen.size(), 1u);
    EXPECT_EQ(group.seen[0], std::make_pair(static_cast<int>(PG_FIELD_CHANGED), static_cast<void*>(&box.List())));

    // Takes the full name but shows the part after the directory; null goes back to the entry
    // without a file.
    box.SelectName((Dir() + "a.ccv").c_str());
    EXPECT_EQ(box.text, "a.ccv");
    box.SelectName(nullptr);
    EXPECT_EQ(box.text, "(none)");
    EXPECT_STREQ(box.Selection(), "(none)") << "no file: the box's text";
}

TEST_F(ZoneFiles, TheSameDirectoryTwiceFillsOnce) {
    DTUI_IMPORTED_CURVE box(0, 0, 20, 6);
    box.SetDirectory(Dir().c_str());
    zone.write("d.crv", "x");
    box.SetDirectory(Dir().c_str());
    // These are (none), a.ccv and b.crv; the new d.crv shows only after the refill event, which
    // makes 4.
    EXPECT_EQ(box.ItemCount(), 3) << "not filled again";
    box.Event(UI_EVENT(ZFB_REFILL));
    EXPECT_EQ(box.ItemCount(), 4);
    zone.write("e.crv", "x");
    // Clearing the directory makes the next call with the same path a change, so the list is
    // filled again and e.crv brings it to 5.
    box.SetDirectory(nullptr);
    EXPECT_EQ(box.Directory(), "");
    box.SetDirectory(Dir().c_str());
    EXPECT_EQ(box.ItemCount(), 5);
}

TEST_F(ZoneFiles, TheMultipleEditMarkerIsAnEntryOnlyInMultipleEdit) {
    const struct {
        int mode;
        std::vector<std::string> texts;
        const char* afterSelectingTheMarker;
    } cases[] = {
        {MULTIPLE_EDIT, {"(none)", "**", "a.ccv", "b.crv"}, "**"},
        {EDIT_MODE_NORMAL, {"(none)", "a.ccv", "b.crv"}, "b.crv"},
        {EDIT_MODE_APPLY_MASK, {"(none)", "a.ccv", "b.crv"}, "b.crv"},
    };
    for (const auto& c : cases) {
        SetEditMode(c.mode);
        DTUI_IMPORTED_CURVE box(0, 0, 20, 6);
        SetEditMode(c.mode);  // a new field takes the mode back to normal
        box.SetDirectory(Dir().c_str());
        EXPECT_EQ(texts_of(box), c.texts) << c.mode;
        // b.crv is chosen first, so that a marker which is no entry can be seen to leave the text
        // as it was.
        box.SelectName((Dir() + "b.crv").c_str());
        box.SelectName("**");
        EXPECT_EQ(box.text, c.afterSelectingTheMarker) << c.mode;
    }
    DTUI_IMPORTED_CURVE box(0, 0, 20, 6);
    int mode = MULTIPLE_EDIT;
    box.Information(PGA_SET_EDIT_MODE, &mode);
    EXPECT_EQ(EDIT_MODE(), MULTIPLE_EDIT);
}

TEST_F(ZoneFiles, AChosenViewIsRead) {
    testkit::ScopedEnv zoneDir("TVKZONE", zone.str().c_str());
    testkit::ScopedEnv data("TVKDATA", "data");
    tvk::ViewRecord record{};
    // Ones at 0, 5, 10 and 15 make both matrices the identity; the 5 at a[12] then tells the read
    // matrix from the identity a failed load leaves.
    for (int i = 0; i < 16; ++i) record.a[i] = record.b[i] = i % 5 == 0 ? 1.0f : 0.0f;
    record.a[12] = 5.0f;
    const float pairs[6] = {-1, 2, -3, 4, 0, 6};
    std::copy(std::begin(pairs), std::end(pairs), record.pairs);
    ASSERT_EQ(tvk::view_write("top", record), 0);

    DTUI_VIEW box(0, 0, 20, 6);
    EXPECT_EQ(box.viewState, 2);
    box.SetDirectory((Dir() + "data/").c_str());
    EXPECT_EQ(texts_of(box), (std::vector<std::string>{"(none)", "top"}));
    box.Choose(entry_of(box, "(none)"));
    EXPECT_EQ(box.viewState, 2) << "the entry without a file reads nothing";
    box.Choose(entry_of(box, "top"));
    EXPECT_EQ(box.viewState, 3);
    EXPECT_FLOAT_EQ(box.view.Matrix()[12], 5.0f);
    EXPECT_FLOAT_EQ(box.view.xmax, 2.0f);
    EXPECT_FLOAT_EQ(box.view.z2, 6.0f);

    // A failed load resets the matrix yet shows the name asked for; an empty name shows "(none)".
    // A later load of top still succeeds.
    EXPECT_EQ(box.LoadView("missing"), 5);
    EXPECT_TRUE(box.view.IsIdentity());
    EXPECT_EQ(box.text, "missing");
    EXPECT_EQ(box.LoadView(""), 5);
    EXPECT_EQ(box.text, "(none)");
    EXPECT_EQ(box.LoadView("top"), 0);
}

TEST_F(ZoneFiles, StoredBoxesAreTheirClassesAndAClickChoosesAnEntry) {
    UseWindows(R"(
window TEST_BOXES size=50,12 {
  object 1
  object 3500 id=1 name=BOX_PLAIN at=1,1 size=20,5
  object 3511 id=2 name=BOX_CURVE at=1,3 size=20,5
  object 3522 id=3 name=BOX_VIEW at=25,1 size=20,5
}
)");
    DTUI_WINDOW window("TEST_BOXES", "WIN_TP_PARAMETERS", DTW_WARN_ON_LOAD_ERROR);
    EXPECT_NE(dynamic_cast<ZoneFileComboBox*>(window.Get(1)), nullptr);
    auto* curves = dynamic_cast<DTUI_IMPORTED_CURVE*>(window.Get(2));
    ASSERT_NE(curves, nullptr);
    EXPECT_NE(dynamic_cast<DTUI_VIEW*>(window.Get(3)), nullptr);
    EXPECT_EQ(curves->searchID, PGT_IMPORTED_CURVE);
    Target group;
    curves->SetNotify(&group, PG_FIELD_CHANGED);
    curves->SetDirectory(Dir().c_str());
    env.windows.Add(&window);
    // The first click opens the list, the second takes the entry. Both wait in the queue until
    // Play, and the entry can be looked up here because the directory is already set.
    env.input.Click(*curves).Click(*entry_of(*curves, "a.ccv"));
    env.Play();
    EXPECT_EQ(curves->text, "a.ccv");
    EXPECT_EQ(group.seen.size(), 1u);
    // The window is local, so it is taken out of the environment before it is destroyed.
    env.windows.Subtract(&window);
}

}  // namespace
