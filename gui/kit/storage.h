// The kit's storage of stored windows, bitmaps, icons and help contexts: a line-oriented text file
// (UTF-8 or ASCII, LF or CR LF line ends) read once, whole, into a tree that windows are built
// from by name. Damaged text is refused: the first fault found is kept, with its file and line.
//
// The file, line by line ("#" starts a comment outside a quoted text; blank lines are skipped):
//
//   zrc 1                                  first line of every file: the format and its version
//   include "other.zrc"                    reads another file (relative to this one) in place
//   window NAME attributes... {            a window and its attributes; objects follow until "}"
//     object CLASS attributes...           a child; CLASS is its object-table identifier, or the
//                                          name of a kit class (UIW_PROMPT)
//     object CLASS attributes... {         a child that holds children of its own
//     }
//   }
//   bitmap NAME size=W,H [glyph="OK"] {    W x H colour indices, one hex digit (0-f) a pixel:
//     "0f0f..."                            H quoted rows of exactly W digits each
//   }
//   icon NAME size=W,H [glyph="?"] { ... } the same for an icon
//   help NUMBER "TOPIC"                    help context (1 to 65535) and its topic name
//
// Attributes are NAME=VALUE words; a value with blanks is quoted ("a \"b\" \\ c"; \n is a line end).
// The attributes and the kind of value each takes:
//
//   NAME     VALUE                         MEANING
//   class    number                        object-table identifier (window line only; 1007)
//   id       number                        number id
//   name     word                          string id
//   at       number,number                 left, top
//   size     number,number                 width, height
//   width    number                        width (height 1)
//   units    cell | mini | pixel           unit of at / size / width (cells unless given)
//   text     quoted text                   the object's text (title, label, value, icon name)
//   help     number                        help context
//   wo woa status wn bt st ls nm mni value maxlen user font      numbers: object flags, advanced
//                                          flags, status bits, window, button, string (or scroll
//                                          bar), list, number-format and menu-item flags, button
//                                          value, text length, user flags, logical font
//   bitmap   word                          bitmap of a button, by name
//   userfn   word                          user function, by name in the program's user table
//
// Numbers are decimal or 0x hexadecimal, within the 32-bit signed range (flag words also take
// 0x80000000 and up). A name is at most 63 characters of letters, digits, "_", "-", "." and "~".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/kit/widgets.h"

namespace zkit {

// One stored object with its attributes and children, as read.
struct StoredObject {
    int classId = ID_WINDOW;                     // object-table identifier
    std::string file;                            // where it was read
    int line = 0;
    std::map<std::string, std::string> values;   // attribute name -> value as written (texts unquoted)
    std::vector<StoredObject> children;          // in stored order

    bool Has(const std::string& attribute) const { return values.count(attribute) != 0; }
    // Checked when read: a number attribute holds a number, a pair two.
    long long Number(const std::string& attribute, long long fallback = 0) const;
    std::pair<int, int> Pair(const std::string& attribute, std::pair<int, int> fallback = {0, 0}) const;
    const std::string& Text(const std::string& attribute) const;
    // "file:line".
    std::string Where() const;
};

// A stored bitmap or icon: its pixels and its face on a character display.
struct StoredImage {
    UI_BITMAP pixels;
    std::string glyph;
};

// The attributes every stored object may carry, and those that belong to some classes only.
bool stored_attribute_known(const std::string& attribute);

class UI_STORAGE {
public:
    // Reads the file whole ('\' in the path taken as '/'); a fault leaves the storage empty with
    // its error set.
    explicit UI_STORAGE(const std::string& path);

    // 0 when read; else non-zero and ErrorText says what and where.
    int storageError = 0;
    const std::string& ErrorText() const { return error_; }
    const std::string& Path() const { return path_; }

    // The stored window of that name, or null.
    const StoredObject* Window(const std::string& name) const;
    // The names of the stored windows, in stored order.
    const std::vector<std::string>& WindowNames() const { return windowOrder_; }
    // The "~UI_BITMAP" directory, the icons and the "~UI_HELP" directory.
    const StoredImage* Bitmap(const std::string& name) const;
    const StoredImage* Icon(const std::string& name) const;
    // The topic of a help context, or null.
    const std::string* HelpTopic(int context) const;
    const std::map<std::string, StoredImage>& Bitmaps() const { return bitmaps_; }
    const std::map<int, std::string>& HelpTopics() const { return help_; }

private:
    class Reader;
    std::string path_;
    std::string error_;
    std::map<std::string, StoredObject> windows_;
    std::vector<std::string> windowOrder_;
    std::map<std::string, StoredImage> bitmaps_;
    std::map<std::string, StoredImage> icons_;
    std::map<int, std::string> help_;
};

// The default storage, from which icons, bitmaps and help topics come; null until set.
UI_STORAGE* default_storage();
void set_default_storage(std::unique_ptr<UI_STORAGE> storage);
// Forgets the default storage (tests).
void reset_default_storage();

}  // namespace zkit
