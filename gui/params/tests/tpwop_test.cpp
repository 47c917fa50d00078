// The identity, type and tool groups and the cutter hook in the operation window itself, driven
// by the user's clicks and keys as an edit goes: a toolpath opened, its fields changed, the type
// chosen in its popup, the hook pressed, OK, and the record stored out of the window.
#include "gui/params/wop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/params/cutterhook.h"
#include "groupdrive.h"
#include "paramtest.h"
#include "testkit/runprog.h"
#include "typecases.h"

namespace {

using namespace zkit;
using namespace groupdrive;

std::vector<std::string> names_of(const std::vector<PG*>& groups) {
    std::vector<std::string> names;
    for (const PG* group : groups) names.push_back(group->stringID);
    return names;
}

TOOLPATH_RECORD toolpath(int type, float body, float corner, const char* description) {
    TOOLPATH_RECORD record;
    record.SetDefaults(type, nullptr, 1, kWildcardReal, kWildcardText);
    record.cutter.body = UNIT_VALUE(body);
    record.cutter.corner = UNIT_VALUE(corner);
    record.cdesc = description;
    record.cppnum = 3;
    // A fixed Z step, no tolerance above the stock allowance and a machining window whose corners
    // increase, which the other groups accept.
    record.zstep.type = 2;
    record.zstep.step = UNIT_VALUE(1.0f);
    record.stock = record.tol;
    record.frame_set.xmin = record.frame_set.ymin = 0;
    record.frame_set.xmax = record.frame_set.ymax = 10;
    return record;
}

struct InTheOperationWindow : paramtest::ParamTest {
    // The window, made once the environment of the hook is set.
    WOP& Window() {
        if (!wop) wop = std::make_unique<WOP>();
        return *wop;
    }
    UI_WINDOW_OBJECT* Field(int number) { return Window().Get(number); }
    // A value typed over a field's text.
    void TypeInto(UI_WINDOW_OBJECT* field, const std::string& text) {
        env.input.Click(*field).Do([field] { static_cast<UIW_STRING*>(field)->DataSet(""); });
        env.input.Type(text).Key(K_ENTER);
    }
    void ClickOk() { env.input.Click(*Field(1)); }
    // What the accepted edit gives the caller's record.
    TOOLPATH_RECORD Stored(const TOOLPATH_RECORD& given) {
        TOOLPATH_RECORD out(given);
        Window().StoreInto(out);
        return out;
    }

