/*
 * Checks how zrc text is read into a UI_STORAGE and how live windows are built from it. Text goes
 * into a temporary folder and a storage is constructed on its path; parsing happens in the
 * constructor, so storageError and ErrorText can be examined straight after. load_stored_window
 * then turns a window's stored objects into kit objects, using a class table and a table of user
 * functions. Both stages are all or nothing: a fault leaves the storage without contents or the
 * window without children. The default storage is shared state, so the test that sets it also
 * resets it.
 */
#include <gtest/gtest.h>

#include "gui/kit/fields.h"
#include "gui/kit/lists.h"
#include "gui/kit/loader.h"
#include "gui/kit/menus.h"
#include "gui/kit/storage.h"
#include "testkit/testkit.h"

namespace zkit {
namespace {

const char* const kGood = R"(zrc 1
# Every kind of line once.
window WIN_TEST at=10,4 size=52,12 help=1201 text="A \"test\" window" {
  object 1
  object UIW_SYSTEM_BUTTON
  object 17 text="Renumber"
  object UIW_PROMPT id=3 name=PMT_FIRST at=2,1 text="First number"   # a prompt
  object 13 id=4 name=STR_FIRST at=20,1 width=10 maxlen=10 text="12"
  object 23 id=5 name=GRP_RANGE at=2,3 size=46,4 text="Range" {
    object 2 id=6 name=RAD_ALL at=1,0 width=14 bt=0x100 text="All"
  }
  object 2 id=1 name=BTN_OK at=8,9 width=12 value=10001 bitmap=ok2 text="OK"
}
bitmap ok2 size=3,2 glyph="OK" {
  "0f0"
  "A1b"
}
icon QUESTION size=2,1 glyph="?" {
  "12"
}
help 1201 "IDH_RENUMBER"
)";

TEST(Storage, ReadsWindowsBitmapsIconsAndHelp) {
    testkit::TempDir dir;
    UI_STORAGE storage(dir.write("res.zrc", kGood));
    ASSERT_EQ(storage.storageError, 0) << storage.ErrorText();
    ASSERT_EQ(storage.WindowNames(), std::vector<std::string>{"WIN_TEST"});
    const StoredObject* window = storage.Window("WIN_TEST");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Text("text"), "A \"test\" window");
    // Counts direct children. RAD_ALL is held by the group, so it appears under children[5] and
    // not among the seven.
    ASSERT_EQ(window->children.size(), 7u);
    EXPECT_EQ(window->children[5].children.size(), 1u);
    EXPECT_EQ(window->children[5].children[0].Number("bt"), 0x100);
    EXPECT_EQ(window->children[3].line, 7);
    EXPECT_EQ(window->children[1].classId, ID_SYSTEM_BUTTON) << "a kit class by name";
    EXPECT_EQ(window->children[3].classId, ID_PROMPT);
    const StoredImage* ok = storage.Bitmap("ok2");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->glyph, "OK");
    // Pixels are stored row after row, one hex digit each and in either case: "0f0" gives 0, 15, 0
    // and "A1b" gives 10, 1, 11.
    EXPECT_EQ(ok->pixels.pixels, (std::vector<unsigned char>{0, 15, 0, 10, 1, 11}));
    EXPECT_NE(storage.Icon("QUESTION"), nullptr);
    // Icons and bitmaps are looked up apart: QUESTION exists as an icon, so asking for a bitmap of
    // that name gives null.
    EXPECT_EQ(storage.Bitmap("QUESTION"), nullptr);
    ASSERT_NE(storage.HelpTopic(1201), nullptr);
    EXPECT_EQ(*storage.HelpTopic(1201), "IDH_RENUMBER");
    EXPECT_EQ(storage.HelpTopic(1202), nullptr);
}

TEST(Storage, AcceptsCrLfAndALastLineWithoutEnd) {
    testkit::TempDir dir;
    // The closing brace is the last character of the file, with no line end after it. The block
    // must still count as closed.
    UI_STORAGE storage(dir.write("res.zrc", "zrc 1\r\nwindow W {\r\n  object 11 text=\"x\"\r\n}"));
    EXPECT_EQ(storage.storageError, 0) << storage.ErrorText();
    ASSERT_NE(storage.Window("W"), nullptr);
}

