// End to end in the test's process: zonedesk on the harness, where the document generator reaches
// into a work zone's toolpaths. The default comment expression set in the settings dialog is
// evaluated again for every toolpath row, and the cutter hook, pressed in the operation window of
// the main window's edit, gets the toolpath's values as arguments of their own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/kit/window_manager.h"
#include "gui/main/mainwin.h"
#include "gui/main/tests/zdfixture.h"
#include "gui/main/wzinfo.h"
#include "gui/params/tests/groupdrive.h"
#include "gui/params/wop.h"
#include "gui/toolkit/filebutton.h"
#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/tpparams.h"
#include "model/zwzitem.h"
#include "testkit/runprog.h"

namespace {

using namespace zkit;

struct ToolpathTexts : Zonedesk {
    ToolpathTexts() { SetConfig("ASSIST", "off"); }
    void TearDown() override { EXPECT_EQ(env.input.Pending(), 0) << "the program ended before its script"; }

    // A work zone of roughings with these cutter descriptions and comments, made by the model.
    struct Toolpath {
        const char* description;
        const char* comment;
    };
    std::string MadeZone(const std::vector<Toolpath>& toolpaths) {
        const std::string d = start.file("job") + "/";
        EXPECT_EQ(string_table().Open("menu97-1.en"), 0);
        EXPECT_EQ(zcfg_dbase().Load("menu97.cfg"), 0);
        EXPECT_EQ(tp_command_config().Open("tpinfo97.cfg"), 0);
        struct Forget {
            ~Forget() {
                reset_tp_command_config_for_tests();
                reset_zcfg_dbase_for_tests();
                string_table() = STRING_TABLE();
            }
        } forget;
        ZPROJECT made;
        EXPECT_EQ(made.Create(d.c_str(), ZPROJECT_WORKZONE), 0);
        for (const Toolpath& t : toolpaths) {
            auto* details = new ZM_TOOLPATH_DETAILS();
            details->SetDefaults(201, "", 1, kWildcardReal, kWildcardText);
            details->cdesc = t.description;
            details->comment = t.comment;
            made.List().Append(new ZWZ_ITEM(details, ZWZ_TOOLPATH, 1));
        }
        made.List().RenumberToolpaths();
        EXPECT_EQ(made.Save(), 0);
        return d;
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
        env.input.Do([settings] {
            auto* ok = dynamic_cast<UIW_BUTTON*>(settings->Find([](const UI_WINDOW_OBJECT& o) {
                return o.Inherits(ID_BUTTON) && !o.Inherits(ID_SYSTEM_BUTTON) && o.text == "OK";
            }));
            ASSERT_NE(ok, nullptr);
            ok->Select();
        });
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

}  // namespace
