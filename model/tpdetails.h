// What the work-zone manager keeps for one toolpath item: the toolpath record with its number and
// file number, post-processor and options, tool holder and an evaluated text; the toolpath's
// files, its batch file outil<N>.bat and its operation states in the information file.
//
// Lines of the toolpath's information file used here:
//   4   post-processing state "%d"        29  start point "%f %f %f"
//   5   model-edit state "%d"             37  option 1, 0, options 2 to 7 (8 ints)
//   6   collision-check state "%d"        38  option 8 "%d"
//   39  the options text (only when not empty)
//   43  "%u": 1 when the computation carries the lock state bit
// Journal keys CO, CR and CS hold {state, 0} of the computation, rest-material and stock updates.
#pragma once

#include <cstddef>
#include <string>

#include "model/holderinfo.h"
#include "model/ppcomp.h"
#include "model/toolpath.h"

// The operations whose states the details keep.
enum class TP_STATE : int {
    CALC,          // journal key CO
    RST_UPDATE,    // journal key CR
    STK_UPDATE,    // journal key CS
    MODEL_EDIT,    // line 5
    COL_CHECK,     // line 6
    POST_PROCESS,  // line 4
};

// The document generator's evaluation of an expression text against a work zone into out (size
// characters with the terminator): 0 or an error code. It must evaluate in its restricted mode:
// a toolpath's comment is user data and may run no command, write no file and set no variable of
// the environment. Installed by the generator; without one an expression evaluates to nothing.
using toolpath_expression_fn = int (*)(const char* text, const char* directory, char* out, int size);
toolpath_expression_fn set_toolpath_expression_evaluator(toolpath_expression_fn evaluator);
void reset_tpdetails_for_tests();

class ZM_TOOLPATH_DETAILS : public TOOLPATH_RECORD {
public:
    static constexpr std::size_t kTextSize = 128;

    explicit ZM_TOOLPATH_DETAILS(const ZM_TOOLPATH_DETAILS* other = nullptr) { CopyFrom(other); }
    ZM_TOOLPATH_DETAILS(const ZM_TOOLPATH_DETAILS& other) : TOOLPATH_RECORD() { CopyFrom(&other); }
    ZM_TOOLPATH_DETAILS& operator=(const ZM_TOOLPATH_DETAILS& other) {
        CopyFrom(&other);
        return *this;
    }
    ~ZM_TOOLPATH_DETAILS() override = default;

    int CopyFrom(const ZM_TOOLPATH_DETAILS* other);
    void CopyPpTriple(const ZMPP_ENTRY* entry) { pp_entry_.CopyFrom(entry); }
    ZMPP_ENTRY* PpEntry() { return &pp_entry_; }
    const ZMPP_ENTRY* PpEntry() const { return &pp_entry_; }
    HOLDER_INFO& Holder() { return holder_; }
    const HOLDER_INFO& Holder() const { return holder_; }
    const char* Text() const { return text_.c_str(); }

    int Number() const { return number_; }
    void SetNumber(int number) { number_ = number; }
    // 0: no files yet.
    int FileNumber() const { return file_number_; }
    void SetFileNumber(int number) { file_number_ = number; }

    int Load(int number, const char* zone_dir);
    // Writes the batch file, then the toolpath's files.
    int Write(int number, const char* zone_dir, int unit, const char* curve_dir);
    // <zone dir>outil<N>.bat: "call INTERPRETER COMMAND N", each word quoted; one empty line for a
    // sub-toolpath. 0, 7 when it cannot be created, 23 when a word cannot be quoted.
    int WriteBatch(int number, const char* zone_dir) const;

    // 999 (keys) or 998 (lines) when it cannot be read.
    int ReadState(TP_STATE which) const;
    int StoreState(TP_STATE which, int state) const;
    int ReadLockFlag() const;
    int WriteLockFlag(unsigned flag) const;
    int WritePpData() const;
    void ReadPpData();

    // The comment (else the expression) evaluated as the generator's template for these details;
    // into out (size) or, without out, into the details' own text.
    const char* Evaluate(const char* expression, const char* zone_dir, char* out = nullptr, int size = 0);
    // The template text Evaluate hands to the generator ("" without an expression).
    std::string EvaluateText(const char* expression) const;

    PP_OPTIONS options;

private:
    HOLDER_INFO holder_;
    std::string text_;       // the evaluated text
    ZMPP_ENTRY pp_entry_;
    int file_number_ = 0;
    int number_ = 0;
};
