/*
 * Reads a resource text file and the files it includes into tables of windows, bitmaps, icons and
 * help topics, which are then looked up by name or number. The UI_STORAGE constructor runs a
 * Reader: ReadFile takes the lines, Split cuts them into tokens, and Line hands each to the code
 * for its kind. A stack of open blocks decides where an object or image row belongs. Attribute
 * values are checked while reading but kept as text, and StoredObject converts them when asked.
 * The first fault empties the tables and leaves its message. One storage can be installed as the
 * process-wide default.
 */
#include "gui/kit/storage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gui/kit/loader.h"
#include "foundation/modstate.h"

namespace zkit {

namespace {

// How a value is checked: Number and Pair go through the parsers below and refuse quotes, Word
// must pass valid_name, Text must be quoted, and Units is one of three fixed words.
enum class Kind { Number, Pair, Word, Text, Units };

struct AttributeRule {
    const char* name;
    Kind kind;
};

constexpr AttributeRule kAttributes[] = {
    {"class", Kind::Number}, {"id", Kind::Number},     {"name", Kind::Word},    {"at", Kind::Pair},
    {"size", Kind::Pair},    {"width", Kind::Number},  {"units", Kind::Units},  {"text", Kind::Text},
    {"help", Kind::Number},  {"wo", Kind::Number},     {"woa", Kind::Number},   {"status", Kind::Number},
    {"wn", Kind::Number},    {"bt", Kind::Number},     {"st", Kind::Number},    {"ls", Kind::Number},
    {"nm", Kind::Number},    {"mni", Kind::Number},    {"value", Kind::Number}, {"maxlen", Kind::Number},
    {"user", Kind::Number},  {"font", Kind::Number},   {"bitmap", Kind::Word},  {"userfn", Kind::Word},
};

const AttributeRule* rule_of(const std::string& name) {
    for (const auto& rule : kAttributes)
        if (name == rule.name) return &rule;
    return nullptr;
}

constexpr std::size_t kMaxName = 63;
// The first file has depth 0, so a chain of nine files is read and a tenth is refused.
constexpr int kMaxIncludeDepth = 8;

bool valid_name(const std::string& text) {
    if (text.empty() || text.size() > kMaxName) return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '~';
    });
}

// Decimal or 0x hexadecimal; flag words may use the upper half of 32 bits.
std::optional<long long> parse_number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // A lone 0x has size 2 and is not taken as hexadecimal; read as decimal it stops at the x and
    // is refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.c_str() + (hex ? 2 : 0);
    // strtoll would skip leading blanks and accept a plus sign, so the first character is checked
    // before the call.
    if (!hex && !(std::isdigit(static_cast<unsigned char>(*begin)) || (*begin == '-' && begin[1]))) return std::nullopt;
    if (hex && !std::isxdigit(static_cast<unsigned char>(*begin))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, hex ? 16 : 10);
    // Anything left after the digits, as in 12ab, is refused. 0x80000000 gives 2147483648, which
    // is within the range although it does not fit a signed 32-bit int.
    if (errno || *end || value < -2147483648LL || value > 4294967295LL) return std::nullopt;
    return value;
}

std::optional<std::pair<int, int>> parse_pair(const std::string& text) {
    const auto comma = text.find(',');
    // The cut is at the first comma, so 3,4,5 leaves 4,5 as the second half and parse_number
    // refuses it. Each half must also fit a signed 16-bit value.
    if (comma == std::string::npos) return std::nullopt;
    const auto a = parse_number(text.substr(0, comma));
    const auto b = parse_number(text.substr(comma + 1));
    if (!a || !b || *a > 32767 || *b > 32767 || *a < -32768 || *b < -32768) return std::nullopt;
    return std::pair<int, int>(static_cast<int>(*a), static_cast<int>(*b));
}

// One word of a line: a bare word, a quoted text, a brace, or NAME=VALUE.
struct Token {
    std::string word;
    bool quoted = false;
    bool attribute = false;
    std::string value;
    bool valueQuoted = false;
};

UI_STORAGE* the_default_storage = nullptr;
std::unique_ptr<UI_STORAGE>& default_slot() {
    static std::unique_ptr<UI_STORAGE> slot;
    return slot;
}

}  // namespace

bool stored_attribute_known(const std::string& attribute) { return rule_of(attribute) != nullptr; }

