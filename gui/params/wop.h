// The operation window WOP: the one window in which a toolpath's parameters are edited, one
// toolpath at a time, as a change mask over several, or by applying such a mask to each toolpath
// in turn. It is the parameter window "GENERAL" with the groups every toolpath shows; the groups
// that depend on the toolpath's type come from the page "SPECIFIQUE" and are stacked in the place
// of GENERAL's child "PLACE_HOLDER", by the table of OperationGroupList. Validation goes through
// the parameter-error window; Ctrl+T opens the tool-parameter table window on the record.
//
// The record's forced values (the table window's pairs of index and value) are the window's
// own: they survive the re-defaulting of an edit and of StoreInto while the toolpath keeps its
// type, a change of type clears them (the status line says so), and each OK of the table
// window replaces them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/params/inputerr.h"
#include "gui/params/tpwindow.h"
#include "gui/params/tptable.h"
#include "helpers/units.h"
#include "model/toolpath.h"

class ZPROJECT;
class ZCONFIG;

// Requests and events of the operation window.
enum : int {
    WOP_GET_PROJECT = 21001,     // request: answers the context project of the last edit
    WOP_TABLE_TAKEN = 11002,     // event of the table window's OK (data: the table window)
};

// The groups of the record's type, each name followed by one blank ("" for none).
std::string OperationGroupList(const TOOLPATH_RECORD& record);
// The options that follow a type change: 1 when something changed.
int AdjustOptionsForType(TOOLPATH_RECORD& record, int previousType);
// The work-zone directory of a configuration, as the table window maps the record with it.
const char* ConfigRecordText(const ZCONFIG& config);
// The window's answer to PGA_GET_LEVEL (at least 1).
int QueryChangeLevel(zkit::UI_WINDOW_OBJECT* window);

class WOP : public TpParametersWindow, public UNITS_SCALED, public UNITS_OBSERVER {
public:
    static constexpr std::size_t kKeyMax = 200;
    static constexpr std::size_t kShownMax = 49;

    // GENERAL and the page loaded; a GENERAL without PLACE_HOLDER ends the program with 1.
    WOP();
    ~WOP() override;

    // One toolpath: the record (null: a new one of type 0) in the project (null: the one before).
    void Edit(const TOOLPATH_RECORD* record, ZPROJECT* project, int number);
    // A change mask, with the groups of the extra list shown before those of the mask's type.
    void EditMultiple(const TOOLPATH_RECORD& mask, ZPROJECT* project, const char* extraGroups);
    // The mask over the toolpath of the last Edit.
    void ApplyMask(const TOOLPATH_RECORD& mask);
    // The groups into the record (in the normal mode over the defaults of its own type).
    void StoreInto(TOOLPATH_RECORD& record);
    // 1 when the edit may be accepted; in the multiple edit always.
    int Validate(int interactive);
    int IsValid() { return EDIT_MODE() == MULTIPLE_EDIT ? 1 : Validate(1) == 1 ? 1 : 0; }
    int ShowErrors(const INPUT_ERROR_LIST* list, int interactive);
    // The modal run; the table and error windows leave the screen with it.
    int DoModal();

    void* Information(int request, void* data, int objectId = 0) override;
    // Ctrl+T opens the table window; its OK (WOP_TABLE_TAKEN) gives the record its forced values.
    int Event(const zkit::UI_EVENT& event) override;
    int OkPressed() override { return IsValid(); }
    // The buttons keep their places in the resource.
    double ButtonSplit() const override { return 0.0; }

    // Sets the groups on show for the record (nothing when its key is the one shown).
    void Configure(TOOLPATH_RECORD& record);
    // The groups of a key, split at blanks and commas: GENERAL's own, else the page's; the list
    // ends before the first name found in neither ("Cannot find DPG(%s)").
    std::vector<PG*> GroupsByName(const std::string& key);
    void AddGroup(PG* group);
    void RemoveGroup(PG* group);

    ToolParameterTableWindow& Table() { return *table_; }
    TpParametersWindow& Page() { return *page_; }
    // The page's groups stacked at the place holder, in order; and every group of the last key
    // in its order (GENERAL's own stay where GENERAL puts them).
    const std::vector<PG*>& GroupsOnShow() const { return shown_; }
    const std::vector<PG*>& ConfiguredGroups() const { return configured_; }
    const zkit::UI_REGION& PlaceHolder() const { return holder_; }
    ZPROJECT* Project() const { return project_; }
    int Number() const { return number_; }
    const std::string& StatusText() const;

private:
    // The table window filled from the working record, when it is on the screen or about to be.
    void FillTable();
    // The re-default of an edit and of StoreInto, which keeps the forced values while the type
    // stays.
    void RedefaultAndStore(TOOLPATH_RECORD& record, int unit);
    void ForcedValuesCleared();
    void ShowStatus(const char* text);
    bool IsPageGroup(const PG* group) const;
    void BroadcastEditMode(int mode);

    std::unique_ptr<ToolParameterTableWindow> table_;
    std::unique_ptr<TpParametersWindow> page_;
    std::unique_ptr<ParameterErrorWindow> errors_;   // made on first need
    ZPROJECT* project_ = nullptr;                    // the context project of the last edit
    int number_ = 0;                                 // the toolpath number of the last edit
    zkit::UI_REGION holder_;                         // where the place holder was (cells)
    std::vector<PG*> pageGroups_;                    // every group the page was built with
    std::vector<PG*> shown_;                         // page groups on show, in stacking order
    std::vector<PG*> configured_;                    // the groups of the last key
    std::string extra_;                              // extra groups of the multiple edit
    // The key shown. Each window keeps its own, so that a second window configures its groups.
    std::string lastKey_;
    zkit::UI_WINDOW_OBJECT* status_ = nullptr;       // the status line, or null
};
