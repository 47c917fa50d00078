// Catalogue files are plain text, read line by line (LF or CR LF; a line of more than 254
// characters is read as several):
//
//   LINE                      MEANING
//   (blank)                   ignored
//   # text                    comment to the end of the line; "##" stands for one "#"
//   [name]                    opens a section (name cut to 31 characters)
//   /if NAME                  true when the variable is defined
//   /if NAME == VALUE         also "!="; may be written in ( ) or { }
//   /else, /endif             invert / close the innermost condition (7 levels at most)
//   //text                    an ordinary line, stored with its slashes
//   key = value               an item of the current section; lines before the first section
//                             are ignored
//
// A redefinition in a later file may name the earlier value with a lone "+"; it is stored as
// "+(XXXXXXXX)", the earlier item's reference in 8 upper-case hexadecimal digits, and written back
// as "+". "++" stands for "+". Written back: "[name]\n", then each item text and "\n".
#include "foundation/messages.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "foundation/cfile.h"
#include "foundation/dirfuns.h"
#include "foundation/environ.h"
#include "foundation/modstate.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"

namespace {

enum ItemFlags : unsigned char { kParameter = 1, kDeleted = 2 };

// Definitions are appended and stay in place, so an index into items remains a valid name for one.
// The "+(XXXXXXXX)" references and the previous links both rely on this: removing or reordering
// items would make them point at other texts.
struct Item {
    int origin;           // index of the file the item came from; -1 when the program set it
    int previous;         // the definition this one replaced; -1 for none
    int line;             // line in that file (0 when set by the program)
    unsigned char flags;  // kParameter, kDeleted
    std::string text;     // the line as stored
};

// A slot is the position callers use as an index. Redefining a key puts a new item number into the
// same slot, and deleting leaves the slot in place, so the indexes of the other items do not
// shift.
struct Section {
    std::string name;        // at most 31 characters
    std::vector<int> slots;  // per item, in file order: the item's current definition
};

// Read by add_item for each new item, whether loaded or set by the program. Only store_messages
// looks at the resulting flag, to decide whether a definition set by the program is written.
bool parameter_mode = true;
// Shared by all catalogues: a pointer returned for a value containing "+" holds only until the
// next such lookup or reset_messages.
std::string resolved_value;  // the buffer of resolved "+" values

// Covers the control characters as well as the space, so trimming also removes CR and LF. The cast
// keeps bytes above 127 from turning negative, and NUL is not a blank.
bool is_blank(char c) { return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The key: the text before the first "=", without blanks around it; false without "=".
bool item_key(std::string_view text, std::string_view& key) {
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(text.substr(0, eq));
    return true;
}

// Only leading blanks are removed, so the result is always a suffix of the text.
// get_message_by_key depends on that to turn the view into a pointer inside the stored string.
std::string_view item_value(std::string_view text) {
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) return {};
    std::string_view v = text.substr(eq + 1);
    while (!v.empty() && is_blank(v.front())) v.remove_prefix(1);
    return v;
}

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// «+(XXXXXXXX)» at position i: the referred item, or -1.
int reference_at(std::string_view v, size_t i) {
    // The form takes 11 characters: "+(", eight digits and ")". With the plus at i, the closing
    // parenthesis is therefore at i + 10, and the length test comes first so that no index runs
    // past the end.
    if (i + 11 > v.size() || v[i] != '+' || v[i + 1] != '(' || v[i + 10] != ')') return -1;
    for (size_t k = i + 2; k < i + 10; ++k)
        if (!is_hex(v[k])) return -1;
    // Eight digits can exceed the range of int. Masking the top bit keeps the result non-negative,
    // so that -1 can only mean "no reference".
    return static_cast<int>(std::stoul(std::string(v.substr(i + 2, 8)), nullptr, 16) & 0x7fffffff);
}

}  // namespace

