/*
 * Checks that translate_key turns curses key codes and plain characters into a kit key with its
 * shift state, and returns false for codes that are no key press.
 */
#include "gui/kit/curses/terminal.h"

#include <curses.h>
#include <gtest/gtest.h>

namespace {

using namespace zkit;

TEST(TerminalKeys, CodesOfTheTerminalBecomeKitKeys) {
    // Shifted function keys follow the twelve plain ones, so KEY_F(14) is F2 with Shift (14 - 12).
    // Control codes count from Ctrl+A as 1, which makes 3 Ctrl+C.
    const struct {
        int code;
        int key;
        int shift;
    } cases[] = {
        {'a', 'a', 0},           {0xE9, 0xE9, 0},            // Latin-1 as it stands
        {'\r', K_ENTER, 0},      {'\n', K_ENTER, 0},         {KEY_ENTER, K_ENTER, 0},
        {'\t', K_TAB, 0},        {KEY_BTAB, K_TAB, S_SHIFT}, {27, K_ESCAPE, 0},
        {127, K_BACKSPACE, 0},   {KEY_BACKSPACE, K_BACKSPACE, 0},
        {KEY_F(1), K_F1, 0},     {KEY_F(10), K_F10, 0},      {KEY_F(14), K_F2, S_SHIFT},
        {KEY_UP, K_UP, 0},       {KEY_SF, K_DOWN, S_SHIFT},  {KEY_NPAGE, K_PGDN, 0},
        {KEY_DC, K_DELETE, 0},   {3, 'c', S_CTRL},
    };
    for (const auto& c : cases) {
        TerminalKey key;
        ASSERT_TRUE(translate_key(c.code, key)) << c.code;
        EXPECT_EQ(key.key, c.key) << c.code;
        EXPECT_EQ(key.shiftState, c.shift) << c.code;
    }
    TerminalKey key;
    EXPECT_FALSE(translate_key(KEY_RESIZE, key));
    EXPECT_FALSE(translate_key(0, key));
}

}  // namespace
