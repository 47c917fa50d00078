/*
 * Turns PSDATA definitions into drawable objects and holds them in one process-wide table.
 * eval_PSDATA reads the index, looks for the equal sign, grows a full table and passes the rest of
 * the line to psdata_create_item, which splits it with psdata_parse, checks the arguments and
 * appends an object for the kind. Drawing comes later: psdata_find gives the object for an index,
 * and its Render moves to a column and prints through the page operators. String, real and EVAL
 * values are settled at the definition, while SET expressions are expanded and drawing files read
 * when the item is drawn.
 */
#include "docgen/genpsdata.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "docgen/geneval.h"
#include "docgen/genhpgl.h"
#include "docgen/genmark.h"
#include "docgen/genps.h"
#include "docgen/genstate.h"
#include "foundation/cfile.h"
#include "foundation/dynamic.h"
#include "foundation/expand.h"
#include "foundation/modstate.h"
#include "foundation/sformat.h"

namespace {

// Inclusive limit: a joined text of 511 characters passes, one of 512 is refused with -42.
constexpr std::size_t kJoinedText = 511;  // the text of the string, EVAL and SET kinds
constexpr int kMaxWidth = 29;            // of a formatted real
// Counts the terminator; PS_HPGL::Render takes names of at most 510 characters before expansion.
constexpr int kHpglPath = 512;           // an expanded drawing file name

const NAME_TABLE_ENTRY kKinds[] = {
    {PSD_LSTRING, "LSTRING"}, {PSD_RSTRING, "RSTRING"}, {PSD_CSTRING, "CSTRING"}, {PSD_LREAL, "LREAL"},
    {PSD_RREAL, "RREAL"},     {PSD_HPGL, "HPGL"},       {PSD_LEVAL, "LEVAL"},     {PSD_REVAL, "REVAL"},
    {PSD_CEVAL, "CEVAL"},     {PSD_LSET, "LSET"},       {PSD_RSET, "RSET"},       {PSD_CSET, "CSET"},
    {0, nullptr},
};

// Where an item of the string, EVAL and SET kinds stands in its cell.
enum class Align { left, right, centre };

// Depends on the order of the PSD_ codes, where the string, EVAL and SET kinds each start a group
// of three at 1, 7 and 10. PSD_REVAL is 8, and (8 - 1) % 3 = 1 gives right; PSD_CSET is 12, and 11
// % 3 = 2 gives centre. Reals and drawings are not passed here.
Align align_of(int kind) {
    switch ((kind - 1) % 3) {
        case 0: return Align::left;
        case 1: return Align::right;
        default: return Align::centre;
    }
}

// "%d GoTo" to the item's column, then the print of that alignment.
void place_and_print(Align align, int first, int last, const std::string& text) {
    switch (align) {
        case Align::left: ps_goto(first); ps_left_print(text); break;
        case Align::right: ps_goto(last); ps_right_print(text); break;
        // Integer division takes the column left of an uneven middle: 10 and 21 give 15.
        case Align::centre: ps_goto((first + last) / 2); ps_center_print(text); break;
    }
}

// For an item whose text came out empty: the column still moves as it would for a print, but
// nothing is printed.
void place(Align align, int first, int last) {
    ps_goto(align == Align::left ? first : align == Align::right ? last : (first + last) / 2);
}

class PS_STRING final : public PS_DATA {
public:
    PS_STRING(int index_, Align align_, std::string text_) : PS_DATA(index_), align(align_), text(std::move(text_)) {}
    void Render(int first, int last) const override { place_and_print(align, first, last, text); }

private:
    Align align;
    std::string text;
};

// Holds the number and its format; the text is made at each drawing. The constructor checks
// nothing and relies on psdata_create_item for the ranges of width and precision.
class PS_REAL final : public PS_DATA {
public:
    PS_REAL(int index_, bool right_, int width_, int precision_, float value_)
        : PS_DATA(index_), right(right_), width(width_), precision(precision_), value(value_) {}

