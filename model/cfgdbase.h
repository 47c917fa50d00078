// The configuration database: the program settings of the menu configuration file menu97.cfg
// (found along ?CFG), looked up through the foundation's configuration catalogue. The default
// section is TVKDBASE; an empty value counts as not set, a missing key reads as "". The program
// never writes the file.
#pragma once

#include <string>

class ZCFG_DBASE {
public:
    // State values.
    enum : int { kNothingLoaded = 0, kLoaded = 1, kLoadFailed = 2 };

    // Loads the file when a name is given.
    explicit ZCFG_DBASE(const char* fileName = nullptr);

    // 0 loaded; 5 no name (nothing changes); 23 the file is not found along ?CFG or fails to load.
    // A second load adds the file to the same catalogue.
    int Load(const char* fileName);
    // The value of the key in the section (TVKDBASE when none); "" when missing or empty.
    const char* Get(const char* key, const char* section = nullptr) const;
    // The n-th entry (from 0) of the section as stored; "" when there is none.
    const char* EntryAt(int n, const char* section = nullptr) const;
    // The key and the value of the n-th entry, at most 127 characters of it, with the blank and
    // control characters around them removed; each valid until the next call of the same one.
    const char* KeyAt(int n, const char* section = nullptr);
    const char* ValueAt(int n, const char* section = nullptr);
    // Words beginning with "?" become the file found along their path list, then environment
    // references are expanded; each word is followed by one blank. The text keeps its size
    // (terminator included): 0, or the expansion's code (-42 when the result does not fit, and
    // the text is left unchanged).
    int ExpandValue(char* text, int size) const;

    // Switches: on when the value holds "on" in any case, off when it holds "off" in any case
    // (stored configurations rely on the substring test, so "none" reads as on).
    bool IsOn(const char* key, const char* section = nullptr) const;
    bool IsOff(const char* key, const char* section = nullptr) const;

    int State() const { return state_; }
    // The name last loaded successfully, or null.
    const char* FileName() const { return fileName_.empty() ? nullptr : fileName_.c_str(); }

private:
    int state_ = kNothingLoaded;
    std::string fileName_;  // name of the last successful load
    std::string key_;       // result of KeyAt
    std::string value_;     // result of ValueAt
};

// The program's one configuration database.
ZCFG_DBASE& zcfg_dbase();
// Back to nothing loaded (tests; the catalogue itself belongs to the foundation's reset).
void reset_zcfg_dbase_for_tests();
