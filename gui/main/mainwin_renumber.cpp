// The main window's renumbering of the toolpaths: the range taken from the selection, the dialog,
// and the new numbers given in list order. The files follow the numbers at the next save.
#include "gui/main/mainwin.h"

#include "gui/main/mainhelp.h"
#include "gui/main/renumber.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zwzitem.h"
#include "model/zwzlist.h"

using namespace zkit;

namespace {

// The main window's texts, which the boxes of this command take.
[[maybe_unused]] constexpr const char* kMainTexts = "WIN_MAIN";

DTUI_WZITEM* as_row(ZDLIST_ITEM* row) { return static_cast<DTUI_WZITEM*>(row); }

bool is_plain_toolpath(const DTUI_WZITEM* row) { return row && row->Item() && row->Item()->Type() == ZWZ_TOOLPATH; }

// The item under its new number: modified, its post-processing to do again when it has any state.
void take_number(ZWZ_ITEM* item, int number) {
    item->ToolpathDetails()->SetNumber(number);
    item->SetInSync(0);
    if (item->OperationFlags(ZOT_TP_PP) != 0) item->SetOperationState(ZOT_TP_PP, ZIS_TODO, 0);
    wz_data_touch(WDS_TP_PP_PARAMS, item);
}

}  // namespace

void MAIN_WINDOW::Renumber() {
    if (!(project->Flags() & 1) || !itemView || !NotWhileExecuting() || !ViewerCheck()) return;
    ZWZ_LIST& list = project->List();
    for (ZDLIST_ITEM* r = itemView->First(1); r; r = itemView->Next(r, 1)) {
        const ZWZ_ITEM* toolpath = as_row(r)->Item();
        if (!is_toolpath_item(toolpath)) continue;
        for (const ZWZ_ITEM* other = list.First(); other; other = other->Next()) {
            if (!other->PpCompUsesToolpath(toolpath)) continue;
            DTUI_ErrorBox(this, "ERR_RENUMBERUSEDTP", toolpath->ToolpathDetails()->Number());
            return;
        }
    }

    RENUMBER_RANGE range;
    bool selectedSeen = false, afterSeen = false;
    for (ZDLIST_ITEM* r = itemView->First(); r; r = itemView->Next(r)) {
        if (!is_plain_toolpath(as_row(r))) continue;
        const int n = as_row(r)->Item()->ToolpathDetails()->Number();
        range.last = n;
        if (r->State()) {
            if (!range.specified) range.From = n;
            range.specified = 1;
            range.To = n;
            ++range.count;
            selectedSeen = true;
        } else if (!selectedSeen) {
            range.before = n;
        } else if (!afterSeen) {
            range.after = n;
            afterSeen = true;
        }
    }

    if (!renumberWindow) renumberWindow = std::make_unique<RENUMBER_WINDOW>();
    renumberWindow->Set(&range);
    if (renumberWindow->DoModal() != 1) return;
    renumberWindow->Get(&range);
    TakeUndoSnapshot();

    bool changed = false;
    int next = range.First < 1 ? 1 : range.First;
    for (ZDLIST_ITEM* r = itemView->First(); r; r = itemView->Next(r)) {
        DTUI_WZITEM* row = as_row(r);
        if (!is_plain_toolpath(row)) continue;
        ZWZ_ITEM* item = row->Item();
        const int n = item->ToolpathDetails()->Number();
        const bool outside = range.specified == 1 && (n < range.From || (range.To != 0 && n > range.To));
        if (outside) {
            // Without a first number the numbering goes on after each toolpath it leaves alone.
            if (range.First == 0) next = n != 0 ? n + 1 : next + 1;
            continue;
        }
        if (n != next) {
            if (DTUI_WZITEM* sub = sub_toolpath_row(row)) take_number(sub->Item(), wz_secondary_item_key(next));
            take_number(item, next);
            changed = true;
        }
        ++next;
    }
    if (!changed) return;
    Refresh();
    SaveEdits();
}
