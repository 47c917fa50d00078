/*
 * Runs a modal text editor for lists of points or Z ranges, and the buttons that open it on the
 * values they hold. A press on a button writes its millimetre values, scaled to its unit, into the
 * editor; OK reads the text back and scales it to millimetres before the group is told. The window
 * reports loads and saves to the button that owns it, so a button can convert text between the
 * file and the editor. File access takes two steps: the chooser is started with an answer event,
 * and the work is done when that event comes back with the path.
 */
#include "gui/params/dataedit.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "foundation/expand.h"
#include "foundation/reperes.h"
#include "gui/kit/fields.h"
#include "gui/params/stored.h"
#include "gui/params/winhelp.h"
#include "gui/toolkit/znctools.h"
#include "helpers/filefns.h"
#include "helpers/menulog.h"
#include "model/tpfiles.h"

using namespace zkit;

namespace {

// The text with "\r\n" line ends whatever it came with.
std::string with_crlf(const char* text) {
    // Text that already has "\r\n" comes out unchanged, so a second pass does no harm. A "\r"
    // without "\n" vanishes: "a\rb" becomes "ab".
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\r') continue;
        if (*p == '\n') out += '\r';
        out += *p;
    }
    return out;
}

bool has_extension(const std::string& path, const char* extension) {
    // The extension is compared with its dot and without regard to case, so ".PNT" matches ".pnt";
    // a path without one gives false.
    const char* found = path_part(path.c_str(), 5);
    return found && strcasecmp(found, extension) == 0;
}

}  // namespace

// --- DataEditWindow -------------------------------------------------------------------------------

DataEditWindow::DataEditWindow(UI_WINDOW_OBJECT* owner, int loadedEvent, int saveEvent)
    : DTUI_MODAL_DIALOG("DATA_EDIT_WINDOW", "WIN_DATA_EDIT", DTW_WARN_ON_LOAD_ERROR),
      owner_(owner), loadedEvent_(loadedEvent), saveEvent_(saveEvent) {
    SetObjectText(this, Text("TITLE"));
    TextPrompts(*this);
    // The window belongs to its button and is opened again and again, so closing it must not
    // destroy it.
    woAdvancedFlags |= WOAF_NO_DESTROY | WOAF_MODAL;
    SetButtons();
    // Even with empty text this call matters: it gives the editor its minimum capacity.
    SetText("");
    SetFormatText("");
    request_.Reset();
    request_.filter = ";*.*";
    request_.requestor = this;
    chooser_ = std::make_unique<DSO_OBJECT>();
}

DataEditWindow::~DataEditWindow() = default;

void DataEditWindow::TextPrompts(UIW_WINDOW& window) {
    for (auto* o = window.First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next())) {
        if (o->Inherits(ID_PROMPT) && !o->stringID.empty()) SetObjectText(o, Text(o->stringID.c_str()));
        // Prompts may sit inside child windows, hence the recursion.
        if (o->Inherits(ID_WINDOW)) TextPrompts(static_cast<UIW_WINDOW&>(*o));
    }
}

void DataEditWindow::SetButtons() {
    SetChildTextAndEvent(this, DEW_CLEAR, Text("DEW_B_CLEAR"), DEW_EVENT_CLEAR);
    SetChildTextAndEvent(this, DEW_SAVE, Text("DEW_B_SAVE"), DEW_EVENT_SAVE);
    SetChildTextAndEvent(this, DEW_LOAD, Text("DEW_B_LOAD"), DEW_EVENT_LOAD);
}

DataEditWindow::Validator DataEditWindow::SetValidator(Validator validator) {
    Validator previous = std::move(validator_);
    validator_ = std::move(validator);
    return previous;
}

void DataEditWindow::SetFormatText(const char* text) { SetFieldText(Get(DEW_FORMAT), text ? text : ""); }

