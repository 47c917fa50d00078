/*
 * Shows which cutters a list of items uses, one header row per cutter number, and opens a header
 * into the toolpaths that use it. A full Fill makes the headers; a click on one sends
 * kCutterHeaderEvent to the window, where Toggle removes that cutter's toolpath rows and, if the
 * header is open, has Fill add them again. The sort order alone places those rows below their
 * header. Rows point into the item list instead of copying from it, so that list must outlive
 * them.
 */
#include "gui/main/cutlist.h"

#include <cstdio>
#include <string>

#include "foundation/crenom.h"
#include "gui/kit/fields.h"
#include "gui/kit/paint.h"
#include "gui/toolkit/dtbutton.h"
#include "helpers/format.h"
#include "model/tpdetails.h"
#include "model/zwzlist.h"

using namespace zkit;

namespace {

// The kit's button flags of a row: no toggle, sized to its text.
constexpr unsigned kRowButtonFlags = BTF_NO_TOGGLE | BTF_AUTO_SIZE;
// The sort key of the text row: after every cutter number.
constexpr int kTextRowKey = 9999;

// The list's rows keep their own selection (an opened header is selected): a click only makes a
// row current, and the keys move without selecting.
class CutterRows : public UIW_VT_LIST {
public:
    // Multiple selection lets several headers stay open at once, since a selected header is an
    // open one.
    CutterRows(int left, int top, int width, int height)
        : UIW_VT_LIST(left, top, width, height, cutter_row_compare, WNF_SELECT_MULTIPLE) {}
    void ChildClicked(UI_WINDOW_OBJECT& child, const UI_EVENT&) override { SetCurrentRow(&child); }
};

// The cast is unchecked: it holds because the lists filled here contain nothing but
// CUTTER_LIST_ROW objects.
const CUTTER_LIST_ROW& row_of(const UI_WINDOW_OBJECT& object) { return static_cast<const CUTTER_LIST_ROW&>(object); }

// A real as the kit's real-number field shows it.
std::string real_text(double value) { return UIW_REAL(0, 0, 10, static_cast<float>(value)).text; }

}  // namespace

CUTTER_LIST_ROW::CUTTER_LIST_ROW(Kind rowKind) : UIW_BUTTON(0, 0, 0, "", kRowButtonFlags, WOF_JUSTIFY_CENTER), kind(rowKind) {}

// The values are borrowed from the first toolpath found with this number; they supply the
// description and are what later toolpaths are compared with. The stringID has to keep the format
// that CUTTER_LIST_WINDOW::Header searches for.
std::unique_ptr<CUTTER_LIST_ROW> CUTTER_LIST_ROW::Header(int number, const TOOLPATH_RECORD* values) {
    auto row = std::unique_ptr<CUTTER_LIST_ROW>(new CUTTER_LIST_ROW(kHeader));
    row->stringID = toolkit::format_text("CUTNO:%d", number);
    row->cutter = values;
    row->cutterNumber = number;
    // A toggling button that sends its value: selected means opened.
    row->btFlags = (row->btFlags & ~BTF_NO_TOGGLE) | BTF_SEND_MESSAGE;
    // This value is the event type that CUTTER_LIST_WINDOW::Event waits for.
    row->value = kCutterHeaderEvent;
    row->Information(I_CHANGED_STATUS, nullptr);
    row->Information(I_CHANGED_FLAGS, nullptr);
    return row;
}

// The toolpath must not be null. One object serves as both details and cutter values, and the
// copied cutter number is how Toggle finds the row again.
std::unique_ptr<CUTTER_LIST_ROW> CUTTER_LIST_ROW::Toolpath(const ZM_TOOLPATH_DETAILS* toolpath) {
    auto row = std::unique_ptr<CUTTER_LIST_ROW>(new CUTTER_LIST_ROW(kToolpath));
    row->details = toolpath;
    row->cutter = toolpath;
    row->cutterNumber = toolpath->cppnum;
    return row;
}

// Null text becomes an empty row. It cannot be selected, as it stands for no cutter.
std::unique_ptr<CUTTER_LIST_ROW> CUTTER_LIST_ROW::TextRow(const char* shown) {
    auto row = std::unique_ptr<CUTTER_LIST_ROW>(new CUTTER_LIST_ROW(kText));
    row->text = shown ? shown : "";
    row->woFlags |= WOF_NON_SELECTABLE;
    return row;
}

const char* CUTTER_LIST_ROW::Text(const char* key) { return DTUI_WINDOW::GroupText(kCutterListGroup, key); }

// A right-button change that carries M_RIGHT ends here, before the button's own handling could
// toggle a header; other events pass on.
int CUTTER_LIST_ROW::Event(const UI_EVENT& event) {
    if (event.type == E_MOUSE && (event.rawCode & M_RIGHT) && (event.rawCode & M_RIGHT_CHANGE)) return kCutterRowIgnored;
    return UIW_BUTTON::Event(event);
}

