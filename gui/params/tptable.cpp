/*
 * Lays out numbered parameter values in a grid and turns the marked ones into a record's forced
 * values. Filling the grid sets the values and clears the marks; an entry typed over then reports
 * itself to the window, which marks it. TakeValues goes by the mark alone, without comparing
 * values. An owner has to be set through Information before OK can reach anyone, and it can
 * collect the values while that call runs.
 */
#include "gui/params/tptable.h"

#include <algorithm>
#include <memory>

#include "gui/toolkit/dtfields.h"
#include "helpers/format.h"
#include "gui/toolkit/znctools.h"
#include "model/toolpath.h"
#include "model/tpparams.h"

using namespace zkit;

namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 25;
constexpr int kColumnPitch = 20;  // a column: label, field 5 to its right, mark 16 to its right
// A column starting at 21 has its label at 21, its field from 26 to 35 and its mark at 37; the
// next column starts at 41.
constexpr int kFieldOffset = 5;
constexpr int kMarkerOffset = 16;
constexpr int kFieldWidth = 10;
// The buttons lie on the last line of the client area, below the 20 rows of entries.
constexpr int kButtonRow = 21;
constexpr const char* kChanged = "X";

// Indexes start at 1 and run down a column before moving right: entry 45 gives 44 / 20 = 2, so
// column 41, and 44 % 20 + 1, so row 5.
int column_of(int index) { return (index - 1) / ToolParameterTableWindow::kRows * kColumnPitch + 1; }
int row_of(int index) { return (index - 1) % ToolParameterTableWindow::kRows + 1; }

// The entries' user function: a value typed over marks its entry.
int EntryChangedStub(UI_WINDOW_OBJECT& entry, const UI_EVENT&, int code) {
    if (!(entry.woStatus & WOS_CHANGED)) return code;
    // The table need not be the direct parent, so the search climbs until it finds one; without
    // one the change goes unmarked.
    for (UI_WINDOW_OBJECT* p = entry.parent; p; p = p->parent)
        if (auto* table = dynamic_cast<ToolParameterTableWindow*>(p)) {
            table->Event(UI_EVENT(TPT_ENTRY_CHANGED, &entry));
            break;
        }
    return code;
}

}  // namespace

ToolParameterTableWindow::ToolParameterTableWindow(const PAR_ARRAY* array) : UIW_WINDOW(0, 0, kWidth, kHeight) {
    add_decorations(*this, "outil.par", true, true);
    woAdvancedFlags |= WOAF_NO_DESTROY;
    // The buttons tell the window itself: their events never pass the queue, where the operation
    // window's modal loop would take them for its own OK and Cancel.
    auto tell = [this](int code) {
        return [this, code](UI_WINDOW_OBJECT& button, const UI_EVENT&, int logical) {
            if (logical == L_SELECT) Event(UI_EVENT(code, &button));
            return logical;
        };
    };
    Add(std::make_unique<UIW_BUTTON>(10, kButtonRow, 10, "OK", BTF_NO_TOGGLE, 0, tell(TPT_OK)));
    Add(std::make_unique<UIW_BUTTON>(40, kButtonRow, 10, "Cancel", BTF_NO_TOGGLE, 0, tell(TPT_CANCEL)));
    if (array) Fill(*array);
    else SetCount(kDefaultEntries);
}

ToolParameterTableWindow::~ToolParameterTableWindow() = default;

// Bounded by the current count, unlike Marker and Label, so a field kept aside is out of reach
// here.
DTUI_NUMBER* ToolParameterTableWindow::Entry(int index) const {
    return index >= 1 && index <= count_ ? slots_[static_cast<std::size_t>(index)].field : nullptr;
}

UI_WINDOW_OBJECT* ToolParameterTableWindow::Marker(int index) const {
    return index >= 1 && index <= kMaxEntries ? slots_[static_cast<std::size_t>(index)].marker : nullptr;
}

UI_WINDOW_OBJECT* ToolParameterTableWindow::Label(int index) const {
    return index >= 1 && index <= kMaxEntries ? slots_[static_cast<std::size_t>(index)].label : nullptr;
}

