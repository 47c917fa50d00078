// Driving the groups of a parameter window as the operation window does: the edit mode, a reset
// and a load, a store into a record, a validation, and reading the fields back.
#pragma once

#include <sys/wait.h>

#include <string>
#include <vector>

#include "gui/kit/harness/harness.h"
#include "gui/kit/object.h"
#include "gui/params/cutterhook.h"
#include "gui/params/inputerr.h"
#include "gui/params/pg.h"
#include "gui/params/tpwindow.h"
#include "model/cfgdbase.h"
#include "model/project.h"
#include "model/toolpath.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace groupdrive {

inline void SetMode(zkit::UI_WINDOW_OBJECT& window, int mode) { window.Information(PGA_SET_EDIT_MODE, &mode); }

// A new edit of the record in that mode: reset, then load.
inline void Edit(zkit::UI_WINDOW_OBJECT& window, TOOLPATH_RECORD& record, int mode = EDIT_MODE_NORMAL) {
    SetMode(window, mode);
    window.Information(PGA_RESET, nullptr);
    window.Information(PGA_LOAD, &record);
}

// The groups stored over a copy of the record.
inline TOOLPATH_RECORD Stored(zkit::UI_WINDOW_OBJECT& window, const TOOLPATH_RECORD& start) {
    TOOLPATH_RECORD out(start);
    window.Information(PGA_STORE, &out);
    return out;
}

// The texts of the errors of a store and a validation of the window's working record.
inline std::vector<std::string> Validate(TpParametersWindow& window) {
    ClearErrors();
    window.Information(PGA_STORE, &window.WorkingRecord());
    window.Information(PGA_VALIDATE, &window.WorkingRecord());
    std::vector<std::string> texts;
    for (INPUT_ERROR* e = input_error_list().First(); e; e = e->Next()) texts.push_back(e->text);
    return texts;
}

inline double ValueOf(zkit::UI_WINDOW_OBJECT* field) {
    double value = 0;
    if (field) field->Information(zkit::I_GET_VALUE, &value);
    return value;
}
inline void SetValue(zkit::UI_WINDOW_OBJECT* field, double value) {
    if (field) field->Information(zkit::I_SET_VALUE, &value);
}
inline bool Selected(const zkit::UI_WINDOW_OBJECT* field) { return field && (field->woStatus & zkit::WOS_SELECTED); }
inline bool Disabled(const zkit::UI_WINDOW_OBJECT* field) { return PG::IsDisabled(field) != 0; }
// Hidden fields are taken out of their group.
inline bool Shown(const zkit::UI_WINDOW_OBJECT* field) { return field && field->parent; }

// A user's change of a field of the group: the change, then the window stores the group and
// reloads them all.
inline void Change(PG& group, zkit::UI_WINDOW_OBJECT* field) {
    group.Event(zkit::UI_EVENT(PG_FIELD_CHANGED, field));
}

// The script lets the cutter hook's process window poll its program until the program has ended
// (the wait leaves it to the window to reap).
inline void LetHookRun(zkit::harness::ScriptedInput& input) {
    input.Advance(CutterHook::kTimerPeriodMs).Do([] {
        const int pid = cutter_hook().Window()->ProcessId();
        siginfo_t info{};
        if (pid > 0) {
            ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
        }
    });
    input.Advance(CutterHook::kTimerPeriodMs);
}

// A new work zone made by the model in a directory of its own, the project of the edits while
// it lives.
struct TestZone {
    TestZone() {
        EXPECT_EQ(zcfg_dbase().Load("menu97.cfg"), 0);
        EXPECT_EQ(project.Create(Dir().c_str(), ZPROJECT_WORKZONE), 0);
        SetCurrentProject(&project);
    }
    ~TestZone() {
        SetCurrentProject(nullptr);
        reset_zcfg_dbase_for_tests();
    }
    TestZone(const TestZone&) = delete;
    TestZone& operator=(const TestZone&) = delete;
    // The zone's directory with its trailing "/".
    std::string Dir() const { return root.file("wz") + "/"; }

    testkit::ScopedEnv zone{"TVKZONE", nullptr};
    testkit::TempDir root;
    ZPROJECT project;
};

}  // namespace groupdrive
