/*
 * Drives modal message boxes from inside. A test first queues steps on env.input and then makes
 * the modal call, which returns only after a step has pressed a button or closed the box; steps
 * queued afterwards would come too late. The helpers search the box in front for its buttons, icon
 * and text, while the layout test reads the regions of boxes that are never shown. Default
 * storage, help system and string table are shared by the whole process and have to be put back
 * after use.
 */
#include "gui/toolkit/msgbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/catalogues.h"
#include "gui/kit/harness/harness.h"
#include "gui/kit/help.h"
#include "gui/kit/storage.h"
#include "gui/kit/widgets.h"
#include "helpers/strtable.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

// The box in front, its buttons' texts and its icon.
UIW_WINDOW& box(Env& env) { return *env.windows.Current(); }

// Find stops at the first object its function accepts. Answering false each time turns it into a
// walk over all objects, which collects the labels in the order of the box.
std::vector<std::string> labels(const UIW_WINDOW& window) {
    std::vector<std::string> out;
    window.Find([&out](const UI_WINDOW_OBJECT& o) {
        if (o.Inherits(ID_BUTTON)) out.push_back(o.text);
        return false;
    });
    return out;
}

// Answers an empty string when the box has no icon, so that callers can compare it directly.
std::string icon_of(const UIW_WINDOW& window) {
    const auto* icon = window.Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_ICON); });
    return icon ? static_cast<const UIW_ICON*>(icon)->name : "";
}

// Presses the button of that label in the box in front.
void press(Env& env, const std::string& label) {
    auto* button = box(env).Find([&label](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_BUTTON) && o.text == label; });
    // A failed ASSERT leaves only this function, not the test. The button is matched by its exact
    // text, so the label must be the one currently shown.
    ASSERT_NE(button, nullptr) << label;
    static_cast<UIW_BUTTON*>(button)->Select();
}

struct Boxes : testing::Test {
    // Runs before dir is destroyed, so the storage read from a file in dir is dropped before the
    // directory is.
    ~Boxes() override {
        reset_default_storage();
        reset_help_system();
    }
    // Gives the default storage four icons of one cell each, named as the message box looks them
    // up. Without this call a box has no icon.
    void Icons() {
        std::string text = "zrc 1\n";
        for (const char* name : {"QUESTION", "EXCLAMATION", "ASTERISK", "HAND"})
            text += std::string("icon ") + name + " size=1,1 {\n \"0\"\n}\n";
        set_default_storage(std::make_unique<UI_STORAGE>(dir.write("icons.zrc", text)));
    }
    testkit::TempDir dir;
};

TEST_F(Boxes, EachButtonAnswersItsOwnBit) {
    const struct {
        int bit;
        const char* label;
    } buttons[] = {{ZMB_OK, "Ok"},         {ZMB_CANCEL, "Cancel"}, {ZMB_YES, "Yes"},     {ZMB_NO, "No"},
                   {ZMB_IGNORE, "Ignore"}, {ZMB_ABORT, "Abort"},   {ZMB_RETRY, "Retry"}};
    for (const auto& b : buttons) {
        // A fresh environment for each round keeps steps and windows of one box from reaching the
        // next.
        Env env;
        // The step runs inside ZMsgBox, while the box is open. It may capture by reference because
        // the call does not return before the box is gone.
        env.input.Do([&] {
            EXPECT_EQ(labels(box(env)), std::vector<std::string>{b.label});
            EXPECT_EQ(box(env).Get(NUMID_SYSTEM), nullptr);
            press(env, b.label);
        });
        EXPECT_EQ(ZMsgBox("Title", "Text", b.bit), b.bit) << b.label;
        EXPECT_EQ(env.windows.Count(), 0);
    }
    Env env;
    // The bits carry no order of their own; the box shows its buttons in a fixed order, with
    // Cancel behind Ignore.
    env.input.Do([&] { EXPECT_EQ(labels(box(env)), (std::vector<std::string>{"Ok", "Abort", "Retry", "Ignore", "Cancel"})); })
        .Send(S_CLOSE);
    // Closing answers 0, which is the bit of no button and so can be told from a pressed one.
    EXPECT_EQ(ZMsgBox("Title", "Text", ZMB_OK | ZMB_CANCEL | ZMB_ABORT | ZMB_RETRY | ZMB_IGNORE), 0) << "closed";
}

