/*
 * Keeps a row of radio buttons in step with one integer code of a record. Buttons, labels and
 * states lie in three arrays indexed by code, sized once from the list's count. Init fills the
 * first two and has to run before a load, since until then no slot has a button. A load clears the
 * states, resolves the stored code, and passes the states to the buttons; storing reads the
 * buttons themselves.
 */
#include "gui/params/choicelist.h"

#include <algorithm>

#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"

using namespace zkit;

namespace {

constexpr int kAllStatusBits = 255;

std::vector<PG_FIELD_ROW> rows_of(std::span<const CHOICE_SLOT> slots) {
    std::vector<PG_FIELD_ROW> rows;
    for (const CHOICE_SLOT& slot : slots) rows.push_back(slot.button);
    return rows;
}

}  // namespace

// The slots are held as a span, so the table behind the spec must outlive the list. The bound
// fields are built from rows_, which therefore has to stay declared before them.
CHOICE_LIST::CHOICE_LIST(const CHOICE_LIST_SPEC& spec)
    : spec_(spec),
      rows_(rows_of(spec.slots)),
      bound_(rows_),
      slots_(static_cast<std::size_t>(spec.count), nullptr),
      labels_(static_cast<std::size_t>(spec.count)),
      states_(static_cast<std::size_t>(spec.count), 0) {}

void CHOICE_LIST::Init(PG& group) {
    std::fill(slots_.begin(), slots_.end(), nullptr);
    bound_ = PG_FIELDS(rows_);
    bound_.Bind(group);
    // Bound fields are numbered by position in the slot table, not by code: if the second entry
    // has code 5, field 1 goes into slot 5.
    for (std::size_t i = 0; i < spec_.slots.size(); ++i) SetSlot(spec_.slots[i].code, bound_.At(i));
    if (spec_.refresh) RefreshWidgets(slots_.data(), spec_.count);

    std::fill(labels_.begin(), labels_.end(), std::string());
    if (spec_.markerLabel && !labels_.empty()) {
        const char* marker = SetNoValueMarker(nullptr);
        labels_[0] = marker ? marker : "";
    }
    for (const CHOICE_SLOT& slot : spec_.slots) {
        // Code 0 takes no label from the table; its label was settled above.
        if (!slot.label || slot.code <= 0 || slot.code >= spec_.count) continue;
        std::string text = group.CopyText(slot.label);
        if (text.size() > kLabelMax) {
            PgDebugLog("%s : label %s is longer than %d characters", group.stringID, slot.label,
                       static_cast<int>(kLabelMax));
            text.clear();
        }
        labels_[static_cast<std::size_t>(slot.code)] = std::move(text);
    }
}

// Call this after Init, which empties the slots.
void CHOICE_LIST::SetSlot(int code, UI_WINDOW_OBJECT* button) {
    // Slot 0 stands for no code and never holds a button.
    if (code > 0 && code < spec_.count) slots_[static_cast<std::size_t>(code)] = button;
}

bool CHOICE_LIST::Skipped(const TOOLPATH_RECORD& record) const {
    return EDIT_MODE() == EDIT_MODE_APPLY_MASK && record.*spec_.field == 0;
}

void CHOICE_LIST::ClearStates() { std::fill(states_.begin(), states_.end(), 0); }

// Has to come after ClearStates, which would wipe the bit, and before Resolve, which looks at it.
// Load clears the states itself, so a code disabled before Load is enabled again.
void CHOICE_LIST::Disable(int code) {
    if (code >= 0 && code < spec_.count) states_[static_cast<std::size_t>(code)] |= ZSTATUS_DISABLED;
}

UI_WINDOW_OBJECT* CHOICE_LIST::Button(int code) const {
    return code >= 0 && code < spec_.count ? slots_[static_cast<std::size_t>(code)] : nullptr;
}

bool CHOICE_LIST::Usable(int code) const { return Button(code) && !(State(code) & ZSTATUS_DISABLED); }

int CHOICE_LIST::State(int code) const {
    return code >= 0 && code < spec_.count ? states_[static_cast<std::size_t>(code)] : 0;
}

// The shared empty string gives a code out of range something lasting to refer to.
const std::string& CHOICE_LIST::Label(int code) const {
    static const std::string none;
    return code >= 0 && code < spec_.count ? labels_[static_cast<std::size_t>(code)] : none;
}

// With count 4 and default 1, a stored 7 becomes 1; if 1 is disabled and the fallback is on, the
// result is the lowest usable code, say 2. With none usable the code stays as it is. A 0 kept in
// MULTIPLE_EDIT skips the fallback.
int CHOICE_LIST::Resolve(int stored) const {
    int v = stored;
    if (spec_.defaultCode >= 0 && (v < 0 || (v == 0 && EDIT_MODE() != MULTIPLE_EDIT) || v >= spec_.count))
        v = spec_.defaultCode;
    if (spec_.fallback && v != 0 && !Usable(v)) {
        for (int i = 0; i < spec_.count; ++i) {
            if (Usable(i)) return i;
        }
    }
    return v;
}

// The selected bit is added to the states, so a second call without ClearStates would leave both
// codes selected. A code out of range selects nothing.
void CHOICE_LIST::Show(int shown) {
    if (shown >= 0 && shown < spec_.count) states_[static_cast<std::size_t>(shown)] |= ZSTATUS_SELECTED;
    const int mask = spec_.full ? kAllStatusBits : ZSTATUS_SELECTED;
    for (int i = 0; i < spec_.count; ++i)
        if (UI_WINDOW_OBJECT* button = slots_[static_cast<std::size_t>(i)]) SetStatus(button, State(i), mask);
}

int CHOICE_LIST::Load(PG& group, const TOOLPATH_RECORD& record) {
    if (Skipped(record)) return -1;
    ClearStates();
    const int shown = Resolve(record.*spec_.field);
    Show(shown);
    group.SetSummaryText(Label(shown));
    return shown;
}

// Reads the buttons and not states_, which holds what was last shown and does not follow the
// user's clicks.
int CHOICE_LIST::SelectedCode(int from) const {
    int code = 0;
    for (int i = from < 0 ? 0 : from; i < spec_.count; ++i) {
        const UI_WINDOW_OBJECT* button = slots_[static_cast<std::size_t>(i)];
        if (button && (button->woStatus & WOS_SELECTED)) code = i;
    }
    return code;
}