std::string CUTTER_LIST_ROW::Column1() const {
    switch (kind) {
    case kHeader: return toolkit::format_text("%s %d", Text("BTN_HDR_CUTTER_NUM"), cutterNumber);
    // The leading blanks indent a toolpath below its header.
    case kToolpath: return toolkit::format_text("  %s %s", Text("BTN_TP_TP"), tool_number_text(details->Number()));
    case kText: return text;
    }
    return "";
}

std::string CUTTER_LIST_ROW::Column15() const {
    // The text row leaves first because it has no cutter values for the description to read.
    if (kind == kText) return "";
    if (Conflict()) return Text("BTN_HDR_DIFFER");
    return cutter_description(*cutter, diameter.Mode());
}

std::string CUTTER_LIST_ROW::Column35() const {
    switch (kind) {
    case kHeader: return toolkit::format_text("%s %d", Text("BTN_HDR_TPCOUNT"), toolpathCount);
    case kToolpath: return details->TypeName();
    case kText: return "";
    }
    return "";
}

void CUTTER_LIST_ROW::DrawItem(UI_PAINTER& painter, const UI_REGION& place) {
    const UI_STYLE style = painter.RowStyle(*this);
    // The default drawing comes before the columns, so that their text ends up on top of it.
    if (kind == kHeader) painter.DrawDefault(*this, place);
    UI_CHAR_GRID& grid = painter.Grid();
    // Text is cut at the row's right edge: in a row 30 wide, column 15 gets 15 characters and
    // column 35 is skipped. The width test also keeps the length given to substr from going
    // negative, which would turn into a huge count. Columns are not cut against each other, so a
    // later one overwrites the tail of a long earlier one.
    auto at = [&](int column, const std::string& shown, UI_STYLE s) {
        if (column < place.Width()) grid.Text(place.left + column, place.top, shown.substr(0, place.Width() - column), s);
    };
    at(1, Column1(), style);
    // The conflict palette: the row's, in light red.
    at(15, Column15(), Conflict() ? UI_STYLE{LIGHTRED, style.bg, style.attr} : style);
    at(35, Column35(), style);
}

// The result points into a static string that the next call overwrites, so a caller has to copy
// it, as Column15 does. Display mode 2 doubles the body value but not the corner: body 5 with
// corner 1 shows 10 and 1.
const char* cutter_description(const TOOLPATH_RECORD& values, int displayMode) {
    static std::string text;
    const double body = values.cutter.body.Value();
    const double corner = values.cutter.corner.Value();
    const std::string R = real_text(displayMode == 2 ? 2.0 * body : body);
    // Equal body and corner make a ball, any other corner except 0 a bullnose, and corner 0 a
    // flat: 5 and 5, 5 and 1, 5 and 0. The equality is tested as floats, the precision in which
    // Fill compares cutters too.
    if (values.cutter.body.Float() == values.cutter.corner.Float())
        text = toolkit::format_text("%s %s", CUTTER_LIST_ROW::Text("BTN_HDR_BALL"), R);
    else if (corner != 0.0)
        text = toolkit::format_text("%s %s/%s", CUTTER_LIST_ROW::Text("BTN_HDR_BULLNOSE"), R, real_text(corner));
    else
        text = toolkit::format_text("%s %s", CUTTER_LIST_ROW::Text("BTN_HDR_FLAT"), R);
    return text.c_str();
}

// Orders by cutter number, then by toolpath number, with 0 for the header: header 3 is (3, 0) and
// its toolpath 12 is (3, 12), so the header comes first. A negative result puts a before b. The
// text row's key keeps it last as long as cutter numbers stay below 9999.
int cutter_row_compare(const UI_WINDOW_OBJECT& a, const UI_WINDOW_OBJECT& b) {
    auto keys = [](const CUTTER_LIST_ROW& row) -> std::pair<int, int> {
        switch (row.kind) {
        case CUTTER_LIST_ROW::kHeader: return {row.cutterNumber, 0};
        case CUTTER_LIST_ROW::kToolpath: return {row.cutterNumber, row.details->Number()};
        case CUTTER_LIST_ROW::kText: break;
        }
        return {kTextRowKey, 0};
    };
    const auto [a1, a2] = keys(row_of(a));
    const auto [b1, b2] = keys(row_of(b));
    return a1 != b1 ? a1 - b1 : a2 - b2;
}

