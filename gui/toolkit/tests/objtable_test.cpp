/*
 * Checks the table that turns stored class numbers into window objects, together with the numeric
 * fields and user data entries built on it. A test writes a small resource text, reads it through
 * UI_STORAGE, and lets load_stored_window look up each object's class number in the table and call
 * the row's newFunction. Registering a class swaps that function in a table shared by the whole
 * process, so the fixture puts the tables back after each test. The later tests stand apart from
 * the table and cover the user data group, the length limit of its entries, and path_basename.
 */
#include "gui/toolkit/objtable.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/kit/fields.h"
#include "gui/kit/harness/harness.h"
#include "gui/kit/storage.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"
#include "helpers/units.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;

struct ObjectTable : testing::Test {
    // Stored buttons leave their bitmap records behind: forgotten after each test.
    testkit::FreshState fresh;
    ~ObjectTable() override {
        // Registrations outlive the test that made them. Without these resets a later test would
        // still find NewMarked in rows it expects to be untouched.
        ZResetObjectTable();
        ZResetUserTable();
    }
};

TEST_F(ObjectTable, LookupsByIdentifier) {
    const UI_ITEM* table = ZObjectTable();
    // The -1 matters here: it is the value of the row that ends the table, and a lookup must give
    // null for it rather than that end row.
    for (int missing : {3520, 3523, 3525, 3527, 3528, 3530, 3534, 3536, 3537, -1, 0})
        EXPECT_EQ(find_object_row(table, missing), nullptr) << missing;
    // Two numbers with the same creation function count as one class. Registering a class for
    // either of them later changes both rows.
    EXPECT_EQ(find_object_row(table, 3508)->newFunction, find_object_row(table, 3519)->newFunction);
    EXPECT_EQ(find_object_row(table, 3510)->newFunction, find_object_row(table, ID_BUTTON)->newFunction);
    EXPECT_EQ(find_object_row(table, 3529)->newFunction, find_object_row(table, ID_TEXT)->newFunction);
    EXPECT_STREQ(find_object_row(table, 3538)->text, "DTUI_BTNOK");
    EXPECT_STREQ(find_object_row(table, 3504)->text, "DTUI_NUMBER");
    int rows = 0;
    // The table has no stored length; the row with value -1 ends it and is not counted in the 51
    // below. Adding or removing a row means changing that count.
    for (const UI_ITEM* row = table; row->value != -1; ++row) {
        ++rows;
        EXPECT_EQ(row->flags, 0);
        EXPECT_NE(row->newFunction, nullptr) << row->value;
    }
    EXPECT_EQ(rows, 51);
}

// Creation function used as the registered class. It puts "marked " before the stored text, so a
// loaded object shows by its text which function made it. It sets no class number itself, yet the
// test below finds searchID 3538 on its button, so that number comes from the loading.
std::unique_ptr<UI_WINDOW_OBJECT> NewMarked(const char*, const UI_STORAGE*, const StoredObject* stored, const UI_ITEM*,
                                            const UI_USER_TABLE*) {
    auto button = std::make_unique<UIW_BUTTON>(0, 0, 5, "marked " + stored->Text("text"));
    return button;
}

TEST_F(ObjectTable, StoredObjectsTakeTheRowsIdentifierAndRegisteredClassesReplaceTheirStandIns) {
    testkit::TempDir dir;
    // The id values 1 to 5 are the numbers window.Get looks up below; the number after "object" is
    // the class number looked up in the table.
    UI_STORAGE storage(dir.write("res.zrc", "zrc 1\nwindow W {\n  object 3510 id=1 text=\"a\"\n  object 3508 id=2\n"
                                            "  object 3519 id=3\n  object 3504 id=4 text=\"1.5\"\n  object 3538 id=5 text=\"b\"\n}\n"));
    ASSERT_EQ(storage.storageError, 0) << storage.ErrorText();
    {
        // This window lives in its own scope, so it is gone before any class is registered and the
        // second load starts from a new one.
        UIW_WINDOW window;
        ASSERT_TRUE(load_stored_window(window, &storage, "W", ZObjectTable(), &ZUserTable()));
        const struct {
            int number;
            int typeId;
            int kitType;
        } expected[] = {{1, 3510, ID_BUTTON}, {2, 3508, ID_VT_LIST}, {3, 3519, ID_VT_LIST}, {4, 3504, ID_STRING}, {5, 3538, ID_BUTTON}};
        for (const auto& e : expected) {
            UI_WINDOW_OBJECT* object = window.Get(e.number);
            ASSERT_NE(object, nullptr);
            // An object keeps its table number and still answers to its kit type: object 1 has
            // searchID 3510 and also inherits ID_BUTTON.
            EXPECT_EQ(object->searchID, e.typeId);
            EXPECT_TRUE(object->Inherits(e.kitType));
        }
    }
    // The result tells whether a row was found: 3520 has none, so 0 comes back, while 3538 and
    // 3519 have one and give 1.
    EXPECT_EQ(ZRegisterObjectClass(3520, NewMarked), 0);
    EXPECT_EQ(ZRegisterObjectClass(3538, NewMarked), 1);
    EXPECT_EQ(ZRegisterObjectClass(3519, NewMarked), 1);
    // 3508 itself was not registered. Its row changed because it shared its function with 3519.
    EXPECT_EQ(find_object_row(ZObjectTable(), 3508)->newFunction, NewMarked) << "3508 and 3519 share one class";
    UIW_WINDOW window;
    ASSERT_TRUE(load_stored_window(window, &storage, "W", ZObjectTable(), &ZUserTable()));
    // The same stored window loaded again goes through the changed rows: "b" of class 3538 becomes
    // "marked b", while object 1 of the unregistered class 3510 keeps "a".
    EXPECT_EQ(window.Get(5)->text, "marked b");
    EXPECT_EQ(window.Get(5)->searchID, 3538);
    EXPECT_EQ(window.Get(1)->text, "a");
    ZResetObjectTable();
    EXPECT_NE(find_object_row(ZObjectTable(), 3538)->newFunction, NewMarked);
}

