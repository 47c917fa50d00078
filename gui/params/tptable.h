// The tool-parameter table window "outil.par": the toolpath being edited as the computation
// programs read it, the numbered values of its parameter file, in columns of 20. Values typed over
// are marked "X"; OK hands the window to its owner (the operation window), which takes the marked
// entries as the record's forced values. Not modal; built in code, no resource.
#pragma once

#include <array>

#include "gui/kit/object.h"
#include "gui/kit/widgets.h"

class DTUI_NUMBER;
class PAR_ARRAY;
class TOOLPATH_RECORD;

// Requests and events of the table window.
enum : int {
    TPT_SET_OWNER = 10001,      // request, data: a UI_EVENT* whose data is the owner and whose
                                // type is the event the owner gets on OK
    TPT_OK = 10001,             // its OK button
    TPT_CANCEL = 10002,         // its Cancel button
    TPT_ENTRY_CHANGED = 10003,  // data: the entry typed over
};

class ToolParameterTableWindow : public zkit::UIW_WINDOW {
public:
    static constexpr int kMaxEntries = 149;
    static constexpr int kRows = 20;         // entries a column
    static constexpr int kDefaultEntries = 80;

    // Filled from the array; without one 80 entries, all 0.
    explicit ToolParameterTableWindow(const PAR_ARRAY* array = nullptr);
    ~ToolParameterTableWindow() override;

    void* Information(int request, void* data, int objectId = 0) override;
    int Event(const zkit::UI_EVENT& event) override;

    // One entry per index 1 to 140: its text when the array has one, else its value; no mark.
    void Fill(const PAR_ARRAY& array);
    // The record mapped to its parameter array (with the work-zone directory and the toolpath
    // number), shown; its forced values are marked, so that an OK keeps them.
    void FillFromRecord(const TOOLPATH_RECORD& record, const char* zoneDirectory, int number, int unit);
    // The record's 10 forced values: the marked entries in increasing order, at most 10; the
    // other pairs (0, 0).
    void TakeValues(TOOLPATH_RECORD& record) const;
    // Entries 1 to n (at most 149) in the window; entries above n taken out.
    void SetCount(int n);
    // 1 shows "X", 0 nothing, -1 leaves the mark; the length of the mark's text (non-zero for an
    // entry typed over), 0 for no entry.
    int Mark(int index, int state);

    int Count() const { return count_; }
    DTUI_NUMBER* Entry(int index) const;
    zkit::UI_WINDOW_OBJECT* Marker(int index) const;
    zkit::UI_WINDOW_OBJECT* Label(int index) const;

private:
    struct Slot {
        zkit::UI_WINDOW_OBJECT* label = nullptr;
        DTUI_NUMBER* field = nullptr;   // held by the window, or kept aside while above the count
        zkit::UI_WINDOW_OBJECT* marker = nullptr;
    };

    std::array<Slot, kMaxEntries + 1> slots_{};  // index 0 unused
    int count_ = 0;
    zkit::UI_WINDOW_OBJECT* owner_ = nullptr;    // told on OK, not owned
    int ownerEvent_ = 0;
};
