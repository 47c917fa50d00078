/*
 * Checks a single ZWZ_ITEM without a list around it. Lines go in through Read and come back out
 * through Write, and in between the tests look at the operation table: which operations are
 * enabled, their state bits and their command numbers. Items start either from a payload and a
 * type, or empty and are then filled by Read or CopyConstruct. The user question is replaced by a
 * counting stub, so a test can tell a line that is refused quietly from one that also asks. The
 * counter and the callback are global, so the fixture sets both up anew for each test.
 */
#include "model/zwzitem.h"

#include <gtest/gtest.h>

#include <string>

#include "model/rdmdata.h"
#include "model/tests/zonefixture.h"
#include "model/tpdetails.h"

namespace {

// Questions asked since the last reset. It is a global because the callback is a plain function
// and gets no context.
int asked = 0;
int ignore_question(const char*) {
    ++asked;
    return 0;
}

struct ZwzItemTest : ZoneFixture {
    ZwzItemTest() {
        asked = 0;
        zwz_set_question(ignore_question);
    }
    ~ZwzItemTest() override { zwzitem_reset(); }
};

// Each line must come back character for character, with its six command fields and its final
// blank. In the rest reset line the 5 in the first field is kept as the main operation's command
// and written back there. Type 9 has no main operation.
TEST_F(ZwzItemTest, LinesOfTheTypesWithoutFilesRoundTrip) {
    struct Case {
        const char* line;
        int type;
        int main_op;
    };
    const Case cases[] = {
        {"3 :  : -1 -1 -1 -1 -1 -1 ", 3, ZOT_RST_INIT},
        {"4 :  : 5 -1 -1 -1 -1 -1 ", 4, ZOT_RST_RESET},
        {"5 :  : -1 -1 -1 -1 -1 -1 ", 5, ZOT_RST_SMOOTH},
        {"6 : limit.crv : 7 -1 -1 -1 -1 -1 ", 6, ZOT_RST_LIMIT},
        {"9 : two@words : -1 -1 -1 -1 -1 -1 ", 9, ZOT_NONE},
    };
    for (const Case& c : cases) {
        ZWZ_ITEM item(nullptr, 0, 0);
        ASSERT_EQ(item.Read(c.line, ""), 0) << c.line;
        EXPECT_EQ(item.Type(), c.type);
        EXPECT_EQ(item.MainOperation(), c.main_op);
        EXPECT_EQ(item.InSync(), 1);
        EXPECT_STREQ(item.Write(), c.line);
    }
}

// Writing loses detail on purpose: colon, blank, tab and newline each become '@', and reading
// turns each '@' into a blank. So "drill: then" is stored as "drill@@then" and comes back with two
// blanks and no colon.
TEST_F(ZwzItemTest, CommentKeepsItsWordsAndCannotBreakItsLine) {
    auto* comment = new ZWZ_COMMENT();
    ASSERT_EQ(comment->SetText("drill: then\tface\nall"), 0);
    ZWZ_ITEM item(comment, ZWZ_COMMENT_ITEM, 1);
    EXPECT_STREQ(item.Write(), "9 : drill@@then@face@all : -1 -1 -1 -1 -1 -1 ");
    ZWZ_ITEM back(nullptr, 0, 0);
    ASSERT_EQ(back.Read(item.Write(), ""), 0);
    EXPECT_STREQ(back.CommentText()->Text(), "drill  then face all");
    ZWZ_ITEM at(nullptr, 0, 0);
    ASSERT_EQ(at.Read("9 : a@b : ", ""), 0);
    EXPECT_STREQ(at.CommentText()->Text(), "a b");
    EXPECT_NE(ZWZ_COMMENT().SetText(std::string(300, 'x').c_str()), 0);
}

// A blank line gives 2, a line with an unusable type or number gives 23. In these cases only type
// 8 also asks the user, once per line.
TEST_F(ZwzItemTest, BadLinesAreRejected) {
    struct Case {
        const char* line;
        int result;
        int asks;
    };
    const Case cases[] = {
        {"", 2, 0},           {"   \r\n", 2, 0},         {"11 :  : -1", 23, 0}, {"-1 :  : -1", 23, 0},
        {"x :  : -1", 23, 0}, {"0 :  : -1", 23, 0},      {"8 :  : -1", 23, 1},  {"8 : 0 : -1", 23, 1},
        {"8 : 999 : -1", 23, 1}, {"2 : 0 : -1", 23, 0}, {"2 : x : -1", 23, 0},
    };
    for (const Case& c : cases) {
        asked = 0;
        ZWZ_ITEM item(nullptr, 0, 0);
        EXPECT_EQ(item.Read(c.line, ""), c.result) << c.line;
        EXPECT_EQ(asked, c.asks) << c.line;
    }
}

// The first field goes to the main operation of the item's type, the other five to fixed toolpath
// operations. Here 3 is the reset's command and 9, the last, is the collision check's.
TEST_F(ZwzItemTest, CommandsFollowTheLineSlots) {
    ZWZ_ITEM item(nullptr, 0, 0);
    ASSERT_EQ(item.Read("4 :  : 3 7 5 6 4 9 ", ""), 0);
    EXPECT_EQ(item.OperationCommand(ZOT_RST_RESET), 3);
    EXPECT_EQ(item.OperationCommand(ZOT_TP_MODEDIT), 7);
    EXPECT_EQ(item.OperationCommand(ZOT_TP_PP), 5);
    EXPECT_EQ(item.OperationCommand(ZOT_TP_RSTUPDATE), 6);
    EXPECT_EQ(item.OperationCommand(ZOT_TP_STKUPDATE), 4);
    EXPECT_EQ(item.OperationCommand(ZOT_TP_COLCHK), 9);
    EXPECT_EQ(item.OwnsCommand(9), 1);
    EXPECT_EQ(item.OwnsCommand(8), 0);

    // Two fields reset the table; the import mark leaves the commands alone.
    item.SetOperationState(ZOT_TP_PP, ZIS_DONE, 0);
    ASSERT_EQ(item.Read("4 : ", ""), 0);
    for (int op = 0; op < ZOT_LAST; ++op) {
        EXPECT_EQ(item.OperationCommand(op), -1);
        EXPECT_EQ(item.OperationEnabled(op), op == ZOT_RST_RESET ? 1 : 0);
    }
    ZWZ_ITEM marked(nullptr, 0, 0);
    int mark = 0;
    // The address marks the import, not the value behind it: the mark is 0 and still counts.
    marked.SetImportMark(&mark);
    ASSERT_EQ(marked.Read("4 :  : 3 7 5 6 4 9 ", ""), 0);
    EXPECT_STREQ(marked.CommandsText(), "-1 -1 -1 -1 -1 -1 ");
}

// Setting a new bit puts the item out of sync, clearing bits does not, and a locked operation
// ignores a later request to redo it.
TEST_F(ZwzItemTest, StatesAndCopies) {
    ZWZ_ITEM item(new RDMLIM_INFO(), ZWZ_RST_LIMIT, 1);
    item.SetInSync(1);
    item.SetOperationEnabled(ZOT_TP_PP, 1);
    item.SetOperationState(ZOT_RST_LIMIT, ZIS_DONE, 0);
    EXPECT_EQ(item.InSync(), 0);
    item.SetInSync(1);
    item.SetOperationState(ZOT_RST_LIMIT, 0, 0);
    EXPECT_EQ(item.InSync(), 1);  // only clearing bits
    item.SetOperationState(ZOT_RST_LIMIT, ZIS_LOCKED, 0);
    item.SetOperationState(ZOT_RST_LIMIT, ZIS_TODO, 0);
    EXPECT_EQ(item.OperationFlags(ZOT_RST_LIMIT), ZIS_LOCKED);
    item.SetOperationCommand(ZOT_RST_LIMIT, 4);

    ZWZ_ITEM copy(nullptr, 0, 0);
    // The copy gets a payload of its own, as the differing pointers show. Command numbers stay
    // behind, since they belong to the original's computations.
    copy.CopyConstruct(&item);
    EXPECT_EQ(copy.Type(), ZWZ_RST_LIMIT);
    EXPECT_EQ(copy.OperationFlags(ZOT_RST_LIMIT), ZIS_LOCKED);
    EXPECT_EQ(copy.OperationEnabled(ZOT_TP_PP), 0);  // no bits: not copied
    EXPECT_EQ(copy.OperationCommand(ZOT_RST_LIMIT), -1);
    EXPECT_NE(copy.RestLimitFile(), item.RestLimitFile());
    copy.CopyConstruct(nullptr);
    EXPECT_EQ(copy.Type(), ZWZ_NONE);

    // Disabling an operation drops its bits, even the lock. The accessors below answer null for an
    // item of another type.
    item.SetOperationEnabled(ZOT_RST_LIMIT, 0);
    EXPECT_EQ(item.OperationFlags(ZOT_RST_LIMIT), 0);
    EXPECT_EQ(item.RdmIniInfo(), nullptr);
    EXPECT_EQ(item.ToolpathDetails(), nullptr);
}

// The comment item between the two inits shows that a typed search steps over other types. Line
// slots count from 1 to 6, so slot 7 has no operation and gives 0.
TEST_F(ZwzItemTest, NavigationAndLineSlots) {
    ZWZ_ITEM a(nullptr, ZWZ_RST_INIT, 0), b(nullptr, ZWZ_COMMENT_ITEM, 0), c(nullptr, ZWZ_RST_INIT, 0);
    b.LinkAfter(&a);
    c.LinkAfter(&b);
    EXPECT_EQ(c.ListIndex(), 2);
    EXPECT_EQ(a.Next(), &b);
    EXPECT_EQ(a.Next(ZWZ_RST_INIT), &c);
    EXPECT_EQ(c.Previous(ZWZ_RST_INIT), &a);
    EXPECT_EQ(c.Previous(ZWZ_STK_INIT), nullptr);
    EXPECT_EQ(zwz_item_operation(ZWZ_PART_GEOMETRY, 1), ZOT_PG_ACTIVATE);
    EXPECT_EQ(zwz_item_operation(ZWZ_TOOLPATH, 6), ZOT_TP_COLCHK);
    EXPECT_EQ(zwz_item_operation(ZWZ_TOOLPATH, 7), 0);
    EXPECT_EQ(zwz_item_main_operation(ZWZ_SUB_TOOLPATH), ZOT_TP_CALC);
}

}  // namespace

namespace {

// A colon separates the fields of a line and a newline ends it, so either in a name would corrupt
// the list file. A refused name leaves the last accepted one in place.
TEST(ZwzLimitName, NamesThatWouldBreakTheLineAreRefused) {
    RDMLIM_INFO limit;
    EXPECT_EQ(limit.SetName("curves/limit a.crv"), 0);
    EXPECT_EQ(limit.SetName("c:limit.crv"), -42);
    EXPECT_EQ(limit.SetName("limit\n2 : 1 : "), -42);
    EXPECT_STREQ(limit.Name(), "curves/limit a.crv");
}

}  // namespace
