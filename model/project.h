// The open work zone as one object, and the project details kept in its zone.inf:
//   key PJ   the project code
//   key CM   the project text
//   key PG   the short text of the work-zone information window
//   text records 52   the user data (ZUSER_DATA)
// A zone text holds at most 239 characters: a longer project text is refused, never cut.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "model/ppcomp.h"
#include "model/rdmdata.h"
#include "model/zconfig.h"

class PROJECT_TEXT {
public:
    static constexpr std::size_t kTextSize = 512;
    // The longest text a zone record holds.
    static constexpr std::size_t kRecordMax = 239;

    const char* Text() const { return text_.c_str(); }
    // 0, or -42 (reported, unchanged) for a text that a zone record cannot hold.
    int Set(const char* text);
    // Zone key CM: 0, or 23 when it cannot be read or written.
    int Read();
    int Write() const;

private:
    std::string text_;
};

class ZPROJECT_DETAILS {
public:
    static constexpr std::size_t kCodeSize = 64;
    static constexpr std::size_t kDirectorySize = 611;
    static constexpr std::size_t kShortTextSize = 20;

    explicit ZPROJECT_DETAILS(const ZPROJECT_DETAILS* other = nullptr) { CopyFrom(other); }
    ZPROJECT_DETAILS(const ZPROJECT_DETAILS&) = delete;
    ZPROJECT_DETAILS& operator=(const ZPROJECT_DETAILS&) = delete;

    // Everything copied (the user data entry by entry); with none all empty and flags 0.
    void CopyFrom(const ZPROJECT_DETAILS* other);
    // Reset, the directory, and the user data of the configuration section "User Info".
    void SetNewZoneDefaults(const char* directory);
    // 0; 23 when the short text cannot be read; otherwise the user data's result.
    int Load(const char* directory);
    // Keys PJ, CM and PG rewritten and the user data written: 0, or 23 when one fails.
    int Save();

    // The next project code becomes the code, and is returned ("" when there is none).
    const char* SetDefaultDir();
    static const char* NextProjectNumber();

    const char* Code() const { return code_.c_str(); }
    int SetCode(const char* code);
    const char* Text() const { return text_.Text(); }
    int SetText(const char* text) { return text_.Set(text); }
    const char* ShortText() const { return short_text_.c_str(); }
    int SetShortText(const char* text);
    const char* Directory() const { return directory_.c_str(); }
    int Flags() const { return flags_; }
    ZUSER_DATA& UserData() { return user_data_; }
    const ZUSER_DATA& UserData() const { return user_data_; }

private:
    std::string code_;        // zone key PJ
    PROJECT_TEXT text_;       // zone key CM
    ZUSER_DATA user_data_;
    int flags_ = 0;           // load: 1 | 2; save: 2
    std::string directory_;
    std::string short_text_;  // zone key PG
};

// The document generator's context around the comment evaluation of an open: begin gets the zone
// directory. The generator installs them; unset ones do nothing.
struct ZPROJECT_GENERATOR_HOOKS {
    std::function<int(const std::string& zone)> begin;
    std::function<void()> end;
};
// Installs the hooks and returns the previous ones.
ZPROJECT_GENERATOR_HOOKS zproject_set_generator_hooks(ZPROJECT_GENERATOR_HOOKS hooks);
