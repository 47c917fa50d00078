// The item list view of the main window: one row per item of the work zone, in list order, each
// showing its bitmap, the item's text, a short state code per enabled operation and a second text.
// A click sends 12000 with the row, a double-click 12000 plus the item's type (12002 for a
// sub-toolpath); rows of an unknown type take the list's defaults. Stored in WIN_MAIN as child 104
// through the object table's row 3524.
#pragma once

#include <memory>
#include <string>

#include "gui/kit/loader.h"
#include "gui/kit/paint.h"
#include "gui/toolkit/dtbutton.h"
#include "helpers/units.h"

class ZWZ_ITEM;
class ZWZ_LIST;

// The texts of the rows.
inline constexpr const char* kItemListGroup = "DTUI_WZITEMLIST";

// Row messages: a click, and a double-click as this plus the item's type.
inline constexpr int kItemRowClick = 12000;

// Text columns of a row (cells after its bitmap): markers, the main text, the state codes and the
// second text.
enum : int {
    WZI_MARKER_COLUMN = 0,
    WZI_TEXT_COLUMN = 4,
    WZI_STATE_COLUMN = 37,
    WZI_SECOND_COLUMN = 55,
};
// Cells a row's bitmap takes before its columns.
inline constexpr int kItemBitmapCells = 4;

class DTUI_WZITEM : public ZDLIST_ITEM, public UNITS_SCALED {
public:
    // The bitmaps of the item's type: bmpGeneric / bmpGenericS, bmp_SubItem / bmp_SubItemS for a
    // sub-toolpath.
    explicit DTUI_WZITEM(ZWZ_ITEM* item);
    // The bitmaps given (generated sub-toolpaths).
    DTUI_WZITEM(ZWZ_ITEM* item, const char* upBitmap, const char* downBitmap);

    // The bitmap's face, then the row's texts.
    void DrawItem(zkit::UI_PAINTER& painter, const zkit::UI_REGION& place) override;
    // The texts and state codes of the item in the region (its columns count from its left edge).
    virtual void DrawContent(zkit::UI_PAINTER& painter, const zkit::UI_REGION& region, zkit::UI_STYLE palette);

    ZWZ_ITEM* Item() const { return static_cast<ZWZ_ITEM*>(Data()); }

    // The pieces a row shows, as drawn.
    std::string MainText() const;
    std::string SecondText() const;
    std::string Markers() const;
    // The state code of an operation: its letter and the suffix of its state bits.
    static std::string StateCode(int op, int bits);
    // The column (1 to 6) of an operation's code, 0 for none.
    static int StateColumn(int op);

    // The row's text of a key, else the generic one.
    static const char* Text(const char* key);

private:
    void SetMessages();
};

class DTUI_WZITEMLIST : public ZDLIST {
public:
    using ZDLIST::ZDLIST;
    ~DTUI_WZITEMLIST() override;

    // Every row again, one per item of the list (none without a list), then the view redrawn: 1.
    int Fill(ZWZ_LIST* items);
    // The row of an item, or null.
    DTUI_WZITEM* RowOf(const ZWZ_ITEM* item) const;
};

// The state suffix of an operation's bits, first match: "?" invalid, "*" error, "+" done, "!!"
// executing, "!" submitted, "-" to do, "#" locked; "" for none.
const char* state_suffix(int bits);

// Text at a column of the region (counted from its left edge), cut at its right edge; a control
// character takes one blank cell.
void put_row_text(zkit::UI_PAINTER& painter, const zkit::UI_REGION& region, int column, std::string text,
                  zkit::UI_STYLE style);

// A list of the program's own (a ZDLIST with ZDLIST's constructor) made where a window stores the
// kit's list: the object table's maker of its row.
template <typename LIST>
std::unique_ptr<zkit::UI_WINDOW_OBJECT> new_stored_list(const char* name, const zkit::UI_STORAGE* file,
                                                        const zkit::StoredObject* stored, const zkit::UI_ITEM* objects,
                                                        const zkit::UI_USER_TABLE* users) {
    auto base = zkit::stored::NewVtList(name, file, stored, objects, users);
    const auto& kit = static_cast<const zkit::UIW_VT_LIST&>(*base);
    return std::make_unique<LIST>(kit.region.left, kit.region.top, kit.region.Width(), kit.region.Height(), kit.wnFlags,
                                  kit.woFlags, kit.lsFlags);
}

// Gives the object table's row 3524 the item list view.
void register_item_list_class();
