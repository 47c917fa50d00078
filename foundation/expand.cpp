/*
 * Replaces $name and ?name references in a text by variable values and path lists, and compares,
 * joins and splits paths. The public expansion calls differ in how the text is delimited and
 * whether the result is normalised; they all reach expand_text, which runs the recursive
 * expand_into on a separate string. An undefined reference still yields a result, with a
 * placeholder in it, while any other error leaves the text being expanded as it was. The path
 * functions share one character walker, so spelling and comparison follow the same rules.
 */
#include "foundation/expand.h"

#include <sys/stat.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "foundation/charfuns.h"
#include "foundation/environ.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"

namespace {

// A value that names itself, directly or through others, would be expanded without end.
constexpr int kMaxNesting = 16;

// The cast keeps bytes above 127 from counting as padding where char is signed.
bool is_pad(char c) { return static_cast<unsigned char>(c) <= 32; }

// The same marker ends a name, so "$A$B" holds two references. The other marker and ':' do not:
// "$A?B" asks for the variable "A?B".
bool ends_variable(char c, char marker) {
    return c == marker || std::strchr("/\\ .,;{()}", c) != nullptr || c == '\0';
}

// The report text: the short form while the input is at most 80 characters.
std::string about(std::string_view input, const char* what) {
    std::string in(input);
    if (in.size() <= 80) return tvk::sformat(" expchaine(%s) : %s", in.c_str(), what);
    return tvk::sformat(" expchaine(%.80s...) : %s", in.c_str(), what);
}

// TVKNULL serves as a pattern whose first '$' becomes the name: "none_$" gives "none_X" for X.
// Markers left in the result are expanded like those of a found value.
std::string placeholder(const std::string& name) {
    const char* null_text = Wgetenv("TVKNULL");
    if (!null_text) return "Undefined_" + name;
    std::string p(null_text);
    size_t dollar = p.find('$');
    if (dollar != std::string::npos) p.replace(dollar, 1, name);
    return p;
}

// Expands the input into out, which may hold at most room characters.
int expand_into(std::string_view input, size_t room, int depth, std::string& out) {
    int code = 0;
    out.clear();
    size_t i = 0;
    while (i < input.size()) {
        char c = input[i];
        bool marker = c == '$' || c == '?';
        if (!marker) {
            // out never grows beyond room; the subtraction that computes left further down relies
            // on this.
            if (out.size() + 1 > room) return tvk::kOverrun;
            out += c;
            ++i;
            continue;
        }
        bool path = c == '?';
        // A doubled marker stands for one literal character: "$$" gives "$". It goes straight to
        // out and is not scanned again at this level.
        if (i + 1 < input.size() && input[i + 1] == c) {
            if (out.size() + 1 > room) {
                std::string in(input);
                int width = static_cast<int>(in.size() < 80 ? in.size() : 80);
                tvk::report_error(path ? about(input, "buffer too small !").c_str()
                                       : tvk::sformat(" expchaine(%.*s...) : buffer too small !",
                                                      width, in.c_str())
                                             .c_str());
                return tvk::kOverrun;
            }
            out += c;
            i += 2;
            continue;
        }
        // The name of the reference.
        std::string name;
        size_t next = i + 1;
        // Brackets allow characters that would otherwise end a name: "${A.B}" asks for "A.B",
        // while "$A.B" asks for "A" and keeps ".B". The first matching closer ends the name, so
        // brackets do not nest.
        if (next < input.size() && (input[next] == '(' || input[next] == '{')) {
            char closer = input[next] == '(' ? ')' : '}';
            size_t close = input.find(closer, next + 1);
            if (close == std::string_view::npos) {
                tvk::report_trace(about(input, "syntax error !").c_str());
                return tvk::kSyntaxError;
            }
            name = input.substr(next + 1, close - next - 1);
            next = close + 1;
        } else {
            size_t end = next;
            while (end < input.size() && !ends_variable(input[end], c)) ++end;
            name = input.substr(next, end - next);
            next = end;
        }
        // Moved past the reference now, because the branches below continue the loop from more
        // than one place.
        i = next;

        const char* found = path ? get_path_list(name.c_str()) : Wgetenv(name.c_str());
        std::string value;
        if (found) {
            value = found;
            std::string origin;
            if (path)
                path_origin(origin, name.c_str(), found);
            else
                env_origin(origin, name.c_str(), found);
            std::string shown = value.size() > 80 ? tvk::sformat("%.80s...", value.c_str()) : value;
            tvk::report_trace(
                tvk::sformat("  - %s = '%s' %s", name.c_str(), shown.c_str(), origin.c_str()).c_str());
        } else {
            tvk::report_error(tvk::sformat(path ? "Undefined path : '?%s'" : "Undefined variable : '$%s'",
                                           name.c_str())
                                  .c_str());
            // Not fatal: the code is remembered while the rest of the text is still expanded
            // around the placeholder.
            code = tvk::kUndefinedVariable;
            value = placeholder(name);
        }
        size_t left = room - out.size();
        // The unexpanded value must fit as well: with 5 characters left, the value "$(LONG)" is
        // refused even if LONG is a single letter.
        if (value.size() > left) {
            if (path)
                tvk::report_error(about(input, "buffer too small !").c_str());
            else
                tvk::report_trace(about(input, "buffer is too small !").c_str());
            return tvk::kOverrun;
        }
        if (value.find_first_of("$?") == std::string::npos) {
            out += value;
            continue;
        }
        // The value holds references of its own: it is expanded as a buffer of its own that runs
        // from the value's start to the end of the room.
        if (depth >= kMaxNesting) {
            tvk::report_error(about(input, "too many nested references !").c_str());
            return tvk::kSyntaxError;
        }
        std::string nested;
        // The nested text gets one character less than is left: with 10 left it may reach 9,
        // whereas a value without references may fill all 10. The test for 0 keeps the unsigned
        // subtraction from wrapping.
        int sub = expand_into(value, left == 0 ? 0 : left - 1, depth + 1, nested);
        // An undefined name inside a value counts as undefined for the whole text; other failures
        // end every level at once.
        if (sub != 0 && sub != tvk::kUndefinedVariable) return sub;
        if (sub == tvk::kUndefinedVariable) code = sub;
        if (nested.size() > left) {
            tvk::report_error(about(input, "buffer too small !").c_str());
            return tvk::kOverrun;
        }
        out += nested;
    }
    return code;
}

// Expands a padded buffer in place. A null buffer or a length below 1 is left alone with code 0.
void expand_buffer(char* buffer, int& code, int length, bool normalise) {
    code = 0;
    if (!buffer || length <= 0) return;
    std::string text(tvk::padded_view(buffer, length));
    code = tvk::expand_text(text, length, normalise);
    if (code == 0 || code == tvk::kUndefinedVariable) tvk::store_padded(buffer, length, text);
}

// Expands a terminated text in place; length counts the terminator, and a text without one inside
// length is refused. Trailing padding is dropped only when a result is written.
int expand_terminated(char* text, int length, bool normalise) {
    if (!text || length <= 0) return tvk::kOverrun;
    size_t n = strnlen(text, static_cast<size_t>(length));
    if (n >= static_cast<size_t>(length)) return tvk::kTooLong;
    std::string s(text, n);
    while (!s.empty() && is_pad(s.back())) s.pop_back();
    int code = tvk::expand_text(s, length, normalise);
    // Fits with its terminator: expand_text yields at most length - 1 characters, and normalising
    // never lengthens a path.
    if (code == 0 || code == tvk::kUndefinedVariable) std::memcpy(text, s.c_str(), s.size() + 1);
    return code;
}

// Copies the input to the output and expands it there, so a failed expansion leaves the unexpanded
// input in the output.
void expand_by_reference(const char* input, int input_length, char* output, int output_length,
                         int& code, bool normalise) {
    code = 0;
    std::string in(tvk::padded_view(input, input_length));
    if (output_length <= 0 || !tvk::store_padded(output, output_length, in)) {
        code = tvk::kOverrun;
        return;
    }
    expand_buffer(output, code, output_length, normalise);
}

}  // namespace

