// What the tests of the strategy groups share: a group of a window by its string id, a record the
// other groups of the operation window accept, and the errors a group's store and validation list.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "gui/params/tpwindow.h"
#include "gui/params/wop.h"
#include "fieldstate.h"
#include "grouptest.h"

namespace strategytest {

inline PG& group_of(TpParametersWindow& window, const char* name) {
    return dynamic_cast<PG&>(*window.Get(std::string(name)));
}

// A group of the page that the operation window shows for its type.
inline PG& shown_group(WOP& wop, const char* name) {
    for (PG* group : wop.GroupsOnShow())
        if (group->stringID == name) return *group;
    ADD_FAILURE() << name << " is not on show";
    return group_of(wop.Page(), name);
}

// The default record of the type with a fixed Z step and no tolerance above the stock allowance,
// which the tolerance and Z-step groups accept.
inline TOOLPATH_RECORD accepted(int type) {
    TOOLPATH_RECORD record = fieldstate::record_of(type);
    record.zstep.type = 2;
    record.zstep.step = UNIT_VALUE(1.0f);
    record.stock = record.tol;
    record.step = record.cutter.body;
    return record;
}

// The texts of the errors of the group stored into the record and validated.
inline std::vector<std::string> errors_of(PG& group, TOOLPATH_RECORD& record) {
    std::vector<std::string> texts;
    for (const grouptest::Error& e : grouptest::validate(group, record)) texts.push_back(e.text);
    return texts;
}

// Each popup loads without a binding fault or a missing text, for records of each type.
inline void expect_popups_bind(std::initializer_list<const char*> names, std::initializer_list<int> types) {
    for (const char* name : names) {
        PgDebugCapture debug;
        TpParametersWindow window(name);
        EXPECT_EQ(window.woStatus & zkit::WOS_READ_ERROR, 0u) << name;
        for (int type : types) {
            TOOLPATH_RECORD record = fieldstate::record_of(type);
            window.Information(PGA_LOAD, &record);
        }
        EXPECT_EQ(debug.Lines(), std::vector<std::string>{}) << name;
    }
}

// A popup button of a group, the window it opens and the groups that window holds.
struct PopupButton {
    const char* group;
    int button;
    const char* popup;
    std::vector<const char*> inside;
};
inline void expect_buttons_open(TpParametersWindow& window, std::initializer_list<PopupButton> buttons) {
    for (const PopupButton& b : buttons) {
        auto& button = dynamic_cast<POPUP_BUTTON&>(*group_of(window, b.group).Get(b.button));
        ASSERT_NE(button.Window(), nullptr) << b.popup;
        EXPECT_EQ(button.Window()->stringID, b.popup);
        for (const char* group : b.inside) EXPECT_NE(button.Window()->Get(std::string(group)), nullptr) << group;
    }
}

inline std::string text_of(const char* key) { return grouptest::text_of(key); }

}  // namespace strategytest
