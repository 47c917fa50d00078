/*
 * Fills combo boxes with the files that match a directory and a list of extensions, and passes the
 * user's pick on. A refill empties the list, lets the derived box add leading entries, then scans
 * the directory once per extension. A click or Enter on an entry runs its user function, which
 * sends ZFB_CHOSEN to the box two parents up; the derived boxes act on it first, then the base
 * tells the notify target. Setting a new directory refills the list by itself, but setting
 * extensions does not, so a refill must follow.
 */
#include "gui/params/zonefile.h"

#include <string_view>

#include "foundation/dirfuns.h"
#include "foundation/viewfiles.h"
#include "gui/kit/widgets.h"
#include "gui/params/pg.h"
#include "gui/params/stored.h"
#include "gui/toolkit/dtfields.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "helpers/strtable.h"

using namespace zkit;

namespace {

// Entries show their text in a field this wide, read-only.
constexpr int kItemWidth = 10;

// A missing path part comes back as null, and building a std::string from null is undefined, so it
// becomes an empty text here.
std::string part_of(const char* path, int which) {
    const char* part = path_part(path, which);
    return part ? part : "";
}

}  // namespace

// --- ZoneFileItem ---------------------------------------------------------------------------------

ZoneFileItem::ZoneFileItem(const std::string& shown, const std::string& fileName)
    : UIW_STRING(0, 0, kItemWidth, shown, static_cast<int>(shown.size()), 0, WOF_VIEW_ONLY),
      value(fileName.empty() ? kNoFile : 0), fileName_(fileName) {
    // A choice is told to the box: the entry's list is held by the box.
    userFunction = [](UI_WINDOW_OBJECT& entry, const UI_EVENT&, int code) {
        // Codes other than a selection go back unchanged, so the entry's other events keep their
        // normal course.
        if (code != L_SELECT) return code;
        // Either parent can be null while the entry is not yet in a list or the list not in a box;
        // the choice is then told to nobody.
        UI_WINDOW_OBJECT* list = entry.parent;
        UI_WINDOW_OBJECT* box = list ? list->parent : nullptr;
        if (box) box->Event(UI_EVENT(ZFB_CHOSEN, &entry));
        return code;
    };
}

// The answer points into this entry's own string, so a caller that keeps the name past the entry's
// life, for instance over a refill, must copy it.
void* ZoneFileItem::Information(int request, void* data, int objectId) {
    if (request == ZFB_SELECTION) return const_cast<char*>(fileName_.c_str());
    return UIW_STRING::Information(request, data, objectId);
}

int ZoneFileItem::Event(const UI_EVENT& event) {
    const int result = UIW_STRING::Event(event);
    // A release is the left button's change bit set while its down bit is clear; a press has both
    // set and does not choose.
    const bool released = event.type == E_MOUSE && (event.rawCode & M_LEFT_CHANGE) && !(event.rawCode & M_LEFT);
    // The CanBeCurrent test stops a click from choosing an entry that the keyboard could not reach
    // either.
    if (released && CanBeCurrent()) UserFunction(UI_EVENT(L_SELECT, this), L_SELECT);
    return result;
}

// --- ZoneFileComboBox -----------------------------------------------------------------------------

ZoneFileComboBox::ZoneFileComboBox(int left, int top, int width, int height, unsigned windowFlags, unsigned flags,
                                   const char* extensions)
    : UIW_COMBO_BOX(left, top, width, height, compare_texts, windowFlags, flags) {
    // The list only borrows the bar, which this box owns. Its length is the box height less one
    // row but at least 1, so a box of height 1 still gets a bar of 1.
    if (!List().ScrollBar()) {
        scrollBar_ = std::make_unique<UIW_SCROLL_BAR>(0, 0, 1, std::max(1, height - 1), SBF_VERTICAL);
        List().SetScrollBar(scrollBar_.get());
    }
    SetExtensions(extensions);
    // Virtual calls made during construction stop at this class, so a derived box that overrides
    // DisplayText or BeforeFill has to refill in its own constructor.
    Refill();
}

// Members are destroyed before the base class that holds the list, so the bar is detached first;
// otherwise the list would keep a pointer to a freed bar.
ZoneFileComboBox::~ZoneFileComboBox() { List().SetScrollBar(nullptr); }

// A stored box brings no extensions, so it starts with just the fixed entries until SetExtensions
// and a refill follow.
ZoneFileComboBox::ZoneFileComboBox(const UIW_COMBO_BOX& stored)
    : ZoneFileComboBox(stored.region.left, stored.region.top, stored.region.Width(), stored.region.Height(),
                       stored.wnFlags, stored.woFlags) {}

const UI_NEW_FUNCTION ZoneFileComboBox::New = new_from_stored_box<ZoneFileComboBox>;

