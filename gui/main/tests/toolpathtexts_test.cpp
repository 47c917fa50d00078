// End to end in the test's process: zonedesk on the harness, where the document generator reaches
// into a work zone's toolpaths. The default comment expression set in the settings dialog is
// evaluated again for every toolpath row, and the cutter hook, pressed in the operation window of
// the main window's edit of a toolpath, gets the toolpath's values as arguments of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/window_manager.h"
#include "gui/main/mainwin.h"
#include "gui/main/tests/zdfixture.h"
#include "gui/main/wzinfo.h"
#include "gui/params/tests/groupdrive.h"
#include "gui/params/wop.h"
#include "gui/toolkit/filebutton.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/zwzitem.h"
#include "testkit/runprog.h"

namespace {

using namespace zkit;

constexpr int kEditToolpathsItem = 241;  // of the Edit menu

struct ToolpathTexts : Zonedesk {
    ToolpathTexts() {
        SetConfig("ASSIST", "off");
        // As in a program whose link leaves out the generator's own install: the start-up does it.
        set_toolpath_expression_evaluator(nullptr);
    }
    void TearDown() override { EXPECT_EQ(env.input.Pending(), 0) << "the program ended before its script"; }

    // A work zone of roughings with these cutter descriptions and comments, made by the model.
    struct Toolpath {
        const char* description;
        const char* comment;
    };
    std::string MadeZone(const std::vector<Toolpath>& toolpaths) {
        const int count = static_cast<int>(toolpaths.size());
        return MakeZone(start.file("job") + "/", count, [&](ZM_TOOLPATH_DETAILS& details, int n) {
            details.cdesc = toolpaths[n].description;
            details.comment = toolpaths[n].comment;
            details.cppnum = 7;
            Acceptable(details);
        });
    }

