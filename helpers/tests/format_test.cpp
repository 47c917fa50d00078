/*
 * Checks the formatter that compares each conversion with the kind of its argument before
 * printing. A format that matches is filled as printf would do it; one that does not is returned
 * whole and unfilled. The last test covers the length limit for messages.
 */
#include "helpers/format.h"

#include <gtest/gtest.h>

namespace {

using toolkit::format_text;

TEST(CheckedFormat, FillsConversionsOfTheRightKind) {
    EXPECT_EQ(format_text("File %s not found (%d)", "a.txt", 5), "File a.txt not found (5)");
    EXPECT_EQ(format_text("%5.2f|%-4d|%03u|%x|%c", 3.14159, 7, 9u, 255, 'A'), " 3.14|7   |009|ff|A");
    EXPECT_EQ(format_text("%ld %lu %lld", 1L, 2UL, 3LL), "1 2 3") << "length modifiers are accepted";
    // A star takes its number from the arguments, ahead of the value: 4 is the width for 1, and 2
    // cuts "abcdef" to "ab".
    EXPECT_EQ(format_text("%*d|%.*s", 4, 1, 2, "abcdef"), "   1|ab");
    EXPECT_EQ(format_text("100%% done"), "100% done");
    EXPECT_EQ(format_text("%s", std::string("owned")), "owned");
    EXPECT_EQ(format_text("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(format_text("%d", 1, 2), "1") << "extra arguments are ignored, as printf does";
}

TEST(CheckedFormat, MalformedTextsArePrintedPlainly) {
    struct Case {
        const char* format;
        const char* why;
    } cases[] = {
        {"Path %s", "missing argument"},
        {"Value %d%", "conversion cut at the end"},
        {"Count %n", "%n is never written"},
        {"Odd %y", "unknown conversion"},
        {"%99999d", "width beyond reason"},
    };
    for (const auto& c : cases) {
        bool ok = true;
        const toolkit::FormatArg none[] = {0};
        // The missing-argument case gets an empty span. The others get one integer, so that they
        // fail because of their format and not for want of an argument.
        std::string out = toolkit::format_checked(c.format, std::span(none, std::string(c.why) == "missing argument" ? 0 : 1), &ok);
        EXPECT_FALSE(ok) << c.why;
        // Nothing is filled in part: "Value %d%" keeps its valid %d as well.
        EXPECT_EQ(out, c.format) << c.why;
    }
    EXPECT_EQ(format_text("Name %s", 42), "Name %s") << "an integer for %s";
    EXPECT_EQ(format_text("Size %d", "big"), "Size %d") << "a text for %d";
    EXPECT_EQ(format_text("Size %f", 3), "Size %f") << "an integer for %f";
    EXPECT_EQ(format_text("%*d", "w", 1), "%*d") << "a width that is not an integer";
    EXPECT_EQ(format_text("%*s", 1000000000, "x"), "%*s") << "a width from an argument, beyond reason";
    // The precision -1 counts as not given, so "abc" stays whole; the width -3 means three
    // columns, left-aligned.
    EXPECT_EQ(format_text("%.*s|%*d", -1, "abc", -3, 7), "abc|7  ") << "negative precision: none; width: left";
}

TEST(CheckedFormat, MessagesAreCutAtTheLimit) {
    EXPECT_EQ(toolkit::message_text(std::string(2000, 'x')).size(), toolkit::kMessageLimit);
    EXPECT_EQ(toolkit::message_text("short"), "short");
}

}  // namespace