struct MESSAGE_CATALOGUE {
    // A deque keeps its elements where they are when it grows at the end, so pointers handed out
    // by get_message stay usable while further definitions are added.
    std::deque<Item> items;         // every definition ever made; texts never move
    std::deque<std::string> files;  // the files items came from
    std::deque<Section> sections;   // in creation order

    bool good_section(int s) const { return s >= 0 && s < static_cast<int>(sections.size()); }

    // A path already listed gives its old index, so loading and later storing under the same
    // spelling share one origin. Paths are compared as plain strings: "a.txt" and "./a.txt" are
    // two files here.
    int file_index(const std::string& path) {
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i] == path) return static_cast<int>(i);
        files.push_back(path);
        return static_cast<int>(files.size()) - 1;
    }

    // Returns the new item's index, which the caller must put into a slot; until then no lookup by
    // section reaches the item. previous links it to the definition it replaces, or is -1.
    int add_item(std::string text, int origin, int line, int previous) {
        unsigned char flags = parameter_mode ? kParameter : 0;
        items.push_back(Item{origin, previous, line, flags, std::move(text)});
        return static_cast<int>(items.size()) - 1;
    }

    std::string origin_text(int item) const {
        const Item& it = items[item];
        if (it.origin < 0) return "set by program";
        return tvk::sformat("from '%s' line %d", files[it.origin].c_str(), it.line);
    }

    // Appends the value of an item with its references resolved; references must point to older
    // items, so the walk always ends. False when the result grows past the item limit.
    bool resolve(int item, std::string& out) const {
        std::string_view v = item_value(items[item].text);
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] != '+') {
                out += v[i];
            } else if (i + 1 < v.size() && v[i + 1] == '+') {
                out += '+';
                ++i;
            } else if (int ref = reference_at(v, i); ref >= 0 && ref < item) {
                tvk::report_trace(tvk::sformat("   %08X -> %s %s", static_cast<unsigned>(ref),
                                               items[ref].text.c_str(), origin_text(ref).c_str())
                                      .c_str());
                if (!resolve(ref, out)) return false;
                // Ten here plus the loop's own increment pass over the 11 characters of the
                // reference.
                i += 10;
            } else {
                // A "+" that refers to nothing, for instance in the first definition of a key,
                // becomes this visible marker instead of vanishing.
                out += "$(TVKNULL)";
            }
            // Checked after each step and inside each recursive call, since a short text with
            // several references can expand to a very long value.
            if (out.size() > static_cast<size_t>(kMaxItemText)) return false;
        }
        return true;
    }
};

namespace {

// The text of a redefinition: every lone "+" names the earlier definition.
std::string with_references(std::string_view text, int earlier) {
    // With earlier = 26, "P = +;x" becomes "P = +(0000001A);x". A doubled "+" is copied as a pair,
    // so that resolve can still tell the literal sign from a reference.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+' && i + 1 < text.size() && text[i + 1] == '+') {
            out += "++";
            ++i;
        } else if (text[i] == '+') {
            out += tvk::sformat("+(%08X)", static_cast<unsigned>(earlier));
        } else {
            out += text[i];
        }
    }
    return out;
}

// The text as written to a file: every «+(…)» back to a lone "+".
std::string without_references(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] != '+' || i + 1 >= text.size()) continue;
        if (text[i + 1] == '+') {
            out += '+';
            ++i;
        } else if (text[i + 1] == '(') {
            size_t close = text.find(')', i + 1);
            // Jumps to the closing parenthesis, which the loop then steps over, so only the "+"
            // already copied remains: "+(0000001A);x" gives "+;x". The item number means nothing
            // outside this catalogue and must not reach the file.
            i = close == std::string_view::npos ? text.size() : close;
        }
    }
    return out;
}

