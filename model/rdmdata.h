// The records of the rest-material items, of the stock init item and the user data of a work
// zone, in zone.inf:
//   key RE {state, 0}      the rest-material init's (and reset's) calculation state
//   key CB {state, 0}      the stock init's calculation state
//   text record 50         "%d %f %d": stock init mode, offset in millimetres, 999
//   text records 52        user data, "%s=%s" of name and value, one each
//   SU and text records 7  the stock-model files, as the part-geometry files, type 3
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/cfgdbase.h"
#include "model/partgeom.h"
#include "helpers/units.h"
#include "helpers/userdata.h"

// Rest-material init: initialised once its state has been read as calculated.
class RDMINI_INFO {
public:
    int initialised = 0;
    // The first integer of key RE, 999 when unreadable; 2 sets the flag.
    int ReadState();
    // Key RE deleted, then {state, 0} added: 0 or the negative status.
    int StoreState(int state) const;
};

class RDMRST_INFO {
public:
    // The init's state.
    int ReadState() const;
};

class RDMSMG_INFO {
public:
    int ReadState() const { return 2; }
};

class RDMLIM_INFO {
public:
    static constexpr std::size_t kNameSize = 611;
    int ReadState() const { return 2; }
    const char* Name() const { return name_.c_str(); }
    // 0, or -42 (reported) for a name longer than its field.
    int SetName(const char* name);

private:
    std::string name_;  // the limit-curve file
};

// The stock-model files: the geometry-file entries of type 3.
class VDBINI_FILE_LIST : public ZPGFILE_LIST {
public:
    int Load() override;
    // Every SU record of type 3 deleted, then every entry written.
    int Save() override;
};

class VDBINI_INFO {
public:
    explicit VDBINI_INFO(const VDBINI_INFO* other = nullptr) { CopyFrom(other); }
    VDBINI_INFO(const VDBINI_INFO&) = delete;
    VDBINI_INFO& operator=(const VDBINI_INFO&) = delete;

    void CopyFrom(const VDBINI_INFO* other);
    bool Equals(const VDBINI_INFO& other) const;
    int Load();
    int Save();
    // The first integer of key CB (999 when unreadable); in mode 3 the files re-read theirs.
    int ReadState();
    int StoreState(int state) const;

    int mode = 1;  // 3: the stock is given by stock-model files
    UNIT_VALUE offset;
    VDBINI_FILE_LIST files;
};

// The user data's zone records hold at most this many characters of "name=value".
inline constexpr std::size_t kUserRecordMax = 239;

class ZUSER_DATA : public ZUSER_LIST {
public:
    ZUSER_DATA() = default;
    explicit ZUSER_DATA(const ZUSER_DATA* other) { CopyFrom(other); }
    ZUSER_DATA(const ZUSER_DATA&) = delete;
    ZUSER_DATA& operator=(const ZUSER_DATA&) = delete;

    // Every record 52 in order, up to the first that fails: 0.
    int Read();
    // Every record 52 deleted, then each entry written: 0, or 23 when one was refused.
    int Write() const;
    // One entry per key of the configuration section "User Info", up to the first empty key.
    void SetNewZoneDefaults(ZCFG_DBASE& config);
};

// The text before the first separator character, without the characters of code 32 or less
// around it; the whole text trimmed on the left without a separator.
const char* text_before_separator(const char* text, const char* separators);
// The text after the first separator, without such characters after the separator and at the
// end; the whole text trimmed on the right without a separator.
const char* text_after_separator(const char* text, const char* separators);
