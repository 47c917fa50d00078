/*
 * Checks numbered input and output units: free-form reading, layout-driven writing, and text,
 * binary record and direct-access files. Values pass through arrays of ReadItem, which point at
 * the caller's variables, and WriteItem, which hold what is to be written. Calls return 0 for
 * success, a positive status for a bad value or record, or an end or error code. A sequential unit
 * has one position shared by reads, writes and backspaces, so the order of calls in a test
 * matters. The fixture redirects the console to a string and turns program stops into exceptions.
 */
#include "foundation/unitio.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/bytes.h"
#include "testkit/testkit.h"

namespace {

using tvk::ReadItem;
using tvk::WriteItem;

class UnitIo : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is destroyed.
        tvk::set_console_sink([this](std::string_view t) { console += t; });
        tvk::set_stop_throws(true);
    }
    void TearDown() override {
        // Closing here comes before the members are destroyed, so no unit still has a file open
        // when dir goes away.
        tvk::unit_close_all();
        tvk::set_console_sink({});
        tvk::set_stop_throws(false);
    }
    testkit::TempDir dir;
    std::string console;
};

TEST(FreeFormRead, Cases) {
    struct Case {
        const char* text;
        // 0 means the read was satisfied or ended by a slash, 1 a value that does not fit its
        // item, -1 that the text ran out first.
        int status;
        std::int32_t i1, i2;
        float r;
    } cases[] = {
        {"1 2.5 3", 0, 1, 3, 2.5f},
        {"1,2.5,3", 0, 1, 3, 2.5f},
        {"  1 ,  -.5 , 3  rest of line", 0, 1, 3, -0.5f},
        {"1\t2.\t3\r", 0, 1, 3, 2.0f},
        {"1 1.5D2 3", 0, 1, 3, 150.0f},
        {"1 1e-1 -3", 0, 1, -3, 0.1f},
        {"1,,3", 0, 1, 3, 9.0f},       // a null value leaves the item as it was
        {"1 4 /", 0, 1, 9, 4.0f},       // a slash ends the read
        {"2*4 5", 0, 4, 5, 4.0f},       // a repeat count
        {"2.0 1 1", 1, 9, 9, 9.0f},     // no integer from a real text
        {"1 abc 3", 1, 1, 9, 9.0f},
        {"1 1e 3", 1, 1, 9, 9.0f},
        {"1 0x10 3", 1, 1, 9, 9.0f},
        {"99999999999 1 1", 1, 9, 9, 9.0f},
        {"1 2", -1, 1, 9, 2.0f},         // the end before the last value
        {"", -1, 9, 9, 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The preset 9 shows which items were left alone. For "1 4 /" the slash comes before the
        // third value, so i2 stays 9 although the status is 0.
        std::int32_t i1 = 9, i2 = 9;
        float r = 9.0f;
        // The read order is i1, r, i2, unlike the column order of the table. "2*4 5" therefore
        // puts 4 in i1 and in r, and 5 in i2.
        const ReadItem items[] = {&i1, &r, &i2};
        // Values stored before a failure stay stored: "1 2" returns -1 with i1 = 1 and r = 2, and
        // "1 abc 3" returns 1 with i1 = 1.
        EXPECT_EQ(tvk::read_values(c.text, items), c.status);
        EXPECT_EQ(i1, c.i1);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(i2, c.i2);
    }
}

TEST(FreeFormRead, TextItems) {
    struct Case {
        const char* text;
        int status;
        const char* a;
        std::int32_t i;
        const char* b;
    } cases[] = {
        {"abc 5 def", 0, "abc", 5, "def"},            // a bare word at the end of the line
        {"abc,5,def/rest", 0, "abc", 5, "def"},       // up to the separator
        {"'a b, c/d' 5 'e'", 0, "a b, c/d", 5, "e"},  // separators inside quotes
        {"'' 5 \"\"", 0, "", 5, ""},                  // empty quoted texts are values, not nulls
        {"'it''s' 5 \"say \"\"hi\"\"\"", 0, "it's", 5, "say \"hi\""},
        {"\"it's\" 5 'a'''", 0, "it's", 5, "a'"},
        {"a*b 5 2*", 0, "a*b", 5, "old"},             // a text's star is no repeat; r* nulls
        {",5,,", 0, "old", 5, "old"},                 // null values leave their texts
        {"2*'x y' 5", 1, "x y", 9, "old"},            // a text repeated into a number item
        {"abc '5' def", 1, "abc", 9, "old"},          // a quoted number is no number
        {"'abc'd 5 e", 1, "old", 9, "old"},           // no separator after the closing quote
        {"'abc 5 e", -1, "old", 9, "old"},            // the end inside the quotes
        {"0*x 5 e", 1, "old", 9, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The preset "old" tells a null value, which leaves the text alone, from an empty quoted
        // text, which replaces it with "".
        std::string a = "old", b = "old";
        std::int32_t i = 9;
        // A repeat count runs across item types: in "2*'x y' 5" the first copy fills a, the second
        // meets the integer i and gives status 1, so the 5 is never reached.
        const ReadItem items[] = {&a, &i, &b};
        EXPECT_EQ(tvk::read_values(c.text, items), c.status);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(b, c.b);
    }
}

TEST(FormattedWrite, Cases) {
    struct Case {
        const char* layout;
        std::vector<WriteItem> items;
        const char* line;
    } cases[] = {
        {"(3F10.3,I6)", {1.5f, -2.25f, 0.0f, -1003}, "     1.500    -2.250     0.000 -1003"},
        {"(3F10.2,I6)", {99999.0f, 99999.0f, 99999.0f, -1004}, "  99999.00  99999.00  99999.00 -1004"},
        {"(F10.2,2I10,I6)", {5.0f, 0, 0, 0}, "      5.00         0         0     0"},
        {"(a25,f9.2)", {"Level", 12.5f}, "                    Level    12.50"},
        {"(a5)", {"abcdefgh"}, "abcde"},
        {"(2a12,a15,a10)", {"X", "Y", "( Zmax", "Zmin )"}, "           X           Y         ( Zmax    Zmin )"},
        {"(3f13.2,i2)", {1.0f, 2.0f, 3.0f, 1}, "         1.00         2.00         3.00 1"},
        {"(I2,'/',I2,'/',I4,' - ',I2,':',I2,':',I2)", {5, 3, 2001, 9, 7, 0}, " 5/ 3/2001 -  9: 7: 0"},
        {"(1E22.14,' ',a)", {1.5f, "(radius)"}, "  0.15000000000000E+01 (radius)"},
        {"(E12.4)", {-1234.56}, " -0.1235E+04"},
        {"(E12.4)", {0.0f}, "  0.0000E+00"},
        {"(E12.4)", {1e-5}, "  0.1000E-04"},
        {"(I5,I6,I4,F8.2,' * ',A)", {3, 1, 2, 0.5f, "(c)"}, "    3     1   2    0.50 * (c)"},
        {"(a,I4,a,a)", {" Error number ", 12, " : ", "text"}, " Error number   12 : text"},
        // Values too wide for their field are written whole after a blank, never as asterisks.
        {"(F5.2,I2)", {123.456f, 12345}, " 123.46 12345"},
        {"(F5.3)", {-0.5f}, "-.500"},
        {"(I4)", {-12345}, " -12345"},
        // Output ends at the first edit without a value.
        {"(a3,f9.2,' end')", {"ab"}, " ab"},
        {"(2X,I1,3X,I1)", {1, 2}, "  1   2"},
        {"(2(I2,'|'))", {1, 2}, " 1| 2|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // Texts are set to the right of their field, or cut to their first characters when too
        // long: a5 turns "abcdefgh" into "abcde". A number gives up its leading zero before it
        // overflows, so -0.5 in F5.3 is "-.500". In F5.2, 123.456 needs six characters and comes
        // out as a blank and "123.46". With "(a3,f9.2,' end')" and one text, output stops at f9.2
        // and the literal behind it is not written.
        EXPECT_EQ(tvk::format_line(c.layout, c.items), c.line);
    }
    // Items beyond the layout go on in new lines.
    const WriteItem six[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    // The layout starts over after its third value. The line feed stands between the two lines,
    // with none after the last.
    EXPECT_EQ(tvk::format_line("(3f5.1)", six), "  1.0  2.0  3.0\n  4.0  5.0  6.0");
}

TEST(FreeFormWrite, LinesBeginWithOneBlank) {
    const WriteItem a[] = {"STOCK  : ", 1.5f};
    // A number directly after a text gets no separator of its own; the blank before 1.5 is the one
    // that ends the text. Between two numbers a blank is added, as the next case shows.
    EXPECT_EQ(tvk::free_form_line(a), " STOCK  : 1.5");
    const WriteItem b[] = {1, 100000.0f, 0.1f, -2.0};
    EXPECT_EQ(tvk::free_form_line(b), " 1 100000.0 0.1 -2.0");
    const WriteItem c[] = {""};
    EXPECT_EQ(tvk::free_form_line(c), " ");
    // What a free-form write gives, a free-form read takes back.
    const WriteItem d[] = {1e20f, 3.25e-7f};
    // Exact equality is meant: enough digits must be written for 1e20 and 3.25e-7 to come back as
    // the same floats.
    float x = 0, y = 0;
    const ReadItem back[] = {&x, &y};
    EXPECT_EQ(tvk::read_values(tvk::free_form_line(d), back), 0);
    EXPECT_EQ(x, 1e20f);
    EXPECT_EQ(y, 3.25e-7f);
}

TEST_F(UnitIo, TextUnits) {
    // Five lines with mixed ends: the first ends in CR LF, the third is empty, and the last has no
    // line end. The line numbers checked below count these.
    std::string path = dir.write("in.txt", "1 2 9\r\n3 4\n\n# note\nlast");
    ASSERT_EQ(tvk::unit_open_text(3, path), 0);
    EXPECT_TRUE(tvk::unit_in_use(3));
    EXPECT_EQ(tvk::unit_file_name(3), path);
    std::int32_t a = 0, b = 0;
    const ReadItem two[] = {&a, &b};
    EXPECT_EQ(tvk::unit_line_number(3), 0);
    EXPECT_EQ(tvk::unit_read_values(3, two), 0);
    EXPECT_EQ(tvk::unit_line_number(3), 1);
    EXPECT_EQ(tvk::unit_read_values(3, two), 0);  // the rest of the first line was skipped
    // 34 proves that a = 3 and b = 4 came from the second line; the unused 9 of the first line
    // would otherwise have been read into a.
    EXPECT_EQ(a * 10 + b, 34);
    EXPECT_EQ(tvk::unit_read_values(3, {}), 0);    // an empty request skips a line
    std::string line;
    EXPECT_EQ(tvk::unit_read_line(3, line), 0);
    EXPECT_EQ(line, "# note");
    EXPECT_EQ(tvk::unit_line_number(3), 4);
    EXPECT_EQ(tvk::unit_read_line(3, line), 0);
    EXPECT_EQ(tvk::unit_line_number(3), 5) << "a last line without its line end";
    EXPECT_EQ(tvk::unit_backspace(3), 0);
    EXPECT_EQ(tvk::unit_backspace(3), 0);
    EXPECT_EQ(tvk::unit_read_line(3, line), 0);
    EXPECT_EQ(line, "# note");
    // A failed read still uses up its line, so one backspace is needed before "last" can be read
    // as text.
    EXPECT_EQ(tvk::unit_read_values(3, two), 1);  // "last" is no number
    EXPECT_EQ(tvk::unit_backspace(3), 0);
    EXPECT_EQ(tvk::unit_read_line(3, line), 0);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(tvk::unit_read_line(3, line), tvk::kUnitEnd);
    EXPECT_EQ(tvk::unit_backspace(3), 0);  // after the end: back to the last line
    EXPECT_EQ(tvk::unit_read_line(3, line), 0);
    EXPECT_EQ(line, "last");

    // Appending after a last line without line end starts a new line.
    EXPECT_EQ(tvk::unit_seek_end(3), 0);
    EXPECT_EQ(tvk::unit_write_line(3, " more"), 0);
    EXPECT_EQ(tvk::unit_rewind(3), 0);
    EXPECT_EQ(tvk::unit_read_line(3, line), 0);
    EXPECT_EQ(line, "1 2 9");
    EXPECT_EQ(tvk::unit_close(3), 0);
    EXPECT_FALSE(tvk::unit_in_use(3));
    // Existing line ends stay as they were, CR LF included. A line feed is added after "last"
    // before " more" is written with its own.
    EXPECT_EQ(testkit::read_file(path), "1 2 9\r\n3 4\n\n# note\nlast\n more\n");

    // A write after reads ends the file after it.
    ASSERT_EQ(tvk::unit_open_text(4, path), 0);
    EXPECT_EQ(tvk::unit_read_line(4, line), 0);
    const WriteItem values[] = {1.0f, 2.0f, 3.0f, -1003};
    EXPECT_EQ(tvk::unit_write_formatted(4, "(3F10.3,I6)", values), 0);
    // The second argument asks for the file to be deleted on close, so the file's absence is
    // checked instead of its content.
    EXPECT_EQ(tvk::unit_close(4, true), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(tvk::unit_read_line(4, line), tvk::kUnitError);  // not open
}

TEST_F(UnitIo, BackspaceOnTextUnitsAtTheStartAndAfterAWrite) {
    std::string path = dir.write("b.txt", "one\ntwo\n");
    ASSERT_EQ(tvk::unit_open_text(3, path), 0);
    std::string line;
    EXPECT_EQ(tvk::unit_backspace(3), 0);  // at the start: nothing to do
    EXPECT_EQ(tvk::unit_read_line(3, line), 0);
    EXPECT_EQ(line, "one");
    // The position is after "one", so the new line takes the place of "two" and the file ends
    // there. That is why the next end of file comes after two lines.
    EXPECT_EQ(tvk::unit_write_line(3, "new"), 0);
    EXPECT_EQ(tvk::unit_backspace(3), 0);  // after a write: before the line written, the file ends there
    EXPECT_EQ(tvk::unit_backspace(3), 0);  // twice: before the line read
    EXPECT_EQ(tvk::unit_read_line(3, line), 0);
    EXPECT_EQ(line, "one");
    EXPECT_EQ(tvk::unit_read_line(3, line), 0);
    EXPECT_EQ(line, "new");
    EXPECT_EQ(tvk::unit_read_line(3, line), tvk::kUnitEnd);
    EXPECT_EQ(tvk::unit_close(3), 0);
    EXPECT_EQ(testkit::read_file(path), "one\nnew\n");
}

TEST_F(UnitIo, TextItemsFromUnitsAndTheConsole) {
    // The first quoted text spans two lines. The line break itself adds nothing, so "first" and "
    // line" join to "first line" by the blank that begins the second line. In the last line the
    // doubled quote stands for one, giving x'.
    std::string path = dir.write("t.txt", "'first\n line' 7 word\nname\r\n 'x''' rest\n");
    ASSERT_EQ(tvk::unit_open_text(3, path), 0);
    std::string text, word;
    std::int32_t n = 0;
    const ReadItem three[] = {&text, &n, &word};
    EXPECT_EQ(tvk::unit_read_values(3, three), 0);  // a quoted text goes on over the line end
    EXPECT_EQ(text, "first line");
    EXPECT_EQ(n, 7);
    EXPECT_EQ(word, "word");
    const ReadItem one[] = {&text};
    EXPECT_EQ(tvk::unit_read_values(3, one), 0);  // the next line: the word before its CR LF
    EXPECT_EQ(text, "name");
    EXPECT_EQ(tvk::unit_read_values(3, one), 0);
    EXPECT_EQ(text, "x'");
    EXPECT_EQ(tvk::unit_read_values(3, one), tvk::kUnitEnd);

    // Two items are asked for but the first line holds one value, so the read has to fetch a
    // second line from the source.
    std::vector<std::string> lines = {"  'a b'  ", "c"};
    std::size_t next = 0;
    tvk::set_console_source([&](std::string& line) {
        // The explicit int gives both return statements the same type, which a lambda without a
        // declared return type needs.
        if (next == lines.size()) return int{tvk::kUnitEnd};
        line = lines[next++];
        return 0;
    });
    const ReadItem two[] = {&text, &word};
    EXPECT_EQ(tvk::console_read_values(two), 0);
    EXPECT_EQ(text + "|" + word, "a b|c");
    // The source refers to local variables and must be removed before they go out of scope.
    tvk::set_console_source({});

    // Binary records hold no texts.
    ASSERT_EQ(tvk::unit_open_binary(10, dir.file("t.bin"), true), 0);
    const WriteItem three_ints[] = {1, 2, 3};
    EXPECT_EQ(tvk::unit_write_record(10, three_ints), 0);
    EXPECT_EQ(tvk::unit_rewind(10), 0);
    // A text item is a mistake in the call rather than in the data, so it raises an exception
    // instead of returning a status.
    EXPECT_THROW(tvk::unit_read_record(10, one), std::invalid_argument);
}

TEST_F(UnitIo, BackspaceOnBinaryRecordStreams) {
    std::string path = dir.file("b.bin");
    ASSERT_EQ(tvk::unit_open_binary(10, path, true), 0);
    EXPECT_EQ(tvk::unit_backspace(10), 0);  // at the start of a new stream: nothing to do
    std::vector<WriteItem> first{1}, empty, long_record;
    // 75 values of 4 bytes make 300 bytes, split into blocks of 128, 128 and 44. A backspace has
    // to cross the three as one record.
    for (int k = 0; k < 75; ++k) long_record.push_back(100 + k);  // three blocks
    const WriteItem last[] = {3, 4};
    EXPECT_EQ(tvk::unit_write_record(10, first), 0);
    EXPECT_EQ(tvk::unit_write_record(10, empty), 0);
    EXPECT_EQ(tvk::unit_write_record(10, long_record), 0);
    EXPECT_EQ(tvk::unit_write_record(10, last), 0);

    std::int32_t x = 0, y = 0;
    const ReadItem xy[] = {&x, &y};
    const ReadItem just_x[] = {&x};
    // Stepping back over the record just written does not remove it: the read that follows still
    // gets 3 and 4, so x * 10 + y is 34.
    EXPECT_EQ(tvk::unit_backspace(10), 0);  // after a write: before the record written
    EXPECT_EQ(tvk::unit_read_record(10, xy), 0);
    EXPECT_EQ(x * 10 + y, 34);
    EXPECT_EQ(tvk::unit_read_record(10, xy), tvk::kUnitEnd);
    EXPECT_EQ(tvk::unit_backspace(10), 0);  // after the end: before the last record
    // The first step back lands before the last record, the second before the long one, whose
    // first value is 100. Stopping at a block boundary would give another value.
    EXPECT_EQ(tvk::unit_backspace(10), 0);  // twice: over the three blocks of the long one
    EXPECT_EQ(tvk::unit_read_record(10, just_x), 0);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(tvk::unit_backspace(10), 0);
    EXPECT_EQ(tvk::unit_backspace(10), 0);  // over the empty record
    // The empty record cannot fill x, hence status 1, but it counts as read. The next two steps
    // back lead over it and then over the first record, and the third finds nothing before it.
    EXPECT_EQ(tvk::unit_read_record(10, just_x), 1);
    EXPECT_EQ(tvk::unit_backspace(10), 0);
    EXPECT_EQ(tvk::unit_backspace(10), 0);
    EXPECT_EQ(tvk::unit_backspace(10), 0);  // already at the first record
    EXPECT_EQ(tvk::unit_read_record(10, just_x), 0);
    EXPECT_EQ(x, 1);
    // A write after stepping back replaces what followed.
    EXPECT_EQ(tvk::unit_backspace(10), 0);
    const WriteItem seven[] = {7};
    // The unit stands before the first record, so this write discards the four old records and
    // leaves 7 as the sole one.
    EXPECT_EQ(tvk::unit_write_record(10, seven), 0);
    ASSERT_EQ(tvk::unit_close(10), 0);
    testkit::Bytes b;
    // A start byte, the record as length, data and length again, and an end byte. The length on
    // both sides lets a reader move over a record in either direction.
    b.u8(0x4B).u8(4).i32(7).u8(4).u8(0x82);
    EXPECT_EQ(testkit::hex(testkit::read_file(path)), testkit::hex(b.str()));

    // An existing stream not read yet is at its start.
    ASSERT_EQ(tvk::unit_open_binary(10, path, false), 0);
    EXPECT_EQ(tvk::unit_backspace(10), 0);
    EXPECT_EQ(tvk::unit_read_record(10, just_x), 0);
    EXPECT_EQ(x, 7);

    // The third argument is the record length in bytes, here room for one 4-byte value.
    ASSERT_EQ(tvk::unit_open_direct(12, dir.file("d.bin"), 4, true), 0);
    EXPECT_EQ(tvk::unit_backspace(12), tvk::kUnitError);  // direct-access units have no order
}

TEST_F(UnitIo, ScopedUnitsCloseAtTheEndOfTheirScope) {
    std::string kept = dir.write("kept.txt", "a\n"), gone = dir.write("gone.txt", "b\n");
    {
        ASSERT_EQ(tvk::unit_open_text(3, kept), 0);
        // The owner is made after the open and closes unit 3 when the block ends; the checks
        // behind the block depend on that.
        tvk::ScopedUnit owner(3);
        EXPECT_EQ(tvk::unit_write_line(3, "more"), 0);
    }
    EXPECT_FALSE(tvk::unit_in_use(3));
    EXPECT_EQ(testkit::read_file(kept), "more\n");  // the close ended the file after the write
    {
        ASSERT_EQ(tvk::unit_open_text(3, gone), 0);
        // With true as second argument the owner also deletes the file when it closes the unit.
        tvk::ScopedUnit owner(3, true);
    }
    EXPECT_FALSE(std::filesystem::exists(gone));
    {
        // Closed early: the owner leaves alone what is opened on the number afterwards.
        ASSERT_EQ(tvk::unit_open_text(3, kept), 0);
        tvk::ScopedUnit owner(3, true);
        // An early close does its work at once, deletion included, and ends the ownership. A
        // second close returns kUnitError and touches nothing.
        EXPECT_EQ(owner.close(), 0);
        EXPECT_FALSE(std::filesystem::exists(kept));
        EXPECT_EQ(owner.close(), tvk::kUnitError);
        // The file was deleted in the block above, so this open creates it anew. It uses number 3
        // again to show that the owner's destructor no longer acts on that number.
        ASSERT_EQ(tvk::unit_open_text(3, gone), 0);
    }
    EXPECT_TRUE(tvk::unit_in_use(3));
    {
        tvk::ScopedUnit owner(3);
        // Releasing returns the unit number and gives up ownership, so the end of the block leaves
        // the unit open and the caller has to close it.
        EXPECT_EQ(owner.release(), 3);
    }
    EXPECT_TRUE(tvk::unit_in_use(3));  // released: kept open on purpose
    tvk::unit_close(3);
    {
        // Unit 3 is closed at this point, so the owner has nothing to act on even though deletion
        // was asked for. Unit 4 is opened on the file to show that it stays untouched.
        tvk::ScopedUnit owner(3, true);  // an open that failed: nothing to close, nothing deleted
        ASSERT_EQ(tvk::unit_open_binary(4, gone, false), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(gone));
    EXPECT_TRUE(tvk::unit_in_use(4));
    {
        // A stop that throws closes on the way out.
        ASSERT_EQ(tvk::unit_open_text(5, gone), 0);
        tvk::ScopedUnit owner(5);
        // The exception leaves the inner block and destroys the owner of unit 4. The owner of unit
        // 5 lives outside the statement, so its unit is still open when checked.
        EXPECT_THROW(
            {
                tvk::ScopedUnit inner(4);
                tvk::program_stop();
            },
            tvk::ProgramStop);
        EXPECT_FALSE(tvk::unit_in_use(4));
        EXPECT_TRUE(tvk::unit_in_use(5));
    }
}

TEST_F(UnitIo, BinaryRecordStreamsMatchTheLayout) {
    std::string path = dir.file("s.bin");
    ASSERT_EQ(tvk::unit_open_binary(10, path, true), 0);
    const WriteItem three[] = {1, 2, 3};
    EXPECT_EQ(tvk::unit_write_record(10, three), 0);
    EXPECT_EQ(tvk::unit_write_record(10, {}), 0);
    // Parentheses give a count and a value here: r32 holds 32 floats, which is 128 bytes, and r75
    // holds 75.
    std::vector<WriteItem> r32(32, 1.0f), r33(33, 2.0f), r75(75, 3.0f);
    EXPECT_EQ(tvk::unit_write_record(10, r32), 0);  // 128 bytes: one closing block
    std::vector<WriteItem> r129;
    // This record holds the 32 integers 0 to 31, again exactly 128 bytes, and so fits in one
    // block.
    for (int k = 0; k < 32; ++k) r129.push_back(k);
    EXPECT_EQ(tvk::unit_write_record(10, r129), 0);
    EXPECT_EQ(tvk::unit_write_record(10, r75), 0);  // 300 bytes
    // 2.5 is a double of 8 bytes and 7 an integer of 4, so the record's length byte is 12.
    const WriteItem mixed[] = {2.5, 7};
    EXPECT_EQ(tvk::unit_write_record(10, mixed), 0);
    ASSERT_EQ(tvk::unit_close(10), 0);

    testkit::Bytes b;
    b.u8(0x4B).u8(12).i32(1).i32(2).i32(3).u8(12);
    // An empty record still has both length bytes, each zero, so it can be read and stepped over
    // like the others.
    b.u8(0).u8(0);
    b.u8(0x80);
    for (int k = 0; k < 32; ++k) b.f32(1.0f);
    b.u8(0x80);
    b.u8(0x80);
    for (int k = 0; k < 32; ++k) b.i32(k);
    b.u8(0x80);
    // 0x81 marks a 128-byte block that is continued, 0x80 one that ends its record. The 300 bytes
    // are thus 0x81, 0x81 and a closing block of 44 bytes, which is 11 floats.
    b.u8(0x81);
    for (int k = 0; k < 32; ++k) b.f32(3.0f);
    b.u8(0x81).u8(0x81);
    for (int k = 0; k < 32; ++k) b.f32(3.0f);
    b.u8(0x81).u8(44);
    for (int k = 0; k < 11; ++k) b.f32(3.0f);
    b.u8(44);
    b.u8(12).f64(2.5).i32(7).u8(12);
    b.u8(0x82);
    EXPECT_EQ(testkit::hex(testkit::read_file(path)), testkit::hex(b.str()));

    ASSERT_EQ(tvk::unit_open_binary(10, path, false), 0);
    std::int32_t x = 0, y = 0, z = 0;
    const ReadItem xyz[] = {&x, &y, &z};
    EXPECT_EQ(tvk::unit_read_record(10, xyz), 0);
    EXPECT_EQ(x + y + z, 6);
    EXPECT_EQ(tvk::unit_read_record(10, xyz), 1);  // the empty record holds fewer items
    float f = 0;
    const ReadItem one[] = {&f};
    // One of the 32 floats is taken; the next read starts at the following record, not at the
    // second float.
    EXPECT_EQ(tvk::unit_read_record(10, one), 0);  // the rest of a record is skipped
    EXPECT_EQ(f, 1.0f);
    // An empty request passes over one whole record, here the 32 integers.
    EXPECT_EQ(tvk::unit_read_record(10, {}), 0);
    std::vector<float> v(75);
    std::vector<ReadItem> all;
    // The items point into v, so v must keep its size until the read is done.
    for (float& e : v) all.push_back(&e);
    EXPECT_EQ(tvk::unit_read_record(10, all), 0);
    EXPECT_EQ(v[74], 3.0f);
    double d = 0;
    // The items must follow the types in the record: 8 bytes go to d, then 4 to x.
    const ReadItem di[] = {&d, &x};
    EXPECT_EQ(tvk::unit_read_record(10, di), 0);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(tvk::unit_read_record(10, di), tvk::kUnitEnd);
    EXPECT_EQ(tvk::unit_read_record(10, di), tvk::kUnitEnd);
    EXPECT_EQ(tvk::unit_rewind(10), 0);
    EXPECT_EQ(tvk::unit_read_record(10, xyz), 0);
    // A write after a read ends the stream after it.
    EXPECT_EQ(tvk::unit_write_record(10, three), 0);
    EXPECT_EQ(tvk::unit_close(10), 0);
    testkit::Bytes two;
    two.u8(0x4B).u8(12).i32(1).i32(2).i32(3).u8(12).u8(12).i32(1).i32(2).i32(3).u8(12).u8(0x82);
    EXPECT_EQ(testkit::read_file(path), two.str());
}

// An empty file read is an input with nothing in it: it stays empty; one written gets its start.
TEST_F(UnitIo, AnEmptyBinaryStreamIsReadWithoutAWrite) {
    const std::string path = dir.write("empty.bin", "");
    ASSERT_EQ(tvk::unit_open_binary(10, path, false), 0);
    float f = 0;
    const ReadItem one[] = {&f};
    EXPECT_EQ(tvk::unit_read_record(10, one), tvk::kUnitEnd);
    EXPECT_FALSE(tvk::unit_at_end_mark(10)) << "no end byte: not a whole stream";
    EXPECT_EQ(tvk::unit_read_record(10, one), tvk::kUnitEnd);
    // The bytes are compared after the close because that is where an end byte would be written; a
    // unit that was just read must not add one.
    ASSERT_EQ(tvk::unit_close(10), 0);
    EXPECT_EQ(testkit::read_file(path), "");

    ASSERT_EQ(tvk::unit_open_binary(10, path, false), 0);
    EXPECT_EQ(tvk::unit_read_record(10, one), tvk::kUnitEnd);
    const WriteItem two[] = {2.0f};
    // The write supplies the missing start byte, although a read has already met the end of the
    // empty file.
    EXPECT_EQ(tvk::unit_write_record(10, two), 0);
    ASSERT_EQ(tvk::unit_close(10), 0);
    testkit::Bytes b;
    b.u8(0x4B).u8(4).f32(2.0f).u8(4).u8(0x82);
    EXPECT_EQ(testkit::hex(testkit::read_file(path)), testkit::hex(b.str()));
}

TEST_F(UnitIo, DamagedBinaryStreamsStopTheProgram) {
    struct Case {
        const char* what;
        // The explicit lengths are needed because some of the bytes are zero or could otherwise be
        // lost at a terminator. "cut short" announces 0x10 = 16 data bytes but has two; "closing
        // length" has 4 in front and 5 behind.
        std::string bytes;
    } cases[] = {
        {"first byte", std::string("\x4C\x00\x00\x82", 4)},
        {"closing length", std::string("\x4B\x04\x01\x02\x03\x04\x05\x82", 8)},
        {"cut short", std::string("\x4B\x10\x01\x02", 4)},
        {"length byte", std::string("\x4B\xF0\x01", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console.clear();
        // Opening succeeds for damaged files too; the damage shows at the first read.
        ASSERT_EQ(tvk::unit_open_binary(11, dir.write("bad.bin", c.bytes), false), 0);
        std::int32_t v = 0;
        const ReadItem one[] = {&v};
        EXPECT_THROW(tvk::unit_read_record(11, one), tvk::ProgramStop);
        EXPECT_NE(console.find("Run-time error on unit 11"), std::string::npos);
        // The exception leaves the unit open, so it is closed here before the next case uses the
        // number again.
        tvk::unit_close(11);
    }
}

TEST_F(UnitIo, DirectAccessRecords) {
    std::string path = dir.file("d.bin");
    ASSERT_EQ(tvk::unit_open_direct(12, path, 12, true), 0);
    const WriteItem p2[] = {4.0f, 5.0f, 6.0f};
    const WriteItem p1[] = {1.0f, 2.0f};
    // Records can be written in any order: the second goes to byte offset (2 - 1) * 12 = 12 before
    // the first exists.
    EXPECT_EQ(tvk::unit_write_direct(12, 2, p2), 0);
    EXPECT_EQ(tvk::unit_write_direct(12, 1, p1), 0);
    const WriteItem too_long[] = {1.0, 2.0};
    // Two doubles take 16 bytes, more than the 12 of a record. The write is refused as a whole,
    // and the file stays at two records.
    EXPECT_EQ(tvk::unit_write_direct(12, 3, too_long), 1);
    tvk::unit_close(12);
    testkit::Bytes b;
    // The first record got 8 of its 12 bytes; the rest reads as zero.
    b.f32(1).f32(2).f32(0).f32(4).f32(5).f32(6);
    EXPECT_EQ(testkit::read_file(path), b.str());
    ASSERT_EQ(tvk::unit_open_direct(12, path, 12, false), 0);
    float x = 0, y = 0, z = 0;
    const ReadItem xyz[] = {&x, &y, &z};
    EXPECT_EQ(tvk::unit_read_direct(12, 2, xyz), 0);
    EXPECT_EQ(z, 6.0f);
    // Reading past the last record gives status 1, not the end code of sequential units.
    EXPECT_EQ(tvk::unit_read_direct(12, 3, xyz), 1);
}

TEST_F(UnitIo, ConsoleReads) {
    std::vector<std::string> lines = {"1.5 2", "3 rest", ""};
    std::size_t next = 0;
    tvk::set_console_source([&](std::string& line) {
        if (next == lines.size()) return int{tvk::kUnitEnd};
        line = lines[next++];
        return 0;
    });
    float x = 0, y = 0, z = 0;
    const ReadItem xyz[] = {&x, &y, &z};
    EXPECT_EQ(tvk::console_read_values(xyz), 0);
    // 1.5 and 2 come from the first line and 3 from the second, whose remaining word is dropped:
    // 1.5 + 2 + 3 = 6.5.
    EXPECT_EQ(x + y + z, 6.5f);
    // The empty line supplies no value, so the read asks for another line and meets the end of the
    // source.
    EXPECT_EQ(tvk::console_read_values(xyz), tvk::kUnitEnd);
    tvk::set_console_source({});
}

TEST_F(UnitIo, ProgramStopEndsThePartialLine) {
    tvk::console_text("\r ****\r");
    try {
        tvk::program_stop();
        FAIL();
    } catch (const tvk::ProgramStop& stop) {
        EXPECT_EQ(stop.text, "Stop - Program terminated.");
    }
    // The pending text already ends in a carriage return, so a line feed is enough to finish its
    // line. After the clear nothing is pending, and the second stop begins directly with its
    // message.
    EXPECT_EQ(console, "\r ****\r\nStop - Program terminated.\r\n");
    console.clear();
    EXPECT_THROW(tvk::program_stop("too many points"), tvk::ProgramStop);
    EXPECT_EQ(console, "too many points\r\n");
}

TEST_F(UnitIo, UnitsLeftOpenAreClosedAtExit) {
    std::string path = dir.file("left.bin");
    // The statement runs in a child process that leaves through std::exit without the fixture's
    // TearDown. The end byte 0x82 in the file therefore shows that the unit was closed during
    // exit.
    EXPECT_EXIT(
        {
            tvk::unit_open_binary(10, path, true);
            const WriteItem one[] = {5};
            tvk::unit_write_record(10, one);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(testkit::read_file(path), std::string("\x4B\x04\x05\x00\x00\x00\x04\x82", 8));
}

// This test does without the fixture, so a stop is not turned into an exception and really ends
// the process.
TEST(ProgramStopDeathTest, ExitsWithCodeZero) {
    EXPECT_EXIT(
        {
            tvk::console_line(" last words");
            tvk::program_stop();
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