    void Render(int first, int last) const override {
        if (!right) {
            ps_goto(first);
            // The width is a minimum here: a shorter number is filled with blanks on the right, a
            // longer one is printed whole and runs past it.
            ps_left_print(tvk::sformat("%-*.*f", width, precision, static_cast<double>(value)));
            return;
        }
        std::string text = tvk::sformat("%*.*f", width, precision, static_cast<double>(value));
        // A number too wide for its cell becomes a row of asterisks: with width 6 and precision 2,
        // 12345.67 needs 8 characters and gives "******". The text is then exactly `width` long,
        // which the split below needs.
        if (static_cast<int>(text.size()) > width) text.assign(static_cast<std::size_t>(width), '*');
        // Without decimals there is no point to line up: the number ends where the point would be.
        if (precision == 0) {
            // The same column as last - precision - 1 below with a precision of 0.
            ps_goto(last - 1);
            ps_right_print(text);
            return;
        }
        // The split is where a right-aligned number has its decimal point.
        const auto split = static_cast<std::size_t>(width - precision - 1);
        // With width 6 and precision 2, 12.5 is " 12.50" and the split is 3, giving " 12" and
        // ".50". Setting the first character to a point also covers the asterisks, which come out
        // as "***" and ".**".
        std::string decimals = text.substr(split);
        decimals[0] = '.';
        // One GoTo serves both halves: for last = 40 and precision 2 it is column 37, where the
        // integer part ends and the decimals begin, whatever the number of digits.
        ps_goto(last - precision - 1);
        ps_right_print(text.substr(0, split));
        ps_left_print(decimals);
    }

private:
    bool right;
    int width;      // 1 to 29
    int precision;  // 0 to width - 1
    float value;
};

// Expanded once, by psdata_create_item, so later changes of a variable do not show. An expansion
// without a result is no error for this kind; it only moves the column.
class PS_EVAL final : public PS_DATA {
public:
    PS_EVAL(int index_, Align align_, std::string text_, bool has_text_)
        : PS_DATA(index_), align(align_), text(std::move(text_)), has_text(has_text_) {}
    void Render(int first, int last) const override {
        if (has_text) place_and_print(align, first, last, text);
        else place(align, first, last);
    }

private:
    Align align;
    std::string text;  // the expansion made at the definition
    bool has_text;
};

// Owns copies of the expression and the directory, because it is drawn after the definition's own
// strings are gone.
class PS_SET final : public PS_DATA {
public:
    PS_SET(int index_, Align align_, std::string expression_, std::string directory_, psdata_expand_fn expand_)
        : PS_DATA(index_), align(align_), expression(std::move(expression_)), directory(std::move(directory_)),
          expand(expand_) {}
    // Expanded at every drawing, so that a reference inside a DO shows the current pass.
    void Render(int first, int last) const override {
        // Without an expansion function the expression itself is the text.
        const std::string text = expand ? expand(expression, directory.c_str()) : expression;
        if (text.empty()) place(align, first, last);
        else place_and_print(align, first, last, text);
    }

private:
    Align align;
    std::string expression;
    std::string directory;
    psdata_expand_fn expand;
};

class PS_HPGL final : public PS_DATA {
public:
    PS_HPGL(int index_, int width_, int height_, std::string file_)
        : PS_DATA(index_), width(width_), height(height_), file(std::move(file_)) {}
    // The closing column is not used, since the item brings its own width and height.
    void Render(int first, int) const override {
        ps_goto(first);
        ps_graphic_begin(width, height);
        char path[kHpglPath] = {};
        // A name that is too long, cannot be expanded or cannot be opened leaves an empty graphic;
        // the begin and end operators are written in any case, so they stay paired.
        const bool fits = file.size() < sizeof path - 1;
        if (fits) std::memcpy(path, file.data(), file.size());
        if (fits && expchaine_str(path, kHpglPath) == 0) {
            if (tvk::UniqueFile in = tvk::open_file(path, "r")) {
                // A column counts as half a line, and the shorter side gets 1. A cell of 40
                // columns by 10 lines has r = 2 and passes 2 and 1; one of 10 by 10 has r = 0.5
                // and passes 1 and 2. Height is at least 1 by the check at creation.
                const double r = (width * 0.5) / height;
                if (r >= 1) ps_draw_hpgl(static_cast<float>(r), 1.0f, in.get(), ps_output());
                else ps_draw_hpgl(1.0f, static_cast<float>(1 / r), in.get(), ps_output());
            }
        }
        ps_graphic_end();
    }

private:
    int width;   // of the cell, in columns
    int height;  // in lines
    std::string file;
};

// The items of the open document, in definition order.
struct Table {
    std::vector<std::unique_ptr<PS_DATA>> items;
    // The announced room, kept apart from the vector's own capacity, which may be larger.
    int capacity = 0;
};

// Built at first use, so it does not depend on the order in which static objects are initialised.
Table& table() {
    static Table t;
    return t;
}

// strchr also finds the terminator of its list, so a zero character has to be ruled out
// separately.
bool is_separator(char c) { return std::strchr(" ,\"'\t\r\n", c) != nullptr && c != '\0'; }

// The words after the kind joined with single blanks; none beyond 511 characters.
int joined(const std::vector<std::string>& words, std::string& text) {
    // Runs of separators between words shrink to one blank, while blanks inside a quoted word
    // stay. On -42 the text holds a partial result.
    text.clear();
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (i > 1) text += ' ';
        text += words[i];
        if (text.size() > kJoinedText) return -42;
    }
    return 0;
}

