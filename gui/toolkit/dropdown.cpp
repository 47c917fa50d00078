/*
 * Implements a button that opens a modal list of texts and then tells a receiver that the list is
 * done with. The button owns its list window and reuses it from one opening to the next.
 * SetContents rebuilds the entries and works out the window's size; Open places the window, runs
 * it and sends the event once it has ended. The event carries the button itself, so that the
 * receiver can ask CurrentChoice for the text. SetDescription and Fill change a copy of the
 * present contents and hand it back whole, which carries over the settings they don't touch.
 */
#include "gui/toolkit/dropdown.h"

#include <algorithm>
#include <cstring>

#include "gui/kit/display.h"
#include "gui/kit/event_manager.h"
#include "gui/kit/lists.h"
#include "gui/kit/window_manager.h"
#include "gui/toolkit/znctools.h"

using namespace zkit;

namespace {
// Advanced flags of the list window: modal, kept by its owner, and drawn as a drop-down.
constexpr unsigned kDropDownAdvancedFlags = 0x1D0;
// In characters, and applied just when the list is sized from its texts; the entry's text itself
// is not cut.
constexpr int kWidestChoice = 128;
constexpr std::size_t kMostChoices = 100;
// Also the height of a scrolling list: six entries show as five rows and a bar.
constexpr int kMostRowsWithoutScrollBar = 5;
}  // namespace

ZDROPDOWN_WINDOW::ZDROPDOWN_WINDOW(const ZDROPDOWN_CONTENTS& contents) : ZAF_MESSAGE_WINDOW(0, 0, 0, 0) {
    woAdvancedFlags |= kDropDownAdvancedFlags;
    Add(std::make_unique<UIW_BORDER>());
    // List flags 5 and object flags 0x200: kept for the painter.
    list_ = Add(std::make_unique<UIW_VT_LIST>(0, 0, 0, 0, UI_OBJECT_COMPARE{}, 0, 0x200, 5));
    // scrollBar_ points at the bar whichever side owns it, so both members must be set before
    // SetContents runs.
    scrollBarKept_ = std::make_unique<UIW_SCROLL_BAR>(0, 0, 1, 0, SBF_VERTICAL);
    scrollBar_ = scrollBarKept_.get();
    SetContents(contents);
}

ZDROPDOWN_WINDOW::~ZDROPDOWN_WINDOW() = default;

void ZDROPDOWN_WINDOW::SetContents(const ZDROPDOWN_CONTENTS& contents) {
    contents_ = contents;
    list_->Destroy();
    // Without choices the list is left empty, while the rows, the scroll bar and the region keep
    // their earlier values.
    if (contents_.choices.empty()) return;
    // Entries end before the first empty text: "A", "B", "", "C" gives n = 2.
    const auto end = std::find(contents_.choices.begin(), contents_.choices.end(), std::string());
    const int n = static_cast<int>(end - contents_.choices.begin());
    // A lone choice gets no empty entry beside it; CurrentChoice relies on this when it returns a
    // single entry outright.
    const bool withEmpty = n > 1 && contents_.emptyChoice.has_value();
    const bool fromTexts = contents_.flags & ZDD_SIZE_FROM_TEXTS;

    int width = contents_.width;
    int rows = contents_.rows;
    if (fromTexts) {
        width = 0;
        for (auto c = contents_.choices.begin(); c != end; ++c) width = std::max(width, static_cast<int>(c->size()));
        if (withEmpty) width = std::max(width, static_cast<int>(contents_.emptyChoice->size()));
        width = std::min(width, kWidestChoice);
        rows = n + (withEmpty ? 1 : 0);
    }
    const bool scrolls = rows > kMostRowsWithoutScrollBar;
    if (scrolls) rows = kMostRowsWithoutScrollBar;
    // The bar has one owner at a time: this window as its parent while the list scrolls,
    // scrollBarKept_ otherwise. A null scrollBarKept_ therefore means the bar is already a child,
    // and neither branch runs when nothing changes.
    if (scrolls && scrollBarKept_) {
        Add(std::move(scrollBarKept_));
        list_->SetScrollBar(scrollBar_);
    } else if (!scrolls && !scrollBarKept_) {
        // The list lets go of the bar before it is taken out of the window.
        list_->SetScrollBar(nullptr);
        scrollBarKept_.reset(static_cast<UIW_SCROLL_BAR*>(Subtract(scrollBar_).release()));
    }
    rows_ = rows;

    auto add_entry = [&](const std::string& text) {
        // The present count is the new entry's row, so entries stack in the order they are added.
        list_->Add(std::make_unique<UIW_BUTTON>(0, list_->Count(), width, text,
                                                BTF_NO_TOGGLE | BTF_AUTO_SIZE | BTF_NO_3D | BTF_SEND_MESSAGE, 0,
                                                USER_FUNCTION{}, kDropDownChosen));
    };
    if (withEmpty) add_entry(*contents_.emptyChoice);
    for (auto c = contents_.choices.begin(); c != end; ++c) add_entry(*c);

    // In pixels from the texts, else in cells (a cell counted as 1).
    const UI_DISPLAY* display = current_display();
    const int cellWidth = fromTexts && display ? display->cellWidth : 1;
    const int cellHeight = fromTexts && display ? display->cellHeight : 1;
    // Seven choices of at most 20 characters plus an empty choice make 8 entries, shown as 5 rows
    // with a bar. With cells of 8 by 16 pixels, w = 8 * (20 + 5) = 200 and h = 5 * (16 + 4) = 100.
    const int w = cellWidth * (width + (scrolls ? 5 : 0));
    const int h = rows * (cellHeight + 4);
    if (fromTexts) woFlags |= WOF_PIXEL; else woFlags &= ~WOF_PIXEL;
    // Regions include their last column and row, hence the - 1; the top left corner stays until
    // Open moves it.
    region = {region.left, region.top, region.left + w - 1, region.top + h - 1};
    list_->region = {0, 0, width - 1, rows - 1};
    if (scrolls) scrollBar_->region = {width, 0, width, rows - 1};
}

