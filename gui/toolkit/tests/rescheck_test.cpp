/*
 * Checks ZCheckResources, which takes a resource file already read and the object table and gives
 * back its findings as "path:line: message" texts; an empty list means the file is sound. The
 * first tests write short resource texts with known contents. The Shipped tests then check the
 * installed resource file, load each of its windows the way the program does, and look for the
 * images and help topics the toolkit relies on.
 */
#include "gui/toolkit/rescheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/harness/harness.h"
#include "gui/kit/storage.h"
#include "gui/toolkit/dthelp.h"
#include "gui/toolkit/dtwindow.h"
#include "gui/toolkit/objtable.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;

// Writes the text to a file and checks it. The directory is static, so it stays in place between
// calls, and each call writes the same file name again. The path is handed back because the
// findings begin with it.
std::vector<std::string> check(const std::string& text, std::string* path = nullptr) {
    static testkit::TempDir dir;
    const std::string file = dir.write("res.zrc", text);
    if (path) *path = file;
    return ZCheckResources(UI_STORAGE(file), ZObjectTable());
}

TEST(ResourceCheck, ASoundFileHasNoFindings) {
    // The window uses bitmap ok2 before the file defines it, so a reference may point forward.
    // Nested objects in the group and the menu are accepted too.
    EXPECT_EQ(check(R"(zrc 1
window WIN_RENUMBER class=1007 at=10,4 size=52,12 help=1201 wn=2 {
  object 1
  object 1006
  object 17 text="Renumber"
  object 11 id=3 name=PMT_FIRST at=2,1 width=16 text="First number"
  object 3513 id=4 name=NUM_FIRST at=20,1 width=10 nm=0
  object 23 id=5 name=GRP_RANGE at=2,3 size=46,4 text="Range" {
    object 2 id=6 name=RAD_ALL at=1,0 width=14 bt=0x100 text="All"
  }
  object 3538 id=1 name=BTN_OK at=8,9 width=12 bitmap=ok2
  object 1004 {
    object 1003 id=224 text="File" mni=0 {
      object 19 id=225 text="Open" value=11001
    }
  }
}
bitmap ok2 size=1,1 {
  "0"
}
)"),
              std::vector<std::string>{});
}

TEST(ResourceCheck, FindsUnknownClassesForeignAttributesDuplicateIdsAndMissingBitmaps) {
    std::string path;
    const auto findings = check(R"(zrc 1
window W {
  object 3520 id=1
  object 11 id=2 bt=1 name=A
  object 13 id=2 maxlen=10 value=3 name=A
  object 2 id=3 bitmap=nothing
  object 11 id=4 {
    object 11 id=5
  }
}
window V class=13 ls=1 {
  object 11 id=1
}
)",
                                &path);
    const std::vector<std::string> expected = {
        path + ":3: unknown class 3520",
        path + ":4: attribute \"bt\" is not read by class 11 (UIW_PROMPT)",
        path + ":5: id 2 given twice (also line 4)",
        path + ":5: name A given twice (also line 4)",
        path + ":5: attribute \"value\" is not read by class 13 (UIW_STRING)",
        path + ":6: no bitmap nothing",
        path + ":7: class 11 (UIW_PROMPT) holds no objects",
        path + ":11: a window of class 13 holds no objects",
        path + ":11: attribute \"ls\" is not read by a window",
    };
    EXPECT_EQ(findings, expected);
}

TEST(ResourceCheck, ADamagedFileGivesItsReadError) {
    std::string path;
    const auto findings = check("zrc 1\nwindow W {\n  object 11 colour=1\n}\n", &path);
    // The read error is the sole finding for a file that could not be read.
    EXPECT_EQ(findings, std::vector<std::string>{path + ":3: unknown attribute \"colour\""});
}

// Every window, bitmap, icon and help context of the installation.
struct Shipped : testing::Test {
    ~Shipped() override {
        // The resource file and the object table are held for the whole process and would
        // otherwise carry over into the next test.
        DTUI_ResourceFile_reset();
        ZResetObjectTable();
    }
    const std::string texts = testkit::source_dir() + "/install/texts";
    const std::string file = texts + "/zonedesk.dat";
};

TEST_F(Shipped, TheResourceFileChecksSoundAndEveryWindowLoads) {
    const UI_STORAGE storage(file);
    ASSERT_EQ(storage.storageError, 0) << storage.ErrorText();
    EXPECT_EQ(ZCheckResources(storage, ZObjectTable()), std::vector<std::string>{});

    harness::KitTestEnv<> env;
    DTUI_ResourceFile(file.c_str(), DTW_EXIT_ON_LOAD_ERROR);
    for (const std::string& name : storage.WindowNames()) {
        // Captures what loading prints, so that a failed check below can show the message beside
        // the window's name.
        testing::internal::CaptureStdout();
        DTUI_WINDOW window(name.c_str(), name.c_str(), DTW_WARN_ON_LOAD_ERROR);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(window.woStatus & WOS_READ_ERROR, 0u) << name << ": " << said;
        EXPECT_EQ(ZAddObject(&env.windows, &window), 1) << name;
        // The window ends with this pass of the loop, so it is taken out of env.windows first; no
        // pointer to a destroyed window stays there.
        env.windows.Subtract(&window);
    }
}

TEST_F(Shipped, TheIconsBitmapsAndHelpTopicsTheToolkitNeedsAreThere) {
    const UI_STORAGE storage(file);
    ASSERT_EQ(storage.storageError, 0) << storage.ErrorText();
    for (const char* icon : {"QUESTION", "EXCLAMATION", "ASTERISK", "HAND"}) {
        const StoredImage* image = storage.Icon(icon);
        // The image is dereferenced next, so a missing one has to stop the test here. A record can
        // also exist with an empty glyph, which is checked separately.
        ASSERT_NE(image, nullptr) << icon;
        EXPECT_FALSE(image->glyph.empty()) << icon;
    }
    for (const char* bitmap : {"ok2", "cancel2", "help1"}) {
        const StoredImage* image = storage.Bitmap(bitmap);
        ASSERT_NE(image, nullptr) << bitmap;
        EXPECT_FALSE(image->glyph.empty()) << bitmap;
    }
    const auto topics = help_topics(texts + "/menuhelp.en");
    // With no topics at all the loop below would pass without checking anything.
    EXPECT_FALSE(storage.HelpTopics().empty());
    for (const auto& [context, topic] : storage.HelpTopics())
        EXPECT_NE(std::find(topics.begin(), topics.end(), topic), topics.end()) << context << " " << topic;
}

}  // namespace
