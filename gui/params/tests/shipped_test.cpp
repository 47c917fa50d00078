// The shipped window resources with the parameter windows' classes in the object table: the file
// checks sound, and every window loads and goes on the screen.
#include <gtest/gtest.h>

#include <string>

#include "gui/kit/storage.h"
#include "gui/params/pg.h"
#include "gui/toolkit/objtable.h"
#include "gui/toolkit/rescheck.h"
#include "paramtest.h"

namespace {

using namespace zkit;

struct Shipped : paramtest::ParamTest {};

TEST_F(Shipped, EveryWindowLoadsWithTheParameterClasses) {
    const UI_STORAGE storage(install.file("texts/zonedesk.dat"));
    ASSERT_EQ(storage.storageError, 0) << storage.ErrorText();
    EXPECT_EQ(ZCheckResources(storage, ZObjectTable()), std::vector<std::string>{});
    DTUI_ResourceFile(storage.Path().c_str(), DTW_WARN_ON_LOAD_ERROR);
    for (const char* name : {"PARAMETER_ERRORS", "DATA_EDIT_WINDOW"})
        EXPECT_NE(storage.Window(name), nullptr) << name;
    for (const std::string& name : storage.WindowNames()) {
        testing::internal::CaptureStdout();
        DTUI_WINDOW window(name.c_str(), "WIN_TP_PARAMETERS", DTW_WARN_ON_LOAD_ERROR);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(window.woStatus & WOS_READ_ERROR, 0u) << name << ": " << said;
        EXPECT_EQ(ZAddObject(&env.windows, &window), 1) << name;
        env.windows.Subtract(&window);
    }
}

}  // namespace
