// The language string table: texts looked up by group and key in the process-wide message-text
// catalogue, loaded from string files found along the TXT path list. A missing text falls back
// to its key when asked.
#pragma once

#include <optional>
#include <string>

// Bits of STRING_TABLE::flags.
enum : int {
    STF_LOADED = 2,     // texts can be looked up
    STF_OPENED = 4,     // set with STF_LOADED on a successful load
    STF_MISSING = 8,    // the last file asked for did not exist
};

class STRING_TABLE {
public:
    explicit STRING_TABLE(const char* fileName = nullptr);

    // 0 loaded (or the file loaded last asked again), 5 no such file (or no name),
    // 23 the file exists but could not be loaded.
    int Open(const char* fileName);
    // The text of the key in the group; without one, the key when `fallback` is non-zero, else
    // null (or the empty value). Before any file is loaded: the key.
    const char* Text(const char* group, const char* key, int fallback) const;
    // The file loaded last, or null.
    const char* FileName() const { return fileName_ ? fileName_->c_str() : nullptr; }

    int flags = 0;

private:
    std::optional<std::string> fileName_;  // kept only once its load succeeded
};

// The program's one string table.
STRING_TABLE& string_table();
