/*
 * Checks the two displays a main window puts up while work goes on: a wait window with a title, a
 * message and a spinner, and a framed message in its upper left corner. The tests read the
 * windows' own fields, the count in env.windows and the rendered screen text. Tests that go
 * through MAIN_WINDOW add it to env.windows first, so it is part of the expected counts.
 */
#include "gui/main/waitwin.h"

#include <gtest/gtest.h>

#include "gui/fixture/windowfixture.h"
#include "gui/main/mainwin.h"

namespace {

using namespace zkit;

struct WaitWindows : WindowFixture {
    WaitWindows() { register_main_window_classes(); }
};

TEST_F(WaitWindows, SevenStepsAfterAResetShowTheFramesInTurn) {
    WAIT_WINDOW wait("Title", "Message");
    ASSERT_NE(wait.spinnerField, nullptr);
    // Progress(1) is the reset: it empties the spinner and puts counter back to 0, so the loop
    // starts at the first frame.
    wait.Progress(1);
    EXPECT_EQ(wait.spinnerField->text, "");
    std::string frames;
    for (int i = 0; i < 7; ++i) {
        wait.Progress(0);
        frames += wait.spinnerField->text + " ";
    }
    // Four frames repeat, so seven steps pass the wrap: the fifth shows "|" again and the seventh
    // stops at "-".
    EXPECT_EQ(frames, "| / - \\ | / - ");
    wait.Progress(1);
    EXPECT_EQ(wait.counter, 0);
    EXPECT_EQ(wait.spinnerField->text, "");
}

TEST_F(WaitWindows, TheWaitWindowHasNoTitleButtons) {
    WAIT_WINDOW wait("Title", "Message");
    for (int number : {0xFFFE, 0xFFFD, 0xFFFC}) EXPECT_EQ(wait.Get(number), nullptr) << number;
    EXPECT_EQ(wait.messageField->text, "Message");
}

TEST_F(WaitWindows, ShowingTwiceAddsOnceAndANullTitleKeepsTheTitle) {
    MAIN_WINDOW main;
    env.windows.Add(&main);
    main.ShowWait("BTN_SAVE", "ERR_SAVEERROR");
    ASSERT_NE(main.waitWindow, nullptr);
    EXPECT_TRUE(Shows("Save")) << ScreenText();
    EXPECT_TRUE(Shows("The work zone could not be saved."));
    // A null title keeps the old one while the message is replaced, in the window that is already
    // up.
    main.ShowWait(nullptr, "ERR_NOWZLOADED");
    EXPECT_EQ(env.windows.Count(), 2) << "the main window and one wait window";
    EXPECT_TRUE(Shows("Save")) << "the title stays\n" << ScreenText();
    EXPECT_TRUE(Shows("No work zone is open."));
    EXPECT_FALSE(Shows("could not be saved"));
    main.StepWait();
    EXPECT_EQ(main.waitWindow->spinnerField->text, "|");
    main.HideWait();
    EXPECT_EQ(env.windows.Count(), 1);
    // HideWait took the window out of env.windows. Two null texts are enough to bring it back.
    main.ShowWait(nullptr, nullptr);
    EXPECT_EQ(env.windows.Count(), 2) << "kept for the next use";
}

TEST_F(WaitWindows, TheWaitMessageSitsInsideTheMainWindowsUpperLeftCorner) {
    MAIN_WINDOW main;
    env.windows.Add(&main);
    main.ShowWaitMessage("Choose where the items go");
    main.ShowWaitMessage("Choose where the items go");
    ASSERT_NE(main.waitMessage, nullptr);
    EXPECT_EQ(env.windows.Count(), 2);
    const UI_REGION& r = main.waitMessage->region;
    EXPECT_EQ(r.left, main.region.left + 1);
    EXPECT_EQ(r.top, main.region.top + 2);
    // The text has 25 characters, and the frame takes one column on each side.
    EXPECT_EQ(r.Width(), 25 + 2) << "the text and its frame";
    EXPECT_TRUE(Shows("Choose where the items go")) << ScreenText();
    main.HideWaitMessage();
    // The second call finds nothing to hide and must leave the count alone.
    main.HideWaitMessage();
    EXPECT_EQ(main.waitMessage, nullptr);
    EXPECT_EQ(env.windows.Count(), 1);

    // Without a window to sit in, the message goes to the screen's origin.
    const WAIT_MESSAGE_WINDOW alone("Hello", nullptr);
    EXPECT_EQ(alone.region.left, 0);
    EXPECT_EQ(alone.region.top, 0);
}

}  // namespace
