// The choice list: a row of radio buttons that shows and stores one integer code of the toolpath
// record, slot i holding the button that stands for code i (slot 0 never has one). A group gives
// its list the slots, the default code, whether the list applies every status bit (full) or the
// selected bit alone (selection-only), whether a code that cannot be shown falls back to the
// lowest one that can, and the summary label of each code.
//
// Each group instance holds its own list, bound again at every PGA_INIT, so that two instances
// of a group (the page and a popup, two parameter windows) never drive each other's buttons.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "gui/params/pgfields.h"

// One slot: its code, its button (bound by number and checked against its class) and the text key
// of its summary label (null: no label).
struct CHOICE_SLOT {
    int code = 0;
    PG_FIELD_ROW button;
    const char* label = nullptr;
};

struct CHOICE_LIST_SPEC {
    int count = 0;                            // N: codes 0 to N-1
    int TOOLPATH_RECORD::*field = nullptr;    // the record's code
    int defaultCode = 0;                      // shown for a code out of range (or 0 outside
                                              // MULTIPLE_EDIT); -1: the code is shown as it is
    bool full = true;                         // all status bits, else the selected bit alone
    bool fallback = false;                    // a code that cannot be shown gives way
    bool markerLabel = true;                  // label 0 is the no-value marker, else empty
    bool refresh = true;                      // the buttons are redisplayed at PGA_INIT
    std::span<const CHOICE_SLOT> slots;
};

class CHOICE_LIST {
public:
    static constexpr std::size_t kLabelMax = 79;

    explicit CHOICE_LIST(const CHOICE_LIST_SPEC& spec);
    CHOICE_LIST(const CHOICE_LIST&) = delete;
    CHOICE_LIST& operator=(const CHOICE_LIST&) = delete;

    // PGA_INIT: every slot emptied and bound again, the buttons redisplayed, the labels read (a
    // label longer than 79 characters is refused, told through the debug output, and left empty).
    void Init(PG& group);
    // A button found otherwise (by string id) put into the slot of the code.
    void SetSlot(int code, zkit::UI_WINDOW_OBJECT* button);

    // The steps of PGA_LOAD, for groups that put their type rules between them:
    // Skipped: a change mask applied whose code is unset (0) leaves the list as it is.
    bool Skipped(const TOOLPATH_RECORD& record) const;
    // Every slot state cleared; then slots disabled by the type.
    void ClearStates();
    void Disable(int code);
    // The code to show for a stored code: the default for one out of range (or 0 outside
    // MULTIPLE_EDIT), then the fallback where the list has one.
    int Resolve(int stored) const;
    // Slot v selected and every button given its state.
    void Show(int shown);
    // All of them, the summary set to the label of the code shown; answers the code shown, or -1
    // when skipped.
    int Load(PG& group, const TOOLPATH_RECORD& record);

    // PGA_STORE: the highest selected slot's code, 0 when none is selected (`from`: the first
    // slot examined).
    int SelectedCode(int from = 0) const;
    void Store(TOOLPATH_RECORD& record) const { record.*spec_.field = SelectedCode(); }

    zkit::UI_WINDOW_OBJECT* Button(int code) const;
    bool Usable(int code) const;
    const std::string& Label(int code) const;
    int Count() const { return spec_.count; }
    int State(int code) const;

private:
    CHOICE_LIST_SPEC spec_;
    std::vector<PG_FIELD_ROW> rows_;                // the buttons' rows, in slot order
    PG_FIELDS bound_;                               // bound at each PGA_INIT
    std::vector<zkit::UI_WINDOW_OBJECT*> slots_;    // N entries, by code
    std::vector<std::string> labels_;               // N entries
    std::vector<int> states_;                       // N entries: ZSTATUS_DISABLED, ZSTATUS_SELECTED
};

// A table handler whose group names no first field, so that the group is greyed on a
// sub-toolpath.
class PG_NO_FIRST_FIELD_HANDLER : public PG_TABLE_HANDLER {
public:
    using PG_TABLE_HANDLER::PG_TABLE_HANDLER;

protected:
    void* FirstField(PG&) override { return nullptr; }
};

// A group that is only a popup button (its table's first row) opening a window of further groups.
class PG_POPUP_GROUP_HANDLER : public PG_NO_FIRST_FIELD_HANDLER {
public:
    PG_POPUP_GROUP_HANDLER(std::span<const PG_FIELD_ROW> rows, const char* window)
        : PG_NO_FIRST_FIELD_HANDLER(rows), window_(window) {}

protected:
    void Init(PG& group) override { group.BindPopupButton(fields.At(0), window_); }

private:
    const char* window_;
};

// A group that is one choice list beside the fields of its table: the list bound at PGA_INIT,
// loaded and stored after the table's fields.
class CHOICE_GROUP_HANDLER : public PG_NO_FIRST_FIELD_HANDLER {
public:
    CHOICE_GROUP_HANDLER(std::span<const PG_FIELD_ROW> rows, const CHOICE_LIST_SPEC& spec)
        : PG_NO_FIRST_FIELD_HANDLER(rows), choices(spec) {}

protected:
    void Init(PG& group) override { choices.Init(group); }
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        choices.Load(group, record);
        return nullptr;
    }
    void Store(PG&, TOOLPATH_RECORD& record) override { choices.Store(record); }

    CHOICE_LIST choices;
};
