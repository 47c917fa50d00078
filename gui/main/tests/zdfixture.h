// zonedesk run in the test's process: a fresh copy of the default installation, a HOME and a
// start directory of the test's own, and the kit's harness (null text display of 120 x 40, fake
// clock, scripted input) as the kit's application object that the program's Main takes over.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "gui/kit/harness/harness.h"
#include "gui/kit/paint.h"
#include "gui/kit/window_manager.h"
#include "gui/main/mainwin.h"
#include "gui/main/wintro.h"
#include "gui/toolkit/dso.h"
#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/tpparams.h"
#include "model/zwzitem.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

struct Zonedesk : testing::Test {
    Zonedesk() {
        env.display.columns = 120;
        env.display.lines = 40;
    }

    // Main over the harness with the arguments after the program's name.
    int Run(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), "zonedesk");
        // The input moves to the program's event manager, which goes with the run.
        env.events.Add(&env.input);
        UI_APPLICATION application(&env.display, &env.events, &env.windows, arguments);
        application.attachConsole = [this](const std::string& log) {
            consoleLog = log;
            return false;
        };
        return application.Main();
    }

    // A key of the menu configuration in the installation's copy.
    void SetConfig(const std::string& key, const std::string& value) const {
        const std::string path = install.file("config/menu97.cfg");
        std::string text = testkit::read_file(path);
        const std::size_t at = text.find("\n" + key + " =");
        ASSERT_NE(at, std::string::npos) << key;
        const std::size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end - at - 1, key + " = " + value);
        testkit::write_file(path, text);
    }

    // A work zone made by the model in the directory d and closed again, with roughings, each
    // shaped by `shape` (its index) when given, the first with a sub-toolpath when asked; the
    // installation's settings are read as the program will read them.
    static std::string MakeZone(const std::string& d, int toolpaths,
                                const std::function<void(ZM_TOOLPATH_DETAILS&, int)>& shape = {},
                                bool subToolpath = false) {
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
        for (int n = 0; n < toolpaths; ++n) {
            auto* details = new ZM_TOOLPATH_DETAILS();
            details->SetDefaults(201, "", 1, kWildcardReal, kWildcardText);
            if (shape) shape(*details, n);
            made.List().Append(new ZWZ_ITEM(details, ZWZ_TOOLPATH, 1));
            if (subToolpath && n == 0)
                made.List().Append(new ZWZ_ITEM(new ZM_TOOLPATH_DETAILS(details), ZWZ_SUB_TOOLPATH, 1));
        }
        made.List().RenumberToolpaths();
        EXPECT_EQ(made.Save(), 0);
        return d;
    }

    // A toolpath the operation window's checks accept: a fixed Z step, no tolerance above the
    // stock allowance and a machining window whose corners increase.
    static void Acceptable(ZM_TOOLPATH_DETAILS& details) {
        details.zstep.type = 2;
        details.zstep.step = UNIT_VALUE(1.0f);
        details.stock = details.tol;
        details.frame_set.xmin = details.frame_set.ymin = 0;
        details.frame_set.xmax = details.frame_set.ymax = 10;
    }

    // The screen of the program's window manager while Main runs.
    static std::string ScreenText() {
        std::string text;
        if (zkit::UI_WINDOW_MANAGER* windows = zkit::window_manager())
            for (const std::string& line : zkit::RenderScreen(*windows, 120, 40)) text += line + "\n";
        return text;
    }
    // A block of 40 x 30 x 10 mm in the STL format, its twelve facets.
    static std::string BlockStl() {
        const float x[] = {0, 40}, y[] = {0, 30}, z[] = {0, 10};
        auto corner = [&](int i) {
            return std::to_string(x[i & 1]) + " " + std::to_string(y[(i >> 1) & 1]) + " " + std::to_string(z[(i >> 2) & 1]);
        };
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        std::string stl = "solid block\n";
        for (const auto& f : faces)
            for (const auto& t : {std::array{f[0], f[1], f[2]}, std::array{f[0], f[2], f[3]}}) {
                stl += "facet normal 0 0 0\nouter loop\n";
                for (int i : t) stl += "vertex " + corner(i) + "\n";
                stl += "endloop\nendfacet\n";
            }
        return stl + "endsolid block\n";
    }
    static bool Shows(const std::string& text) { return ScreenText().find(text) != std::string::npos; }

    // The button of that text in the window on top pressed, after checking what it is.
    void Press(const std::string& label, const std::function<void(zkit::UIW_WINDOW&)>& check = {}) {
        env.input.Do([label, check] {
            using namespace zkit;
            UIW_WINDOW* top = window_manager()->Current();
            ASSERT_NE(top, nullptr);
            if (check) check(*top);
            UI_WINDOW_OBJECT* button = top->Find([&](const UI_WINDOW_OBJECT& o) {
                return o.Inherits(ID_BUTTON) && !o.Inherits(ID_SYSTEM_BUTTON) && o.text == label;
            });
            ASSERT_NE(button, nullptr) << label << "\n" << ScreenText();
            static_cast<UIW_BUTTON*>(button)->Select();
        });
    }
    // The chooser's path typed, then its OK.
    void Choose(const std::string& path) {
        env.input.Do([path] {
            MAIN_WINDOW* main = main_window();
            ASSERT_NE(main, nullptr);
            ASSERT_NE(main->chooser, nullptr);
            ASSERT_TRUE(zkit::window_manager()->Holds(&main->chooser->Chooser()));
            main->chooser->Chooser().Selection().Information(zkit::I_SET_TEXT, const_cast<char*>(path.c_str()));
        });
        Press("OK");
    }

    testkit::ScopedEnv tvkzone{"TVKZONE", nullptr};
    testkit::ScopedEnv useHelp{"TVKUSEHELP", nullptr};
    testkit::ScopedEnv menuLog{"TVK_MENU_LOG_LEVEL", nullptr};
    testkit::InstallTree install;
    testkit::TempDir home;
    testkit::ScopedEnv homeVariable{"HOME", home.str().c_str()};
    testkit::TempDir start{true};
    testkit::FreshState fresh;
    zkit::harness::KitTestEnv<> env{zkit::UI_NULL_DISPLAY::Mode::Text};
    std::string consoleLog;  // where the program pointed its console
};