// The button sets that callers ask for, each button of each set pressed in turn.
TEST_F(Boxes, EveryButtonSetAnswersThePressedButton) {
    const struct {
        int bits;
        std::vector<std::pair<int, const char*>> buttons;  // in the order shown
    } sets[] = {
        {ZMB_OK | ZMB_CANCEL, {{ZMB_OK, "Ok"}, {ZMB_CANCEL, "Cancel"}}},
        {ZMB_YES | ZMB_NO, {{ZMB_YES, "Yes"}, {ZMB_NO, "No"}}},
        {ZMB_YES | ZMB_NO | ZMB_CANCEL, {{ZMB_YES, "Yes"}, {ZMB_NO, "No"}, {ZMB_CANCEL, "Cancel"}}},
        {ZMB_ABORT | ZMB_RETRY | ZMB_IGNORE, {{ZMB_ABORT, "Abort"}, {ZMB_RETRY, "Retry"}, {ZMB_IGNORE, "Ignore"}}},
        {ZMB_RETRY | ZMB_CANCEL, {{ZMB_RETRY, "Retry"}, {ZMB_CANCEL, "Cancel"}}},
        {ZMB_OK | ZMB_HELP, {{ZMB_OK, "Ok"}}},
    };
    for (const auto& set : sets) {
        for (const auto& [bit, label] : set.buttons) {
            Env env;
            // label is a structured binding, which a C++17 lambda cannot capture directly; the
            // initialiser makes an ordinary variable of it.
            env.input.Do([&, label = label] {
                std::vector<std::string> shown;
                for (const auto& b : set.buttons) shown.push_back(b.second);
                // Help is shown last and is missing from the table's list of buttons, because
                // pressing it does not end the box.
                if (set.bits & ZMB_HELP) shown.push_back("Help");
                EXPECT_EQ(labels(box(env)), shown);
                press(env, label);
            });
            EXPECT_EQ(ZMsgBox("Title", "Text", set.bits), bit) << label;
        }
    }
}

TEST_F(Boxes, LabelsComeFromTheStringTableOnceItIsLoaded) {
    // Before a string table is loaded the built-in labels are used.
    EXPECT_STREQ(button_label(MSB_OK), "Ok");
    EXPECT_STREQ(button_label(3), "") << "not a button of the table";
    testkit::ScopedEnv txt("TXTPATH", dir.str().c_str());
    // BTN_RETRY is left out so that the lookup of a missing text can be seen below.
    dir.write("strings.en", "[GENERIC]\nBTN_OK = OK\nBTN_NO = Non\n");
    ASSERT_EQ(string_table().Open("strings.en"), 0);
    EXPECT_STREQ(button_label(MSB_OK), "OK");
    EXPECT_STREQ(button_label(MSB_NO), "Non");
    EXPECT_STREQ(button_label(MSB_RETRY), "BTN_RETRY") << "a missing text shows its key";
    // The fixture does not restore the string table. Left loaded, it would make later tests see OK
    // where they look for Ok.
    string_table() = STRING_TABLE();
    reset_catalogues();
}

