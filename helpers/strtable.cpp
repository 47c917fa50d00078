/*
 * Loads a string file into the message-text catalogue and looks texts up there by group and key.
 * Open first resolves the name along the path list and then loads it; Text answers the key itself
 * until one load has succeeded. The object holds only the name and the flags, not the texts.
 */
#include "helpers/strtable.h"

#include <cstring>
#include <vector>

#include "foundation/catalogues.h"
#include "foundation/expand.h"
#include "helpers/filefns.h"

namespace {
constexpr const char* kTextList = "?TXT";
}

STRING_TABLE::STRING_TABLE(const char* fileName) { Open(fileName); }

int STRING_TABLE::Open(const char* fileName) {
    // With nothing loaded a null name succeeds, which is how the default constructor leaves an
    // empty table; after a load it answers 5.
    if (!fileName) return fileName_ ? 5 : 0;
    if (fileName_ && *fileName_ == fileName) return 0;

    const std::string reference = std::string(kTextList) + "/" + fileName;
    // The extra zero byte keeps the copy terminated even when the reference has exactly kPathLimit
    // characters.
    std::vector<char> path(kPathLimit + 1, '\0');
    if (reference.size() > kPathLimit || find_in_path(std::strncpy(path.data(), reference.c_str(), kPathLimit),
                                                      static_cast<int>(path.size())) != 0 ||
        file_missing_or_dir(path.data()) != 0) {
        flags |= STF_MISSING;
        return 5;
    }
    // The name is kept only after a successful load, so that a failed load is tried again.
    if (load_message_file(fileName, kTextList) != 0) return 23;
    fileName_ = fileName;
    flags |= STF_LOADED | STF_OPENED;
    return 0;
}

const char* STRING_TABLE::Text(const char* group, const char* key, int fallback) const {
    if (!(flags & STF_LOADED)) return key;
    const char* text = nullptr;
    if (group && key) {
        const unsigned short section = text_find_section(group);
        // A section number with the top bit set is not used for a lookup, so text stays null and
        // the fallback decides.
        if (!(section & 0x8000)) text = get_text_by_key(section, key);
    }
    if ((!text || !*text) && fallback) return key;
    return text;
}

STRING_TABLE& string_table() {
    static STRING_TABLE table;
    return table;
}