    static MAIN_WINDOW& Main() { return *main_window(); }
    // The screen's line of a toolpath row, found by the row's number at its start.
    static std::string RowLine(int number) {
        const std::string screen = ScreenText();
        const std::string mark = " " + std::to_string(number) + "   ";
        const std::size_t at = screen.find(mark);
        if (at == std::string::npos) return "";
        const std::size_t begin = screen.rfind('\n', at) + 1;
        return screen.substr(begin, screen.find('\n', at) - begin);
    }
    static std::vector<std::string> ShownComments() {
        std::vector<std::string> texts;
        for (ZWZ_ITEM* item = Main().project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
            texts.emplace_back(item->ToolpathDetails()->Text());
        return texts;
    }
    // A text typed over a field's, as the user does.
    void TypeInto(UI_WINDOW_OBJECT& field, const std::string& text) {
        env.input.Click(field).Do([&field] { field.Information(I_SET_TEXT, const_cast<char*>("")); });
        env.input.Type(text);
    }
};

TEST_F(ToolpathTexts, TheDefaultCommentOfTheSettingsIsEvaluatedForEveryToolpathRow) {
    const std::string d = MadeZone({{"Ball 10", ""}, {"Bull 6", "Walls first"}, {"Flat 4", ""}});
    env.input.Do([&] {
        // Opened with the zone's own default, which is empty.
        EXPECT_EQ(ShownComments(), (std::vector<std::string>{"", "Walls first", ""}));
        EXPECT_NE(RowLine(2).find("Walls first"), std::string::npos) << ScreenText();
    });
    env.input.Send(CMD_WZ_CONFIG).Do([&] {
        CONFIG_WINDOW* settings = Main().configWindow.get();
        ASSERT_EQ(window_manager()->Current(), settings) << ScreenText();
        ASSERT_NE(settings->comment, nullptr);
        // The dialog closes only with a series directory, which this zone has none of yet.
        ASSERT_NE(settings->directories[2], nullptr);
        settings->directories[2]->Information(I_SET_TEXT, const_cast<char*>(start.str().c_str()));
        // The rest of the script follows the dialog, which is made when it is needed.
        TypeInto(*settings->comment, "T&TP_NUM &TP_CDESC");
        Press("OK");
        env.input.Do([&] {
            EXPECT_NE(window_manager()->Current(), Main().configWindow.get()) << ScreenText();
            EXPECT_STREQ(Main().project->Config().DefaultComment(), "T&TP_NUM &TP_CDESC");
            // A toolpath's own comment goes before the default.
            EXPECT_EQ(ShownComments(), (std::vector<std::string>{"T1 Ball 10", "Walls first", "T3 Flat 4"}));
            EXPECT_NE(RowLine(1).find("T1 Ball 10"), std::string::npos) << ScreenText();
            EXPECT_NE(RowLine(2).find("Walls first"), std::string::npos) << ScreenText();
            EXPECT_NE(RowLine(3).find("T3 Flat 4"), std::string::npos) << ScreenText();
        });
        env.input.Send(L_EXIT);
    });
    EXPECT_EQ(Run({"-z", d}), 0);
    EXPECT_NE(testkit::read_file(d + "environ.cfg").find("T&TP_NUM &TP_CDESC"), std::string::npos)
        << "the settings were saved with the zone";
}

TEST_F(ToolpathTexts, TheCutterHookOfTheEditGetsTheToolpathsValuesAsArgumentsOfTheirOwn) {
    const std::string stub = testkit::built_program("gui/params/hookstub");
    testkit::ScopedEnv command("TVK_CUTTER_HOOK_COMMAND", (stub + " &TP_CDESC &TP_COMMENT \"&TP_CPPNUM\"").c_str());
    testkit::ScopedEnv flags("HOOK_FLAGS", "2");
    testkit::ScopedEnv reply("HOOKSTUB_REPLY", home.write("reply", "TP_CDESC=Ball 8&TP_CPPNUM=12").c_str());
    SetConfig("DIRECT UPDATE", "on");
    // Values a shell would split or act on.
    const std::string d = MadeZone({{"Flat 4", ""}, {"Ball 10; d=8 & *", "Left side"}});
    env.input.Do([&] {
        ZWZ_ITEM* second = Main().project->List().Get(2);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(Main().RowOfItem(second), nullptr);
        // The rest of the script follows the windows, which are made when they are needed.
        env.input.Click(*Main().RowOfItem(second));
        // The menu's edit of the selected toolpaths (the Edit button makes a new one).
        Press("Edit");
        env.input.Do([] {
            auto* item = dynamic_cast<UIW_BUTTON*>(GetChildByNumber(main_window(), kEditToolpathsItem));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text, "Edit toolpaths...");
            item->Select();
        });
        env.input.Do([&] {
            WOP& wop = Main().OperationWindow();
            ASSERT_EQ(window_manager()->Current(), &wop) << ScreenText();
            EXPECT_EQ(wop.WorkingRecord().cdesc, "Ball 10; d=8 & *");
            ASSERT_NE(wop.Get(290), nullptr) << "the hook's button";
            env.input.Click(*wop.Get(290));
            groupdrive::LetHookRun(env.input);
            env.input.Click(*wop.Get(1));
            env.input.Do([&] {
                EXPECT_EQ(window_manager()->Current(), &Main()) << ScreenText();
                const ZM_TOOLPATH_DETAILS& edited = *Main().project->List().Get(2)->ToolpathDetails();
                EXPECT_EQ(edited.cdesc, "Ball 8");
                EXPECT_EQ(edited.cppnum, 12);
                EXPECT_EQ(edited.comment, "Left side");
                EXPECT_EQ(Main().project->List().Get(1)->ToolpathDetails()->cdesc, "Flat 4") << "only the edited one";
            });
            env.input.Send(L_EXIT);
        });
    });
    EXPECT_EQ(Run({"-z", d}), 0);
    const std::string replyPath = d + "cutter.out";
    EXPECT_EQ(testkit::read_file(replyPath + ".args"),
              stub + "\n-o\n" + replyPath + "\nBall 10; d=8 & *\nLeft side\n7\n");
}

}  // namespace