long long StoredObject::Number(const std::string& attribute, long long fallback) const {
    auto at = values.find(attribute);
    if (at == values.end()) return fallback;
    // The fallback also answers for a value that does not parse, for instance when a text
    // attribute is asked for as a number.
    return parse_number(at->second).value_or(fallback);
}

std::pair<int, int> StoredObject::Pair(const std::string& attribute, std::pair<int, int> fallback) const {
    auto at = values.find(attribute);
    if (at == values.end()) return fallback;
    return parse_pair(at->second).value_or(fallback);
}

const std::string& StoredObject::Text(const std::string& attribute) const {
    static const std::string empty;
    auto at = values.find(attribute);
    return at == values.end() ? empty : at->second;
}

std::string StoredObject::Where() const { return file + ":" + std::to_string(line); }

// Reads one file after another into the storage; the first fault stops everything.
class UI_STORAGE::Reader {
public:
    explicit Reader(UI_STORAGE& storage) : s_(storage) {}

    bool ReadFile(const std::string& path, int depth) {
        if (depth > kMaxIncludeDepth) return Fail(path, 0, "includes nest deeper than 8 files");
        // Only files still being read are in open_, so a cycle is refused here, while a file that
        // has ended may be included again; any window, image or help context in it then counts as
        // a duplicate.
        if (std::find(open_.begin(), open_.end(), path) != open_.end())
            return Fail(path, 0, "includes itself");
        std::ifstream in(path, std::ios::binary);
        if (!in) return Fail(path, 0, "cannot be opened");
        open_.push_back(path);
        const std::size_t base = blocks_.size();
        std::string line;
        int number = 0;
        bool header = false;
        while (std::getline(in, line)) {
            ++number;
            // getline leaves the carriage return of a CRLF line, and Split would refuse it as a
            // control character.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<Token> tokens;
            if (!Split(line, path, number, tokens)) return false;
            // Blank and comment lines are skipped before the header test, so they may stand above
            // zrc 1.
            if (tokens.empty()) continue;
            if (!header) {
                if (tokens.size() != 2 || tokens[0].word != "zrc" || tokens[0].quoted || tokens[1].word != "1")
                    return Fail(path, number, "the file does not begin with \"zrc 1\"");
                header = true;
                continue;
            }
            if (!Line(tokens, path, number, depth)) return false;
        }
        if (in.bad()) return Fail(path, number, "read error");
        if (!header) return Fail(path, number, "the file does not begin with \"zrc 1\"");
        if (blocks_.size() > base)
            return Fail(path, number, "the block opened on line " + std::to_string(blocks_.back().line) + " is not closed");
        open_.pop_back();
        return true;
    }

private:
    // An open block: a window or object (object set) or an image with the rows still to come.
    struct Block {
        // Both pointers go into the storage itself. They stay valid while the block is open,
        // because only the innermost block receives children, so the list holding an open object
        // does not grow.
        StoredObject* object = nullptr;
        StoredImage* image = nullptr;
        int line = 0;
        int rows = 0;
    };

    bool Fail(const std::string& path, int line, const std::string& what) {
        s_.storageError = 1;
        s_.error_ = path + ":" + std::to_string(line) + ": " + what;
        return false;
    }

    static bool ReadQuoted(const std::string& line, std::size_t& i, std::string& out) {
        ++i;  // the opening quote
        while (i < line.size()) {
            const char c = line[i++];
            if (c == '"') return true;
            if (c == '\\') {
                if (i >= line.size()) return false;
                const char e = line[i++];
                if (e == 'n') out += '\n';
                else if (e == '"' || e == '\\') out += e;
                else return false;
            } else {
                out += c;
            }
        }
        return false;
    }