// Grows or shrinks the grid while reusing what each slot already holds. Entries at or below both
// the old and the new count are left alone, marks included.
void ToolParameterTableWindow::SetCount(int n) {
    n = std::clamp(n, 0, kMaxEntries);
    for (int i = count_ + 1; i <= n; ++i) {
        Slot& slot = slots_[static_cast<std::size_t>(i)];
        const int column = column_of(i);
        const int row = row_of(i);
        if (!slot.label)
            slot.label = Add(std::make_unique<UIW_PROMPT>(column, row, toolkit::format_text("%3d", i)));
        if (slot.field) {
            Adopt(slot.field);
        } else {
            auto field = std::make_unique<DTUI_NUMBER>(column + kFieldOffset, row, kFieldWidth, nullptr, 0, 0,
                                                       EntryChangedStub);
            // The changed event finds the slot's mark through this number, so it must equal the
            // slot index.
            field->numberID = i;
            slot.field = Add(std::move(field));
        }
        if (!slot.marker) slot.marker = Add(std::make_unique<UIW_PROMPT>(column + kMarkerOffset, row, " "));
        // Clears the blank a new mark starts with, which Mark would otherwise report as length 1,
        // and any old "X" of a returning entry.
        Mark(i, 0);
    }
    // Entries above the count leave the window; their labels and marks stay.
    for (int i = n + 1; i <= count_; ++i) Keep(slots_[static_cast<std::size_t>(i)].field);
    count_ = n;
}

int ToolParameterTableWindow::Mark(int index, int state) {
    UI_WINDOW_OBJECT* marker = Marker(index);
    if (!marker) return 0;
    if (state == 1) marker->text = kChanged;
    else if (state == 0) marker->text.clear();
    return static_cast<int>(marker->text.size());
}

void ToolParameterTableWindow::Fill(const PAR_ARRAY& array) {
    // Must come first, since Entry returns null for indexes above the count.
    SetCount(PAR_ARRAY::kCount - 1);
    for (int i = 1; i < PAR_ARRAY::kCount; ++i) {
        DTUI_NUMBER* field = Entry(i);
        if (!field) continue;
        const std::string& text = array.texts[static_cast<std::size_t>(i)];
        if (!text.empty()) field->SetText(text.c_str());
        else field->SetValue(static_cast<double>(array.values[static_cast<std::size_t>(i)]));
        Mark(i, 0);
    }
}

void ToolParameterTableWindow::FillFromRecord(const TOOLPATH_RECORD& record, const char* zoneDirectory, int number,
                                              int) {
    PAR_ARRAY array;
    par_array_from_toolpath(record, array, nullptr, zoneDirectory, number);
    Fill(array);
    // Marks go on after Fill, which clears them all. Unused pairs have index 0 and are skipped.
    for (const TP_FORCED_VALUE& forced : record.forced_values)
        if (forced.index > 0 && forced.index < PAR_ARRAY::kCount) Mark(forced.index, 1);
}

void ToolParameterTableWindow::TakeValues(TOOLPATH_RECORD& record) const {
    // Emptied first so that no earlier forced value survives. With marks on 7 and 33, the first
    // two pairs get those indexes and the rest stay (0, 0).
    for (TP_FORCED_VALUE& forced : record.forced_values) forced = {};
    std::size_t next = 0;
    for (int i = 1; i <= kMaxEntries && next < std::size(record.forced_values); ++i) {
        const UI_WINDOW_OBJECT* marker = Marker(i);
        DTUI_NUMBER* field = Entry(i);
        if (!marker || !field || marker->text != kChanged) continue;
        record.forced_values[next++] = {i, static_cast<float>(field->GetValue())};
    }
}

void* ToolParameterTableWindow::Information(int request, void* data, int objectId) {
    if (request == TPT_SET_OWNER) {
        if (const auto* event = static_cast<const UI_EVENT*>(data)) {
            // Owner and event type are copied out, so the passed event may be temporary. Null data
            // keeps the previous owner.
            owner_ = static_cast<UI_WINDOW_OBJECT*>(event->data);
            ownerEvent_ = event->type;
        }
        return data;
    }
    return UIW_WINDOW::Information(request, data, objectId);
}

int ToolParameterTableWindow::Event(const UI_EVENT& event) {
    switch (event.type) {
    case TPT_OK:
        // The window stays on the screen.
        if (owner_) owner_->Event(UI_EVENT(ownerEvent_, this));
        return event.type;
    case TPT_CANCEL:
        // The owner is not told, and values and marks are not reset here.
        CloseWindow(this);
        return event.type;
    case TPT_ENTRY_CHANGED:
        if (auto* entry = static_cast<UI_WINDOW_OBJECT*>(event.data)) Mark(entry->numberID, 1);
        return event.type;
    default:
        return UIW_WINDOW::Event(event);
    }
}