// Shared by set_parameter and by loads into an existing catalogue. The first slot whose key
// matches is redefined in place; without a match a new slot is appended. A negative origin means
// the program made the change. Returns 0, or -1 with the catalogue's items unchanged.
int define(MESSAGE_CATALOGUE& cat, int section, const char* text, int origin, int line) {
    if (!cat.good_section(section) || !text) return -1;
    std::string_view t(text);
    while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
    Section& sec = cat.sections[section];
    std::string_view key;
    if (!item_key(t, key)) {
        if (origin < 0)
            tvk::report_error(tvk::sformat("set_parameter : The program is trying to modify a "
                                           "non-parameter message: [%s] %s\n",
                                           sec.name.c_str(), std::string(t).c_str())
                                  .c_str());
        else
            tvk::report_error(tvk::sformat("load_messages: file '%s', trying to modify a "
                                           "non-parameter message: [%s] %s\n",
                                           cat.files[origin].c_str(), sec.name.c_str(),
                                           std::string(t).c_str())
                                  .c_str());
        return -1;
    }
    // Deleted items are compared too, so setting a deleted key again reuses its old slot. The new
    // item does not carry the deleted flag, which makes the key visible again.
    for (size_t slot = 0; slot < sec.slots.size(); ++slot) {
        std::string_view other;
        int found = sec.slots[slot];
        if (!item_key(cat.items[found].text, other) || other != key) continue;
        std::string stored = with_references(t, found);
        // The stored form is measured, not the text given: each lone "+" grows by ten characters
        // when it becomes a reference.
        if (stored.size() > static_cast<size_t>(kMaxItemText)) {
            tvk::report_error(tvk::sformat("set_parameter : text too long: [%s] %.80s...",
                                           sec.name.c_str(), stored.c_str())
                                  .c_str());
            return -1;
        }
        // The old item stays in the catalogue behind the previous link. References in the new text
        // and store_messages still need it.
        sec.slots[slot] = cat.add_item(std::move(stored), origin, line, found);
        return 0;
    }
    if (t.size() > static_cast<size_t>(kMaxItemText)) {
        tvk::report_error(tvk::sformat("set_parameter : text too long: [%s] %.80s...",
                                       sec.name.c_str(), std::string(t).c_str())
                              .c_str());
        return -1;
    }
    sec.slots.push_back(cat.add_item(std::string(t), origin, line, -1));
    return 0;
}

int add_section(MESSAGE_CATALOGUE& cat, std::string_view name) {
    // kNoSection is the "not found" answer of find_section, so no real section may get that
    // number.
    if (cat.sections.size() >= kNoSection) return -1;
    cat.sections.push_back(Section{std::string(name.substr(0, 31)), {}});
    return static_cast<int>(cat.sections.size()) - 1;
}

// --- Loading ---------------------------------------------------------------------------------

enum class LoadResult { kLoaded, kFailed };

// Conditions are handled with a stack, state_, whose top decides whether lines count. An /if is
// evaluated only while the top is true; those inside a false branch are merely counted in
// skip_depth_. Every enclosing entry is therefore true, and an /else needs to look only at its own
// level.
class Loader {
public:
    Loader(MESSAGE_CATALOGUE& cat, bool fresh, const char* path)
        : cat_(cat), fresh_(fresh), path_(path) {}

    LoadResult run(std::FILE* in) {
        origin_ = cat_.file_index(path_);
        char buffer[255];
        // fgets leaves the line end in the buffer, and take_line trims it off as a blank. A line
        // longer than the buffer also counts as several in line_.
        while (std::fgets(buffer, sizeof buffer, in)) {
            ++line_;
            std::string_view raw(buffer);
            if (!active()) {
                skip_line(raw);
                continue;
            }
            if (!take_line(raw)) return LoadResult::kFailed;
        }
        // A condition still open at the end of the file stops the load: this test catches a false
        // branch, the next one a true branch.
        if (skip_depth_ > 0 || !active()) syntax("'/if' without '/endif'");
        if (level_ > 0) {
            line_ = -1;
            syntax("'/if' without '/endif' at end of file.");
        }
        return LoadResult::kLoaded;
    }

private:
    bool active() const { return state_[level_]; }