namespace tvk {

// The result holds at most length - 1 characters: 79 for a length of 80.
int expand_text(std::string& text, int length, bool normalise) {
    if (length <= 0) return kOverrun;
    // A view into text itself, so text must stay unchanged until expand_into has finished.
    std::string_view input(text);
    while (!input.empty() && is_pad(input.back())) input.remove_suffix(1);
    std::string out;
    int code;
    try {
        code = expand_into(input, static_cast<size_t>(length - 1), 0, out);
    } catch (const std::bad_alloc&) {
        report_trace(about(input, "no more memeory !").c_str());
        return kNoMemory;
    }
    if (code != 0 && code != kUndefinedVariable) return code;
    text = normalise ? normalise_path(out) : out;
    return code;
}

namespace {

// The characters of a path as normalise_path spells it, one at a time; with drop_trailing, a last
// separator is left out unless it is the whole spelling.
class NormalisedChars {
public:
    NormalisedChars(std::string_view s, bool drop_trailing) : s_(s), drop_trailing_(drop_trailing) {}
    // The next character, or -1 at the end.
    int next() {
        if (i_ >= s_.size()) return -1;
        if (!is_sep(s_[i_])) {
            ++emitted_;
            // Unsigned, so that byte 255 is not taken for the end mark -1.
            return static_cast<unsigned char>(s_[i_++]);
        }
        // Swallows a run of separators together with "." parts between them: "a/./b" and "a//b"
        // both give one separator. A leading "./", a final "/." and ".." parts stay.
        for (;;) {
            while (i_ < s_.size() && is_sep(s_[i_])) ++i_;
            if (i_ + 1 < s_.size() && s_[i_] == '.' && is_sep(s_[i_ + 1]))
                ++i_;
            else
                break;
        }
        // "a/" ends after "a", while "/" alone still gives its separator because nothing was
        // emitted before it.
        if (drop_trailing_ && i_ >= s_.size() && emitted_ > 0) return -1;
        ++emitted_;
        return kPathSeparator;
    }

private:
    static bool is_sep(char c) { return c == '/' || c == '\\'; }
    // Only a view: the caller's text must outlive the walker.
    std::string_view s_;
    bool drop_trailing_;
    std::size_t i_ = 0;
    std::size_t emitted_ = 0;
};

}  // namespace

// A trailing separator is kept, reduced to one.
std::string normalise_path(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    NormalisedChars chars(path, false);
    for (int c = chars.next(); c >= 0; c = chars.next()) out += static_cast<char>(c);
    return out;
}

// Walks both spellings in step without building strings. Only the text is compared: links and ".."
// are not resolved, and case matters.
bool same_directory(std::string_view a, std::string_view b) {
    NormalisedChars x(a, true), y(b, true);
    for (;;) {
        const int c = x.next();
        if (c != y.next()) return false;
        if (c < 0) return true;
    }
}

// Two paths have equal keys exactly when same_directory holds for them, so the key can stand for
// the directory in a lookup.
std::string directory_key(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    NormalisedChars chars(path, true);
    for (int c = chars.next(); c >= 0; c = chars.next()) out += static_cast<char>(c);
    return out;
}

// Entries keep their order; duplicates and directories that do not exist stay in the result.
std::vector<std::string> path_list_entries(const std::string& list) {
    // ':' separates too: it is the list separator of this platform's own PATH, and no directory
    // name of a list can hold it.
    static constexpr const char* kListSeparators = " \t,;:";
    std::vector<std::string> out;
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && std::strchr(kListSeparators, list[i])) ++i;
        size_t start = i;
        while (i < list.size() && !std::strchr(kListSeparators, list[i])) ++i;
        if (i == start) continue;
        // An installation or work zone under a directory with blanks in its name: words that join
        // with their blanks into an existing directory are one entry (the longest such run wins).
        size_t end = i;
        // For "/opt/my tools /tmp" with a directory "/opt/my tools", the entries are that
        // directory and "/tmp"; without it there are three. A failed try does not stop the search,
        // since a longer run may still exist.
        for (size_t j = i; j < list.size() && (list[j] == ' ' || list[j] == '\t');) {
            size_t k = j;
            while (k < list.size() && (list[k] == ' ' || list[k] == '\t')) ++k;
            size_t word_end = k;
            while (word_end < list.size() && !std::strchr(kListSeparators, list[word_end])) ++word_end;
            if (word_end == k) break;
            struct stat st {};
            if (::stat(list.substr(start, word_end - start).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) end = word_end;
            j = word_end;
        }
        out.push_back(list.substr(start, end - start));
        // Back to the end of the accepted run, so that words tried in vain become entries of their
        // own.
        i = end;
    }
    return out;
}

