#include "gui/toolkit/objtable.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/kit/fields.h"
#include "gui/kit/storage.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;

struct ObjectTable : testing::Test {
    ~ObjectTable() override {
        ZResetObjectTable();
        ZResetUserTable();
    }
};

TEST_F(ObjectTable, LookupsByIdentifier) {
    const UI_ITEM* table = ZObjectTable();
    for (int missing : {3520, 3523, 3525, 3527, 3528, 3530, 3534, 3536, 3537, -1, 0})
        EXPECT_EQ(find_object_row(table, missing), nullptr) << missing;
    EXPECT_EQ(find_object_row(table, 3508)->newFunction, find_object_row(table, 3519)->newFunction);
    EXPECT_EQ(find_object_row(table, 3510)->newFunction, find_object_row(table, ID_BUTTON)->newFunction);
    EXPECT_EQ(find_object_row(table, 3529)->newFunction, find_object_row(table, ID_TEXT)->newFunction);
    EXPECT_STREQ(find_object_row(table, 3538)->text, "DTUI_BTNOK");
    EXPECT_STREQ(find_object_row(table, 3504)->text, "DTUI_NUMBER");
    int rows = 0;
    for (const UI_ITEM* row = table; row->value != -1; ++row) {
        ++rows;
        EXPECT_EQ(row->flags, 0);
        EXPECT_NE(row->newFunction, nullptr) << row->value;
    }
    EXPECT_EQ(rows, 51);
}

std::unique_ptr<UI_WINDOW_OBJECT> NewMarked(const char*, const UI_STORAGE*, const StoredObject* stored, const UI_ITEM*,
                                            const UI_USER_TABLE*) {
    auto button = std::make_unique<UIW_BUTTON>(0, 0, 5, "marked " + stored->Text("text"));
    return button;
}

TEST_F(ObjectTable, StoredObjectsTakeTheRowsIdentifierAndRegisteredClassesReplaceTheirStandIns) {
    testkit::TempDir dir;
    UI_STORAGE storage(dir.write("res.zrc", "zrc 1\nwindow W {\n  object 3510 id=1 text=\"a\"\n  object 3508 id=2\n"
                                            "  object 3519 id=3\n  object 3504 id=4 text=\"1.5\"\n  object 3538 id=5 text=\"b\"\n}\n"));
    ASSERT_EQ(storage.storageError, 0) << storage.ErrorText();
    {
        UIW_WINDOW window;
        ASSERT_TRUE(load_stored_window(window, &storage, "W", ZObjectTable(), &ZUserTable()));
        const struct {
            int number;
            int typeId;
            int kitType;
        } expected[] = {{1, 3510, ID_BUTTON}, {2, 3508, ID_VT_LIST}, {3, 3519, ID_VT_LIST}, {4, 3504, ID_REAL}, {5, 3538, ID_BUTTON}};
        for (const auto& e : expected) {
            UI_WINDOW_OBJECT* object = window.Get(e.number);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->searchID, e.typeId);
            EXPECT_TRUE(object->Inherits(e.kitType));
        }
    }
    EXPECT_EQ(ZRegisterObjectClass(3520, NewMarked), 0);
    EXPECT_EQ(ZRegisterObjectClass(3538, NewMarked), 1);
    EXPECT_EQ(ZRegisterObjectClass(3519, NewMarked), 1);
    EXPECT_EQ(find_object_row(ZObjectTable(), 3508)->newFunction, NewMarked) << "3508 and 3519 share one class";
    UIW_WINDOW window;
    ASSERT_TRUE(load_stored_window(window, &storage, "W", ZObjectTable(), &ZUserTable()));
    EXPECT_EQ(window.Get(5)->text, "marked b");
    EXPECT_EQ(window.Get(5)->searchID, 3538);
    EXPECT_EQ(window.Get(1)->text, "a");
    ZResetObjectTable();
    EXPECT_NE(find_object_row(ZObjectTable(), 3538)->newFunction, NewMarked);
}

TEST(UserGroup, ShowsTheEntriesAndGivesThemBackEdited) {
    ZUSER_DATA data;
    data.Add(ZUSER_ENTRY("Customer", "ACME"));
    data.Add(ZUSER_ENTRY("Part", "Housing"));
    data.Add(ZUSER_ENTRY("Long", std::string(70, 'v').c_str()));
    DTUI_USER_GROUP group(&data, 2, 3, 0, 0, "User data");
    EXPECT_EQ(group.region.right, 140) << "twice the longest value";
    EXPECT_EQ(group.region.bottom, 6) << "one row per entry below the top";
    ASSERT_EQ(group.ChildCount(), 6);
    std::vector<UIW_STRING*> fields;
    for (auto* e = group.First(); e; e = static_cast<UI_WINDOW_OBJECT*>(e->Next()))
        if (e->Inherits(ID_STRING)) fields.push_back(static_cast<UIW_STRING*>(e));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[1]->region.left, 70);
    EXPECT_EQ(fields[1]->region.top, 2);
    EXPECT_EQ(fields[2]->text.size(), 64u) << "a value is cut to 64 characters in its field";
    fields[1]->Information(I_SET_TEXT, const_cast<char*>("Cover"));

    ZUSER_DATA back;
    back.Add(ZUSER_ENTRY("old", "entry"));
    ASSERT_EQ(group.GetData(&back), 1);
    std::vector<std::pair<std::string, std::string>> got;
    for (const ZUSER_ENTRY& entry : back) got.emplace_back(entry.Name(), entry.Value());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"Customer", "ACME"}, {"Part", "Cover"}, {"Long", std::string(64, 'v')}}));
    EXPECT_EQ(group.GetData(nullptr), 0);
    EXPECT_EQ(group.SetData(nullptr), 0);

    DTUI_USER_GROUP sized(&data, 0, 0, 40, 5, "Sized");
    EXPECT_EQ(sized.region.right, 39);
    EXPECT_EQ(static_cast<UI_WINDOW_OBJECT*>(sized.First()->Next())->region.left, 19);
}

TEST(UserGroup, EntriesHoldAtMost1023Characters) {
    ZUSER_ENTRY entry(std::string(2000, 'n').c_str(), nullptr);
    EXPECT_EQ(std::string(entry.Name()).size(), 1023u);
    EXPECT_STREQ(entry.Value(), "");
}

TEST(PathBasename, AfterTheLastSeparator) {
    EXPECT_STREQ(path_basename("c:\\tvk\\texts\\zonedesk.dat"), "zonedesk.dat");
    EXPECT_STREQ(path_basename("/tvk/texts/menuhelp.en"), "menuhelp.en");
    EXPECT_STREQ(path_basename("plain"), "plain");
    EXPECT_STREQ(path_basename("dir\\"), "");
    EXPECT_EQ(path_basename(nullptr), nullptr);
}

}  // namespace