TEST_F(ObjectTable, StoredNumericFieldsAreTheProgramsOwnAndTheFieldHelpersSetThem) {
    harness::KitTestEnv<> env;
    // The display unit belongs to the process, not to a field. Resetting it here makes the
    // expected texts independent of earlier tests, and the reset at the end undoes
    // set_default_unit(2).
    reset_units_for_tests();
    testkit::TempDir dir;
    UI_STORAGE storage(dir.write("res.zrc", "zrc 1\nwindow W {\n"
                                            "  object 3502 id=1 at=1,1 width=10 text=\"7\"\n"
                                            "  object 3503 id=2 at=1,2 width=10 wo=0x10\n"
                                            "  object 3504 id=3 at=1,3 width=10\n"
                                            "  object 3505 id=4 at=1,4 width=10\n"
                                            "  object 3506 id=5 at=1,5 width=10\n"
                                            "  object 3513 id=6 at=1,6 width=10\n}\n"));
    ASSERT_EQ(storage.storageError, 0) << storage.ErrorText();
    UIW_WINDOW window;
    ASSERT_TRUE(load_stored_window(window, &storage, "W", ZObjectTable(), &ZUserTable()));
    auto* units2 = dynamic_cast<DTUI_NUMBER_UNITS2*>(window.Get(1));
    auto* units = dynamic_cast<DTUI_NUMBER_UNITS*>(window.Get(2));
    auto* plain = dynamic_cast<DTUI_NUMBER*>(window.Get(3));
    auto* alt = dynamic_cast<DTUI_NUMBER_ALT*>(window.Get(4));
    auto* diameter = dynamic_cast<DTUI_NUMBER_DIAMETER*>(window.Get(5));
    auto* whole = dynamic_cast<DTUI_NUMBER_INT*>(window.Get(6));
    // Each dynamic_cast gives null when the row created a different class, so this one check
    // covers all six classes and guards the dereferences below.
    ASSERT_TRUE(units2 && units && plain && alt && diameter && whole);
    EXPECT_EQ(units2->Text(), "0.000") << "a stored field starts at 0, whatever text it was stored with";
    EXPECT_EQ(whole->Text(), "0");
    EXPECT_EQ(units2->region.Width(), 10);
    EXPECT_EQ(units2->searchID, 3502);
    // The flag comes from wo=0x10 in the stored line of object 2.
    EXPECT_TRUE(units->woFlags & WOF_VIEW_ONLY);

    // The field helpers set and read them as they do kit reals.
    EXPECT_EQ(QuerySetData(units, 25.4), 1);
    // As a double, 25.4f is about 25.3999996 and differs from 25.4. Rounded to float both are
    // equal, so nothing is set and the field keeps its exact 25.4.
    EXPECT_EQ(QuerySetData(units, static_cast<double>(25.4f)), 0) << "compared in single precision";
    EXPECT_EQ(units->GetValue(), 25.4) << "the field holds a double";
    set_default_unit(2);
    EXPECT_EQ(units->Text(), "1.00000");
    EXPECT_EQ(GetFieldReal(units), 25.4f) << "read in millimetres whatever the display unit";
    EXPECT_EQ(GetFieldInt(units), 25);
    // The second argument is the mask that selects the bit, the first gives its new value; both
    // are needed for the field to be cleared.
    SetStatus(units, ZSTATUS_CLEARED, ZSTATUS_CLEARED);
    EXPECT_EQ(units->GetValue(), 0.0);
    EXPECT_EQ(units->Text(), "0.00000") << "cleared to the value 0, not to an empty text";
    EXPECT_EQ(CheckFieldType(whole, FIELD_REAL, 1.0), 1);
    EXPECT_EQ(QuerySetData(whole, 12.0), 1);
    EXPECT_EQ(whole->Text(), "12");
    EXPECT_EQ(QuerySetData(plain, "3.5"), 1) << "a numeric field is a string field too";
    EXPECT_EQ(plain->Text(), "3.5");
    reset_units_for_tests();
}

