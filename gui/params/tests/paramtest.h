// The fixture of the parameter-window tests: a private installation with its language texts
// loaded, the parameter classes in the object table, a kit test environment, and a resource file
// made of the shipped windows and the test's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "gui/kit/harness/harness.h"
#include "gui/params/pg.h"
#include "gui/params/pgfields.h"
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

// A table handler that notes the codes it is given; `before` may answer a code first (non-null:
// the table is not asked).
class RecordingHandler : public PG_TABLE_HANDLER {
public:
    explicit RecordingHandler(std::span<const PG_FIELD_ROW> rows) : PG_TABLE_HANDLER(rows) {}
    void* Handle(PG& group, int code, void* argument) override {
        codes.push_back(code);
        if (before)
            if (void* answer = before(group, code, argument)) return answer;
        return PG_TABLE_HANDLER::Handle(group, code, argument);
    }
    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }

    std::vector<int> codes;
    std::function<void*(PG&, int, void*)> before;
};

// The handler of a group, as the test made it.
template <typename Handler>
Handler& handler_of(zkit::UI_WINDOW_OBJECT* group) {
    return *dynamic_cast<Handler*>(dynamic_cast<PG&>(*group).HandlerObject());
}

}  // namespace paramtest
