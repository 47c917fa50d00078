/*
 * Drives the environment editor with simulated keys, clicks and clock steps, then compares its
 * list rows with the variables of the test process itself. Input queued on env.input takes effect
 * only when env.Play() runs it, so each check follows a Play. TVK_PROBE starts unset through the
 * fixture's scoped override, and the tests change it either through the window or directly with
 * setenv, which the window has to notice by itself.
 */
#include "gui/main/envedit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "gui/fixture/windowfixture.h"

namespace {

using namespace zkit;

struct EnvEditor : WindowFixture {
    // The member initializers below run before this body, so the window already exists. The
    // manager gets a plain pointer while the fixture keeps ownership.
    EnvEditor() { env.windows.Add(editor.get()); }
    std::string value(const char* name) const {
        const char* v = std::getenv(name);
        // getenv gives null for an unset name; the marker keeps that apart from a variable set to
        // an empty text.
        return v ? v : "(unset)";
    }

    testkit::ScopedEnv probe{"TVK_PROBE", nullptr};
    std::unique_ptr<ENV_EDIT_WINDOW> editor = std::make_unique<ENV_EDIT_WINDOW>();
};

TEST_F(EnvEditor, AnUnsetNameAddsItsRowWithNull) {
    env.input.Type("TVK_PROBE").Key(K_ENTER);
    env.Play();
    UI_WINDOW_OBJECT* row = editor->Row("TVK_PROBE");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text, "TVK_PROBE = <null>");
    EXPECT_TRUE(Shows("TVK_PROBE = <null>")) << ScreenText();
    env.input.Key(K_ENTER);
    env.Play();
    EXPECT_EQ(editor->list->Count(), 1) << "the row is refreshed, not added again";
}

TEST_F(EnvEditor, AValueIsSetInTheProcessAndOutlivesTheWindow) {
    env.input.Type("TVK_PROBE").Key(K_TAB).Type("42").Key(K_ENTER);
    env.Play();
    EXPECT_EQ(value("TVK_PROBE"), "42");
    ASSERT_NE(editor->Row("TVK_PROBE"), nullptr) << "the row is added when missing";
    EXPECT_EQ(editor->Row("TVK_PROBE")->text, "TVK_PROBE = 42");
    // The focus is still in the value field, so the next Enter applies the replaced text.
    editor->valueField->DataSet("43");
    env.input.Key(K_ENTER);
    env.Play();
    EXPECT_EQ(editor->Row("TVK_PROBE")->text, "TVK_PROBE = 43");
    EXPECT_EQ(editor->list->Count(), 1);
    // The environment holds its own copy: nothing of the window is read after it is gone.
    editor.reset();
    EXPECT_EQ(value("TVK_PROBE"), "43");
}

TEST_F(EnvEditor, AnEmptyNameWithAValueDoesNothing) {
    env.input.Key(K_TAB).Type("42").Key(K_ENTER);
    env.Play();
    EXPECT_EQ(editor->list->Count(), 0);
    EXPECT_EQ(value("TVK_PROBE"), "(unset)");
}

TEST_F(EnvEditor, ARowFillsTheFieldsAndHandsOverToTheValue) {
    ::setenv("TVK_PROBE", "7", 1);
    env.input.Type("TVK_PROBE").Key(K_ENTER);
    env.Play();
    // Emptied first, so that the name found afterwards can only come from the click on the row.
    editor->nameField->DataSet("");
    env.input.Click(*editor->Row("TVK_PROBE"));
    env.Play();
    EXPECT_EQ(editor->nameField->text, "TVK_PROBE");
    EXPECT_EQ(editor->valueField->text, "7");
    EXPECT_EQ(editor->Current(), editor->valueField);
}

TEST_F(EnvEditor, MonitorRefreshesEveryTwoSecondsOnlyWhileOn) {
    env.input.Type("TVK_PROBE").Key(K_ENTER);
    env.Play();
    ::setenv("TVK_PROBE", "changed", 1);
    // Two whole periods, enough for a running monitor to have refreshed the row.
    env.input.Advance(2 * ENV_EDIT_WINDOW::kMonitorMs);
    env.Play();
    EXPECT_EQ(editor->Row("TVK_PROBE")->text, "TVK_PROBE = <null>") << "monitor off: rows change only on Enter";

    testing::internal::CaptureStdout();
    // One millisecond short of the period; the single step that follows completes it, so the
    // refresh is pinned to the exact edge.
    env.input.Click(*editor->monitorButton).Advance(ENV_EDIT_WINDOW::kMonitorMs - 1);
    env.Play();
    EXPECT_EQ(editor->Row("TVK_PROBE")->text, "TVK_PROBE = <null>") << "not before the period";
    env.input.Advance(1);
    env.Play();
    EXPECT_EQ(editor->Row("TVK_PROBE")->text, "TVK_PROBE = changed");

    ::setenv("TVK_PROBE", "again", 1);
    // The click comes before the time passes, so "again" must not reach the row.
    env.input.Click(*editor->monitorButton).Advance(2 * ENV_EDIT_WINDOW::kMonitorMs);
    env.Play();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "On=8\nOn=0\n");
    EXPECT_EQ(editor->Row("TVK_PROBE")->text, "TVK_PROBE = changed") << "monitor off again";
}

}  // namespace