int DataEditWindow::SetFilter(const char* pattern) {
    // The suffix takes 4 of the 99 characters, so a pattern may have 95. A null pattern leaves
    // just ";*.*".
    const std::string filter = std::string(pattern ? pattern : "") + ";*.*";
    // The chooser's pattern holds 99 characters: a longer one is refused, never cut.
    if (filter.size() > kFilterMax) {
        menu_debugf("DataEditWindow: file pattern too long (%s)\n", filter);
        return -42;
    }
    request_.filter = filter;
    return 0;
}

std::string DataEditWindow::GetText() const {
    const UI_WINDOW_OBJECT* editor = Get(DEW_EDITOR);
    return editor ? editor->text : std::string();
}

void DataEditWindow::SetText(const char* text) {
    const std::string shown = with_crlf(text);
    auto* editor = dynamic_cast<UIW_TEXT*>(Get(DEW_EDITOR));
    if (!editor) return;
    // The limit is raised before the text is set, so that the new text fits: 30000 characters give
    // a limit of 30000, 10 characters give 20000.
    editor->maxLength = std::max(static_cast<int>(shown.size()), kEditorMin);
    editor->DataSet(shown.c_str());
}

int DataEditWindow::Validate() {
    if (!validator_) return 1;
    // The two results run opposite ways: the validator answers 0 for valid text, this method 1.
    if (validator_(GetText().c_str()) == 0) return 1;
    DTUI_ErrorBox(this, "INVALID_FORMAT");
    return 0;
}

void DataEditWindow::RunChooser(int answer, int mode) {
    char start[kStartPathMax + 1] = "$TVKZONE";
    // When the start directory cannot be expanded, the chooser gets an empty path rather than a
    // half-expanded one.
    if (expchaine_str(start, static_cast<int>(sizeof start)) != 0) start[0] = '\0';
    // The answer comes back to this window's Event as the code given here. The request is a
    // member, so the pointer handed to the chooser outlives this call.
    request_.requestor = this;
    request_.event = answer;
    request_.mode = mode;
    request_.path = start;
    chooser_->Run(&request_);
}

void DataEditWindow::Load(const std::string& path) {
    TP_FILE file(nullptr, 1, 2);
    // A file that cannot be read leaves the editor empty.
    SetText(file.Process(path.c_str()) == TPF_OK ? file.Text().c_str() : "");
    if (!owner_ || loadedEvent_ <= 0) return;
    // The owner is told only after the editor holds the text, because DTUI_POINTS reads it from
    // there and replaces it. It is told after a failed read too, with the editor empty.
    UI_EVENT loaded(loadedEvent_, const_cast<char*>(path.c_str()));
    loaded.text = path;
    owner_->Event(loaded);
}

void DataEditWindow::Save(const std::string& path) {
    // Stays unset unless the owner fills it during the event; then the editor's own text is
    // written. An empty string from the owner still counts as given.
    std::optional<std::string> given;
    if (owner_ && saveEvent_ > 0) {
        UI_EVENT saving(saveEvent_, &given);
        saving.text = path;
        owner_->Event(saving);
    }
    TP_FILE file(nullptr, 1, 2);
    file.SetText(with_crlf(given ? given->c_str() : GetText().c_str()).c_str());
    // A save that did not happen is said, never passed over.
    if (file.SaveAs(path.c_str(), 1) != TPF_OK) DTUI_ErrorBox(this, "SAVE_FAILED", path);
}

int DataEditWindow::Event(const UI_EVENT& event) {
    switch (event.type) {
    case DEW_EVENT_LOAD:
        RunChooser(DEW_EVENT_LOAD_PATH, DSO_FILE_OLD);
        return event.type;
    case DEW_EVENT_SAVE:
        // Invalid text stops a save before a file name is asked for. A load has no such check; its
        // text is validated at the next OK or save.
        if (Validate()) RunChooser(DEW_EVENT_SAVE_PATH, DSO_FILE_ANY);
        return event.type;
    case DEW_EVENT_LOAD_PATH:
        Load(event.text);
        return event.type;
    case DEW_EVENT_SAVE_PATH:
        Save(event.text);
        return event.type;
    case DEW_EVENT_CLEAR:
        SetText("");
        if (UI_WINDOW_OBJECT* editor = Get(DEW_EDITOR); editor && editor->OnScreen()) editor->Event(UI_EVENT(S_REDISPLAY));
        return event.type;
    default:
        return DTUI_MODAL_DIALOG::Event(event);
    }
}

