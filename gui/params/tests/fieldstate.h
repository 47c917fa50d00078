// What the tests of the choice-list groups read and set on fields: values, the selected and
// greyed states, a radio chosen as a click chooses it, and a default record of a type.
#pragma once

#include "gui/kit/fields.h"
#include "gui/params/pg.h"
#include "gui/toolkit/znctools.h"
#include "model/toolpath.h"

namespace fieldstate {

inline double value_of(zkit::UI_WINDOW_OBJECT* field) {
    double v = 0;
    field->Information(zkit::I_GET_VALUE, &v);
    return v;
}
inline void set_value(zkit::UI_WINDOW_OBJECT* field, double v) { field->Information(zkit::I_SET_VALUE, &v); }
inline bool selected(const zkit::UI_WINDOW_OBJECT* field) { return field->woStatus & zkit::WOS_SELECTED; }
inline bool greyed(const zkit::UI_WINDOW_OBJECT* field) { return field->woFlags & zkit::WOF_NON_SELECTABLE; }
inline bool on_show(const PG& group, const zkit::UI_WINDOW_OBJECT* field) { return field->parent == &group; }
// Chosen, the other radios of its group let go.
inline void select_only(zkit::UI_WINDOW_OBJECT* button) { SetFieldStatusInGroup(button, button->parent, 0); }
inline void unselect(zkit::UI_WINDOW_OBJECT* button) { SetStatus(button, 0, ZSTATUS_SELECTED); }

inline TOOLPATH_RECORD record_of(int type) {
    TOOLPATH_RECORD record;
    record.SetDefaults(type, nullptr, 1, kWildcardReal, kWildcardText);
    record.type = type;
    return record;
}

}  // namespace fieldstate
