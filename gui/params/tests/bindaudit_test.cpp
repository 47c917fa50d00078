// The binding audit of the parameter windows: the operation window of every toolpath type is
// built and edited on a default record of the type, every group (GENERAL's, the page's, and
// those of the popup windows, opened by their buttons or on their own) goes through PGA_INIT and
// PGA_LOAD, and the debug output must tell of no field missing or mistyped, no group missing from
// the windows and no label without its text.
//
// kDefaultHandlerRows lists the rows of the handler table still served by the default handler.
// A family that gives its rows handlers takes them off this list: the audit fails while a row
// with a handler is listed, and while a row without one is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "gui/kit/storage.h"
#include "gui/params/wop.h"
#include "paramtest.h"
#include "typecases.h"

namespace {

using namespace zkit;

// One row a line, so that each family takes its own lines off.
// clang-format off
const std::vector<std::string> kDefaultHandlerRows = {
};
// clang-format on

// What the debug output must never hold.
const char* const kFaults[] = {"Error getting", "Error setting pointer", "Null entry", "Cannot find DPG",
                               "Missing text"};

bool listed(const std::string& name) {
    return std::find(std::begin(kDefaultHandlerRows), std::end(kDefaultHandlerRows), name) !=
           std::end(kDefaultHandlerRows);
}

// The group a "No handler for %s [%s]" line names.
std::string unhandled_group(const std::string& line) {
    static const std::string lead = "No handler for ";
    if (line.rfind(lead, 0) != 0) return "";
    const std::size_t end = line.find(' ', lead.size());
    return line.substr(lead.size(), end == std::string::npos ? std::string::npos : end - lead.size());
}

// Every group of a window and of the popup windows its popup buttons hold.
void loaded_groups(UIW_WINDOW& window, std::set<std::string>& names) {
    window.Find([&](const UI_WINDOW_OBJECT& o) {
        if (o.searchID == PGT_PG) names.insert(o.stringID);
        if (const auto* button = dynamic_cast<const POPUP_BUTTON*>(&o))
            if (button->Window()) loaded_groups(*button->Window(), names);
        return false;
    });
}

using BindingAudit = paramtest::ParamTest;

TEST_F(BindingAudit, TheListOfRowsServedByTheDefaultHandlerIsTrue) {
    for (const PG_HANDLER_ROW* row = PG_HANDLER_TABLE(); row->groupName; ++row) {
        if (row->factory) {
            EXPECT_FALSE(listed(row->groupName)) << row->groupName << " has its handler: take it off the list";
        } else {
            EXPECT_TRUE(listed(row->groupName)) << row->groupName << " has no handler: it belongs on the list";
        }
    }
    for (const std::string& name : kDefaultHandlerRows) {
        bool inTable = false;
        for (const PG_HANDLER_ROW* row = PG_HANDLER_TABLE(); row->groupName; ++row) inTable = inTable || name == std::string(row->groupName);
        EXPECT_TRUE(inTable) << name << " is no row of the handler table";
    }
}

TEST_F(BindingAudit, EveryTypesWindowBindsEveryGroupWithoutFault) {
    PgDebugCapture debug;
    WOP wop;
    std::set<std::string> groups;
    for (const auto& c : typecases::cases()) {
        const TOOLPATH_RECORD record = typecases::record_of(c);
        if (c.type == kWildcardCode) wop.EditMultiple(record, nullptr, "");
        else wop.Edit(&record, nullptr, 1);
        // The page's groups not on show for this type take the record as well.
        TOOLPATH_RECORD loaded = record;
        std::vector<UI_WINDOW_OBJECT*> page;
        for (auto* o = wop.Page().First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next()))
            if (o->searchID == PGT_PG) page.push_back(o);
        for (UI_WINDOW_OBJECT* group : page) group->Information(PGA_LOAD, &loaded);
        loaded_groups(wop, groups);
        loaded_groups(wop.Page(), groups);
    }
    // The popup windows on their own, so that a family's window is audited before a button opens it.
    const UI_STORAGE storage(install.file("texts/zonedesk.dat"));
    ASSERT_EQ(storage.storageError, 0) << storage.ErrorText();
    for (const std::string& name : storage.WindowNames()) {
        if (name.rfind("PWIN_", 0) != 0) continue;
        TpParametersWindow popup(name.c_str());
        for (const auto& c : typecases::cases()) {
            TOOLPATH_RECORD record = typecases::record_of(c);
            popup.Information(PGA_LOAD, &record);
        }
        loaded_groups(popup, groups);
    }
    for (const char* fault : kFaults) {
        for (const std::string& line : debug.Lines())
            EXPECT_EQ(line.find(fault), std::string::npos) << line;
    }
    // The output names the rows served by the default handler, and only listed ones.
    std::set<std::string> unhandled;
    for (const std::string& line : debug.Lines())
        if (const std::string group = unhandled_group(line); !group.empty()) unhandled.insert(group);
    for (const std::string& group : unhandled) EXPECT_TRUE(listed(group)) << group << " is served by the default handler";
    for (const std::string& group : groups) {
        if (listed(group)) {
            EXPECT_TRUE(unhandled.count(group)) << group;
        }
    }
    EXPECT_GT(groups.size(), 50u) << "the audit reaches the groups of GENERAL and of the page";
}

}  // namespace