// --- DataEditButton -------------------------------------------------------------------------------

DataEditButton::DataEditButton(int left, int top, int width, const char* text, unsigned buttonFlags, unsigned flags)
    : UIW_BUTTON(left, top, width, text ? text : "", buttonFlags, flags, USER_FUNCTION{}, DEW_EVENT_EDIT) {
    btFlags |= BTF_SEND_MESSAGE;
    // The button makes itself the window's owner, so load and save events reach its own Event and
    // the overrides of derived classes. This is not owner_, the group set by Bind.
    window_ = std::make_unique<DataEditWindow>(this, DEW_EVENT_LOADED, DEW_EVENT_SAVING);
}

DataEditButton::~DataEditButton() = default;

void DataEditButton::Bind(UI_WINDOW_OBJECT* owner, int eventCode) {
    owner_ = owner;
    eventCode_ = eventCode;
}

int DataEditButton::Event(const UI_EVENT& event) {
    if (event.type != DEW_EVENT_EDIT) return UIW_BUTTON::Event(event);
    if (window_->woStatus & WOS_READ_ERROR) return event.type;
    BeforeEdit();
    // Any result but 1 leaves the held values as they were, since only AfterEdit changes them.
    if (window_->DoModal() != 1) return event.type;
    AfterEdit();
    // Sent after AfterEdit, so that a group fetching the values now gets the new ones.
    if (owner_) return owner_->Event(UI_EVENT(eventCode_, this));
    return event.type;
}

// --- the value-list buttons ----------------------------------------------------------------------

namespace {

void copy_values(LINE_VALUE_LIST& to, const LINE_VALUE_LIST& from) { to.CopyFrom(from); }
void copy_values(TEXT_VALUE_LIST& to, const TEXT_VALUE_LIST& from) { to.AssignByText(from); }

// Every value of the list divided by the factor, or multiplied.
void scale_values(LINE_VALUE_LIST& points, double factor, bool divide) {
    for (int i = 0; i < points.Count(); ++i) {
        COORD_VALUE& p = points[i];
        for (UNIT_VALUE* v : {&p.x, &p.y, &p.z}) v->SetDouble(divide ? v->Value() / factor : v->Value() * factor);
    }
}

void scale_values(TEXT_VALUE_LIST& depths, double factor, bool divide) {
    for (int i = 0; i < depths.Count(); ++i) {
        Z_RANGE& r = depths[i];
        for (UNIT_VALUE* v : {&r.top, &r.bottom, &r.step}) v->SetDouble(divide ? v->Value() / factor : v->Value() * factor);
    }
}

}  // namespace

template <typename Values>
VALUE_LIST_BUTTON<Values>::VALUE_LIST_BUTTON(int left, int top, int width, const char* text, unsigned buttonFlags,
                                           unsigned flags, const char* formatKey, const char* pattern)
    : DataEditButton(left, top, width, text, buttonFlags, flags) {
    // The text is read into a throwaway list, so a failed check never touches the values held.
    window_->SetValidator([](const char* typed) {
        Values values;
        return values.Read(typed);
    });
    window_->SetFormatText(window_->Text(formatKey));
    window_->SetFilter(pattern);
}

template <typename Values>
void VALUE_LIST_BUTTON<Values>::SetValues(const Values* values) {
    if (values) copy_values(values_, *values);
    else values_.Clear();
}

template <typename Values>
void VALUE_LIST_BUTTON<Values>::GetValues(Values& values) const {
    copy_values(values, values_);
}