ZDROPDOWN_BUTTON::ZDROPDOWN_BUTTON(const ZDROPDOWN_DESCRIPTION& d)
    : UIW_BUTTON(d.left, d.top, d.width, d.text, d.buttonFlags, d.objectFlags, USER_FUNCTION{}, kDropDownOpenEvent,
                 d.bitmapName),
      target(d.target),
      event(d.event) {
    ZDROPDOWN_CONTENTS contents;
    contents.choices = d.choices;
    contents.emptyChoice = d.emptyChoice;
    contents.flags = ZDD_SIZE_FROM_TEXTS;
    list_ = std::make_unique<ZDROPDOWN_WINDOW>(contents);
}

ZDROPDOWN_BUTTON::~ZDROPDOWN_BUTTON() {
    // The window manager must let go of the list window before list_ destroys it.
    if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(list_.get());
}

void ZDROPDOWN_BUTTON::SetDescription(const ZDROPDOWN_DESCRIPTION& d) {
    text = d.text;
    btFlags = d.buttonFlags;
    woFlags = d.objectFlags;
    event = d.event;
    target = d.target;
    // Sent after the new flags are stored, since it announces them. Position, width and bitmap of
    // the description are not taken over here.
    Information(I_CHANGED_FLAGS, nullptr);
    ZDROPDOWN_CONTENTS contents = list_->Contents();
    contents.choices = d.choices;
    contents.emptyChoice = d.emptyChoice;
    list_->SetContents(contents);
}

int ZDROPDOWN_BUTTON::Event(const UI_EVENT& e) {
    if (e.type == kDropDownOpenEvent) {
        Open();
        return e.type;
    }
    return UIW_BUTTON::Event(e);
}

void ZDROPDOWN_BUTTON::Open() {
    // With one entry or none there is nothing to pick, so the list is skipped and the event is
    // told at once.
    if (ChoiceCount() > 1) {
        // Left edges aligned on the screen, 8 pixels below the button (a cell in cell units).
        const UI_REGION at = ObjectScreenRegion(this);
        const UI_DISPLAY* display = current_display();
        const bool pixels = list_->woFlags & WOF_PIXEL;
        const int cw = pixels && display ? display->cellWidth : 1;
        const int ch = pixels && display ? display->cellHeight : 1;
        const int width = list_->region.Width(), height = list_->region.Height();
        int left = at.left * cw;
        // With a button ending in row 2 and cells 16 pixels high, top = 3 * 16 + 8 = 56.
        int top = pixels ? (at.bottom + 1) * ch + 8 : at.bottom + 1;
        // A list that would leave the screen is moved back onto it.
        if (display) {
            // The outer max wins: a list wider than the screen starts at 0 and runs over the right
            // edge.
            left = std::max(0, std::min(left, display->columns * cw - width));
            top = std::max(0, std::min(top, display->lines * ch - height));
        }
        list_->region = {left, top, left + width - 1, top + height - 1};
        // Runs the list's own loop; the event below is told after it ends, also when the list was
        // closed without a choice.
        list_->Control();
    }
    if (event == E_NONE) return;
    const UI_EVENT told(event, this);
    if (target) target->Event(told);
    else if (UI_EVENT_MANAGER* events = event_manager()) events->Put(told, Q_END);
}

int ZDROPDOWN_BUTTON::ChoiceCount() const { return list_->List().Count(); }

const char* ZDROPDOWN_BUTTON::CurrentChoice() const {
    const UIW_VT_LIST& entries = list_->List();
    const int count = entries.Count();
    if (count == 1) return entries.First()->text.c_str();
    if (count == 0) return nullptr;
    const UI_WINDOW_OBJECT* current = entries.Current();
    if (!current) return nullptr;
    // The empty-choice entry is known by its text.
    const auto& empty = list_->Contents().emptyChoice;
    // A real choice with the same text as the empty choice counts as no choice too.
    if (empty && current->text == *empty) return nullptr;
    // Points into the entry's own text, so it must not be kept across a SetContents.
    return current->text.c_str();
}

void ZDROPDOWN_BUTTON::Fill(const char* value, const char* separators) {
    if (!value) return;
    const std::string copy = value;
    const std::string seps = separators ? separators : "";
    std::vector<std::string> parts;
    std::size_t at = 0;
    // With separators ";, " the text "a;b, c" gives "a", "b" and "c"; the empty part between the
    // comma and the blank is dropped. Without a separator left, end is the text's size and the
    // next start lies beyond it, which ends the loop. An empty text gives no parts and so empties
    // the list, unlike a null one.
    while (at <= copy.size() && parts.size() < kMostChoices) {
        const std::size_t end = std::min(copy.find_first_of(seps, at), copy.size());
        if (end > at) parts.push_back(copy.substr(at, end - at));
        at = end + 1;
    }
    ZDROPDOWN_CONTENTS contents = list_->Contents();
    contents.choices = std::move(parts);
    list_->SetContents(contents);
}