    [[noreturn]] void syntax(const std::string& message) {
        tvk::report_fatal(tvk::sformat("load_messages: file '%s', line %d : %s", path_, line_,
                                       message.c_str())
                              .c_str());
    }

    // While a condition is false only the nesting of the directives is followed.
    void skip_line(std::string_view raw) {
        while (!raw.empty() && is_blank(raw.front())) raw.remove_prefix(1);
        if (raw.starts_with("/if")) {
            ++skip_depth_;
        } else if (raw.starts_with("/else")) {
            // With skip_depth_ at 0 the /else belongs to the false condition itself and turns
            // reading on again. At a greater depth it belongs to an /if inside the false branch
            // and must be ignored.
            if (skip_depth_ == 0) state_[level_] = true;
        } else if (raw.starts_with("/endif")) {
            // level_ is at least 1 here: entry 0 of state_ stays true because directive rejects an
            // /else outside a condition, so lines are skipped only within an open /if.
            if (skip_depth_ == 0)
                --level_;
            else
                --skip_depth_;
        }
    }

    bool take_line(std::string_view raw) {
        // Trailing blanks first, then the comment: blanks before a "#" stay part of the line.
        while (!raw.empty() && is_blank(raw.back())) raw.remove_suffix(1);
        std::string text;
        // Comments are removed before the line is classified, so a line holding only a comment
        // counts as blank and "##" also works in headers and directives.
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '#') {
                text += raw[i];
            } else if (i + 1 < raw.size() && raw[i + 1] == '#') {
                text += '#';
                ++i;
            } else {
                break;
            }
        }
        std::string_view body = text;
        while (!body.empty() && is_blank(body.front())) body.remove_prefix(1);
        if (body.empty()) return true;
        if (body[0] == '/' && !body.starts_with("//")) {
            directive(body.substr(1));
            return true;
        }
        if (body[0] == '[') {
            std::string_view name = body.substr(1);
            // Without a closing bracket find returns npos and the whole rest is taken as the name.
            name = name.substr(0, name.find(']'));
            // The name is cut before the search, as add_section cuts it on storing. Otherwise a
            // longer name would not be found again, and each load would open another section for
            // it.
            name = name.substr(0, 31);
            // In a fresh catalogue a repeated header opens a second section of the same name, and
            // find_section then returns the first. When loading into an existing catalogue the
            // section found is continued.
            if (!fresh_) {
                unsigned short found = find_section(&cat_, std::string(name).c_str());
                if (found != kNoSection) {
                    section_ = found;
                    return true;
                }
            }
            section_ = add_section(cat_, name);
            return section_ >= 0;
        }
        if (section_ < 0) return true;
        // Loading over an existing catalogue means redefining parameters, so a line without "="
        // makes define fail, and with it the whole load. In a fresh catalogue such lines are
        // accepted as plain messages.
        if (!fresh_) return define(cat_, section_, text.c_str(), origin_, line_) == 0;
        if (text.size() > static_cast<size_t>(kMaxItemText)) return false;
        // The line keeps its leading blanks here, whereas define strips them. Repeated keys are
        // both stored, and get_message_by_key returns the first that is not deleted.
        cat_.sections[section_].slots.push_back(cat_.add_item(text, origin_, line_, -1));
        return true;
    }

    void directive(std::string_view word) {
        if (word.starts_with("if")) {
            // state_ has eight entries and entry 0 stands for "outside any condition", so level 7
            // is the last that fits. The test must come before the increment below.
            if (level_ >= 7) syntax("too many nested conditions: %s");
            bool value = condition(word.substr(2));
            state_[++level_] = value;
        } else if (word.starts_with("else")) {
            if (level_ == 0) syntax("'/else' without '/if'");
            state_[level_] = !state_[level_];
        } else if (word.starts_with("endif")) {
            if (level_ == 0) syntax("'/endif' without '/if'");
            --level_;
        } else {
            syntax(tvk::sformat("Unknown keyword : '/%s'", std::string(word).c_str()));
        }
    }

    // For "/if (LANG == fr)" the argument is " (LANG == fr)". Trimming and dropping the
    // parentheses leaves "LANG == fr", then name is "LANG", rest "== fr" and expected "fr". The
    // comparison is exact, including upper and lower case.
    bool condition(std::string_view c) {
        std::string whole = "/if" + std::string(c);
        c = trim(c);
        if (!c.empty() && (c.front() == '(' || c.front() == '{')) c.remove_prefix(1);
        while (!c.empty() && (c.back() == ')' || c.back() == '}' || is_blank(c.back())))
            c.remove_suffix(1);
        c = trim(c);
        size_t end = 0;
        while (end < c.size() && !is_blank(c[end]) && c[end] != '=' && c[end] != '!') ++end;
        std::string name(c.substr(0, end));
        std::string_view rest = trim(c.substr(end));
        const char* value = Wgetenv(name.c_str());
        if (rest.empty()) return value != nullptr;
        bool equal = rest.starts_with("==");
        if (!equal && !rest.starts_with("!=")) syntax("invalid condition: " + whole);
        // Comparing an undefined variable is reported and gives false for "!=" as well as "==", so
        // an /else branch is taken in both cases.
        if (!value) {
            tvk::report_error(tvk::sformat("load_messages: file '%s' line %d, unknown variable : %s\n",
                                           path_, line_, whole.c_str())
                                  .c_str());
            return false;
        }
        std::string_view expected = rest.substr(2);
        while (!expected.empty() && is_blank(expected.front())) expected.remove_prefix(1);
        // One expression serves both operators. With LANG set to "de", "!= fr" gives (false) ==
        // false, which is true.
        return (expected == value) == equal;
    }

    MESSAGE_CATALOGUE& cat_;
    bool fresh_;           // a new catalogue: every line appended, no key check
    const char* path_;
    int origin_ = -1;
    int line_ = 0;
    int section_ = -1;     // current section, none before the first header
    bool state_[8] = {true};
    int level_ = 0;        // open conditions
    int skip_depth_ = 0;   // conditions opened inside a false branch
};

