/*
 * Shows the items of a work zone as rows of text cells. Fill makes one row per item in list order,
 * and each row works its texts out from its item again at every draw instead of keeping them.
 * DrawItem paints the row's bitmap and hands the rest of the line to DrawContent, which places the
 * name, a detail text, the state codes of the enabled operations and the markers at fixed columns.
 * Environment switches add diagnostic text to the rows or to standard output. RowOf leads back
 * from an item to its row by comparing pointers.
 */
#include "gui/main/wzitemlist.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "foundation/crenom.h"
#include "gui/kit/loader.h"
#include "gui/kit/paint.h"
#include "gui/toolkit/dtwindow.h"
#include "gui/toolkit/objtable.h"
#include "helpers/filefns.h"
#include "helpers/format.h"
#include "helpers/menutools.h"
#include "model/ppcomp.h"
#include "model/rdmdata.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zwzlist.h"

using namespace zkit;

namespace {

// The kit's button flags of a row: no toggle of its own, acts on the press, drawn flat.
constexpr unsigned kRowButtonFlags = 81;

// Letters of the operations and their columns.
struct StateLetter {
    int op;
    int column;
    const char* letter;
};
// StateColumn and StateCode both search this table, and an operation missing from it is not drawn.
// The operations of column 1 share one place, so if an item had two of them enabled, the later
// would be drawn over the earlier.
constexpr StateLetter kLetters[] = {
    {ZOT_PG_ACTIVATE, 1, "C"}, {ZOT_TP_CALC, 1, "C"},      {ZOT_PP_COMPOSITE, 1, "C"}, {ZOT_RST_INIT, 1, "C"},
    {ZOT_RST_RESET, 1, "C"},   {ZOT_RST_SMOOTH, 1, "C"},   {ZOT_RST_LIMIT, 1, "C"},    {ZOT_STK_INIT, 1, "C"},
    {ZOT_TP_PP, 2, "P"},       {ZOT_TP_MODEDIT, 3, "M"},   {ZOT_TP_RSTUPDATE, 4, "R"}, {ZOT_TP_STKUPDATE, 5, "S"},
    {ZOT_TP_COLCHK, 6, "H"},
};

// One state code's place: the width of "C+ ".
constexpr int kStateStep = 3;

// The palettes of an error and of a dependency mismatch: the row's, in light red or light green.
UI_STYLE recoloured(UI_STYLE palette, unsigned char fg) {
    palette.fg = fg;
    return palette;
}


// The collision-check mark of a toolpath line.
const char* collision_mark(int mode, bool sub) {
    // Modes 0 and 4 mark just one kind of row: 0 marks a sub-toolpath and leaves a toolpath bare,
    // 4 does the reverse.
    switch (mode) {
    case 0: return sub ? " (-)" : "";
    case 2: return " (+)";
    case 3: return " (-)";
    case 4: return sub ? "" : " (+)";
    default: return "";
    }
}

}  // namespace

// Text at a column of the region, cut at its right edge; a line end or other control character
// of an item's text takes one blank cell.
void put_row_text(UI_PAINTER& painter, const UI_REGION& region, int column, std::string text, UI_STYLE style) {
    const int x = region.left + column;
    // The right edge is part of the region: with left 5, right 20 and column 10 the text starts at
    // 15 and has 6 cells. The test for room comes before the cast below, where a negative number
    // would turn into a huge size and cut nothing.
    const int room = region.right - x + 1;
    if (room <= 0 || text.empty()) return;
    text.resize(std::min(text.size(), static_cast<std::size_t>(room)));
    // The cast to unsigned keeps bytes of 128 and up; where char is signed they would be negative
    // and be blanked as control characters.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    painter.Grid().Text(x, region.top, text, style);
}

// Several bits can be set at once and the first match wins, so an operation both in error and to
// do shows "*". The order of the tests is therefore the order of importance. The longest suffix,
// "!!", makes "C!!" and fills a whole kStateStep.
const char* state_suffix(int bits) {
    if (bits & ZIS_INVALID) return "?";
    if (bits & ZIS_ERROR) return "*";
    if (bits & ZIS_DONE) return "+";
    if (bits & ZIS_EXECUTING) return "!!";
    if (bits & ZIS_SUBMITTED) return "!";
    if (bits & ZIS_TODO) return "-";
    if (bits & ZIS_LOCKED) return "#";
    return "";
}

// --- rows -----------------------------------------------------------------------------------------

DTUI_WZITEM::DTUI_WZITEM(ZWZ_ITEM* item)
    : DTUI_WZITEM(item, item && item->Type() == ZWZ_SUB_TOOLPATH ? "bmp_SubItem" : "bmpGeneric",
                  item && item->Type() == ZWZ_SUB_TOOLPATH ? "bmp_SubItemS" : "bmpGenericS") {}

// The item goes to the base as the row's data, the pointer RowOf compares. SetMessages runs in the
// body because it reads the item back through the finished base.
DTUI_WZITEM::DTUI_WZITEM(ZWZ_ITEM* item, const char* upBitmap, const char* downBitmap)
    : ZDLIST_ITEM(item, upBitmap, downBitmap, nullptr, -2, -2, kRowButtonFlags, 0, 0) {
    SetMessages();
}

