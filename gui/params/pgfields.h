// Groups as tables: one row per field a handler binds (its number and string id in the stored
// window, the class the window must give it, the record value it edits and that value's limits),
// bound per group instance and read once for Load, Store and the limit checks. A handler derives
// from PG_TABLE_HANDLER and overrides only the rules a table cannot say.
//
//     constexpr PG_FIELD_ROW kFeedrates[] = {
//         {.number = 13, .name = "FEEDRATE_RAPID", .typeId = PGT_INTEGER2, .real = &TOOLPATH_RECORD::frrapid,
//          .limits = TPF::FRRAPID, .check = PGC_ON_STORE, .changeLevel = CHANGE_LEVEL_OUTPUT},
//         ...
//     };
//     class FeedratesHandler final : public PG_TABLE_HANDLER {
//     public:
//         FeedratesHandler() : PG_TABLE_HANDLER(kFeedrates) {}
//         void* Load(PG& group, TOOLPATH_RECORD& record) override { ... enable by type ... }
//     };
#pragma once

#include <span>
#include <string>
#include <vector>

#include "gui/params/pg.h"

// When a row's limits are checked.
enum : int {
    PGC_NONE = 0,         // never
    PGC_ON_STORE = 1,     // right after the value is stored (most groups)
    PGC_ON_VALIDATE = 2,  // at PGA_VALIDATE (the cutter groups)
};

struct PG_FIELD_ROW {
    int number = 0;                                        // number id in the stored window
    const char* name = "";                                 // string id in the stored window
    int typeId = 0;                                        // the class it must have (PGT_*; 0: any)
    UNIT_VALUE TOOLPATH_RECORD::*real = nullptr;           // a real of the record it edits, or
    UNIT_VALUE& (*realAt)(TOOLPATH_RECORD&) = nullptr;     // a real inside a part of the record, or
    int TOOLPATH_RECORD::*integer = nullptr;               // an integer of the record, or
    std::string TOOLPATH_RECORD::*text = nullptr;          // a text of the record (at most textMax)
    std::size_t textMax = 0;
    TPF limits = TPF::OTHER;                               // the record value whose limits apply
    int check = PGC_NONE;                                  // PGC_*
    int changeLevel = 0;                                   // a change of it raises the level to this
                                                           // (0: the framework's 4)

    bool EditsValue() const { return real || realAt || integer || text; }
};

// The fields of one group instance, bound by number on first use and checked against their class.
class PG_FIELDS {
public:
    explicit PG_FIELDS(std::span<const PG_FIELD_ROW> rows);

    // Binds every row still unbound (a missing or mistyped field is told once through the debug
    // output; a mistyped one is kept all the same).
    void Bind(PG& group);
    zkit::UI_WINDOW_OBJECT* At(std::size_t row) const { return fields_[row]; }
    zkit::UI_WINDOW_OBJECT* Named(const char* name) const;
    // The row of a bound field, or -1.
    int RowOf(const zkit::UI_WINDOW_OBJECT* field) const;
    std::span<const PG_FIELD_ROW> Rows() const { return rows_; }

    // Every field that edits a value shows the record's (in EDIT_MODE_APPLY_MASK values unset in
    // the mask are passed over).
    void Load(const TOOLPATH_RECORD& record) const;
    // Every such field into the record (fields showing the no-value marker are passed over in
    // EDIT_MODE_APPLY_MASK), each followed by its limit check when the row asks it on store.
    void Store(PG& group, TOOLPATH_RECORD& record) const;
    // The limit checks of the rows that ask them at validation.
    void Validate(PG& group) const;

private:
    std::span<const PG_FIELD_ROW> rows_;
    std::vector<zkit::UI_WINDOW_OBJECT*> fields_;  // bound fields, null until found
    std::vector<bool> told_;                       // a missing field is told once
};

class PG_TABLE_HANDLER : public PG_HANDLER {
public:
    explicit PG_TABLE_HANDLER(std::span<const PG_FIELD_ROW> rows) : fields(rows) {}
    // Binds, then runs the table's part of the code and the rule below.
    void* Handle(PG& group, int code, void* argument) override;

protected:
    // The rules. Load and Store run after the rows; Load's answer is PGA_LOAD's. FirstField
    // answers the first row's field unless overridden.
    virtual void Init(PG&) {}
    virtual void Reset(PG&) {}
    virtual void* Load(PG&, TOOLPATH_RECORD&) { return nullptr; }
    virtual void* FirstField(PG&);
    virtual void Store(PG&, TOOLPATH_RECORD&) {}
    virtual void Changed(PG&, zkit::UI_WINDOW_OBJECT*) {}
    virtual void Validate(PG&, TOOLPATH_RECORD&) {}
    virtual void WindowReady(PG&) {}
    virtual void Destroy(PG&) {}
    virtual void* Other(PG&, int, void*) { return nullptr; }

public:
    PG_FIELDS fields;
};
