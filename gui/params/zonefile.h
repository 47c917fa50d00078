// Zone-file combo boxes: the files of one kind found in a directory of the work zone (views,
// imported curves), listed in text order with an entry "none" and, when nothing matched, a
// greyed "no files" entry, for the user to pick one. The list is filled again only when the
// directory changes or the box is asked to (event ZFB_REFILL). A choice is told to the notify
// target with the box's list as the event's data.
#pragma once

#include <memory>
#include <string>

#include "gui/kit/fields.h"
#include "gui/kit/lists.h"
#include "gui/kit/loader.h"
#include "helpers/units.h"
#include "model/values.h"

namespace zkit {
class UIW_SCROLL_BAR;
}

// Events and requests of the boxes.
enum : int {
    ZFB_SELECTION = 10001,  // request: the chosen file name (const char*)
    ZFB_REFILL = 10401,     // event: fill the list again
    ZFB_CHOSEN = 10402,     // event from an entry (data: the entry): it was chosen
};

// An entry: its display text, and the file name it stands for (empty for "none" and "no files").
class ZoneFileItem : public zkit::UIW_STRING {
public:
    // Entries without a file carry this value; a chosen view is read only from the others.
    static constexpr int kNoFile = 2;

    ZoneFileItem(const std::string& shown, const std::string& fileName);
    // ZFB_SELECTION answers the file name.
    void* Information(int request, void* data, int objectId = 0) override;
    // A click chooses the entry as Enter does.
    int Event(const zkit::UI_EVENT& event) override;

    const std::string& FileName() const { return fileName_; }
    int value;

private:
    std::string fileName_;
};

class ZoneFileComboBox : public zkit::UIW_COMBO_BOX, public UNITS_OBSERVER {
public:
    static constexpr std::size_t kExtensionsMax = 40;
    static constexpr std::size_t kDirectoryMax = 610;
    static constexpr int kExtensionCount = 10;

    // Filled at once with the extensions ("ccv|crv") and the empty directory.
    ZoneFileComboBox(int left, int top, int width, int height, unsigned windowFlags = 0, unsigned flags = 0,
                     const char* extensions = "");
    explicit ZoneFileComboBox(const zkit::UIW_COMBO_BOX& stored);
    ~ZoneFileComboBox() override;
    // The object-table function of its type id.
    static const zkit::UI_NEW_FUNCTION New;

    // ZFB_SELECTION: Selection(); PGA_SET_EDIT_MODE: EDIT_MODE.
    void* Information(int request, void* data, int objectId = 0) override;
    // ZFB_REFILL fills again; ZFB_CHOSEN tells the notify target.
    int Event(const zkit::UI_EVENT& event) override;

    // The text an entry shows for a file: its name without directory and extension; "none" for
    // no name.
    virtual std::string DisplayText(const char* fileName) const;
    virtual void Refill();
    virtual void BeforeFill() {}

    // 0, or -42 (nothing changed, the refusal told) for a list longer than 40 characters.
    int SetExtensions(const char* extensions);
    // Fills the list again when the directory differs (null: the empty one); 0, or -42 for one
    // longer than 610 characters.
    int SetDirectory(const char* directory);
    void SetNotify(zkit::UI_WINDOW_OBJECT* target, int code);
    // The entry of the name becomes current; the no-value marker only in MULTIPLE_EDIT.
    void SelectName(const char* fileName);
    // The current entry's file name, or null without one; the current entry is marked selected.
    const char* SelectedName();
    // The current entry's file name, or the box's text without one or for an empty name.
    const char* Selection() const;
    const char* NoneText() const;
    int ItemCount() { return List().Count(); }
    const std::string& Directory() const { return directory_; }
    const std::string& Extensions() const { return extensions_; }

protected:
    void Fill();
    void AddItem(const std::string& shown, const std::string& fileName, bool selectable = true);

    std::string extensions_;                  // "|"-separated, without dots
    std::string directory_;                   // ends with a separator when not empty
    zkit::UI_WINDOW_OBJECT* notifyTarget_ = nullptr;
    int notifyCode_ = -2;
    int filling_ = 1;                         // 1 while being filled
    std::unique_ptr<zkit::UIW_SCROLL_BAR> scrollBar_;
};

// Views (".trn"): a chosen entry's view is read into the view value.
class DTUI_VIEW : public ZoneFileComboBox {
public:
    DTUI_VIEW(int left, int top, int width, int height, unsigned windowFlags = 0, unsigned flags = 0);
    explicit DTUI_VIEW(const zkit::UIW_COMBO_BOX& stored);
    // The object-table function of its type id.
    static const zkit::UI_NEW_FUNCTION New;
    int Event(const zkit::UI_EVENT& event) override;
    // The box shows the name; its view file is read: 0, or 5 (and the identity view) when it cannot be.
    int LoadView(const char* name);

    VIEW_TRANSFORM view;   // the view read last
    int viewState = 2;     // 3 once a view was chosen
};

// Imported curves (".ccv", ".crv"), shown with their extension; in MULTIPLE_EDIT the list starts
// with the no-value marker.
class DTUI_IMPORTED_CURVE : public ZoneFileComboBox {
public:
    DTUI_IMPORTED_CURVE(int left, int top, int width, int height, unsigned windowFlags = 0, unsigned flags = 0);
    explicit DTUI_IMPORTED_CURVE(const zkit::UIW_COMBO_BOX& stored);
    // The object-table function of its type id.
    static const zkit::UI_NEW_FUNCTION New;
    int Event(const zkit::UI_EVENT& event) override;
    std::string DisplayText(const char* fileName) const override;
    void BeforeFill() override;
};