int ZoneFileComboBox::SetExtensions(const char* extensions) {
    const std::string wanted = extensions ? extensions : "";
    // A list longer than the box holds is refused, never cut.
    if (wanted.size() > kExtensionsMax) {
        menu_debugf("ZoneFileComboBox %s : extension list too long (%d characters)\n", stringID,
                    static_cast<int>(wanted.size()));
        return -42;
    }
    extensions_ = wanted;
    return 0;
}

int ZoneFileComboBox::SetDirectory(const char* directory) {
    // No directory at all counts as a change to the empty one.
    const bool forced = directory == nullptr;
    std::string wanted = directory ? directory : "";
    // The separator is added before the length check and the comparison. "views" and "views/"
    // therefore count as the same directory, and a name of 610 characters without a separator
    // grows to 611 and is refused.
    if (!wanted.empty() && wanted.back() != '/' && wanted.back() != '\\') wanted += '/';
    if (wanted.size() > kDirectoryMax) {
        menu_debugf("ZoneFileComboBox %s : directory too long (%d characters)\n", stringID,
                    static_cast<int>(wanted.size()));
        return -42;
    }
    // An unchanged directory is not scanned again, so files created in it since the last fill
    // appear only after ZFB_REFILL.
    if (wanted == directory_ && !forced) return 0;
    directory_ = wanted;
    Refill();
    return 0;
}

void ZoneFileComboBox::SetNotify(UI_WINDOW_OBJECT* target, int code) {
    notifyTarget_ = target;
    notifyCode_ = code;
}

std::string ZoneFileComboBox::DisplayText(const char* fileName) const {
    if (!fileName || !*fileName) return NoneText();
    return part_of(fileName, 4);
}

const char* ZoneFileComboBox::NoneText() const { return string_table().Text("WIN_TP_PARAMETERS", "NONE", 1); }

void ZoneFileComboBox::AddItem(const std::string& shown, const std::string& fileName, bool selectable) {
    auto item = std::make_unique<ZoneFileItem>(shown, fileName);
    // The flag has to be set before the entry is moved into the list, because the pointer is empty
    // afterwards.
    if (!selectable) item->woFlags |= WOF_NON_SELECTABLE;
    AddEntry(std::move(item));
}

void ZoneFileComboBox::Refill() {
    List().Destroy();
    BeforeFill();
    Fill();
}

void ZoneFileComboBox::Fill() {
    std::string_view rest = extensions_;
    // Takes one piece per round: "ccv|crv" gives "ccv" with "crv" left over, then "crv" with
    // nothing left, which ends the loop. Empty pieces are skipped but still use up one of the
    // kExtensionCount rounds.
    for (int count = 0; !rest.empty() && count < kExtensionCount; ++count) {
        const std::size_t bar = rest.find('|');
        const std::string extension(rest.substr(0, bar));
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
        if (extension.empty()) continue;
        DIR_LIST* files = dir_list_open((directory_ + "*." + extension).c_str());
        while (const char* name = dir_list_next(files)) AddItem(DisplayText(name), name);
        dir_list_free(files);
    }
    // This test must come before the "none" entry is added, since that entry alone would make the
    // count non-zero.
    if (List().Count() == 0)
        AddItem(string_table().Text("WIN_TP_PARAMETERS", "NO_VIEWS", 1), "", false);
    AddItem(NoneText(), "");
    if (OnScreen()) List().Event(UI_EVENT(S_CREATE));
    filling_ = 0;
}

void ZoneFileComboBox::SelectName(const char* fileName) {
    if (IsNoValueText(fileName) && EDIT_MODE() != MULTIPLE_EDIT) return;
    // The comparison uses the shown text, not the stored file name, so a name given with its
    // directory still finds its entry. When nothing matches, the current entry and the box's text
    // stay as they were.
    const std::string shown = DisplayText(fileName);
    for (auto* e = List().First(); e; e = static_cast<UI_WINDOW_OBJECT*>(e->Next())) {
        if (e->text != shown) continue;
        List().SetCurrentRow(e);
        text = e->text;
        return;
    }
}

// Besides answering, this leaves the selected mark on the current entry alone. The "none" entry
// answers an empty string, which callers must tell apart from the null given when no entry is
// current.
const char* ZoneFileComboBox::SelectedName() {
    auto* current = dynamic_cast<ZoneFileItem*>(List().Current());
    for (auto* e = List().First(); e; e = static_cast<UI_WINDOW_OBJECT*>(e->Next())) {
        if (e == current) e->woStatus |= WOS_SELECTED;
        else e->woStatus &= ~WOS_SELECTED;
    }
    return current ? current->FileName().c_str() : nullptr;
}

