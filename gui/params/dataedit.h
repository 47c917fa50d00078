// The data-edit window and its buttons: a modal text editor in which a list of values (entry
// points, Z levels) is typed, loaded from a file or saved to one ("\r\n" line ends), and checked
// by a validator before OK or a save is taken. A data-edit button opens it on the values it holds
// (in millimetres; the editor shows them in the button's unit) and tells its group after OK.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/kit/loader.h"
#include "gui/kit/widgets.h"
#include "gui/toolkit/dso.h"
#include "gui/toolkit/dtwindow.h"
#include "helpers/units.h"
#include "model/values.h"

// Children of DATA_EDIT_WINDOW.
enum : int {
    DEW_FORMAT = 35,  // the format text above the editor
    DEW_EDITOR = 36,
    DEW_LOAD = 37,
    DEW_SAVE = 38,
    DEW_CLEAR = 39,
};

// Events of the window and its buttons.
enum : int {
    DEW_EVENT_LOAD = 11003,       // LOAD pressed: the chooser for an existing file
    DEW_EVENT_SAVE = 11004,       // SAVE pressed: the chooser for any file
    DEW_EVENT_LOAD_PATH = 11005,  // the chooser's answer for a load (path in the event's text)
    DEW_EVENT_SAVE_PATH = 11006,  // the chooser's answer for a save (path in the event's text)
    DEW_EVENT_CLEAR = 11008,      // CLEAR pressed
    DEW_EVENT_EDIT = 12001,       // a data-edit button pressed
    DEW_EVENT_LOADED = 12004,     // to the owner: a file was loaded (path in the event's text)
    DEW_EVENT_SAVING = 12005,     // to the owner: a save (data: std::optional<std::string>*, the text
                                  // to write; the owner may give it)
};

class DataEditWindow : public DTUI_MODAL_DIALOG {
public:
    static constexpr std::size_t kFilterMax = 99;
    static constexpr std::size_t kStartPathMax = 128;
    static constexpr int kEditorMin = 20000;

    // 0 when the text is valid.
    using Validator = std::function<int(const char* text)>;

    DataEditWindow(zkit::UI_WINDOW_OBJECT* owner, int loadedEvent, int saveEvent);
    ~DataEditWindow() override;

    // The button texts and events of LOAD, SAVE and CLEAR.
    void SetButtons() override;
    int Event(const zkit::UI_EVENT& event) override;
    int OkPressed() override { return Validate(); }
    int CancelPressed() override { return 1; }

    // 1 without validator or for a valid text; else the error box and 0.
    int Validate();
    Validator SetValidator(Validator validator);
    void SetFormatText(const char* text);
    // The chooser's pattern becomes the pattern and ";*.*"; a longer one than 99 characters is refused.
    int SetFilter(const char* pattern);
    std::string GetText() const;
    // "\r" dropped, "\n" made "\r\n"; the editor holds the whole text.
    void SetText(const char* text);

    const ChooserRequest& Request() const { return request_; }
    DSO_OBJECT& Chooser() { return *chooser_; }

private:
    // Every prompt takes the window's text of its own string id.
    void TextPrompts(zkit::UIW_WINDOW& window);
    void RunChooser(int answer, int mode);
    void Load(const std::string& path);
    void Save(const std::string& path);

    zkit::UI_WINDOW_OBJECT* owner_;   // told of loads and saves, not owned
    int loadedEvent_;
    int saveEvent_;
    ChooserRequest request_;
    std::unique_ptr<DSO_OBJECT> chooser_;
    Validator validator_;
};

// A button that opens its data-edit window; no object type id of its own.
class DataEditButton : public zkit::UIW_BUTTON {
public:
    DataEditButton(int left, int top, int width, const char* text, unsigned buttonFlags, unsigned flags);
    ~DataEditButton() override;

    // DEW_EVENT_EDIT: BeforeEdit, the window, and after OK AfterEdit and the owner told.
    int Event(const zkit::UI_EVENT& event) override;
    virtual void BeforeEdit() {}
    virtual void AfterEdit() {}

    void Bind(zkit::UI_WINDOW_OBJECT* owner, int eventCode);
    void SetEditorText(const char* text) { window_->SetText(text); }
    std::string GetEditorText() const { return window_->GetText(); }
    DataEditWindow& Window() { return *window_; }

protected:
    std::unique_ptr<DataEditWindow> window_;
    zkit::UI_WINDOW_OBJECT* owner_ = nullptr;  // the group told after OK
    int eventCode_ = 0;
};

// A data-edit button over a list of values in millimetres: the editor shows them in the button's
// unit (each value divided by the factor) and takes them back multiplied by it; the validator
// is the list's own reading. LINE_VALUE_LIST (points) and TEXT_VALUE_LIST (Z ranges).
template <typename Values>
class VALUE_LIST_BUTTON : public DataEditButton, public UNITS_SCALED {
public:
    void BeforeEdit() override;
    void AfterEdit() override;
    // Millimetres per unit shown: the scale times 1 (mm), 25.4 (inch) or 1e20.
    double Factor() const { return unit_factor(Unit()) * static_cast<double>(Scale()); }

protected:
    // The editor's format text (a key of WIN_DATA_EDIT) and file pattern.
    VALUE_LIST_BUTTON(int left, int top, int width, const char* text, unsigned buttonFlags, unsigned flags,
                      const char* formatKey, const char* pattern);
    void SetValues(const Values* values);
    void GetValues(Values& values) const;

    Values values_;
};

// The points of a toolpath (entry points, drill points), one a line; files "*.pnt".
class DTUI_POINTS : public VALUE_LIST_BUTTON<LINE_VALUE_LIST> {
public:
    DTUI_POINTS(int left, int top, int width, const char* text, unsigned buttonFlags, unsigned flags);
    explicit DTUI_POINTS(const zkit::UIW_BUTTON& stored);
    // The object-table function of its type id.
    static const zkit::UI_NEW_FUNCTION New;
    // DEW_EVENT_LOADED: a ".pnt" file's points into the machine frame; DEW_EVENT_SAVING: the
    // points written back in millimetres.
    int Event(const zkit::UI_EVENT& event) override;

    void SetPoints(const LINE_VALUE_LIST* points) { SetValues(points); }
    void GetPoints(LINE_VALUE_LIST& points) const { GetValues(points); }
};

// The Z ranges of a toolpath (top, bottom, step), one a line; files "*.niv", taken as they are.
class DTUI_DEPTHS : public VALUE_LIST_BUTTON<TEXT_VALUE_LIST> {
public:
    DTUI_DEPTHS(int left, int top, int width, const char* text, unsigned buttonFlags, unsigned flags);
    explicit DTUI_DEPTHS(const zkit::UIW_BUTTON& stored);
    // The object-table function of its type id.
    static const zkit::UI_NEW_FUNCTION New;

    void SetDepths(const TEXT_VALUE_LIST* depths) { SetValues(depths); }
    void GetDepths(TEXT_VALUE_LIST& depths) const { GetValues(depths); }
};