TEST(UserGroup, ShowsTheEntriesAndGivesThemBackEdited) {
    ZUSER_LIST data;
    data.Add(ZUSER_ENTRY("Customer", "ACME"));
    data.Add(ZUSER_ENTRY("Part", "Housing"));
    data.Add(ZUSER_ENTRY("Long", std::string(70, 'v').c_str()));
    // Width and height 0 let the group size itself: the right edge is 2 * 70 = 140 and the bottom
    // is 3 + 3 entries = 6.
    DTUI_USER_GROUP group(&data, 2, 3, 0, 0, "User data");
    EXPECT_EQ(group.region.right, 140) << "twice the longest value";
    EXPECT_EQ(group.region.bottom, 6) << "one row per entry below the top";
    ASSERT_EQ(group.ChildCount(), 6);
    std::vector<UIW_STRING*> fields;
    for (auto* e = group.First(); e; e = static_cast<UI_WINDOW_OBJECT*>(e->Next()))
        if (e->Inherits(ID_STRING)) fields.push_back(static_cast<UIW_STRING*>(e));
    ASSERT_EQ(fields.size(), 3u);
    // Value fields start at half the right edge, 140 / 2 = 70, and the second entry sits in row 2.
    EXPECT_EQ(fields[1]->region.left, 70);
    EXPECT_EQ(fields[1]->region.top, 2);
    EXPECT_EQ(fields[2]->text.size(), 64u) << "a value is cut to 64 characters in its field";
    // The edit goes into the field and not into data, so "Cover" below proves that GetData reads
    // the fields. The cast is needed because a const pointer does not convert to void*.
    fields[1]->Information(I_SET_TEXT, const_cast<char*>("Cover"));

    ZUSER_LIST back;
    // An entry already in the list shows that GetData replaces the contents instead of adding to
    // them.
    back.Add(ZUSER_ENTRY("old", "entry"));
    ASSERT_EQ(group.GetData(&back), 1);
    std::vector<std::pair<std::string, std::string>> got;
    for (const ZUSER_ENTRY& entry : back) got.emplace_back(entry.Name(), entry.Value());
    // The 70-character value comes back with 64: what the field cut off is lost on the way through
    // the group.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"Customer", "ACME"}, {"Part", "Cover"}, {"Long", std::string(64, 'v')}}));
    EXPECT_EQ(group.GetData(nullptr), 0);
    EXPECT_EQ(group.SetData(nullptr), 0);

    // With a given width of 40 the right edge is 39, and the second child starts at 39 / 2 = 19.
    DTUI_USER_GROUP sized(&data, 0, 0, 40, 5, "Sized");
    EXPECT_EQ(sized.region.right, 39);
    EXPECT_EQ(static_cast<UI_WINDOW_OBJECT*>(sized.First()->Next())->region.left, 19);
}

TEST(UserGroup, EntriesHoldAtMost1023CharactersAndRefuseMore) {
    testkit::CaptureReports reports;
    // A null value is stored as an empty text, so Value() can be compared as a string.
    ZUSER_ENTRY entry(std::string(1023, 'n').c_str(), nullptr);
    EXPECT_EQ(std::string(entry.Name()).size(), 1023u);
    EXPECT_STREQ(entry.Value(), "");
    // An overlong name gives -42 and an error report, and the old 1023 characters stay in place.
    EXPECT_EQ(entry.SetName(std::string(2000, 'n').c_str()), -42);
    EXPECT_EQ(std::string(entry.Name()).size(), 1023u) << "refused, not cut";
    EXPECT_TRUE(reports.error_contains("user data name"));
}

TEST(PathBasename, AfterTheLastSeparator) {
    // Both kinds of slash separate. A text without one comes back whole, one that ends in a
    // separator gives an empty name, and null gives null.
    EXPECT_STREQ(path_basename("c:\\tvk\\texts\\zonedesk.dat"), "zonedesk.dat");
    EXPECT_STREQ(path_basename("/tvk/texts/menuhelp.en"), "menuhelp.en");
    EXPECT_STREQ(path_basename("plain"), "plain");
    EXPECT_STREQ(path_basename("dir\\"), "");
    EXPECT_EQ(path_basename(nullptr), nullptr);
}

}  // namespace