// --- Writing back ----------------------------------------------------------------------------

// Writes into a fresh file beside the target, then renames it over the target, so that a crash
// never leaves the target half-written or missing.
template <typename WriteItems>
int write_catalogue(MESSAGE_CATALOGUE* cat, const char* path, WriteItems write_items) {
    if (!cat || !path) return -1;
    std::string target(path);
    size_t sep = target.find_last_of("/\\");
    std::string dir = sep == std::string::npos ? std::string() : target.substr(0, sep + 1);
    // The temporary file must be in the target's own directory, because rename cannot move a file
    // across file systems. Without a separator in the path, dir is empty and the current directory
    // is used.
    std::string temp = dir + "messages.XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        tvk::report_fatal(tvk::sformat("Store messages : error opening file '%s'", temp.c_str()).c_str());
    }
    // The file keeps the permissions it had, or gets those of a newly created file.
    struct stat st;
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, hence the second call to put it back. With a
        // mask of 022 the new file gets 0644; mkstemp alone would have left it readable by its
        // owner only.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    tvk::UniqueFile out(::fdopen(fd, "w"));
    if (!out) {
        ::close(fd);
        ::unlink(temp.c_str());
        tvk::report_fatal(tvk::sformat("Store messages : error opening file '%s'", temp.c_str()).c_str());
    }
    int origin = cat->file_index(target);
    int line = 1;
    // The item is re-labelled with its place in the new file. A parameter set by the program thus
    // gains this file as origin, and the next store to the same path finds it by that origin.
    auto write_text = [&](Item& item) {
        std::fprintf(out.get(), "%s\n", without_references(item.text).c_str());
        item.origin = origin;
        item.line = line++;
    };
    auto write_header = [&](const Section& sec) {
        std::fprintf(out.get(), "[%s]\n", sec.name.c_str());
        ++line;
    };
    write_items(*cat, origin, write_header, write_text);
    // The data is forced to disk before the rename. In the other order a crash could leave the
    // target's name on a file whose contents had not arrived.
    bool ok = std::fflush(out.get()) == 0 && ::fsync(::fileno(out.get())) == 0;
    // close_file stands first so that the file is closed even when flushing has already failed.
    ok = tvk::close_file(out) && ok;
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        tvk::report_error(tvk::sformat("Store messages : error writing file '%s'", path).c_str());
        return -1;
    }
    return 0;
}

}  // namespace