    TestZone zone;
    std::unique_ptr<WOP> wop;
};

TEST_F(InTheOperationWindow, TheCommentAndTheTypeChosenInThePopup) {
    const TOOLPATH_RECORD record = toolpath(201, 5, 1, "Bull 10");
    WOP& wop = Window();
    wop.Edit(&record, &zone.project, 1);
    EXPECT_EQ(names_of(wop.GroupsOnShow()), typecases::names(OperationGroupList(record)));
    POPUP_BUTTON& typeButton = dynamic_cast<POPUP_BUTTON&>(*Field(283));
    EXPECT_EQ(typeButton.text, "Z-level roughing");

    TypeInto(Field(82), "Top");
    env.input.Do([&] { EXPECT_EQ(QueryChangeLevel(&wop), CHANGE_LEVEL_TEXT); });
    TpParametersWindow& popup = *typeButton.Window();
    env.input.Click(typeButton).Click(*popup.Get(std::string("TPTFINISH_PLANAR"))).Click(*popup.Get(1));
    env.input.Do([&] {
        EXPECT_EQ(wop.WorkingRecord().type, 301);
        EXPECT_EQ(typeButton.text, "Raster finishing");
        EXPECT_EQ(QueryChangeLevel(&wop), CHANGE_LEVEL_COMPUTE);
        // The page now shows the groups of the new type.
        EXPECT_EQ(names_of(wop.GroupsOnShow()), typecases::names(OperationGroupList(wop.WorkingRecord())));
    });
    ClickOk();
    EXPECT_EQ(wop.DoModal(), 1);
    const TOOLPATH_RECORD stored = Stored(record);
    EXPECT_EQ(stored.type, 301);
    EXPECT_EQ(stored.comment, "Top");
    EXPECT_EQ(stored.cdesc, "Bull 10");
    EXPECT_FLOAT_EQ(stored.cutter.corner.Float(), 1.0f);
}

TEST_F(InTheOperationWindow, ATypeNoButtonStandsForIsStoredAsItIs) {
    // With the new flats the old flat-surfaces type has no button of its own.
    testkit::ScopedEnv flats("TVK_MENU_NEW_FLATS", "on");
    const TOOLPATH_RECORD record = toolpath(205, 5, 5, "");
    WOP& wop = Window();
    wop.Edit(&record, &zone.project, 1);
    ClickOk();
    EXPECT_EQ(wop.DoModal(), 1);
    EXPECT_EQ(Stored(record).type, 205);
}

TEST_F(InTheOperationWindow, ACornerAboveTheBodyIsReenteredBeforeOk) {
    const TOOLPATH_RECORD record = toolpath(201, 2, 3, "");
    WOP& wop = Window();
    wop.Edit(&record, &zone.project, 1);
    std::vector<std::string> lines;
    ClickOk();
    // The rest of the script follows the error window, which is made when it is needed.
    env.input.Do([&] {
        auto* errors = dynamic_cast<ParameterErrorWindow*>(env.windows.First());
        ASSERT_NE(errors, nullptr) << "the error window is in front";
        for (int i = 0; i < errors->Lines()->Count(); ++i) lines.push_back(errors->Lines()->Element(i)->text);
        env.input.Click(*errors->Get(PEW_REENTER));
        // Back in the window: a smaller corner, and OK takes it.
        TypeInto(Field(272), "1");
        ClickOk();
    });
    EXPECT_EQ(wop.DoModal(), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"Error: The corner radius is greater than the body radius."});
    const TOOLPATH_RECORD stored = Stored(record);
    EXPECT_FLOAT_EQ(stored.cutter.body.Float(), 2.0f);
    EXPECT_FLOAT_EQ(stored.cutter.corner.Float(), 1.0f);
}

TEST_F(InTheOperationWindow, TheHookGetsTheToolpathsValuesAndItsReplyIsKept) {
    const std::string stub = testkit::built_program("gui/params/hookstub");
    testkit::ScopedEnv command("TVK_CUTTER_HOOK_COMMAND", (stub + " &TP_CDESC &TP_COMMENT \"&TP_CPPNUM\"").c_str());
    testkit::ScopedEnv flags("HOOK_FLAGS", "2");
    testkit::ScopedEnv reply("HOOKSTUB_REPLY", zone.root.write("reply", "TP_CDESC=Ball 8&TP_CPPNUM=12").c_str());
    TOOLPATH_RECORD record = toolpath(201, 4, 4, "Ball 10; d=8 & more");
    record.comment = "Left side";
    WOP& wop = Window();
    wop.Edit(&record, &zone.project, 1);
    env.input.Click(*Field(290));
    LetHookRun(env.input);
    ClickOk();
    testing::internal::CaptureStdout();
    EXPECT_EQ(wop.DoModal(), 1);
    testing::internal::GetCapturedStdout();

    const std::string replyPath = zone.Dir() + "cutter.out";
    const std::string args = testkit::read_file(replyPath + ".args");
    EXPECT_EQ(args, stub + "\n-o\n" + replyPath + "\nBall 10; d=8 & more\nLeft side\n3\n");
    const TOOLPATH_RECORD stored = Stored(record);
    EXPECT_EQ(stored.cdesc, "Ball 8");
    EXPECT_EQ(stored.cppnum, 12);
    EXPECT_EQ(stored.comment, "Left side");
}

}  // namespace