const char* ZoneFileComboBox::Selection() const {
    auto* current = dynamic_cast<const ZoneFileItem*>(const_cast<ZoneFileComboBox*>(this)->List().Current());
    if (!current || current->FileName().empty()) return text.c_str();
    return current->FileName().c_str();
}

void* ZoneFileComboBox::Information(int request, void* data, int objectId) {
    if (request == ZFB_SELECTION) return const_cast<char*>(Selection());
    if (request == PGA_SET_EDIT_MODE) {
        // A null pointer changes no mode, and the caller gets its own pointer back either way.
        if (data) SetEditMode(*static_cast<const int*>(data));
        return data;
    }
    return UIW_COMBO_BOX::Information(request, data, objectId);
}

int ZoneFileComboBox::Event(const UI_EVENT& event) {
    switch (event.type) {
    case ZFB_REFILL:
        Refill();
        return event.type;
    case ZFB_CHOSEN:
        if (notifyTarget_) notifyTarget_->Event(UI_EVENT(notifyCode_, &List()));
        return event.type;
    default:
        return UIW_COMBO_BOX::Event(event);
    }
}

// --- DTUI_VIEW ------------------------------------------------------------------------------------

DTUI_VIEW::DTUI_VIEW(int left, int top, int width, int height, unsigned windowFlags, unsigned flags)
    : ZoneFileComboBox(left, top, width, height, windowFlags, flags, "trn") {}

DTUI_VIEW::DTUI_VIEW(const UIW_COMBO_BOX& stored)
    : DTUI_VIEW(stored.region.left, stored.region.top, stored.region.Width(), stored.region.Height(), stored.wnFlags,
                stored.woFlags) {}

const UI_NEW_FUNCTION DTUI_VIEW::New = new_from_stored_box<DTUI_VIEW>;

int DTUI_VIEW::Event(const UI_EVENT& event) {
    if (event.type == ZFB_CHOSEN) {
        auto* entry = dynamic_cast<ZoneFileItem*>(static_cast<UI_WINDOW_OBJECT*>(event.data));
        // Entries without a file leave the view value as it is; the base still reports the choice
        // below.
        if (entry && entry->value != ZoneFileItem::kNoFile) {
            viewState = 3;
            LoadView(entry->text.c_str());
        }
    }
    // The base runs last, so the notify target already finds the new view when it hears of the
    // choice.
    return ZoneFileComboBox::Event(event);
}

// The text is set before the read, so the box shows the name even if its file cannot be read. A
// null or empty name skips the read and ends in the same reset view and answer 5.
int DTUI_VIEW::LoadView(const char* name) {
    text = name && *name ? name : NoneText();
    tvk::ViewRecord record{};
    if (name && *name && tvk::view_read(name, record) == 0) {
        view.SetFromFrame(record);
        viewState = 3;
        return 0;
    }
    view.Reset();
    return 5;
}

// --- DTUI_IMPORTED_CURVE --------------------------------------------------------------------------

DTUI_IMPORTED_CURVE::DTUI_IMPORTED_CURVE(int left, int top, int width, int height, unsigned windowFlags,
                                         unsigned flags)
    : ZoneFileComboBox(left, top, width, height, windowFlags, flags, "ccv|crv") {
    // The base filled the list before this class's entry texts were in force.
    Refill();
}

DTUI_IMPORTED_CURVE::DTUI_IMPORTED_CURVE(const UIW_COMBO_BOX& stored)
    : DTUI_IMPORTED_CURVE(stored.region.left, stored.region.top, stored.region.Width(), stored.region.Height(),
                          stored.wnFlags, stored.woFlags) {}

const UI_NEW_FUNCTION DTUI_IMPORTED_CURVE::New = new_from_stored_box<DTUI_IMPORTED_CURVE>;

std::string DTUI_IMPORTED_CURVE::DisplayText(const char* fileName) const {
    if (!fileName || !*fileName) return NoneText();
    // The extension stays in the text because two kinds of file share this list: a.ccv and a.crv
    // would otherwise look alike, and SelectName, which compares texts, would stop at the first.
    return part_of(fileName, 4) + part_of(fileName, 5);
}

void DTUI_IMPORTED_CURVE::BeforeFill() {
    if (EDIT_MODE() != MULTIPLE_EDIT) return;
    const char* marker = SetNoValueMarker(nullptr);
    // The marker serves as both text and file name, so a choice of it comes back as the marker
    // itself and not as an empty name.
    if (marker) AddItem(marker, marker);
}

int DTUI_IMPORTED_CURVE::Event(const UI_EVENT& event) {
    if (event.type == ZFB_CHOSEN)
        if (auto* entry = dynamic_cast<ZoneFileItem*>(static_cast<UI_WINDOW_OBJECT*>(event.data)))
            SelectName(entry->FileName().c_str());
    return ZoneFileComboBox::Event(event);
}