MESSAGE_CATALOGUE* catalogue_create() { return new MESSAGE_CATALOGUE(); }

// Strings returned by get_message and section_name point into the catalogue and end with it. Null
// is accepted.
int free_catalogue(MESSAGE_CATALOGUE* catalogue) {
    delete catalogue;
    return 0;
}

// Without a catalogue a new one is made and passes to the caller. A missing file is no error: the
// argument comes back as it was, which is null if none was given. A file that exists but cannot be
// opened is fatal.
MESSAGE_CATALOGUE* load_messages(MESSAGE_CATALOGUE* catalogue, const char* path) {
    if (!path) return catalogue;
    tvk::UniqueFile in = tvk::open_file(path, "r");
    if (!in) {
        if (file_exists(path))
            tvk::report_fatal(tvk::sformat("load_messages: file '%s', line %d : %s", path, 0,
                                           "Error opening file - currently used?")
                                  .c_str());
        return catalogue;
    }
    // A catalogue of our own is released by the owner if a fatal report unwinds the load.
    std::unique_ptr<MESSAGE_CATALOGUE> fresh;
    if (!catalogue) fresh = std::make_unique<MESSAGE_CATALOGUE>();
    MESSAGE_CATALOGUE& cat = fresh ? *fresh : *catalogue;
    Loader loader(cat, fresh != nullptr, path);
    if (loader.run(in.get()) != LoadResult::kLoaded) {
        // The stop ends the process; a catalogue given stays its owner's to release.
        fresh.reset();
        tvk::report_fatal(tvk::sformat("load_messages: file '%s', line %d : %s", path, 0,
                                       "Error loading file.")
                              .c_str());
    }
    return fresh ? fresh.release() : catalogue;
}

// Exact, case-sensitive match. Callers must test for kNoSection before using the result as an
// index.
unsigned short find_section(const MESSAGE_CATALOGUE* catalogue, const char* name) {
    if (!catalogue || !name) return kNoSection;
    for (size_t i = 0; i < catalogue->sections.size(); ++i)
        if (catalogue->sections[i].name == name) return static_cast<unsigned short>(i);
    return kNoSection;
}

const char* section_name(const MESSAGE_CATALOGUE* catalogue, int section) {
    if (!catalogue || !catalogue->good_section(section)) return nullptr;
    return catalogue->sections[section].name.c_str();
}

int section_count(const MESSAGE_CATALOGUE* catalogue) {
    return catalogue ? static_cast<int>(catalogue->sections.size()) : 0;
}

int item_count(const MESSAGE_CATALOGUE* catalogue, int section) {
    if (!catalogue || !catalogue->good_section(section)) return 0;
    return static_cast<int>(catalogue->sections[section].slots.size());
}

// Gives the stored text, key included, with references still in their "+(XXXXXXXX)" form. Null
// means there is no such section or index, while an empty string is the answer for a deleted item.
const char* get_message(const MESSAGE_CATALOGUE* catalogue, int section, int index) {
    if (!catalogue || !catalogue->good_section(section)) return nullptr;
    const Section& sec = catalogue->sections[section];
    if (index < 0 || index >= static_cast<int>(sec.slots.size())) return nullptr;
    const Item& item = catalogue->items[sec.slots[index]];
    return (item.flags & kDeleted) ? "" : item.text.c_str();
}

