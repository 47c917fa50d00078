#include "gui/toolkit/objtable.h"

#include <algorithm>
#include <vector>
#include <cstring>

#include "gui/kit/fields.h"
#include "gui/toolkit/dtbutton.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/filebutton.h"
#include "foundation/modstate.h"

using namespace zkit;
using namespace zkit::stored;

namespace {

// The program's classes made from their stored form: the kit's object first, for its place,
// text and flags, then ours in its place.
#define TVK_TOOLKIT_NEW(fn) \
    std::unique_ptr<UI_WINDOW_OBJECT> fn(const char* name, const UI_STORAGE* file, const StoredObject* stored, \
                                         const UI_ITEM* objects, const UI_USER_TABLE* users)

TVK_TOOLKIT_NEW(NewDtuiString) {
    auto base = NewString(name, file, stored, objects, users);
    const auto& kit = static_cast<const UIW_STRING&>(*base);
    return std::make_unique<DTUI_STRING>(kit.region.left, kit.region.top, kit.region.Width(), kit.text, kit.maxLength,
                                         kit.stFlags, kit.woFlags);
}

// A stored numeric field starts at the value 0 in the decimals of the precision 0.001; its stored
// text is not a value.
template <typename Number>
TVK_TOOLKIT_NEW(NewNumber) {
    auto base = NewString(name, file, stored, objects, users);
    return std::make_unique<Number>(base->region.left, base->region.top, base->region.Width(), nullptr, 0,
                                    base->woFlags);
}

template <typename Button>
TVK_TOOLKIT_NEW(NewDialogButton) {
    auto base = NewButton(name, file, stored, objects, users);
    auto button = std::make_unique<Button>(base->region.left, base->region.top, base->region.Width());
    button->woFlags |= base->woFlags & ~(WOF_JUSTIFY_CENTER | WOF_JUSTIFY_RIGHT);
    return button;
}

template <typename Button>
TVK_TOOLKIT_NEW(NewFileButton) {
    auto base = NewButton(name, file, stored, objects, users);
    const auto& kit = static_cast<const UIW_BUTTON&>(*base);
    return std::make_unique<Button>(kit.region.left, kit.region.top, kit.region.Width(), kit.text.c_str(), kit.btFlags,
                                    kit.woFlags, USER_FUNCTION{}, kit.value, kit.bitmapName.c_str());
}

// The program's own rows, after the kit's. Classes of later parts start as their kit base; 3510
// and 3529 are plain kit classes under an identifier of their own, 3519 shares the function of 3508.
constexpr UI_ITEM kRows[] = {
    {3500, NewComboBox, "UIW_COMBO_BOX", 0},      // ZoneFileComboBox
    {3501, NewButton, "UIW_BUTTON", 0},           // POPUP_BUTTON
    {3502, NewNumber<DTUI_NUMBER_UNITS2>, "DTUI_NUMBER", 0},
    {3503, NewNumber<DTUI_NUMBER_UNITS>, "DTUI_NUMBER", 0},
    {3504, NewNumber<DTUI_NUMBER>, "DTUI_NUMBER", 0},
    {3505, NewNumber<DTUI_NUMBER_ALT>, "DTUI_NUMBER", 0},
    {3506, NewNumber<DTUI_NUMBER_DIAMETER>, "DTUI_NUMBER", 0},
    {3507, NewFileButton<ZBITMAP_BUTTON>, "UIW_BUTTON", 0},
    {3508, NewVtList, "UIW_VT_LIST", 0},          // PG_FILE_VIEW_LIST
    {3509, NewFileButton<ZDIR_BUTTON>, "UIW_BUTTON", 0},
    {3510, NewButton, "UIW_BUTTON", 0},           // kit button
    {3511, NewComboBox, "UIW_COMBO_BOX", 0},      // DTUI_IMPORTED_CURVE
    {3512, NewGroup, "UIW_GROUP", 0},             // PG
    {3513, NewNumber<DTUI_NUMBER_INT>, "DTUI_NUMBER", 0},
    {3514, NewDtuiString, "UIW_STRING", 0},
    {3515, NewVtList, "UIW_VT_LIST", 0},          // PP_COMP_LIST
    {3516, NewBigNum, "UIW_BIGNUM", 0},           // DTUI_BIGNUM
    {3517, NewStatusBar, "UIW_STATUS_BAR", 0},    // DTUI_TVKSTATBAR
    {3518, NewVtList, "UIW_VT_LIST", 0},          // WORKLIST_LIST
    {3519, NewVtList, "UIW_VT_LIST", 0},          // PG_FILE_VIEW_LIST
    {3521, NewVtList, "UIW_VT_LIST", 0},          // PP_SELECT_LIST
    {3522, NewComboBox, "UIW_COMBO_BOX", 0},      // DTUI_VIEW
    {3524, NewVtList, "UIW_VT_LIST", 0},          // DTUI_WZITEMLIST
    {3526, NewButton, "UIW_BUTTON", 0},           // DTUI_DEPTHS
    {3529, NewText, "UIW_TEXT", 0},               // kit text field
    {3535, NewButton, "UIW_BUTTON", 0},           // DTUI_POINTS
    {3538, NewDialogButton<DTUI_BTNOK>, "DTUI_BTNOK", 0},
    {3539, NewDialogButton<DTUI_BTNCANCEL>, "DTUI_BTNCANCEL", 0},
};

// Rows that share one function: registering one gives it to both.
constexpr std::pair<int, int> kShared[] = {{3508, 3519}};

// The kit's rows, then ours, then the end row.
std::vector<UI_ITEM> first_table() {
    std::vector<UI_ITEM> rows;
    for (const UI_ITEM* row = kit_object_table(); row->value != -1; ++row) rows.push_back(*row);
    rows.insert(rows.end(), std::begin(kRows), std::end(kRows));
    rows.push_back({-1, nullptr, nullptr, 0});
    return rows;
}

std::vector<UI_ITEM>& table() {
    static std::vector<UI_ITEM> rows = first_table();
    return rows;
}

UI_ITEM* row_of(int classId) {
    for (UI_ITEM& row : table())
        if (row.value == classId && classId != -1) return &row;
    return nullptr;
}

}  // namespace

