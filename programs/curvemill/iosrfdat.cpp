// Surface data text files. Line forms: see iosrfdat.h.

#include "programs/curvemill/iosrfdat.h"

#include <string>
#include <vector>

#include "foundation/errfuns.h"
#include "foundation/unitio.h"
#include "programs/curvemill/srflire.h"
#include "foundation/modstate.h"

namespace curvemill {
namespace {

// One slot shared by the writers: sdcomm fills it and the next write empties it, whether that
// write succeeds or not.
std::string comment_buffer;  // at most 30 characters, for the next written line

// The comment, cleared for the lines after.
std::string take_comment() {
    std::string text = std::move(comment_buffer);
    // A moved-from string may still hold text, so it is cleared explicitly.
    comment_buffer.clear();
    return text;
}

int write_with_comment(int unit, const std::string& layout, std::vector<tvk::WriteItem> items) {
    // The write item only views the text, so this local must live until the write is done.
    const std::string comment = take_comment();
    items.emplace_back(std::string_view(comment));
    return tvk::unit_write_formatted(unit, layout, items) == 0 ? 1 : 0;
}

template <typename T>
void write_values(int unit, std::span<const T> values, std::string_view edit, int& ok) {
    const int n = static_cast<int>(values.size());
    // A refused count uses up the comment too; otherwise it would turn up on a later, unrelated
    // line.
    if (n < 1 || n > 9) {
        // The count is one digit of the layout.
        take_comment();
        ok = 0;
        return;
    }
    std::vector<tvk::WriteItem> items(values.begin(), values.end());
    // Three integers give the layout (3i6,' ',a), with the comment as the item after the values.
    ok = write_with_comment(unit, std::string("(").append(std::to_string(n)).append(edit).append(",' ',a)"),
                            std::move(items));
}

// The failing line is shown before fatal_error, which does not come back, so the readers need no
// error return.
[[noreturn]] void read_stop(int unit, std::string_view routine, std::string_view message, std::initializer_list<int> values) {
    show_failed_line(unit, true);
    fatal_error(routine, message, values);
}

}  // namespace

void sdcomm(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) {
        comment_buffer.clear();
        return;
    }
    // The cut comes after the brackets are added: up to 28 characters keep both, while a text of
    // 30 makes 32 and loses its last character and the closing bracket.
    comment_buffer = std::string("(").append(text).append(")");
    if (comment_buffer.size() > 30) comment_buffer.resize(30);
}

void reset_surface_data_comment() { comment_buffer.clear(); }

void sdwhdr(int unit, int n, int m, int type, float value, int& ok) {
    ok = write_with_comment(unit, "(I5,I6,I4,F8.2,' * ',A)", {n, m, type, value});
}

void sdwhd2(int unit, int n, int m, int type, float value, int& ok) {
    ok = write_with_comment(unit, "(I4,I4,I4,F10.2,' * ',A)", {n, m, type, value});
}

void sdwint(int unit, std::span<const int> values, int& ok) { write_values(unit, values, "i6", ok); }
void sdwrel(int unit, std::span<const float> values, int& ok) { write_values(unit, values, "E22.14", ok); }
void sdwdbl(int unit, std::span<const double> values, int& ok) { write_values(unit, values, "E26.18", ok); }

void sdrsep(int unit, int& n, int& m, int& type, float& value, int& end) {
    skip_comment_lines(unit);
    const tvk::ReadItem items[] = {&n, &m, &type, &value};
    // The end of the file is told apart from a bad header before any value is read; with end 1 the
    // other outputs keep what the caller had in them.
    int rc = at_header(unit);
    end = rc == tvk::kUnitEnd ? 1 : 0;
    if (end == 1) return;
    if (rc == 0) rc = read_line_values(unit, items);
    if (rc != 0) read_stop(unit, "sdrsep", "Erreur de lecture", {});
}

// The span's size is the number of values asked for, so the caller must size it to the record it
// expects.
void sdrni(int unit, std::span<int> values) {
    skip_comment_lines(unit);
    if (read_items(unit, values) != 0)
        read_stop(unit, "sdrni", "erreur de lecture de % entiers", {static_cast<int>(values.size())});
}

void sdrnr(int unit, std::span<float> values) {
    skip_comment_lines(unit);
    if (read_items(unit, values) != 0)
        read_stop(unit, "sdrnr", "erreur de lecture de % reels", {static_cast<int>(values.size())});
}

}  // namespace curvemill

namespace {
// Lets the common reset drop a comment that was set but not yet written.
const bool state_registered =
    tvk::register_module_state("programs/curvemill/iosrfdat", curvemill::reset_surface_data_comment, tvk::ResetOrder::program);
}  // namespace