template <typename Values>
void VALUE_LIST_BUTTON<Values>::BeforeEdit() {
    // Scaling works in place, so it is done on a copy and values_ stays in millimetres.
    Values shown;
    copy_values(shown, values_);
    scale_values(shown, Factor(), true);
    SetEditorText(shown.Write().c_str());
}

template <typename Values>
void VALUE_LIST_BUTTON<Values>::AfterEdit() {
    values_.Read(GetEditorText().c_str());
    // With a factor of 25.4, a typed 2 is stored as 50.8. This must run exactly once after each
    // reading.
    scale_values(values_, Factor(), false);
}

// The template's bodies are in this source file, so each list type needs its instantiation here;
// another type would fail to link without one.
template class VALUE_LIST_BUTTON<LINE_VALUE_LIST>;
template class VALUE_LIST_BUTTON<TEXT_VALUE_LIST>;

DTUI_POINTS::DTUI_POINTS(int left, int top, int width, const char* text, unsigned buttonFlags, unsigned flags)
    : VALUE_LIST_BUTTON(left, top, width, text, buttonFlags, flags, "ENTRY_POINT_FORMAT", "*.pnt") {
    SetObjectText(window_.get(), window_->Text("TITLE_ENTRY_POINTS"));
}

DTUI_POINTS::DTUI_POINTS(const UIW_BUTTON& stored)
    : DTUI_POINTS(stored.region.left, stored.region.top, stored.region.Width(), stored.text.c_str(), stored.btFlags,
                  stored.woFlags) {}

const UI_NEW_FUNCTION DTUI_POINTS::New = new_from_stored_button<DTUI_POINTS>;

int DTUI_POINTS::Event(const UI_EVENT& event) {
    if (event.type == DEW_EVENT_LOADED) {
        LINE_VALUE_LIST loaded;
        loaded.Read(GetEditorText().c_str());
        // A points file is in the part's frame: its points go into the machine frame.
        if (has_extension(event.text, ".pnt")) {
            tvk::frame_get(3, "MACHINE");
            for (int i = 0; i < loaded.Count(); ++i) {
                COORD_VALUE& p = loaded[i];
                float xyz[3] = {p.x.Float(), p.y.Float(), p.z.Float()};
                tvk::frame_point_direct(1, xyz);
                p.x.SetFloat(xyz[0]);
                p.y.SetFloat(xyz[1]);
                p.z.SetFloat(xyz[2]);
            }
        }
        // Comes after the frame change, which works on the file's unscaled numbers. With a factor
        // of 25.4, a coordinate of 50.8 is shown as 2.
        scale_values(loaded, Factor(), true);
        SetEditorText(loaded.Write().c_str());
        return event.type;
    }
    if (event.type == DEW_EVENT_SAVING) {
        LINE_VALUE_LIST saved;
        saved.Read(GetEditorText().c_str());
        // The editor gets the list rewritten in its own unit before the scaling below; in the
        // other order it would show millimetres, and OK would multiply them again.
        SetEditorText(saved.Write().c_str());
        scale_values(saved, Factor(), false);
        // The cast relies on DataEditWindow::Save passing the address of its optional string,
        // which it reads once this event returns.
        if (auto* text = static_cast<std::optional<std::string>*>(event.data)) *text = saved.Write();
        return event.type;
    }
    return DataEditButton::Event(event);
}

DTUI_DEPTHS::DTUI_DEPTHS(int left, int top, int width, const char* text, unsigned buttonFlags, unsigned flags)
    : VALUE_LIST_BUTTON(left, top, width, text, buttonFlags, flags, "ZSTEP_FORMAT", "*.niv") {}

DTUI_DEPTHS::DTUI_DEPTHS(const UIW_BUTTON& stored)
    : DTUI_DEPTHS(stored.region.left, stored.region.top, stored.region.Width(), stored.text.c_str(), stored.btFlags,
                  stored.woFlags) {}

const UI_NEW_FUNCTION DTUI_DEPTHS::New = new_from_stored_button<DTUI_DEPTHS>;