const UI_ITEM* ZObjectTable() { return table().data(); }

int ZRegisterObjectClass(int classId, UI_NEW_FUNCTION newFunction) {
    UI_ITEM* row = row_of(classId);
    if (!row || !newFunction) return 0;
    row->newFunction = newFunction;
    for (const auto& [a, b] : kShared) {
        if (classId == a) row_of(b)->newFunction = newFunction;
        if (classId == b) row_of(a)->newFunction = newFunction;
    }
    return 1;
}

void ZResetObjectTable() { table() = first_table(); }

UI_USER_TABLE& ZUserTable() {
    static UI_USER_TABLE users;
    return users;
}

void ZResetUserTable() { ZUserTable().clear(); }

DTUI_USER_GROUP::DTUI_USER_GROUP(const ZUSER_LIST* data, int left, int top, int width, int height, const char* text,
                                 unsigned flags)
    : UIW_GROUP(left, top, width, height, text ? text : "", flags) {
    // A size of 0 is worked out from the entries.
    if (width == 0) region.right = 0;
    if (height == 0) region.bottom = 0;
    SetData(data);
}

int DTUI_USER_GROUP::SetData(const ZUSER_LIST* data) {
    if (!data) return 0;
    if (region.right == 0) {
        std::size_t longest = 0;
        for (const ZUSER_ENTRY& entry : *data) longest = std::max(longest, std::strlen(entry.Value()));
        region.right = static_cast<int>(2 * longest);
    }
    if (region.bottom == 0) region.bottom = region.top + data->Count();
    const int w = region.right;
    int row = 1;
    for (const ZUSER_ENTRY& entry : *data) {
        auto* prompt = Add(std::make_unique<UIW_PROMPT>(1, row, entry.Name()));
        auto* field = Add(std::make_unique<UIW_STRING>(w / 2, row, w / 2, entry.Value(), kValueLength, 0, 2052));
        // The name is read back through the field's prompt.
        field->userObject = prompt;
        ++row;
    }
    return 1;
}

int DTUI_USER_GROUP::GetData(ZUSER_LIST* data) const {
    if (!data) return 0;
    data->DestroyAll();
    for (auto* e = First(); e; e = static_cast<UI_WINDOW_OBJECT*>(e->Next())) {
        if (!e->Inherits(ID_STRING)) continue;
        const auto* prompt = static_cast<const UI_WINDOW_OBJECT*>(e->userObject);
        data->Add(ZUSER_ENTRY(prompt ? prompt->text.c_str() : "", e->text.c_str()));
    }
    return 1;
}

const char* path_basename(const char* path) {
    if (!path) return nullptr;
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    return base;
}

namespace {
void reset_tables() {
    ZResetObjectTable();
    ZResetUserTable();
}

const bool state_registered =
    tvk::register_module_state("gui/toolkit/objtable", reset_tables, tvk::ResetOrder::program);
}  // namespace