TEST(Storage, IncludesOtherFilesAndRefusesLoops) {
    testkit::TempDir dir;
    // After C++ escaping the file holds two backslashes, and the quoted name in the zrc text is
    // escaped once more, leaving ..\res.zrc. The name is taken from the folder of the including
    // file, so it leads from sub back to res.zrc.
    dir.write("sub/params.zrc", "zrc 1\nwindow GENERAL {\n}\ninclude \"..\\\\res.zrc\"\n");
    UI_STORAGE looping(dir.write("res.zrc", "zrc 1\ninclude \"sub/params.zrc\"\n"));
    EXPECT_NE(looping.storageError, 0);
    EXPECT_NE(looping.ErrorText().find("includes itself"), std::string::npos) << looping.ErrorText();
    // GENERAL was complete before the loop was met, yet it is not kept: a fault in an included
    // file empties the whole storage.
    EXPECT_EQ(looping.Window("GENERAL"), nullptr);

    // Overwrites the included file without its include line, so the same pair of files now loads.
    dir.write("sub/params.zrc", "zrc 1\nwindow GENERAL {\n}\n");
    UI_STORAGE storage(dir.write("res.zrc", "zrc 1\ninclude \"sub/params.zrc\"\nwindow WIN_MAIN\n"));
    ASSERT_EQ(storage.storageError, 0) << storage.ErrorText();
    // Reading order and alphabetical order give the same list here. WIN_MAIN also shows that a
    // window line may stand without a block.
    EXPECT_EQ(storage.WindowNames(), (std::vector<std::string>{"GENERAL", "WIN_MAIN"}));
    // A stored object remembers the file it was read from, here the included one and not res.zrc,
    // so that a later message can point to the right text.
    EXPECT_NE(storage.Window("GENERAL")->file.find("params.zrc"), std::string::npos);
}

// Damaged text: refused whole, with the line of the first fault.
TEST(Storage, RefusesDamagedTextNamingTheLine) {
    struct Case {
        const char* text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"window W\n", 1, "does not begin with"},
        {"zrc 2\n", 1, "does not begin with"},
        {"", 0, "does not begin with"},
        {"zrc 1\nwindow W {\n  object 11 colour=3\n}\n", 3, "unknown attribute \"colour\""},
        {"zrc 1\nwindow W {\n  object 11 id=3 id=4\n}\n", 3, "given twice"},
        {"zrc 1\nwindow W {\n  object 11 id=x3\n}\n", 3, "bad value"},
        {"zrc 1\nwindow W {\n  object 11 id=99999999999\n}\n", 3, "bad value"},
        {"zrc 1\nwindow W {\n  object 11 at=1\n}\n", 3, "bad value"},
        {"zrc 1\nwindow W {\n  object 11 text=plain\n}\n", 3, "bad value"},
        {"zrc 1\nwindow W {\n  object 11 units=inch\n}\n", 3, "bad value"},
        {"zrc 1\nwindow W {\n  object 11 text=\"open\n}\n", 3, "unterminated"},
        {"zrc 1\nwindow W {\n  object 11 text=\"a\\tb\"\n}\n", 3, "badly escaped"},
        {"zrc 1\nwindow W {\n  object eleven\n}\n", 3, "bad class"},
        {"zrc 1\nwindow W {\n  object DTUI_NUMBER\n}\n", 3, "bad class"},
        {"zrc 1\nwindow W {\n  object\n}\n", 3, "without its class"},
        {"zrc 1\nwindow W {\n  object 11 stray\n}\n", 3, "not an attribute"},
        {"zrc 1\nwindow W {\n  object 23 {\n}\n", 4, "line 2 is not closed"},
        {"zrc 1\nwindow W {\n}\n}\n", 4, "closes no block"},
        {"zrc 1\nobject 11\n", 2, "outside a window"},
        {"zrc 1\nwindow W {\n  window V\n}\n", 3, "inside a block"},
        {"zrc 1\nwindow W\nwindow W\n", 3, "stored twice"},
        {"zrc 1\nwindow W&X\n", 2, "valid name"},
        {"zrc 1\nframe W\n", 2, "unknown line"},
        {"zrc 1\nhelp 0 \"T\"\n", 2, "context from 1"},
        {"zrc 1\nhelp 70000 \"T\"\n", 2, "context from 1"},
        {"zrc 1\nhelp 5 T\n", 2, "quoted topic"},
        {"zrc 1\nhelp 5 \"T\"\nhelp 5 \"U\"\n", 3, "given twice"},
        {"zrc 1\nbitmap b size=2,2 {\n  \"00\"\n}\n", 4, "1 rows, not 2"},
        {"zrc 1\nbitmap b size=2,1 {\n  \"000\"\n}\n", 3, "3 pixels, not 2"},
        {"zrc 1\nbitmap b size=2,1 {\n  \"0g\"\n}\n", 3, "not a hex digit"},
        {"zrc 1\nbitmap b size=1,1 {\n  \"0\"\n  \"0\"\n}\n", 4, "more rows"},
        {"zrc 1\nbitmap b size=0,1 {\n}\n", 2, "bad size"},
        {"zrc 1\nbitmap b {\n}\n", 2, "without its size"},
        {"zrc 1\nicon i size=1,1 shade=2 {\n}\n", 2, "unknown or repeated"},
        {"zrc 1\nbitmap b size=1,1\n", 2, "takes a name"},
        {"zrc 1\ninclude other.zrc\n", 2, "one quoted file name"},
        {"zrc 1\ninclude \"missing.zrc\"\n", 0, "cannot be opened"},
        {"zrc 1\nwindow W\x01\n", 2, "control character"},
    };
    testkit::TempDir dir;
    for (const Case& c : cases) {
        // The same file name is overwritten for each case, so the storage has to be constructed
        // after the write and inside the loop.
        const std::string path = dir.write("bad.zrc", c.text);
        UI_STORAGE storage(path);
        EXPECT_NE(storage.storageError, 0) << c.text;
        // The colons on both sides keep the match exact: ":3: " is not found in ":13: ".
        const std::string where = std::string(":").append(std::to_string(c.line)).append(": ");
        EXPECT_NE(storage.ErrorText().find(where), std::string::npos) << c.text << " -> " << storage.ErrorText();
        EXPECT_NE(storage.ErrorText().find(c.says), std::string::npos) << c.text << " -> " << storage.ErrorText();
        // Several cases hold valid lines ahead of the fault, such as the first window W before its
        // duplicate. Those must be gone as well.
        EXPECT_TRUE(storage.WindowNames().empty());
        EXPECT_TRUE(storage.Bitmaps().empty());
        EXPECT_TRUE(storage.HelpTopics().empty());
    }
}