const char* get_message_by_key(const MESSAGE_CATALOGUE* catalogue, int section, const char* key) {
    if (!catalogue || !catalogue->good_section(section) || !key) return nullptr;
    for (int id : catalogue->sections[section].slots) {
        const Item& item = catalogue->items[id];
        std::string_view k;
        if ((item.flags & kDeleted) || !item_key(item.text, k) || k != key) continue;
        std::string_view value = item_value(item.text);
        // A value without "+" needs no resolving and is returned straight from the item. In "KEY =
        // abc" the text has 9 characters and the value 3, so the pointer starts at offset 6 and
        // shares the item's terminating NUL.
        if (value.find('+') == std::string_view::npos)
            return item.text.c_str() + (item.text.size() - value.size());
        tvk::report_trace(tvk::sformat("   - %s %s", item.text.c_str(),
                                       catalogue->origin_text(id).c_str())
                              .c_str());
        std::string out;
        if (!catalogue->resolve(id, out)) {
            tvk::report_error(tvk::sformat("get_message_by_key : the value of '%s' is longer than "
                                           "%d characters",
                                           key, kMaxItemText)
                                  .c_str());
            return nullptr;
        }
        // Replaced only after resolve has succeeded, so a value that is too long leaves the
        // earlier result intact.
        resolved_value = std::move(out);
        return resolved_value.c_str();
    }
    return nullptr;
}

int set_parameter(MESSAGE_CATALOGUE* catalogue, int section, const char* text, const char* origin,
                  int line) {
    if (!catalogue) return -1;
    int file = origin ? catalogue->file_index(origin) : -1;
    return define(*catalogue, section, text, file, origin ? line : 0);
}

int catalogue_set(MESSAGE_CATALOGUE* catalogue, int section, const char* text) {
    return set_parameter(catalogue, section, text, nullptr, 0);
}

// Returns the previous setting so that a caller can switch the mode for a few definitions and then
// put it back. Items that already exist keep their flag.
int set_parameter_mode(int on) {
    int previous = parameter_mode ? 1 : 0;
    parameter_mode = on != 0;
    return previous;
}

// Identifies the item by address, not by content: text must be a pointer into a stored item, such
// as get_message returns. A copy, or a value that was resolved into the shared buffer, gives -1.
int message_origin(std::string& out, const MESSAGE_CATALOGUE* catalogue, const char* text) {
    out.clear();
    if (!catalogue || !text) return -1;
    for (size_t i = 0; i < catalogue->items.size(); ++i) {
        const std::string& t = catalogue->items[i].text;
        // The end is included because the value of "KEY =" is empty, and its pointer is that of
        // the terminating NUL.
        if (text >= t.c_str() && text <= t.c_str() + t.size()) {
            out = catalogue->origin_text(static_cast<int>(i));
            return 0;
        }
    }
    return -1;
}

// Writes back what belongs to this file. Suppose file A defines a key and file B redefines it:
// storing to A walks back along previous and writes A's own definition, while storing to B writes
// the newer one.
int store_messages(MESSAGE_CATALOGUE* catalogue, const char* path) {
    return write_catalogue(catalogue, path, [](MESSAGE_CATALOGUE& cat, int origin, auto header, auto text) {
        for (Section& sec : cat.sections) {
            bool headed = false;
            for (int id : sec.slots) {
                int chosen = -1;
                if (cat.items[id].origin >= 0) {
                    // The definition this file made, passing over later ones of other origins.
                    for (int d = id; d >= 0; d = cat.items[d].previous) {
                        const Item& it = cat.items[d];
                        if (it.origin < 0) continue;
                        if (!(it.flags & kDeleted) && it.origin == origin) {
                            chosen = d;
                            break;
                        }
                    }
                } else if ((cat.items[id].flags & kParameter) && !(cat.items[id].flags & kDeleted)) {
                    chosen = id;
                }
                if (chosen < 0) continue;
                // The header waits for the first item chosen, so sections with nothing for this
                // file leave no trace in it.
                if (!headed) header(sec);
                headed = true;
                text(cat.items[chosen]);
            }
        }
    });
}