TEST_F(Boxes, TheIconComesFromTheDefaultStorageOnly) {
    {
        Env env;
        env.input.Do([&] {
            EXPECT_EQ(icon_of(box(env)), "") << "no default storage: no icon";
            press(env, "No");
        });
        EXPECT_EQ(ZMsgBox("Q", "Sure?", ZMB_YES | ZMB_NO | ZMB_QUESTION), ZMB_NO);
    }
    // From here on the icons exist, so the check without a default storage has to come first.
    Icons();
    // A box shows one icon. When two icon bits are given, QUESTION wins over HAND and EXCLAMATION
    // over ASTERISK.
    const struct {
        int bits;
        const char* icon;
    } cases[] = {{ZMB_QUESTION | ZMB_HAND, "QUESTION"}, {ZMB_EXCLAMATION | ZMB_ASTERISK, "EXCLAMATION"},
                 {ZMB_ASTERISK, "ASTERISK"}, {ZMB_HAND, "HAND"}, {0, ""}};
    for (const auto& c : cases) {
        Env env;
        env.input.Do([&] {
            EXPECT_EQ(icon_of(box(env)), c.icon);
            // The icon bits must not add buttons of their own.
            EXPECT_EQ(labels(box(env)), (std::vector<std::string>{"Yes", "No"}));
            press(env, "Yes");
        });
        EXPECT_EQ(ZMsgBox("Q", "Sure?", ZMB_YES | ZMB_NO | c.bits), ZMB_YES);
    }
}

TEST_F(Boxes, HelpShowsTheHelpAndTheBoxStays) {
    struct Help : UI_HELP_SYSTEM {
        void DisplayHelp(UI_WINDOW_OBJECT*, int) override { ++shown; }
        int shown = 0;
    };
    auto help = std::make_unique<Help>();
    // Ownership moves to the help system in the next statement. The plain pointer stays good until
    // the fixture's destructor resets that system.
    Help* seen = help.get();
    set_help_system(std::move(help));
    Env env;
    // The second step finds the box still in front, which shows that Help did not close it.
    env.input.Do([&] { press(env, "Help"); }).Do([&] {
        EXPECT_EQ(seen->shown, 1);
        press(env, "Ok");
    });
    EXPECT_EQ(ZMsgBox("T", "Text", ZMB_OK | ZMB_HELP), ZMB_OK);
}

TEST_F(Boxes, TheTextIsShownAsItStands) {
    Env env;
    env.input.Do([&] {
        const auto* text = box(env).Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TEXT); });
        ASSERT_NE(text, nullptr);
        // ZMsgBox takes its text literally, so percent signs are not read as conversions.
        // MESSAGE_BOX, in contrast, takes a format.
        EXPECT_EQ(text->text, "100% done %s %n");
        press(env, "Ok");
    });
    EXPECT_EQ(ZMsgBox("T", "100% done %s %n", ZMB_OK), ZMB_OK);
}

struct Geometry {
    UI_REGION window;
    UI_REGION text;
    std::vector<UI_REGION> buttons;
};

// Window and button regions are in cells, the text region is in pixels. If a window held several
// texts, the last one found would count.
Geometry geometry_of(const UIW_WINDOW& window) {
    Geometry g{window.region, {}, {}};
    window.Find([&g](const UI_WINDOW_OBJECT& o) {
        if (o.Inherits(ID_TEXT)) g.text = o.region;
        if (o.Inherits(ID_BUTTON)) g.buttons.push_back(o.region);
        return false;
    });
    return g;
}

