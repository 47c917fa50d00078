/*
 * Ties table rows to the fields of a group's window and carries values between those fields and
 * the toolpath record. Handle is the way in: it binds the rows, then runs the table's part of the
 * code it was given, if it has one, and then the rule a derived handler may override. A row's
 * index is the key shared by the rows, the bound fields and the told flags, so the three must stay
 * the same length and order.
 */
#include "gui/params/pgfields.h"

#include <cstring>

#include "gui/kit/fields.h"
#include "gui/params/inputerr.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"

using namespace zkit;

PG_FIELDS::PG_FIELDS(std::span<const PG_FIELD_ROW> rows)
    : rows_(rows), fields_(rows.size(), nullptr), told_(rows.size(), false) {}

// Handle calls this for every code, so a field that was missing is looked up again next time,
// while a bound pointer is kept and not refreshed.
void PG_FIELDS::Bind(PG& group) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (fields_[i]) continue;
        const PG_FIELD_ROW& row = rows_[i];
        UI_WINDOW_OBJECT* field = group.Get(row.number, 0);
        if (!field) {
            if (!told_[i]) PgDebugLog("%s : Error getting '%s'", group.stringID, row.name);
            told_[i] = true;
            continue;
        }
        fields_[i] = field;
        if (row.typeId == 0 || field->searchID == row.typeId) continue;
        const char* expected = pg_type_name(row.typeId);
        const char* found = pg_type_name(field->searchID);
        PgDebugLog("line %d: Error setting pointer '%s' (type %s) to %s (type %d, '%s')", static_cast<int>(i) + 1,
                   row.name, expected ? expected : "?", field->stringID, field->searchID,
                   found ? found : field->ClassName());
    }
}

UI_WINDOW_OBJECT* PG_FIELDS::Named(const char* name) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (name && std::strcmp(rows_[i].name, name) == 0) return fields_[i];
    return nullptr;
}

int PG_FIELDS::RowOf(const UI_WINDOW_OBJECT* field) const {
    // A null field must not reach the comparison, since unbound rows hold null and the first of
    // them would match.
    for (std::size_t i = 0; field && i < fields_.size(); ++i)
        if (fields_[i] == field) return static_cast<int>(i);
    return -1;
}

namespace {

// The real a row edits, or null.
UNIT_VALUE* real_of(const PG_FIELD_ROW& row, TOOLPATH_RECORD& record) {
    if (row.real) return &(record.*row.real);
    if (row.realAt) return &row.realAt(record);
    return nullptr;
}

void show_text(UI_WINDOW_OBJECT* field, const char* value) {
    if (auto* string = dynamic_cast<DTUI_STRING*>(field)) string->SetText(value);
    else SetFieldText(field, value);
}

}  // namespace

void PG_FIELDS::Load(const TOOLPATH_RECORD& given) const {
    // The rows' accessors take the record as it is edited; loading only reads it.
    auto& record = const_cast<TOOLPATH_RECORD&>(given);
    const bool applyMask = EDIT_MODE() == EDIT_MODE_APPLY_MASK;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const PG_FIELD_ROW& row = rows_[i];
        UI_WINDOW_OBJECT* field = fields_[i];
        if (!field || !row.EditsValue()) continue;
        // Text rows leave the loop here. For the rest EditsValue holds, so when real_of gives null
        // the integer member must be the one that is set.
        if (row.text) {
            const std::string& value = record.*row.text;
            if (!(applyMask && IsNoValueText(value.c_str()))) show_text(field, value.c_str());
            continue;
        }
        double value = 0;
        if (const UNIT_VALUE* real = real_of(row, record)) value = real->Value();
        else value = record.*row.integer;
        if (applyMask && IsUnsetReal(value)) continue;
        field->Information(I_SET_VALUE, &value);
    }
}

void PG_FIELDS::Store(PG& group, TOOLPATH_RECORD& record) const {
    const bool applyMask = EDIT_MODE() == EDIT_MODE_APPLY_MASK;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const PG_FIELD_ROW& row = rows_[i];
        UI_WINDOW_OBJECT* field = fields_[i];
        if (!field || !row.EditsValue()) continue;
        // Passing over the field leaves the record's value as it was and also skips the row's
        // limit check.
        if (applyMask && IsNoValueText(field->text.c_str())) continue;
        if (row.text) {
            // A text longer than the record holds is refused, never cut.
            if (row.textMax && field->text.size() > row.textMax) group.AddError(SEVERITY_ERROR, "TEXT_TOO_LONG", field);
            else record.*row.text = field->text;
            continue;
        }
        double value = 0;
        field->Information(I_GET_VALUE, &value);
        if (UNIT_VALUE* real = real_of(row, record)) real->SetDouble(value);
        else record.*row.integer = truncate_to_int(value);
        if (row.check == PGC_ON_STORE) group.LimitCheck(field, row.limits);
    }
}

void PG_FIELDS::Validate(PG& group) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (fields_[i] && rows_[i].check == PGC_ON_VALIDATE) group.LimitCheck(fields_[i], rows_[i].limits);
}

void* PG_TABLE_HANDLER::FirstField(PG&) {
    // Rows that edit no value are passed over; if none edits one, row 0 answers. The result is
    // null for an empty table or an unbound row.
    for (std::size_t i = 0; i < fields.Rows().size(); ++i)
        if (fields.Rows()[i].EditsValue()) return fields.At(i);
    return fields.Rows().empty() ? nullptr : fields.At(0);
}

void* PG_TABLE_HANDLER::Handle(PG& group, int code, void* argument) {
    fields.Bind(group);
    TOOLPATH_RECORD* record = group.record;
    switch (code) {
    case PGA_INIT: Init(group); return nullptr;
    case PGA_RESET: Reset(group); return nullptr;
    case PGA_WINDOW_READY: WindowReady(group); return nullptr;
    case PGA_DESTROY: Destroy(group); return nullptr;
    case PGA_FIRST_FIELD: return FirstField(group);
    case PGA_LOAD:
    case PGA_CODE_30024:
    case PGA_CODE_30026:
        if (!record) return nullptr;
        fields.Load(*record);
        // The rule runs after the rows, so it sees the fields already filled and can adjust them.
        return Load(group, *record);
    case PGA_STORE:
    case PGA_CODE_30025:
        if (!record) return nullptr;
        fields.Store(group, *record);
        Store(group, *record);
        return nullptr;
    case PGA_CHANGED: {
        auto* field = static_cast<UI_WINDOW_OBJECT*>(argument);
        const int row = fields.RowOf(field);
        // A field outside the table gives -1 and raises nothing here, yet still reaches Changed.
        if (row >= 0 && fields.Rows()[static_cast<std::size_t>(row)].changeLevel > 0)
            group.RaiseLevel(fields.Rows()[static_cast<std::size_t>(row)].changeLevel);
        Changed(group, field);
        return nullptr;
    }
    case PGA_VALIDATE:
        // The rows' limits are checked even without a record; only the rule needs one.
        fields.Validate(group);
        if (record) Validate(group, *record);
        return nullptr;
    default:
        return Other(group, code, argument);
    }
}