// The press sends the same message for every handled type, while the release adds the item type to
// it, so the receiver can tell from the number what to open.
void DTUI_WZITEM::SetMessages() {
    const ZWZ_ITEM* item = Item();
    const int type = item ? item->Type() : 0;
    if (type < ZWZ_PART_GEOMETRY || type > ZWZ_SUB_TOOLPATH) return;  // the list's defaults
    pressedEvent = kItemRowClick;
    // A sub-toolpath opens the toolpath editor.
    releasedEvent = kItemRowClick + (type == ZWZ_SUB_TOOLPATH ? ZWZ_TOOLPATH : type);
}

const char* DTUI_WZITEM::Text(const char* key) { return DTUI_WINDOW::GroupText(kItemListGroup, key); }

// 0 means no column, and DrawContent then skips the operation.
int DTUI_WZITEM::StateColumn(int op) {
    for (const StateLetter& l : kLetters)
        if (l.op == op) return l.column;
    return 0;
}

// A finished ZOT_TP_PP reads "P+", and one with no state bits just "P".
std::string DTUI_WZITEM::StateCode(int op, int bits) {
    for (const StateLetter& l : kLetters)
        if (l.op == op) return std::string(l.letter) + state_suffix(bits);
    return "";
}

std::string DTUI_WZITEM::MainText() const {
    const ZWZ_ITEM* item = Item();
    if (!item) return "";
    switch (item->Type()) {
    case ZWZ_PART_GEOMETRY: return Text("WZI_PG");
    case ZWZ_RST_INIT: return Text("WZI_RDMINI");
    case ZWZ_RST_RESET: return Text("WZI_RDMRST");
    case ZWZ_RST_SMOOTH: return Text("WZI_RDMSMG");
    case ZWZ_RST_LIMIT: {
        // An item without a limit file passes an empty name on, not a null pointer.
        const char* name = item->RestLimitFile() ? item->RestLimitFile()->Name() : "";
        return toolkit::format_text(Text("WZI_RDMLIM"), path_part(name, 3));
    }
    case ZWZ_STK_INIT: return Text("WZI_VDBINI");
    case ZWZ_PP_COMPOSITE: return Text("WZI_PPCOMP");
    case ZWZ_COMMENT_ITEM: return item->CommentText() ? item->CommentText()->Text() : "";
    case ZWZ_TOOLPATH:
    case ZWZ_SUB_TOOLPATH: {
        const ZM_TOOLPATH_DETAILS* details = item->ToolpathDetails();
        if (!details) return "";
        const bool sub = item->Type() == ZWZ_SUB_TOOLPATH;
        // Stays empty unless the switch is on. File number text "12" on a generated item with an
        // import mark and an unchanged number gives "/12 C I"; the blanks keep each letter in its
        // own cell.
        std::string bookkeeping;
        if (env_switch_on("TVK_MENU_SHOW_UPTODATE")) {
            const char* file = details->FileNumber() ? tool_number_text(details->FileNumber()) : "0";
            bookkeeping = toolkit::format_text("/%s %s%s%s", file, item->IsGeneratedSubItem() ? "C" : " ",
                                               item->ToolpathNumberChanged() ? "M" : " ", item->ImportMark() ? "I" : " ");
        }
        // The number is padded to three cells so that the type names line up; a longer one is not
        // cut but pushes the rest to the right.
        return toolkit::format_text("%-3s%s %s %s", tool_number_text(details->Number()), bookkeeping,
                                    details->TypeName(), collision_mark(details->Holder().Mode(), sub));
    }
    default: return toolkit::format_text("??? Unknown item type %d ???", item->Type());
    }
}

std::string DTUI_WZITEM::SecondText() const {
    const ZWZ_ITEM* item = Item();
    if (!item) return "";
    switch (item->Type()) {
    case ZWZ_STK_INIT: {
        const VDBINI_INFO* stock = item->StockInfo();
        if (!stock) return "";
        switch (stock->mode) {
        case 1:
        case 2: {
            // The stored offset is divided by the factor of the row's unit and then scaled: 5 with
            // a factor of 2 and a scale of 1 would read 2.50.
            const double shown = stock->offset.Value() / unit_factor(Unit()) * Scale();
            return toolkit::format_text("%s %.2f", Text(stock->mode == 1 ? "WZI_VDBINI_SF" : "WZI_VDBINI_OFF"), shown);
        }
        case 3: return Text("WZI_VDBINI_CAD");
        default: return Text("WZI_VDBINI_UKN");
        }
    }
    case ZWZ_PP_COMPOSITE: return item->PpCompInfo() ? item->PpCompInfo()->ToolpathList() : "";
    case ZWZ_TOOLPATH:
    case ZWZ_SUB_TOOLPATH: return item->ToolpathDetails() ? item->ToolpathDetails()->Text() : "";
    default: return "";
    }
}

