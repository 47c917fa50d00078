// The renumbering dialog: the choice of all toolpaths or a range, the first new number, and the
// check that the new numbers stay clear of those around the range.
#include "gui/main/renumber.h"

#include <cstdlib>
#include <string>

#include "gui/kit/object.h"
#include "gui/params/winhelp.h"
#include "gui/toolkit/znctools.h"
#include "helpers/format.h"

using namespace zkit;

namespace {

constexpr int kDialogFlags = DTW_EXIT_ON_LOAD_ERROR | DTW_CENTER;
constexpr int kNormal = 1;
constexpr int kGreyed = 2;

const char* text_of(const UI_WINDOW_OBJECT* object) { return object ? object->text.c_str() : ""; }
// A missing field or one without leading digits reads as 0. CanClose counts on that: 0 in the
// last-number field means no upper end, and 0 in the first-number field means none was given.
int number_of(const UI_WINDOW_OBJECT* field) { return static_cast<int>(std::strtol(text_of(field), nullptr, 10)); }
bool is_selected(const UI_WINDOW_OBJECT* button) { return button && (button->woStatus & WOS_SELECTED); }
void set_selected(UI_WINDOW_OBJECT* button, bool on) {
    SetStatus(button, on ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED);
}

}  // namespace

RENUMBER_WINDOW::RENUMBER_WINDOW() : DTUI_MODAL_DIALOG("WIN_RENUMBER", "WIN_RENUM", kDialogFlags) {
    fromPrompt = Get(11);
    toPrompt = Get(12);
    from = Get(9);
    to = Get(8);
    first = Get(7);
    all = Get(3);
    specified = Get(4);
    // The two buttons report through Event, which greys or frees the range. The events are tied to
    // the pointers looked up above, so the lookups have to come first.
    ZSetMessage(all, RENUM_ALL_EVENT, 1);
    ZSetMessage(specified, RENUM_SPECIFIED_EVENT, 1);
    SetTextGroups();
    // The greyed range and the selected "all" button must agree. This is also the state that
    // remains when Set gets a null range.
    SetRangeState(kGreyed);
    set_selected(all, true);
    set_selected(specified, false);
}

void RENUMBER_WINDOW::SetButtons() {
    DTUI_MODAL_DIALOG::SetButtons();
    SetObjectText(this, Text("TTL_WIN_RENUM"));
    const struct {
        int id;
        const char* key;
    } texts[] = {{1, "GRP_RENUMBER"}, {5, "GRP_ADVANCED"}, {11, "PMT_FROM"},    {12, "PMT_TO"},
                 {6, "PMT_FIRSTNO"},  {3, "RAD_ALL"},      {4, "RAD_SPECIFIED"}};
    for (const auto& t : texts) SetObjectText(Get(t.id), Text(t.key));
}

// The field of the first new number is not in this list, so it can be edited in both modes.
void RENUMBER_WINDOW::SetRangeState(int state) {
    for (UI_WINDOW_OBJECT* object : {fromPrompt, toPrompt, from, to}) ZSetState(object, state);
}

int RENUMBER_WINDOW::Event(const UI_EVENT& event) {
    switch (event.type) {
    case RENUM_ALL_EVENT: SetRangeState(kGreyed); return event.type;
    case RENUM_SPECIFIED_EVENT: SetRangeState(kNormal); return event.type;
    default: return DTUI_MODAL_DIALOG::Event(event);
    }
}

// Besides filling the fields, this keeps the numbers around the selection, which CanClose needs
// later. The first-number field is left as it is, and From and To are written only for a range.
int RENUMBER_WINDOW::Set(const RENUMBER_RANGE* range) {
    if (!range) return 1;
    before_ = range->before;
    after_ = range->after;
    count_ = range->count;
    last_ = range->last;
    const bool some = range->specified == 1;
    set_selected(specified, some);
    set_selected(all, !some);
    SetRangeState(some ? kNormal : kGreyed);
    if (some) {
        SetFieldText(from, toolkit::format_text("%d", range->From).c_str());
        SetFieldText(to, toolkit::format_text("%d", range->To).c_str());
    }
    return 1;
}

// With all toolpaths chosen, From and To keep what the caller had in them. Readers must therefore
// look at the flag before they use the two numbers.
int RENUMBER_WINDOW::Get(RENUMBER_RANGE* range) const {
    if (!range) return 1;
    if (is_selected(all)) {
        range->specified = 0;
    } else if (is_selected(specified)) {
        range->specified = 1;
        range->From = number_of(from);
        range->To = number_of(to);
    }
    range->First = number_of(first);
    return 1;
}

int RENUMBER_WINDOW::CanClose() {
    if (!is_selected(specified)) return 1;
    const int a = number_of(from), b = number_of(to), c = number_of(first);
    // From 10 to 5 is refused, 10 to 10 is a range of one number, and 10 to 0 passes because 0
    // leaves the upper end open.
    if (b != 0 && b < a) {
        DTUI_ErrorBox(this, "ERR_BADRANGE");
        return 0;
    }
    // The first number lies above the toolpath before the selection and leaves room for the
    // selected toolpaths below the one after it.
    const bool refused = (c != 0 && before_ >= c) || !(after_ > c || after_ == last_ || after_ == 0) ||
                         (after_ != 0 && after_ - count_ < c);
    // Example: with before_ 4, after_ 10, last_ 20 and count_ 3, first numbers 5 to 7 pass, since
    // 7 gives 7, 8 and 9. 4 is refused by the first test and 8 by the third, as 10 - 3 < 8. With
    // after_ 0 only the lower bound counts.
    if (refused) {
        DTUI_ErrorBox(this, "ERR_BADFIRST");
        return 0;
    }
    return 1;
}