TEST_F(Boxes, LayoutFollowsTheTextAndTheButtons) {
    const std::string wide(40, 'b');
    struct Case {
        UI_NULL_DISPLAY::Mode mode;
        const char* title;
        std::string text;
        int buttons;
        int width, height;                     // cells
        int textLeft, textTop, textWidth, textHeight;  // pixels
        int row;
        std::vector<int> columns;
    };
    // Each button adds 14 cells to the 5 of the frame: 19 for one, 47 for three. The 40-character
    // line needs more than two buttons do and widens its box to 41; its text takes 40 x 7 + 2 x 8
    // = 296 pixels. A lone \r, a lone \n and the pair \r\n each end one line, so both longer texts
    // have three lines. A box without a title is one row lower.
    const Case cases[] = {
        // cells 8 x 20 px, 2 px above and below a line: a line is 10 px high.
        {UI_NULL_DISPLAY::Mode::Graphics, "T", "Hello", MSB_OK, 19, 6, 16, 20, 56, 30, 3, {3}},
        {UI_NULL_DISPLAY::Mode::Graphics, nullptr, "Hello", MSB_OK, 19, 5, 16, 20, 56, 30, 3, {3}},
        {UI_NULL_DISPLAY::Mode::Graphics, "T", "a\n" + wide + "\r\nc", MSB_OK | MSB_CANCEL, 41, 7, 16, 20, 296, 50, 4, {7, 21}},
        // a character display: one cell a character.
        {UI_NULL_DISPLAY::Mode::Text, "T", "Hello", MSB_OK, 19, 7, 2, 1, 7, 1, 4, {3}},
        {UI_NULL_DISPLAY::Mode::Text, "T", "a\rb\nc", MSB_YES | MSB_NO | MSB_CANCEL, 47, 9, 2, 1, 3, 3, 6, {3, 17, 31}},
    };
    for (const Case& c : cases) {
        Env env(c.mode);
        // The layout is finished by the constructor, so the regions can be read without running
        // the box.
        MESSAGE_BOX message(c.title, nullptr, c.buttons, 0, "%s", c.text);
        const Geometry g = geometry_of(message);
        EXPECT_EQ(g.window.Width(), c.width) << c.text;
        EXPECT_EQ(g.window.Height(), c.height) << c.text;
        EXPECT_EQ(g.window.left, (env.display.columns - c.width) / 2) << "centred";
        EXPECT_EQ(g.text.left, c.textLeft) << c.text;
        EXPECT_EQ(g.text.top, c.textTop) << c.text;
        EXPECT_EQ(g.text.Width(), c.textWidth) << c.text;
        EXPECT_EQ(g.text.Height(), c.textHeight) << c.text;
        // Must stop the test on a mismatch, since the loop below indexes the buttons by the number
        // of columns.
        ASSERT_EQ(g.buttons.size(), c.columns.size()) << c.text;
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            EXPECT_EQ(g.buttons[i].top, c.row) << c.text;
            // Buttons are 12 cells wide with a gap of 2, centred as a row. Two of them span 26
            // cells, and (41 - 26) / 2 rounds down to 7, which puts them at 7 and 21.
            EXPECT_EQ(g.buttons[i].left, c.columns[i]) << c.text;
            EXPECT_EQ(g.buttons[i].Width(), 12) << c.text;
        }
    }
}

TEST_F(Boxes, TheDefaultButtonIsCurrentAndEnterPressesIt) {
    Env env;
    MESSAGE_BOX message("T", nullptr, MSB_YES | MSB_NO, MSB_NO, "Really?");
    ASSERT_NE(message.Current(), nullptr);
    EXPECT_EQ(message.Current()->text, "No");
    EXPECT_TRUE(static_cast<UIW_BUTTON*>(message.Current())->btFlags & BTF_DEFAULT_BUTTON);
    // The key is queued before Run, which then takes it from the queue.
    env.input.Key(K_ENTER);
    // Run answers the event code of the button, not its bit as ZMsgBox does.
    EXPECT_EQ(message.Run(), -2997) << "the event of NO";
}