TEST(Storage, AMissingFileIsAnError) {
    testkit::TempDir dir;
    UI_STORAGE storage(dir.file("none.zrc"));
    EXPECT_NE(storage.storageError, 0);
    EXPECT_NE(storage.ErrorText().find("cannot be opened"), std::string::npos);
}

TEST(Loader, BuildsEveryKitClassWithItsTypeIdAndAttributes) {
    testkit::TempDir dir;
    // Most objects carry their class number as id, which lets the table below find them by class.
    // The text mixes attributes, nested blocks and a bitmap that is declared after the window
    // using it.
    UI_STORAGE storage(dir.write("res.zrc", R"(zrc 1
window WIN_ALL text="All" wn=2 help=7 {
  object 1
  object 7
  object 8
  object 1006
  object 17 text="Title"
  object 1004 {
    object 1003 id=224 text="File" {
      object 19 id=225 text="Open" value=11001 bt=0x200
      object 19 mni=1
    }
  }
  object 1002
  object 11 id=11 text="Prompt" at=1,1
  object 13 id=13 name=STR at=2,2 width=10 text="abc" maxlen=5 user=3 font=1 help=99
  object 12 id=12 width=8 text="2.5" nm=2
  object 15 id=15 size=20,3 text="line" wo=0x10
  object 16 id=16 width=8 text="12:30:15"
  object 5 id=5 text="QUESTION"
  object 1005 id=1005 size=1,5
  object 1009 id=1009 size=40,1 {
    object 2 id=20 text="Tool" bitmap=ok2
  }
  object 1010 id=1010 size=20,5 ls=4 {
    object 2 id=21 text="row"
  }
  object 1008 id=1008 width=20 {
    object 2 id=22 text="first"
    object 2 id=24 text="second"
  }
  object 23 id=23 size=10,4 text="Group" units=mini {
    object 1007 id=1007 size=8,2
  }
  object 2003 id=2003
  object 2 id=2 width=6 text="Press" value=42 userfn=pressed
}
bitmap ok2 size=1,1 {
  "5"
}
)"));
    ASSERT_EQ(storage.storageError, 0) << storage.ErrorText();
    int pressed = 0;
    // Ties the name in userfn=pressed to a function. The counter is captured by reference and is
    // declared ahead of the window, so it outlives the button that calls it.
    UI_USER_TABLE users{{"pressed", [&pressed](UI_WINDOW_OBJECT&, const UI_EVENT&, int code) { ++pressed; return code; }}};
    UIW_WINDOW window;
    std::string error;
    ASSERT_TRUE(load_stored_window(window, &storage, "WIN_ALL", kit_object_table(), &users, &error)) << error;
    EXPECT_EQ(window.stringID, "WIN_ALL");
    EXPECT_EQ(window.text, "All");
    EXPECT_EQ(window.wnFlags, 2u);
    EXPECT_EQ(window.helpContext, 7);
    EXPECT_EQ(window.woStatus & WOS_READ_ERROR, 0u);

    // Pairs an object's number with the type and class name it must have. The last three objects
    // have no id in the text and are found under the kit's own NUMID_ numbers.
    const struct {
        int number;
        int typeId;
        const char* className;
    } expected[] = {
        {11, ID_PROMPT, "UIW_PROMPT"},       {13, ID_STRING, "UIW_STRING"},       {12, ID_REAL, "UIW_REAL"},
        {15, ID_TEXT, "UIW_TEXT"},           {16, ID_TIME, "UIW_TIME"},           {5, ID_ICON, "UIW_ICON"},
        {1005, ID_SCROLL_BAR, "UIW_SCROLL_BAR"}, {1009, ID_TOOL_BAR, "UIW_TOOL_BAR"}, {1010, ID_VT_LIST, "UIW_VT_LIST"},
        {1008, ID_COMBO_BOX, "UIW_COMBO_BOX"}, {23, ID_GROUP, "UIW_GROUP"},       {1007, ID_WINDOW, "UIW_WINDOW"},
        {2003, ID_GEOMETRY_MANAGER, "UI_GEOMETRY_MANAGER"}, {2, ID_BUTTON, "UIW_BUTTON"}, {224, ID_PULL_DOWN_ITEM, "UIW_PULL_DOWN_ITEM"},
        {225, ID_POP_UP_ITEM, "UIW_POP_UP_ITEM"}, {NUMID_SYSTEM, ID_SYSTEM_BUTTON, "UIW_SYSTEM_BUTTON"},
        {NUMID_MAXIMIZE, ID_MAXIMIZE_BUTTON, "UIW_MAXIMIZE_BUTTON"}, {NUMID_MINIMIZE, ID_MINIMIZE_BUTTON, "UIW_MINIMIZE_BUTTON"},
    };
    for (const auto& e : expected) {
        // The number goes in by pointer and the object comes back as the result. The search also
        // enters containers: 1007 lies in group 23, and 225 in the menu of item 224.
        auto* object = static_cast<UI_WINDOW_OBJECT*>(window.Information(I_GET_NUMBERID_OBJECT, const_cast<int*>(&e.number)));
        ASSERT_NE(object, nullptr) << e.number;
        EXPECT_EQ(object->searchID, e.typeId) << e.number;
        EXPECT_STREQ(object->ClassName(), e.className) << e.number;
    }
    auto* field = static_cast<UIW_STRING*>(window.Get("STR"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text, "abc");
    EXPECT_EQ(field->maxLength, 5);
    EXPECT_EQ(field->region.left, 2);
    EXPECT_EQ(field->region.Width(), 10);
    EXPECT_EQ(field->userFlags, 3);
    EXPECT_EQ(field->font, 1);
    EXPECT_EQ(field->helpContext, 99);
    // The text "2.5" has to reach the field's value as well, since DataGet returns the number and
    // not the text.
    EXPECT_FLOAT_EQ(static_cast<UIW_REAL*>(window.Get(12))->DataGet(), 2.5f);
    EXPECT_EQ(static_cast<UIW_TIME*>(window.Get(16))->DataGet(), (UI_TIME{12, 30, 15}));
    EXPECT_TRUE(window.Get(15)->woFlags & WOF_VIEW_ONLY);
    EXPECT_TRUE(window.Get(23)->woFlags & WOF_MINICELL);
    EXPECT_EQ(static_cast<UIW_VT_LIST*>(window.Get(1010))->Count(), 1);
    EXPECT_EQ(static_cast<UIW_VT_LIST*>(window.Get(1010))->lsFlags, 4u);
    auto* combo = static_cast<UIW_COMBO_BOX*>(window.Get(1008));
    // Objects nested in the combo box become entries of its list, and the first one in the text is
    // current after loading.
    EXPECT_EQ(combo->List().Count(), 2);
    EXPECT_EQ(combo->CurrentEntry()->text, "first");
    auto* tool = static_cast<UIW_BUTTON*>(window.Get(20));
    // The name ok2 is resolved when the window is loaded. By then the storage has been read to its
    // end, so the bitmap may follow the window in the text.
    EXPECT_EQ(tool->bitmap.pixels, std::vector<unsigned char>{5});
    const int openId = 225;
    auto* open = static_cast<UIW_BUTTON*>(window.Information(I_GET_NUMBERID_OBJECT, const_cast<int*>(&openId)));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->value, 11001);
    EXPECT_TRUE(open->btFlags & BTF_SEND_MESSAGE);
    auto* file = static_cast<UIW_PULL_DOWN_ITEM*>(window.Get(224));
    ASSERT_NE(file->Menu(), nullptr);
    // Both items land in the menu owned by the pull-down item, including the second one, which has
    // no text.
    EXPECT_EQ(file->Menu()->ChildCount(), 2);
    auto* press = static_cast<UIW_BUTTON*>(window.Get(2));
    EXPECT_EQ(press->value, 42);
    press->Select();
    // One call in all: the function runs on Select, and loading the button has not run it.
    EXPECT_EQ(pressed, 1);
}

TEST(Loader, AWindowThatCannotBeReadStaysEmptyWithTheReadError) {
    testkit::TempDir dir;
    UI_STORAGE storage(dir.write("res.zrc", "zrc 1\nwindow W {\n  object 11 text=\"a\"\n  object 3520\n}\n"
                                            "window U {\n  object 11 userfn=nobody\n}\n"
                                            "window P {\n  object 11 {\n    object 11\n  }\n}\n"
                                            "window M {\n  object 1003 {\n    object 11\n  }\n}\n"));
    ASSERT_EQ(storage.storageError, 0) << storage.ErrorText();
    const struct {
        const char* name;
        const char* says;
    } cases[] = {{"W", "res.zrc:4: no class 3520"}, {"U", "no user function \"nobody\""},
                 {"P", "res.zrc:11: its parent holds no such object"}, {"M", "res.zrc:16: its parent"},
                 {"NONE", "no window NONE"}};
    for (const auto& c : cases) {
        UIW_WINDOW window;
        std::string error;
        EXPECT_FALSE(load_stored_window(window, &storage, c.name, kit_object_table(), nullptr, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(window.woStatus & WOS_READ_ERROR);
        // The first object of W is a valid prompt, but it must not stay behind when the next one
        // fails.
        EXPECT_EQ(window.ChildCount(), 0);
        // The name is set even on failure, and even for NONE, which the storage does not hold.
        EXPECT_EQ(window.stringID, c.name);
    }
    UIW_WINDOW window;
    // A null storage is a read error like the others. The error text may be left out of the call.
    EXPECT_FALSE(load_stored_window(window, nullptr, "W", kit_object_table(), nullptr));
    EXPECT_TRUE(window.woStatus & WOS_READ_ERROR);
}

TEST(Storage, TheDefaultStorageGivesIconsToIconObjects) {
    testkit::TempDir dir;
    // The default storage takes ownership. From here icon objects look up their names in it.
    set_default_storage(std::make_unique<UI_STORAGE>(dir.write("res.zrc", "zrc 1\nicon STOP size=1,1 {\n \"0\"\n}\n")));
    EXPECT_TRUE(UIW_ICON(0, 0, "STOP").Loaded());
    // QUESTION is missing from this storage, so it does not load, although the same name loads at
    // the end of the test when no default storage is set.
    EXPECT_FALSE(UIW_ICON(0, 0, "QUESTION").Loaded());
    // Needed so that later tests in the same process find no storage. The checks before it are
    // EXPECT, which lets the test reach this line even if one of them fails.
    reset_default_storage();
    EXPECT_EQ(default_storage(), nullptr);
    EXPECT_TRUE(UIW_ICON(0, 0, "QUESTION").Loaded());
}

}  // namespace
}  // namespace zkit