CUTTER_LIST_WINDOW::CUTTER_LIST_WINDOW() : DTUI_MODAL_DIALOG(0, 0, 80 + 2, 20 + 2, kCutterListGroup, DTW_EXIT_ON_LOAD_ERROR | DTW_CENTER) {
    if (UI_WINDOW_OBJECT* title = Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TITLE); }))
        title->text = Text("TITLE");
    auto* group = Add(std::make_unique<UIW_GROUP>(0, 0, 78, 17, Text("GRP_CUTTERS")));
    // Inside the group's frame.
    list = group->Add(std::make_unique<CutterRows>(1, 1, 75, 15));
    // The list covers columns 1 to 75, so the bar at 76 stands right beside it, still inside the
    // frame of the group, which is 78 wide.
    list->SetScrollBar(group->Add(std::make_unique<UIW_SCROLL_BAR>(76, 1, 1, 15, SBF_VERTICAL)));
    SetCurrent(Add(std::make_unique<DTUI_BTNOK>(3, 18, 74, DTUI_OK_EVENT)));
}

// Searches the rows in turn and gives null when the number has no header yet, which tells Fill to
// make one.
CUTTER_LIST_ROW* CUTTER_LIST_WINDOW::Header(int cutterNumber) const {
    const std::string name = toolkit::format_text("CUTNO:%d", cutterNumber);
    for (auto* row = list->First(); row; row = static_cast<UI_WINDOW_OBJECT*>(row->Next()))
        if (row->stringID == name) return static_cast<CUTTER_LIST_ROW*>(row);
    return nullptr;
}

// A negative cutterNumber rebuilds the list with headers alone and remembers the source for later
// openings. Any other number adds the toolpath rows of that cutter to the rows already there. A
// null source gives just the text row.
void CUTTER_LIST_WINDOW::Fill(const ZWZ_LIST* from, int cutterNumber) {
    if (cutterNumber < 0) {
        list->Destroy();
        items = from;
    }
    for (const ZWZ_ITEM* item = from ? from->First() : nullptr; item; item = item->Next()) {
        const ZM_TOOLPATH_DETAILS* toolpath = item->IsToolpath() ? item->ToolpathDetails() : nullptr;
        // Items that are not toolpaths, and toolpaths with cutter number 0, take no part in the
        // list.
        if (!toolpath || toolpath->cppnum == 0) continue;
        const int n = toolpath->cppnum;
        if (cutterNumber >= 0) {
            if (n == cutterNumber) list->Add(CUTTER_LIST_ROW::Toolpath(toolpath));
            continue;
        }
        // The first toolpath of a number makes the header; a later one whose body or corner
        // differs marks it, and the mark stays. Bodies 5, 5 and 6 under cutter 3 give one header
        // with a count of 3 and differ set.
        CUTTER_LIST_ROW* header = Header(n);
        if (!header) header = list->Add(CUTTER_LIST_ROW::Header(n, toolpath));
        else if (toolpath->cutter.body.Float() != header->cutter->cutter.body.Float() ||
                 toolpath->cutter.corner.Float() != header->cutter->cutter.corner.Float())
            header->differ = 1;
        ++header->toolpathCount;
    }
    if (list->Count() == 0) list->Add(CUTTER_LIST_ROW::TextRow(Text("NO_CUTTER_NUMBERS_USED")));
    // New toolpath rows come under their header through this sort.
    list->Sort();
}

// Does not change the open state itself, but makes the rows agree with what Open() reports. The
// search starts after the header because the sort order puts its toolpaths there.
void CUTTER_LIST_WINDOW::Toggle(CUTTER_LIST_ROW* header) {
    // The header's rows go first either way, so an opening never doubles them.
    for (UI_WINDOW_OBJECT* row = static_cast<UI_WINDOW_OBJECT*>(header->Next()); row;) {
        // The next row is fetched first, since the current one may be destroyed below.
        auto* next = static_cast<UI_WINDOW_OBJECT*>(row->Next());
        const CUTTER_LIST_ROW& r = row_of(*row);
        if (r.kind == CUTTER_LIST_ROW::kToolpath && r.cutterNumber == header->cutterNumber) list->Subtract(row).reset();
        row = next;
    }
    if (header->Open()) Fill(items, header->cutterNumber);
    // A list that is not on the screen yet needs no redraw.
    if (list->OnScreen()) list->Event(UI_EVENT(S_REDISPLAY));
}

int CUTTER_LIST_WINDOW::Event(const UI_EVENT& event) {
    if (event.type == kCutterHeaderEvent) {
        // Only a header of this list is toggled.
        auto* object = static_cast<UI_WINDOW_OBJECT*>(event.data);
        // Membership is tested before the cast in row_of, which relies on the object being one of
        // this list's rows.
        if (object && list->Index(object) >= 0 && row_of(*object).kind == CUTTER_LIST_ROW::kHeader)
            Toggle(static_cast<CUTTER_LIST_ROW*>(object));
        // The event counts as handled even when nothing was toggled, so the base dialog does not
        // see it.
        return event.type;
    }
    return DTUI_MODAL_DIALOG::Event(event);
}
