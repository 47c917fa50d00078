// The main window on work zones of the fixture's tree, its boxes answered in turn: the base of the
// tests of its commands.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/fixture/windowfixture.h"
#include "gui/main/mainwin.h"
#include "gui/main/tests/boxanswers.h"
#include "gui/toolkit/filebutton.h"
#include "gui/toolkit/msgbox.h"
#include "model/project.h"
#include "model/zwzlist.h"

struct MainCommands : WindowFixture {
    struct ProgramClasses {
        ProgramClasses() {
            register_main_window_classes();
            register_file_button_classes();
        }
    };

    MainCommands() { DTUI_WINDOW::errorSystem = &boxes; }
    ~MainCommands() override { DTUI_WINDOW::errorSystem = nullptr; }

    // The next boxes, each answered by the button of that label; what each said is kept.
    void Answer(const std::vector<std::string>& labels) { answer_boxes(env, main.get(), said, labels); }
    bool Said(const std::string& part) const {
        for (const std::string& s : said)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }
    // The zone saved and opened in the window, its rows shown.
    void Open(ZPROJECT& made) {
        ASSERT_EQ(made.Save(), 0) << reports.last_error();
        ASSERT_EQ(main->project->Open(nullptr, nullptr, made.ZoneDir(), ZPROJECT_WORKZONE), 0) << reports.last_error();
        env.windows.Add(main.get());
        main->FillView();
    }
    ZWZ_ITEM* Item(int index) const { return main->project->List().Get(index); }
    void Select(std::initializer_list<int> indexes) {
        main->DeselectAll();
        for (int i : indexes) main->RowOfItem(Item(i))->SetState(1);
    }

    ProgramClasses classes;
    MSGBOX_ERROR_SYSTEM boxes{nullptr, &env.windows};
    std::unique_ptr<MAIN_WINDOW> main = std::make_unique<MAIN_WINDOW>();
    std::vector<std::string> said;
};
