// The dependency rules between the operations of a work zone's items.
#include <cstdlib>
#include <string>

#include "helpers/menulog.h"
#include "model/ppcomp.h"
#include "model/rdmdata.h"
#include "model/status.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zwzitem.h"

namespace {

bool before(const ZWZ_ITEM* x, const ZWZ_ITEM* y) { return x->ListIndex() < y->ListIndex(); }

// The type test comes first because ToolpathDetails() logs an error and returns null for an item
// that is not a toolpath.
bool uses_stock(const ZWZ_ITEM* item) {
    return item->IsToolpath() && item->ToolpathDetails() && item->ToolpathDetails()->UsesStockModel();
}

bool uses_rest(const ZWZ_ITEM* item) {
    return item->IsToolpath() && item->ToolpathDetails() && item->ToolpathDetails()->UsesRestMaterial();
}

// The chains touch only done operations.
bool redo(ZWZ_ITEM* item, int op) {
    if (!(item->OperationFlags(op) & ZIS_DONE)) return false;
    // Passing 0 keeps this reset from starting chains of its own, but under the old rules a reset
    // ZOT_TP_CALC still disables the model edit and resets the toolpath's other done operations.
    item->SetOperationState(op, ZIS_TODO, 0);
    return true;
}

bool rest_bound(const ZWZ_ITEM* item) { return item->Type() == ZWZ_RST_INIT || item->Type() == ZWZ_RST_RESET; }
bool rest_item(const ZWZ_ITEM* item) { return item->Type() >= ZWZ_RST_INIT && item->Type() <= ZWZ_RST_LIMIT; }

// The answer of redo matters here: a rest init that was done also loses its initialised mark,
// while one that was not done keeps it.
void part_geometry_forward(ZWZ_ITEM* x) {
    for (ZWZ_ITEM* y = x->Next(); y; y = y->Next())
        if (redo(y, y->MainOperation()) && y->Type() == ZWZ_RST_INIT && y->RdmIniInfo()) y->RdmIniInfo()->initialised = 0;
}

void part_geometry_backward(ZWZ_ITEM* x) {
    for (ZWZ_ITEM* y = x->Previous(); y; y = y->Previous()) redo(y, y->MainOperation());
}

// Stops before the next init or reset, which is left as it stands. Toolpaths in between redo their
// rest update, and their calculation too only if they use rest material.
void rest_forward(ZWZ_ITEM* x) {
    for (ZWZ_ITEM* y = x->Next(); y && !rest_bound(y); y = y->Next()) {
        if (y->IsToolpath()) {
            if (uses_rest(y)) redo(y, ZOT_TP_CALC);
            redo(y, ZOT_TP_RSTUPDATE);
        } else if (y->Type() == ZWZ_RST_SMOOTH || y->Type() == ZWZ_RST_LIMIT) {
            redo(y, y->MainOperation());
        }
    }
}

void rest_backward(ZWZ_ITEM* x) {
    for (ZWZ_ITEM* y = x->Previous(); y; y = y->Previous()) {
        if (y->IsToolpath()) redo(y, ZOT_TP_RSTUPDATE);
        else if (rest_item(y)) redo(y, y->MainOperation());
        // Tested after the reset, so the nearest earlier init or reset is itself redone before the
        // walk ends.
        if (rest_bound(y)) break;
    }
}

// Unlike the rest chain, this one runs to the end of the list, resetting later stock inits on its
// way.
void stock_forward(ZWZ_ITEM* x) {
    for (ZWZ_ITEM* y = x->Next(); y; y = y->Next()) {
        if (y->IsToolpath()) {
            if (uses_stock(y)) redo(y, ZOT_TP_CALC);
            redo(y, ZOT_TP_STKUPDATE);
        } else if (y->Type() == ZWZ_STK_INIT) {
            redo(y, y->MainOperation());
        }
    }
}

void stock_backward(ZWZ_ITEM* x) {
    for (ZWZ_ITEM* y = x->Previous(); y; y = y->Previous()) {
        if (y->IsToolpath()) redo(y, ZOT_TP_STKUPDATE);
        if (y->Type() == ZWZ_STK_INIT) {
            redo(y, y->MainOperation());
            break;
        }
    }
}

}  // namespace

