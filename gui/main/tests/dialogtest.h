// What the dialog tests of the main window's windows share: the program's own object classes, and
// the boxes answered in turn with what each said kept.
#pragma once

#include <string>
#include <vector>

#include "gui/fixture/windowfixture.h"
#include "gui/main/statbar.h"
#include "gui/main/tests/boxanswers.h"
#include "gui/main/zonelife.h"
#include "gui/toolkit/dtwindow.h"
#include "gui/toolkit/msgbox.h"

void RegisterParameterClasses();

struct DialogClasses {
    DialogClasses() {
        register_main_window_classes();
        register_file_button_classes();
        RegisterParameterClasses();
    }
};

struct DialogTest : WindowFixture {
    DialogTest() { DTUI_WINDOW::errorSystem = &boxes; }
    ~DialogTest() override { DTUI_WINDOW::errorSystem = nullptr; }

    // The next boxes, each answered by the button of that label (closed when it has none); what
    // each said is kept. `main`: the window under them, which is no box.
    void Answer(const std::vector<std::string>& labels, const zkit::UIW_WINDOW* main = nullptr) {
        answer_boxes(env, main, said, labels);
    }
    bool Said(const std::string& part) const {
        for (const std::string& s : said)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }

    DialogClasses classes;
    MSGBOX_ERROR_SYSTEM boxes{nullptr, &env.windows};
    std::vector<std::string> said;
};