std::string DTUI_WZITEM::Markers() const {
    const ZWZ_ITEM* item = Item();
    if (!item) return "";
    std::string markers;
    if (env_switch_on("TVK_MENU_SHOW_UPTODATE") && !item->InSync()) markers += "*";
    // It is enough that this variable exists, whatever its value; the other switches go through
    // env_switch_on.
    if (std::getenv("TVK_MENU_SHOW_BATCH")) {
        // A command of -1 means none. The loop stops at the first operation that has one, so an
        // item gets a single "b" however many it has.
        for (int op = 0; op < ZOT_LAST; ++op)
            if (item->OperationCommand(op) != -1) {
                markers += "b";
                break;
            }
    }
    return markers;
}

void DTUI_WZITEM::DrawItem(UI_PAINTER& painter, const UI_REGION& place) {
    const UI_STYLE palette = painter.RowStyle(*this);
    const BUTTON_BITMAP* shown = State() ? downBitmap : upBitmap;
    if (shown && !shown->glyph.empty()) put_row_text(painter, place, 0, shown->glyph, palette);
    // The region is one line high, its bottom being the row's top, and starts after the cells kept
    // for the bitmap even when no glyph was drawn.
    DrawContent(painter, {place.left + kItemBitmapCells, place.top, place.right, place.top}, palette);
}

void DTUI_WZITEM::DrawContent(UI_PAINTER& painter, const UI_REGION& region, UI_STYLE palette) {
    ZWZ_ITEM* item = Item();
    if (!item) return;
    // Texts are cut only at the region's right edge, not at the next column, so what is drawn
    // later lies over the end of an overlong earlier text. Changing the order changes what stays
    // readable.
    put_row_text(painter, region, WZI_TEXT_COLUMN, MainText(), palette);
    put_row_text(painter, region, WZI_SECOND_COLUMN, SecondText(), palette);
    if (item->Type() != ZWZ_COMMENT_ITEM) {
        const bool debug = env_switch_on("TVK_MENU_DEBUG_DEP");
        const std::string label = zwz_item_label(item->ListIndex(), item->Type());
        for (int op = 0; op < ZOT_LAST; ++op) {
            if (!item->OperationEnabled(op)) continue;
            const int bits = item->OperationFlags(op);
            UI_STYLE style = palette;
            if (debug) {
                const std::string name = wz_operation_type_name(op);
                std::printf("----- %s %s --------------\n", label.c_str(), name.c_str());
                std::printf("%30s - %s %s\n", name.c_str(), item->OperationEnabled(op) ? "X" : " ",
                            zwz_item_state_names(bits).c_str());
                // Compares the stored to-do bit with a fresh judgement. Both are reduced to yes or
                // no first, since the bit's value and the returned number need not be equal. This
                // runs at every draw, so the output repeats with each repaint.
                const int judged = NeedsPerforming(item, op);
                if ((judged != 0) != ((bits & ZIS_TODO) != 0)) {
                    std::printf("** MISMATCH   Old=%s New=%d\n", zwz_item_state_names(bits).c_str(), judged);
                    style = recoloured(palette, LIGHTGREEN);
                }
                std::fflush(stdout);
            }
            // Tested after the mismatch, so an error's red replaces the green.
            if (bits & ZIS_ERROR) style = recoloured(palette, LIGHTRED);
            // Column 3 lands (3 - 1) * 3 = 6 cells to the right of WZI_STATE_COLUMN; column 0
            // would land to its left and is skipped.
            const int column = StateColumn(op);
            if (column > 0)
                put_row_text(painter, region, WZI_STATE_COLUMN + (column - 1) * kStateStep, StateCode(op, bits), style);
        }
    }
    put_row_text(painter, region, WZI_MARKER_COLUMN, Markers(), palette);
}

// --- the list -------------------------------------------------------------------------------------

DTUI_WZITEMLIST::~DTUI_WZITEMLIST() = default;

// A null list leaves the rows empty, and the result is always 1. The rows hold plain pointers to
// the items, so after items are deleted the list has to be filled again before it is drawn.
int DTUI_WZITEMLIST::Fill(ZWZ_LIST* items) {
    // The rows go; the end row stays.
    while (ZDLIST_ITEM* row = First()) UIW_WINDOW::Subtract(row);
    // The old scroll position counted rows that are gone.
    topRow = 0;
    if (items)
        for (ZWZ_ITEM* item = items->First(); item; item = item->Next()) Add(nullptr, std::make_unique<DTUI_WZITEM>(item));
    // One redisplay after the last row covers the whole change.
    Event(UI_EVENT(S_REDISPLAY));
    return 1;
}

// Null is turned away first so that it cannot match a row without data. The cast relies on the
// rows being DTUI_WZITEM, as Fill makes them.
DTUI_WZITEM* DTUI_WZITEMLIST::RowOf(const ZWZ_ITEM* item) const {
    if (!item) return nullptr;
    for (ZDLIST_ITEM* row = First(); row; row = Next(row))
        if (row->Data() == item) return static_cast<DTUI_WZITEM*>(row);
    return nullptr;
}

// Enters the list class in the object table under 3524, with new_stored_list as the function that
// makes it.
void register_item_list_class() { ZRegisterObjectClass(3524, new_stored_list<DTUI_WZITEMLIST>); }