    bool Split(const std::string& line, const std::string& path, int number, std::vector<Token>& tokens) {
        for (unsigned char c : line)
            if (c < 32 && c != '\t') return Fail(path, number, "control character in the line");
        std::size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (c == ' ' || c == '\t') { ++i; continue; }
            // A hash sign starts a comment only outside quotes. It also ends a bare word, so ab#c
            // yields ab.
            if (c == '#') break;
            Token token;
            if (c == '"') {
                token.quoted = true;
                if (!ReadQuoted(line, i, token.word)) return Fail(path, number, "unterminated or badly escaped text");
            } else {
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '"' && line[i] != '#') {
                    // Only the first equals sign separates name and value: a=b=c gives the name a
                    // and the value b=c.
                    if (line[i] == '=' && !token.attribute) {
                        token.attribute = true;
                        ++i;
                        if (i < line.size() && line[i] == '"') {
                            token.valueQuoted = true;
                            if (!ReadQuoted(line, i, token.value))
                                return Fail(path, number, "unterminated or badly escaped text");
                            // A quoted value ends the token at once; characters directly after its
                            // closing quote begin a new token.
                            break;
                        }
                        continue;
                    }
                    (token.attribute ? token.value : token.word) += line[i++];
                }
                if (i < line.size() && line[i] == '"' && !token.valueQuoted)
                    return Fail(path, number, "a quote inside the word \"" + token.word + "\"");
            }
            tokens.push_back(std::move(token));
        }
        return true;
    }

    // Quoted words are data, so a quoted brace neither opens nor closes a block.
    static bool Is(const Token& t, const char* word) { return !t.quoted && !t.attribute && t.word == word; }

    // The attributes of a header line (after its leading words), with a "{" at the end or not.
    bool Attributes(std::vector<Token>& tokens, std::size_t from, StoredObject& object, bool& opens,
                    const std::string& path, int number) {
        // The brace must be a token of its own: in at=1,2{ it becomes part of the value, which
        // then fails to parse.
        opens = !tokens.empty() && Is(tokens.back(), "{");
        const std::size_t end = tokens.size() - (opens ? 1 : 0);
        for (std::size_t k = from; k < end; ++k) {
            Token& t = tokens[k];
            if (!t.attribute) return Fail(path, number, "\"" + t.word + "\" is not an attribute (NAME=VALUE)");
            const AttributeRule* rule = rule_of(t.word);
            if (!rule) return Fail(path, number, "unknown attribute \"" + t.word + "\"");
            if (object.values.count(t.word)) return Fail(path, number, "attribute \"" + t.word + "\" given twice");
            bool good = true;
            switch (rule->kind) {
            case Kind::Number: good = !t.valueQuoted && parse_number(t.value).has_value(); break;
            case Kind::Pair: good = !t.valueQuoted && parse_pair(t.value).has_value(); break;
            // A Word may be quoted or bare, while Text must be quoted even when it is a single
            // word; an empty Text is accepted, an empty Word is not.
            case Kind::Word: good = valid_name(t.value); break;
            case Kind::Text: good = t.valueQuoted; break;
            case Kind::Units: good = !t.valueQuoted && (t.value == "cell" || t.value == "mini" || t.value == "pixel"); break;
            }
            if (!good) return Fail(path, number, "bad value \"" + t.value + "\" of attribute \"" + t.word + "\"");
            object.values.emplace(t.word, t.value);
        }
        return true;
    }

    bool Line(std::vector<Token>& tokens, const std::string& path, int number, int depth) {
        Block* open = blocks_.empty() ? nullptr : &blocks_.back();
        // The closing brace is tested before the image rows, since every other line inside an
        // image is read as a row.
        if (Is(tokens[0], "}")) {
            if (tokens.size() != 1) return Fail(path, number, "text after \"}\"");
            if (!open) return Fail(path, number, "\"}\" closes no block");
            if (open->image && open->rows != open->image->pixels.height)
                return Fail(path, number, "the image has " + std::to_string(open->rows) + " rows, not " +
                                              std::to_string(open->image->pixels.height));
            blocks_.pop_back();
            return true;
        }
        if (open && open->image) return ImageRow(tokens, *open, path, number);
        if (Is(tokens[0], "object")) {
            if (!open) return Fail(path, number, "an object outside a window");
            if (tokens.size() < 2) return Fail(path, number, "an object without its class");
            auto classId = tokens[1].quoted || tokens[1].attribute ? std::nullopt : parse_number(tokens[1].word);
            // A kit class may be named instead of numbered.
            if (!classId && !tokens[1].quoted && !tokens[1].attribute)
                if (const UI_ITEM* row = find_object_row_by_name(kit_object_table(), tokens[1].word)) classId = row->value;
            if (!classId || *classId < 0 || *classId > 65535) return Fail(path, number, "bad class \"" + tokens[1].word + "\"");
            StoredObject child;
            child.classId = static_cast<int>(*classId);
            child.file = path;
            child.line = number;
            bool opens = false;
            if (!Attributes(tokens, 2, child, opens, path, number)) return false;
            // The attribute table allows class, which a window line may use, so Attributes lets it
            // through and it has to be refused here.
            if (child.Has("class")) return Fail(path, number, "an object gives its class before its attributes");
            open->object->children.push_back(std::move(child));
            // The pointer is taken from the stored object, as child has been moved from. push_back
            // may reallocate blocks_ and invalidate open, so nothing uses open afterwards.
            if (opens) blocks_.push_back({&open->object->children.back(), nullptr, number, 0});
            return true;
        }
        // From here on the lines belong to the top level; an include within a block is refused
        // too, so each file starts with no block open.
        if (open) return Fail(path, number, "\"" + tokens[0].word + "\" inside a block");
        if (Is(tokens[0], "include")) {
            if (tokens.size() != 2 || !tokens[1].quoted) return Fail(path, number, "include takes one quoted file name");
            std::string name = tokens[1].word;
            std::replace(name.begin(), name.end(), '\\', '/');
            if (name.empty() || name[0] != '/') {
                // A relative name is taken from the including file's folder: in res/main.zrc,
                // ../x/a.zrc becomes res/../x/a.zrc and is normalised to x/a.zrc, so that
                // different spellings of one path match in the cycle test.
                const auto slash = path.rfind('/');
                if (slash != std::string::npos) name = path.substr(0, slash + 1) + name;
            }
            return ReadFile(std::filesystem::path(name).lexically_normal().string(), depth + 1);
        }
        if (Is(tokens[0], "window")) return WindowLine(tokens, path, number);
        if (Is(tokens[0], "bitmap") || Is(tokens[0], "icon")) return ImageLine(tokens, path, number);
        if (Is(tokens[0], "help")) {
            const auto context = tokens.size() == 3 && !tokens[1].quoted ? parse_number(tokens[1].word) : std::nullopt;
            if (!context || *context < 1 || *context > 65535 || !tokens[2].quoted || !valid_name(tokens[2].word))
                return Fail(path, number, "help takes a context from 1 to 65535 and a quoted topic name");
            if (!s_.help_.emplace(static_cast<int>(*context), tokens[2].word).second)
                return Fail(path, number, "help context " + tokens[1].word + " given twice");
            return true;
        }
        return Fail(path, number, "unknown line \"" + tokens[0].word + "\"");
    }

    bool WindowLine(std::vector<Token>& tokens, const std::string& path, int number) {
        if (tokens.size() < 2 || tokens[1].quoted || tokens[1].attribute || !valid_name(tokens[1].word))
            return Fail(path, number, "a window without a valid name");
        const std::string& name = tokens[1].word;
        // All included files share the one table, so a name must be unique over the whole include
        // tree.
        if (s_.windows_.count(name)) return Fail(path, number, "window " + name + " stored twice");
        StoredObject window;
        window.file = path;
        window.line = number;
        bool opens = false;
        if (!Attributes(tokens, 2, window, opens, path, number)) return false;
        window.classId = static_cast<int>(window.Number("class", ID_WINDOW));
        auto& stored = s_.windows_[name] = std::move(window);
        // windows_ is looked up by name; windowOrder_ keeps the order of the lines, with an
        // included file's windows at the place of its include.
        s_.windowOrder_.push_back(name);
        if (opens) blocks_.push_back({&stored, nullptr, number, 0});
        return true;
    }

    bool ImageLine(std::vector<Token>& tokens, const std::string& path, int number) {
        const bool icon = tokens[0].word == "icon";
        if (tokens.size() < 3 || tokens[1].quoted || tokens[1].attribute || !valid_name(tokens[1].word) ||
            !Is(tokens.back(), "{"))
            return Fail(path, number, std::string(icon ? "an icon" : "a bitmap") + " takes a name, its size and \"{\"");
        // Icons and bitmaps have separate tables, so one name may be used once in each.
        auto& directory = icon ? s_.icons_ : s_.bitmaps_;
        const std::string& name = tokens[1].word;
        if (directory.count(name)) return Fail(path, number, (icon ? "icon " : "bitmap ") + name + " stored twice");
        StoredImage image;
        for (std::size_t k = 2; k + 1 < tokens.size(); ++k) {
            const Token& t = tokens[k];
            // Width 0 means no size has been read yet, since an accepted size is at least 1; a
            // second size therefore falls through to the error below.
            if (t.attribute && t.word == "size" && !t.valueQuoted && image.pixels.width == 0) {
                const auto size = parse_pair(t.value);
                if (!size || size->first < 1 || size->second < 1 || size->first > 256 || size->second > 256)
                    return Fail(path, number, "bad size \"" + t.value + "\" (1 to 256 each way)");
                image.pixels.width = size->first;
                image.pixels.height = size->second;
            } else if (t.attribute && t.word == "glyph" && t.valueQuoted && image.glyph.empty()) {
                image.glyph = t.value;
            } else {
                return Fail(path, number, "unknown or repeated word \"" + t.word + "\" of an image");
            }
        }
        if (image.pixels.width == 0) return Fail(path, number, "an image without its size");
        image.pixels.pixels.reserve(static_cast<std::size_t>(image.pixels.width) * image.pixels.height);
        auto& stored = directory[name] = std::move(image);
        blocks_.push_back({nullptr, &stored, number, 0});
        return true;
    }

    bool ImageRow(const std::vector<Token>& tokens, Block& block, const std::string& path, int number) {
        UI_BITMAP& bitmap = block.image->pixels;
        if (tokens.size() != 1 || !tokens[0].quoted) return Fail(path, number, "a row of an image is one quoted text");
        const std::string& row = tokens[0].word;
        // Each row has exactly the bitmap's width, so the pixel at column x of row y lies at y *
        // width + x.
        if (static_cast<int>(row.size()) != bitmap.width)
            return Fail(path, number, "a row of " + std::to_string(row.size()) + " pixels, not " + std::to_string(bitmap.width));
        if (block.rows == bitmap.height) return Fail(path, number, "more rows than the image is high");
        for (unsigned char c : row) {
            if (!std::isxdigit(c)) return Fail(path, number, "a pixel that is not a hex digit");
            // One hex digit is one pixel: 7 gives 7, and b or B gives 'b' - 'a' + 10 = 11.
            bitmap.pixels.push_back(static_cast<unsigned char>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10));
        }
        ++block.rows;
        return true;
    }

    UI_STORAGE& s_;
    std::vector<std::string> open_;  // the include chain
    std::vector<Block> blocks_;
};