// Text without a leading number gives 0, and "12abc" gives 12. The bound of a million makes the
// cast to int fit.
int leading_int(const std::string& text) {
    const long n = std::strtol(text.c_str(), nullptr, 10);
    return n > 1000000 ? 1000000 : n < -1000000 ? -1000000 : static_cast<int>(n);
}

}  // namespace

void PS_DATA::Render(int, int) const {}

// Either quote character opens a word that runs to the same character, so the other one may stand
// inside it. A quote also ends an unquoted word: abc"d e" gives abc and d e.
int psdata_parse(const std::string& text, int& count, std::vector<std::string>& words) {
    words.clear();
    std::size_t p = 0;
    while (p < text.size()) {
        const char c = text[p];
        if (c == '"' || c == '\'') {
            const std::size_t close = text.find(c, p + 1);
            std::string word = text.substr(p + 1, close == std::string::npos ? std::string::npos : close - p - 1);
            // An unclosed quote runs to the end of the line.
            if (close == std::string::npos)
                while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) word.pop_back();
            // An empty pair of quotes is no word, so it does not count as an argument.
            if (!word.empty()) words.push_back(word);
            p = close == std::string::npos ? text.size() : close + 1;
        } else if (is_separator(c)) {
            ++p;
        } else {
            // A last word without a line end after it is a word too.
            const std::size_t start = p;
            while (p < text.size() && !is_separator(text[p])) ++p;
            words.push_back(text.substr(start, p - start));
        }
    }
    // The count includes the kind word; callers subtract one for the arguments.
    count = static_cast<int>(words.size());
    if (words.empty()) return 0;
    upper_case(words[0]);
    return name_table_lookup(kKinds, words[0].c_str());
}