// Removes at most one trailing separator. An empty directory still gets the separator in front of
// the name.
std::string join_path(std::string directory, const std::string& name) {
    if (!directory.empty() && (directory.back() == '/' || directory.back() == '\\')) directory.pop_back();
    return directory + kPathSeparator + name;
}

}  // namespace tvk

void expchaine(char* buffer, int& code, int length) { expand_buffer(buffer, code, length, false); }

void expand_path(char* buffer, int& code, int length) { expand_buffer(buffer, code, length, true); }

// Keeps one character more in reserve: with size 10, both the text and its result may have at most
// 8 characters.
int expchaine_str(char* text, int size) {
    if (!text || size < 2) return tvk::kTooLong;
    if (strnlen(text, static_cast<size_t>(size)) > static_cast<size_t>(size - 2)) return tvk::kTooLong;
    return expand_terminated(text, size - 1, true);
}

// Despite the name, the text must be terminated within length; separators stay as written.
int expchaine_padded(char* text, int length) { return expand_terminated(text, length, false); }

void expchaine_f(const char* input, int input_length, char* output, int output_length, int& code) {
    expand_by_reference(input, input_length, output, output_length, code, true);
}

void expchaine_plain_f(const char* input, int input_length, char* output, int output_length,
                       int& code) {
    expand_by_reference(input, input_length, output, output_length, code, false);
}