int ZWZ_ITEM::PpCompUsesToolpath(const ZWZ_ITEM* toolpath) const {
    if (Type() != ZWZ_PP_COMPOSITE || !toolpath || !toolpath->IsToolpath() || !PpCompInfo()) return 0;
    const ZM_TOOLPATH_DETAILS* details = toolpath->ToolpathDetails();
    if (!details) return 0;
    for (int number : wz_toolpath_list_numbers(PpCompInfo()->ToolpathList()))
        if (number == details->Number()) return 1;
    return 0;
}

void wz_depends_old_rules(ZWZ_ITEM* x, int op, int bits) {
    DependencyDump(x);
    // SetOperationState calls this before it stores the new bits, so the flags read here are still
    // the old ones and f marks a step from done to to-do.
    const bool f = (x->OperationFlags(op) & ZIS_DONE) && (bits & ZIS_TODO);
    if (f && (op == x->MainOperation() || op == ZOT_TP_PP || op == ZOT_TP_MODEDIT)) {
        for (ZWZ_ITEM* y = x->Previous(); y; y = y->Previous())
            if (y->PpCompUsesToolpath(x)) y->SetOperationState(y->MainOperation(), ZIS_TODO, 0);
        for (ZWZ_ITEM* y = x->Next(); y; y = y->Next())
            if (y->PpCompUsesToolpath(x)) y->SetOperationState(y->MainOperation(), ZIS_TODO, 0);
        switch (x->Type()) {
        case ZWZ_PART_GEOMETRY:
            part_geometry_forward(x);
            part_geometry_backward(x);
            break;
        case ZWZ_RST_INIT:
        case ZWZ_RST_RESET: rest_forward(x); break;
        case ZWZ_RST_SMOOTH:
        case ZWZ_RST_LIMIT:
            rest_backward(x);
            rest_forward(x);
            break;
        case ZWZ_STK_INIT: stock_forward(x); break;
        default: break;
        }
    }
    if (op == ZOT_TP_RSTUPDATE && (x->OperationFlags(ZOT_TP_RSTUPDATE) & ZIS_DONE) && (bits & ZIS_TODO)) {
        rest_forward(x);
        rest_backward(x);
    }
    if (op == ZOT_TP_STKUPDATE && (bits & ZIS_TODO)) {
        bool g = false;
        // Looked up before stock_forward, which clears the very done flags tested here. Without a
        // done stock update from x onwards, the earlier items are left alone.
        for (ZWZ_ITEM* y = x; y && !g; y = y->Next()) g = (y->OperationFlags(ZOT_TP_STKUPDATE) & ZIS_DONE) != 0;
        stock_forward(x);
        if (g) stock_backward(x);
    }
}

// Answers whether operation i of y must be redone after operation op of x. Position counts for
// stock updates: with x at index 2, the stock update of an item at index 4 depends on it, that of
// an item at index 1 does not.
int wz_depends_new_rule(const ZWZ_ITEM* y, int i, const ZWZ_ITEM* x, int op) {
    if (y == x && i == op) return 0;
    switch (op) {
    case ZOT_PG_ACTIVATE: return 1;
    case ZOT_TP_CALC: return y == x ? 1 : 0;
    case ZOT_TP_STKUPDATE:
        if (before(x, y) && uses_stock(y)) return 1;
        if (i == ZOT_STK_INIT)
            for (const ZWZ_ITEM* at = x->Next(); at; at = at->Next())
                if (at->OperationEnabled(ZOT_TP_STKUPDATE)) return 1;
        return before(x, y) && i == ZOT_TP_STKUPDATE ? 1 : 0;
    case ZOT_STK_INIT: return uses_stock(y) ? 1 : 0;
    default: return 0;
    }
}

void ZWZ_ITEM::PropagateDependency(ZWZ_ITEM* x, int op, int old_bits, int new_bits) {
    // Only a real change to exactly ZIS_TODO spreads. SetOperationState stores the bits before
    // walking the list, so an operation already reset returns here, and that ends the recursion
    // where operations depend on each other.
    if (old_bits == new_bits || new_bits != ZIS_TODO) return;
    for (int i = 0; i < ZOT_LAST; ++i) {
        if (!OperationEnabled(i) || !wz_depends_new_rule(this, i, x, op)) continue;
        menu_debugf("%s %s depends on %s %s\n", zwz_item_label(ListIndex(), Type()).c_str(),
                    wz_operation_type_name(i).c_str(), zwz_item_label(x->ListIndex(), x->Type()).c_str(),
                    wz_operation_type_name(op).c_str());
        SetOperationState(i, ZIS_TODO, 0);
    }
}