UI_STORAGE::UI_STORAGE(const std::string& path) : path_(path) {
    // Done before reading, because the folder of an include is found by searching the path for a
    // forward slash.
    std::replace(path_.begin(), path_.end(), '\\', '/');
    Reader reader(*this);
    if (!reader.ReadFile(path_, 0)) {
        // Nothing half-read is kept.
        windows_.clear();
        windowOrder_.clear();
        bitmaps_.clear();
        icons_.clear();
        help_.clear();
    }
}

// The pointer belongs to the storage and ends with it; null means no window of that name. Bitmap,
// Icon and HelpTopic work the same way.
const StoredObject* UI_STORAGE::Window(const std::string& name) const {
    auto at = windows_.find(name);
    return at == windows_.end() ? nullptr : &at->second;
}

const StoredImage* UI_STORAGE::Bitmap(const std::string& name) const {
    auto at = bitmaps_.find(name);
    return at == bitmaps_.end() ? nullptr : &at->second;
}

const StoredImage* UI_STORAGE::Icon(const std::string& name) const {
    auto at = icons_.find(name);
    return at == icons_.end() ? nullptr : &at->second;
}

const std::string* UI_STORAGE::HelpTopic(int context) const {
    auto at = help_.find(context);
    return at == help_.end() ? nullptr : &at->second;
}

UI_STORAGE* default_storage() { return the_default_storage; }

void set_default_storage(std::unique_ptr<UI_STORAGE> storage) {
    // The assignment destroys the previous storage, so pointers obtained from it must no longer be
    // in use.
    default_slot() = std::move(storage);
    the_default_storage = default_slot().get();
}

void reset_default_storage() { set_default_storage(nullptr); }

}  // namespace zkit

namespace {
// The constant exists for its initialiser, which registers reset_default_storage with the module
// state code when static objects are set up.
const bool state_registered =
    tvk::register_module_state("gui/kit/storage", zkit::reset_default_storage, tvk::ResetOrder::program);
}  // namespace
