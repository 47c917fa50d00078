// The files of a toolpath in the work-zone directory, all named after its number: the parameter
// file outil<N>.par and the companion files .mul (tool view), .lim (machining limits curve),
// .niv (Z levels), .per (entry points), .cur and .c2 (curves).
//
// A file object holds its text whole in memory. States: 1 empty, 2 in step with the file on disk,
// 3 changed in memory. Mode 1 refers to an existing file without reading it; mode 2 reads it in
// and writes it back. Process moves 1 -> 2, SetText and the value setters -> 3, Flush and SaveAs
// -> 2; a mode-1 file is never written by Flush.
#pragma once

#include <memory>
#include <string>

#include "model/tpparams.h"
#include "model/values.h"

// Status codes of the file objects.
enum : int {
    TPF_OK = 0,
    TPF_CANNOT_OPEN = 5,    // path too long, or the file cannot be opened
    TPF_MISSING = 7,        // no such file, or a directory
    TPF_READ_FAILED = 8,
    TPF_WRITE_FAILED = 9,
    TPF_NO_REFERENCE = 10,  // mode 1 is not possible for this kind
    TPF_BAD_NAME = 16,      // a new name too long or equal to the current path
    TPF_REJECTED = 22,      // kind or mode rejected, or a copy asked for another kind
    TPF_CHANGED_REF = 23,   // a mode-1 file was changed in memory
};

// "<directory>/outil<N><extension>" with the tool-number text of N; one static buffer.
const char* toolpath_file_name(int number, const char* extension, const char* directory);

class TP_FILE {
public:
    static constexpr std::size_t kPathMax = 610;

    TP_FILE(const char* path = nullptr, int kind = 0, int mode = 0);
    virtual ~TP_FILE() = default;

    virtual int Process(const char* path = nullptr, int kind = 0, int mode = 0);
    virtual int Reserved() { return 0; }
    virtual int Flush();
    virtual int SaveAs(const char* name, int kind);
    virtual int SetPath(const char* path);
    virtual const char* Path() const { return path_.c_str(); }
    virtual int SetKind(int kind);
    virtual int Kind() const { return kind_; }
    virtual int SetMode(int mode);
    virtual int Mode() const { return mode_; }
    virtual int Status() const { return status_; }
    virtual int State() const { return state_; }
    virtual int CanReference() const { return 1; }

    // Without append the buffer is emptied first; length -1: the string length.
    void SetText(const char* text, int length = -1, int append = 0);
    const std::string& Text() const { return text_; }

protected:
    virtual bool Read();
    virtual bool Write();
    bool ReadText();
    bool WriteText();

    std::string title_;
    std::string text_;
    int chunk_ = -1024;
    std::string path_;
    int status_ = 0;
    int state_ = 1;
    int kind_ = 2;
    int mode_ = 1;
    bool cr_to_blank_ = false;
};

class TP_LIMITS_FILE : public TP_FILE {
public:
    using TP_FILE::TP_FILE;
};

// A file holding the text form of one value.
template <class VALUE>
class TP_VALUE_FILE : public TP_FILE {
public:
    TP_VALUE_FILE(const char* path = nullptr, int kind = 0, int mode = 0) : TP_FILE(path, kind, mode) {
        cr_to_blank_ = true;
    }
    int CanReference() const override { return 0; }
    VALUE& Value() { return value_; }
    // After a change through Value().
    void Changed() { state_ = 3; }

protected:
    bool Read() override { return ReadText() && value_.Read(text_.c_str()) == 0; }
    bool Write() override {
        text_ = value_.Write();
        return WriteText();
    }

private:
    VALUE value_;
};

using TP_LEVELS_FILE = TP_VALUE_FILE<TEXT_VALUE_LIST>;
using TP_DRILL_FILE = TP_VALUE_FILE<LINE_VALUE_LIST>;
using TP_VIEW_FILE = TP_VALUE_FILE<VIEW_TRANSFORM>;

// The parameter file: its array, unit code and scale.
class TP_PAR_FILE : public TP_FILE {
public:
    using TP_FILE::TP_FILE;
    int CanReference() const override { return 0; }
    void Changed() { state_ = 3; }

    PAR_ARRAY array;
    int unit = 1;
    float scale = 1.0f;

protected:
    bool Read() override;
    bool Write() override;
};
