// The fixture of the parameter-window tests: a private installation with its language texts
// loaded, the parameter classes in the object table, a kit test environment, and a resource file
// made of the shipped windows and the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gui/kit/harness/harness.h"
#include "gui/params/pg.h"
#include "gui/toolkit/dtwindow.h"
#include "helpers/strtable.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace paramtest {

struct ParamTest : testing::Test {
    ParamTest() {
        string_table() = STRING_TABLE();
        EXPECT_EQ(string_table().Open("menu97-1.en"), 0);
        EXPECT_EQ(string_table().Open("menu97-2.en"), 0);
        RegisterParameterClasses();
        UseWindows("");
    }
    ~ParamTest() override { string_table() = STRING_TABLE(); }

    // The shipped windows and these ("window ..." blocks) as the resource file.
    void UseWindows(const std::string& windows) {
        const std::string text = "zrc 1\ninclude \"" + install.file("texts/zonedesk.dat") + "\"\n" + windows;
        DTUI_ResourceFile(install.dir().write("test" + std::to_string(++files_) + ".zrc", text).c_str(),
                          DTW_WARN_ON_LOAD_ERROR);
    }
    // More texts, in a language file of the test's own ("[SECTION]\nKEY = text\n...").
    void AddTexts(const std::string& texts) {
        install.dir().write("install/texts/test" + std::to_string(++files_) + ".en", texts);
        EXPECT_EQ(string_table().Open(("test" + std::to_string(files_) + ".en").c_str()), 0);
    }

    testkit::InstallTree install;
    testkit::ScopedEnv lang{"TVKLANG", "en"};
    testkit::FreshState fresh;
    zkit::harness::KitTestEnv<> env;

private:
    int files_ = 0;
};

}  // namespace paramtest