// The item is appended as the last step, so a definition refused with an error code leaves the
// table as it was.
int psdata_create_item(int index, const std::string& text, const char* directory, psdata_expand_fn expand) {
    std::vector<std::string> words;
    int count = 0;
    const int kind = psdata_parse(text, count, words);
    if (kind == 0) return -33;
    const int needed = kind == PSD_LREAL || kind == PSD_RREAL || kind == PSD_HPGL ? 3 : 1;
    // "LREAL 8 2" has two arguments where three are needed and gives -31. Further words after the
    // third argument of a real or a drawing are ignored.
    if (count - 1 < needed) return -31;
    const std::string zone = directory ? directory : "";
    auto expanded = [&](const std::string& word, std::string& value) {
        value = expand ? expand(word, zone.c_str()) : word;
        return !value.empty();
    };
    std::unique_ptr<PS_DATA> item;
    std::string joined_text;
    switch (kind) {
        case PSD_LSTRING: case PSD_RSTRING: case PSD_CSTRING:
            if (joined(words, joined_text) != 0) return -42;
            item = std::make_unique<PS_STRING>(index, align_of(kind), joined_text);
            break;
        case PSD_LREAL: case PSD_RREAL: {
            std::string w, p, v;
            if (!expanded(words[1], w) || !expanded(words[2], p) || !expanded(words[3], v)) return -13;
            // A width from 1 to 29 and a precision from 0 to width - 1 keep the text within the cell.
            int width = leading_int(w), precision = leading_int(p);
            // The width is settled first because the precision is bounded by it: 50 and 40 become
            // 29 and 28, and a width of 1 leaves a precision of 0.
            width = width > kMaxWidth ? kMaxWidth : width < 1 ? 1 : width;
            precision = precision > width - 1 ? width - 1 : precision < 0 ? 0 : precision;
            // A value beyond the 32-bit reals is held at their largest.
            constexpr double kLargest = std::numeric_limits<float>::max();
            const double value = std::strtod(v.c_str(), nullptr);
            // NaN is tested first because clamp would let it through. Clamping comes before the
            // cast, since converting a double outside the float range is undefined.
            const float real = std::isnan(value) ? 0.0f : static_cast<float>(std::clamp(value, -kLargest, kLargest));
            item = std::make_unique<PS_REAL>(index, kind == PSD_RREAL, width, precision, real);
            break;
        }
        case PSD_HPGL: {
            std::string w, h, f;
            if (!expanded(words[1], w) || !expanded(words[2], h) || !expanded(words[3], f)) return -13;
            // A cell without width or height has no room to draw in.
            const int width = leading_int(w), height = leading_int(h);
            if (width < 1 || height < 1) return -13;
            item = std::make_unique<PS_HPGL>(index, width, height, f);
            break;
        }
        case PSD_LEVAL: case PSD_REVAL: case PSD_CEVAL: {
            if (joined(words, joined_text) != 0) return -42;
            std::string value;
            // The words are expanded as one text, and the 511 limit applies to it before the
            // expansion.
            const bool has_text = expanded(joined_text, value);
            item = std::make_unique<PS_EVAL>(index, align_of(kind), value, has_text);
            break;
        }
        default:
            if (joined(words, joined_text) != 0) return -42;
            item = std::make_unique<PS_SET>(index, align_of(kind), joined_text, zone, expand);
            break;
    }
    Table& t = table();
    // Raises the room for a caller that did not grow the table, so that the count does not pass
    // the capacity; psdata_table_full compares for equality and relies on this.
    if (static_cast<int>(t.items.size()) >= t.capacity) t.capacity = static_cast<int>(t.items.size()) + 1;
    t.items.push_back(std::move(item));
    return 0;
}

// Destroys the items, so pointers from psdata_find are invalid afterwards. A negative n counts as
// 0.
void psdata_table_alloc(int n) {
    Table& t = table();
    t.items.clear();
    t.capacity = n > 0 ? n : 0;
    t.items.reserve(static_cast<std::size_t>(t.capacity));
}

bool psdata_table_full() { return static_cast<int>(table().items.size()) == table().capacity; }

// Pointers from psdata_find survive this, as only the owning pointers move.
void psdata_table_grow(int n) {
    Table& t = table();
    t.capacity += n;
    t.items.reserve(static_cast<std::size_t>(t.capacity));
}

int psdata_table_capacity() { return table().capacity; }
int psdata_table_count() { return static_cast<int>(table().items.size()); }

// Defining an index again does not replace its item: the later one is stored, but the search stops
// at the earlier one.
const PS_DATA* psdata_find(int index) {
    for (const auto& item : table().items)
        if (item->index == index) return item.get();
    return nullptr;
}

void eval_PSDATA(const std::string& line, std::size_t pos, const char* directory) {
    if (gen_state().ps_mode == 0) geninfo_fail(-31, 59);
    int index = 0;
    get_int_argument(line, pos, directory, index);
    // The equal sign must stand before the line end; one further on counts as not found.
    std::size_t end = line.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = line.size();
    const std::size_t equal = line.find('=', pos);
    if (equal == std::string::npos || equal > end) geninfo_fail(-31, 62);
    if (index < 1) geninfo_fail(-31, 61);
    if (psdata_table_full()) psdata_table_grow(10);
    switch (psdata_create_item(index, line.substr(equal + 1), directory, expand_marks)) {
        // geninfo_fail leaves by an exception, so the cases after this one need no break.
        case 0: break;
        case -33: geninfo_fail(-33, 63);
        case -31: geninfo_fail(-31, 64);
        case -42: geninfo_fail(-42, 30);
        default: geninfo_fail(-13, 65);
    }
    gen_trace(2, "eval_PSDATA : added Postcript data with index = %d\n", index);
}

void reset_psdata_table() { table() = Table(); }

namespace {
// Registers the reset during static initialisation.
const bool state_registered =
    tvk::register_module_state("docgen/genpsdata", reset_psdata_table, tvk::ResetOrder::program);
}  // namespace
