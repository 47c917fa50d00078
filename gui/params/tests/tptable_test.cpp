// The tool-parameter table window: its columns, its marks, the forced values it gives on OK, and
// Cancel.
#include "gui/params/tptable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/toolkit/dtfields.h"
#include "model/toolpath.h"
#include "model/tpparams.h"
#include "paramtest.h"

namespace {

using namespace zkit;

using TableWindow = paramtest::ParamTest;

// Notes the events it gets, as the operation window takes the table's OK.
struct Owner : UIW_WINDOW {
    // Returns the event's own type after noting it, so the sender gets back the code it sent.
    int Event(const UI_EVENT& event) override {
        events.push_back(event.type);
        return event.type;
    }
    std::vector<int> events;
};

// The caption must match exactly. Callers dereference the result, so they need a button with that
// text in the table.
UI_WINDOW_OBJECT* button(ToolParameterTableWindow& table, const char* text) {
    return table.Find([text](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_BUTTON) && o.text == text; });
}

TEST_F(TableWindow, AFullArrayShows140EntriesInSevenColumnsOfTwenty) {
    PAR_ARRAY array;
    // Entries count from 1, so slot 0 is left alone. Each value is a quarter of its index, which
    // makes entry 10 show 2.5.
    for (int i = 1; i < PAR_ARRAY::kCount; ++i) array.values[static_cast<std::size_t>(i)] = static_cast<float>(i) / 4;
    array.texts[61] = "comment";
    ToolParameterTableWindow table(&array);
    EXPECT_EQ(table.Count(), 140);
    EXPECT_EQ(table.Entry(141), nullptr);
    EXPECT_EQ(table.region.Width(), 80);
    EXPECT_EQ(table.region.Height(), 25);
    struct Place {
        // Columns are 20 wide and 20 entries deep: left is 1 + 20 * ((index - 1) / 20) and top is
        // 1 + (index - 1) % 20. Entry 140 gives 1 + 20 * 6 = 121 and 1 + 19 = 20.
        int index, column, row;
    } const places[] = {{1, 1, 1}, {20, 1, 20}, {21, 21, 1}, {61, 61, 1}, {140, 121, 20}};
    for (const Place& p : places) {
        EXPECT_EQ(table.Label(p.index)->region.left, p.column) << p.index;
        EXPECT_EQ(table.Label(p.index)->region.top, p.row) << p.index;
        EXPECT_EQ(table.Entry(p.index)->region.left, p.column + 5) << p.index;
        EXPECT_EQ(table.Marker(p.index)->region.left, p.column + 16) << p.index;
    }
    EXPECT_EQ(table.Label(7)->text, "  7");
    EXPECT_FLOAT_EQ(static_cast<float>(table.Entry(10)->GetValue()), 2.5f);
    EXPECT_EQ(table.Entry(61)->text, "comment") << "a text is shown as it is";
    // A second argument of -1 only asks for the mark; 1 sets it.
    EXPECT_EQ(table.Mark(12, -1), 0) << "a fill leaves no mark";

    // Without an array the table has 80 entries, all numbers at zero.
    ToolParameterTableWindow empty;
    EXPECT_EQ(empty.Count(), 80);
    EXPECT_EQ(empty.Entry(80)->GetValue(), 0.0);
}

TEST_F(TableWindow, TheMarkedEntriesBecomeTheForcedValuesLowestFirst) {
    // A record holds ten pairs. With eleven marks the highest index, 40, is dropped although it
    // was marked first.
    struct Case {
        const char* name;
        std::vector<int> typed;
        std::vector<int> pairs;
    } const cases[] = {
        {"two", {12, 5}, {5, 12}},
        {"eleven", {40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        ToolParameterTableWindow table;
        PAR_ARRAY array;
        // The fill has to come before the marks, since filling clears them.
        table.Fill(array);
        for (int i : c.typed) {
            table.Entry(i)->SetValue(i + 0.5);
            table.Mark(i, 1);
        }
        TOOLPATH_RECORD record;
        // An old pair in the last slot must not survive: with two marks or none it has to become
        // index 0 and value 0.
        record.forced_values[9] = {99, 1.0f};
        table.TakeValues(record);
        for (std::size_t k = 0; k < 10; ++k) {
            const int index = k < c.pairs.size() ? c.pairs[k] : 0;
            EXPECT_EQ(record.forced_values[k].index, index) << c.name << " pair " << k;
            EXPECT_FLOAT_EQ(record.forced_values[k].value, index ? index + 0.5f : 0.0f) << c.name << " pair " << k;
        }
    }
}

// A table on the screen with its owner, and a value typed into an entry.
struct OwnedTable : TableWindow {
    OwnedTable() {
        // The owner is passed inside an event whose type, 11002, is the code the owner receives on
        // OK.
        table.Information(TPT_SET_OWNER, &told);
        env.windows.Add(&table);
    }
    void TypeInto(int index, const char* text) {
        DTUI_NUMBER& entry = *table.Entry(index);
        // The entry is emptied after the click and before the typing, so the new text does not mix
        // with the old value.
        env.input.Click(entry).Do([&entry] { entry.DataSet(""); });
        env.input.Type(text).Key(K_ENTER);
    }
    ToolParameterTableWindow table;
    Owner owner;
    UI_EVENT told{11002, &owner};
};

TEST_F(OwnedTable, TypingMarksTheEntryAndOkTellsTheOwner) {
    TypeInto(5, "3");
    env.input.Click(*button(table, "OK"));
    // After OK the test takes the table off the screen itself, whereas Cancel closes it without
    // help.
    env.input.Do([&] { env.windows.Subtract(&table); });
    env.Play();
    EXPECT_EQ(table.Mark(5, -1), 1);
    EXPECT_EQ(table.Mark(6, -1), 0);
    EXPECT_EQ(owner.events, std::vector<int>{11002});
    TOOLPATH_RECORD record;
    // The values can still be taken once the table is off the screen.
    table.TakeValues(record);
    EXPECT_EQ(record.forced_values[0].index, 5);
    EXPECT_FLOAT_EQ(record.forced_values[0].value, 3.0f);
}

TEST_F(OwnedTable, CancelClosesTheWindowAndChangesNothing) {
    TypeInto(2, "8");
    env.input.Click(*button(table, "Cancel"));
    env.Play();
    EXPECT_FALSE(table.OnScreen());
    EXPECT_TRUE(owner.events.empty());
}

TEST_F(TableWindow, AFillClearsTheMarksAndMarksTheRecordsForcedValues) {
    ToolParameterTableWindow table;
    // A mark from before the fill, on an entry the record does not force, so it must be gone
    // afterwards.
    table.Mark(3, 1);
    TOOLPATH_RECORD record;
    record.forced_values[0] = {9, 0.5f};
    table.FillFromRecord(record, "", 4, 1);
    EXPECT_EQ(table.Mark(3, -1), 0);
    EXPECT_EQ(table.Mark(9, -1), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(table.Entry(9)->GetValue()), 0.5f) << "the forced value over the mapped one";
    EXPECT_FLOAT_EQ(static_cast<float>(table.Entry(2)->GetValue()), 4.0f) << "value 2 is the toolpath number";

    // Fewer entries take the fields above out; the labels stay.
    table.SetCount(30);
    EXPECT_EQ(table.Entry(31), nullptr);
    EXPECT_NE(table.Label(31), nullptr);
    EXPECT_EQ(table.Get(31), nullptr);
    table.SetCount(40);
    // A regrown entry is again found under its index as its object number.
    EXPECT_EQ(table.Get(31), table.Entry(31));
}

}  // namespace