TEST_F(Boxes, TheErrorSystemShowsItsReportsInBoxesWithTheIconOfTheirKind) {
    Icons();
    // A warning bit decides the icon even when the error bit is set too. A log report is shown
    // without an icon, and ERS_NO_DISPLAY suppresses the box.
    const struct {
        int flags;
        const char* icon;
    } cases[] = {{ERS_WARNING, "ASTERISK"}, {ERS_ERROR | ERS_WARNING, "ASTERISK"}, {ERS_ERROR, "EXCLAMATION"},
                 {ERS_CRITICAL | ERS_NO_DISPLAY, ""}, {ERS_LOG, ""}};
    for (const auto& c : cases) {
        Env env;
        MSGBOX_ERROR_SYSTEM errors(nullptr, &env.windows);
        bool shown = false;
        // With ERS_NO_DISPLAY no box opens and this step stays in the queue unused, so shown
        // remains false.
        env.input.Do([&] {
            shown = true;
            EXPECT_EQ(icon_of(box(env)), c.icon) << c.flags;
            press(env, "Retry");
        });
        const int answer = errors.Report(c.flags, ZMB_RETRY | ZMB_CANCEL, "Title", "Text %d", 3);
        EXPECT_EQ(shown, !(c.flags & ERS_NO_DISPLAY));
        // Without a box nobody can choose, and the answer is 0.
        EXPECT_EQ(answer, shown ? ZMB_RETRY : 0);
    }
    // The critical icon, shown through Display (a critical report ends the process).
    Env env;
    MSGBOX_ERROR_SYSTEM errors(nullptr, &env.windows);
    env.input.Do([&] {
        EXPECT_EQ(icon_of(box(env)), "HAND");
        press(env, "Ok");
    });
    EXPECT_EQ(errors.Display(ERS_CRITICAL, ZMB_OK, "Fatal", "Stop"), ZMB_OK);

    // Without a window manager the report goes to the standard error output, title and text on a
    // line each and a blank line after them. The answer is 0 although an Ok button was asked for.
    MSGBOX_ERROR_SYSTEM console;
    testing::internal::CaptureStderr();
    EXPECT_EQ(console.Report(ERS_ERROR, ZMB_OK, "Title", "On the console"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title\nOn the console\n\n");
}

TEST_F(Boxes, TheGeneralBoxAnswersTheValueOfItsButton) {
    Env env;
    // The text holds a backslash and an n, not a line end. The box turns the two characters into a
    // line end and stores it as \r\n.
    ZGP_MESSAGE_BOX general("Choose", nullptr, "First\\nsecond %d", 2);
    EXPECT_EQ(general.AddButton("Nothing", 0), 1);
    // The label is cut to 39 characters, and the last argument makes this the default button.
    EXPECT_EQ(general.AddButton(std::string(50, 'L').c_str(), 5, 1), 1);
    EXPECT_EQ(general.buttons[1].text.size(), 39u);
    // Eight more buttons bring the count to ten, which is the limit.
    for (int i = 2; i < 10; ++i) EXPECT_EQ(general.AddButton("more", 100 + i), 1);
    EXPECT_EQ(general.AddButton("eleventh", 11), 0) << "an eleventh button is ignored";
    EXPECT_EQ(general.buttonCount, 10);
    env.input.Do([&] {
        EXPECT_EQ(general.text, "First\r\nsecond 2") << "laid out once it was added";
        const auto* text = general.Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TEXT); });
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(static_cast<const UIW_TEXT*>(text)->LineCount(), 2);
        EXPECT_EQ(general.Current()->text, std::string(39, 'L')) << "the default button is current";
        press(env, "Nothing");
    }).Do([&] {
        // A nonzero screenID means that the box is still on the screen.
        EXPECT_NE(general.screenID, 0) << "a button of value 0 leaves the box open";
        press(env, std::string(39, 'L'));
    });
    // The answer is the value given to AddButton, here the 5 of the long label.
    EXPECT_EQ(general.DoModal(), 5);
    EXPECT_EQ(general.laidOut, 1);
    EXPECT_EQ(env.windows.Count(), 0);

    Env closing;
    ZGP_MESSAGE_BOX closed(nullptr, nullptr, "x");
    closed.AddButton("A", 1);
    closing.input.Send(S_CLOSE);
    // Since a button of value 0 does not end the box, an answer of 0 means that it was closed.
    EXPECT_EQ(closed.DoModal(), 0);
}

TEST_F(Boxes, LineEndsGrowTheGeneralTextPastItsOldBuffer) {
    // Every line end of a 1023-character message becomes two characters.
    ZGP_MESSAGE_BOX general("T", nullptr, "%s", std::string(1500, '\n'));
    EXPECT_EQ(general.text.size(), 2046u);
    EXPECT_EQ(general.text.substr(0, 4), "\r\n\r\n");
    // The format asks for a number and a string but gets only the number. It is then kept
    // unformatted, with even the doubled percent sign unchanged.
    ZGP_MESSAGE_BOX percent("T", nullptr, "%d%% of %s", 50);
    EXPECT_EQ(percent.text, "%d%% of %s") << "a format that does not match its arguments is shown as it stands";
}

}  // namespace