// Unlike store_messages, takes the current definition of each slot whatever its origin, and writes
// the headers of empty sections too.
int dump_messages(MESSAGE_CATALOGUE* catalogue, const char* path) {
    return write_catalogue(catalogue, path, [](MESSAGE_CATALOGUE& cat, int, auto header, auto text) {
        for (Section& sec : cat.sections) {
            header(sec);
            for (int id : sec.slots) text(cat.items[id]);
        }
    });
}

// Turns the two characters "\n" into a real line feed, in replaced definitions as well as current
// ones. The write position w never passes the read position r, so the text can be rewritten in
// place. References survive because they name item numbers, not offsets.
void unescape_catalogue(MESSAGE_CATALOGUE* catalogue) {
    if (!catalogue) return;
    for (Item& item : catalogue->items) {
        std::string& t = item.text;
        size_t w = 0;
        for (size_t r = 0; r < t.size(); ++r, ++w) {
            if (t[r] == '\\' && r + 1 < t.size() && t[r + 1] == 'n') {
                t[w] = '\n';
                ++r;
            } else {
                t[w] = t[r];
            }
        }
        t.resize(w);
    }
}

int catalogue_add_section(MESSAGE_CATALOGUE* catalogue, const char* name) {
    if (!catalogue || !name) return -1;
    return add_section(*catalogue, name);
}

// Sets by position and needs no key; a "+" is stored as given, not turned into a reference. An
// index beyond the end is first padded: with 2 slots and index 4, slots 2 and 3 get the filler
// text and the new item becomes slot 4.
int catalogue_set_item(MESSAGE_CATALOGUE* catalogue, int section, int index, const char* text) {
    if (!catalogue || !catalogue->good_section(section) || !text || index < 0) return -1;
    if (std::strlen(text) > static_cast<size_t>(kMaxItemText)) {
        tvk::report_error(tvk::sformat("catalogue_set_item : text too long: %.80s...", text).c_str());
        return -1;
    }
    Section& sec = catalogue->sections[section];
    while (static_cast<int>(sec.slots.size()) < index)
        sec.slots.push_back(catalogue->add_item("undefined message", -1, 0, -1));
    if (index == static_cast<int>(sec.slots.size()))
        sec.slots.push_back(catalogue->add_item(text, -1, 0, -1));
    else
        sec.slots[index] = catalogue->add_item(text, -1, 0, sec.slots[index]);
    return 0;
}

int catalogue_delete_key(MESSAGE_CATALOGUE* catalogue, int section, const char* key) {
    if (!catalogue || !catalogue->good_section(section) || !key) return -1;
    for (int id : catalogue->sections[section].slots) {
        std::string_view k;
        if (!item_key(catalogue->items[id].text, k) || k != key) continue;
        // The whole chain is marked, not just the current definition, because store_messages walks
        // back through it and would otherwise write an older definition of the deleted key.
        for (int d = id; d >= 0; d = catalogue->items[d].previous) catalogue->items[d].flags |= kDeleted;
        return 0;
    }
    return -2;
}

// Catalogues are not touched, as they belong to their callers, but a pointer to a resolved value
// must not be used after this.
void reset_messages() {
    parameter_mode = true;
    resolved_value.clear();
}

// The initializer runs the registration at program start; the constant exists only for that
// effect.
const bool state_registered =
    tvk::register_module_state("foundation/messages", reset_messages, tvk::ResetOrder::settings);
