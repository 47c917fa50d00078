/*
 * Keeps one toolpath item of a work zone together with its files, operation states and
 * post-processor options. The machining files are left to the base record; states, lock flag and
 * options go to the zone's information file or journal under file_number_, so Load or
 * SetFileNumber has to run before they are read or stored. A line or journal pair is replaced by
 * deleting and then writing, with 23 for either failure. Evaluating a text needs the process-wide
 * evaluator and lends these details to it for the length of the call.
 */
#include "model/tpdetails.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/cfile.h"
#include "foundation/crenom.h"
#include "foundation/sformat.h"
#include "model/cfgdbase.h"
#include "model/tpvars.h"
#include "helpers/units.h"
#include "model/zonefns.h"
#include "model/zonerec.h"
#include "zonefiles/journal.h"
#include "foundation/modstate.h"

namespace {

enum : int {
    kPostProcessLine = 4,
    kModelEditLine = 5,
    kColCheckLine = 6,
    kStartLine = 29,
    kOptionsLine = 37,
    kOption8Line = 38,
    kOptionsTextLine = 39,
    kLockLine = 43,
};

toolpath_expression_fn evaluator = nullptr;


int line_of(TP_STATE which) {
    return which == TP_STATE::MODEL_EDIT ? kModelEditLine : which == TP_STATE::COL_CHECK ? kColCheckLine
                                                                                         : kPostProcessLine;
}

bool read_line(int number, int line, std::string& text) {
    char buffer[256] = "";
    if (zone_toolpath_record_read(number, 0, line, buffer, sizeof buffer) <= 0) return false;
    text = buffer;
    return true;
}

int rewrite_line(int number, int line, const std::string& text) {
    if (!record_gone(zone_toolpath_record_delete(number, 0, line))) return 23;
    return zone_toolpath_record_write(number, -1, line, text.c_str()) > 0 ? 0 : 23;
}

// A state key's records deleted, then {state, 0} added.
int store_pair(int number, void (*remove)(const int&, int&), void (*set)(const int&, int&, const int&, const int&),
               int state) {
    int rec = 0;
    // rec first brings back the outcome of the deletion, then goes in as -1 and comes out positive
    // when the new pair was stored.
    remove(number, rec);
    if (!record_gone(rec)) return 23;
    set(number, rec = -1, state, 0);
    return rec > 0 ? 0 : 23;
}

}  // namespace

toolpath_expression_fn set_toolpath_expression_evaluator(toolpath_expression_fn fn) {
    const toolpath_expression_fn previous = evaluator;
    evaluator = fn;
    return previous;
}

void reset_tpdetails_for_tests() { evaluator = nullptr; }

int ZM_TOOLPATH_DETAILS::CopyFrom(const ZM_TOOLPATH_DETAILS* other) {
    if (other) {
        TOOLPATH_RECORD::CopyFrom(*other);
        file_number_ = other->file_number_;
        number_ = other->number_;
        text_ = other->text_;
        pp_entry_.CopyFrom(&other->pp_entry_);
        holder_ = other->holder_;
        options = other->options;
    } else {
        // Without a source the details become an empty item: both numbers 0, which FileNumber()
        // reports as no files yet. The constructor relies on this branch when it is given nothing.
        SetDefaults(0, nullptr, 1, kWildcardReal, kWildcardText);
        file_number_ = number_ = 0;
        text_.clear();
        pp_entry_.CopyFrom(nullptr);
        holder_.Clear();
        options = PP_OPTIONS();
    }
    return 1;
}

int ZM_TOOLPATH_DETAILS::Load(int number, const char* zone_dir) {
    file_number_ = number_ = number;
    return LoadMachiningFiles(number, zone_dir, &holder_.Data(), nullptr);
}

int ZM_TOOLPATH_DETAILS::Write(int number, const char* zone_dir, int unit, const char* curve_dir) {
    WriteBatch(number, zone_dir);
    return WriteMachiningFiles(number, zone_dir, curve_dir, unit, 0.0f, &holder_.Data(), nullptr);
}

int ZM_TOOLPATH_DETAILS::WriteBatch(int number, const char* zone_dir) const {
    const std::string path = zone_path(zone_dir, tool_file_name(number, ".bat"));
    // Removing the old file first keeps an outdated command from staying behind when the new file
    // cannot be created.
    std::remove(path.c_str());
    tvk::UniqueFile f = tvk::open_file(path.c_str(), "w");
    if (!f) return 7;
    std::string line;
    if (!IsSubToolpath()) {
        std::string interpreter, command, text;
        if (!batch_word(zcfg_dbase().Get("INTERPRETER"), interpreter) || !batch_word(CommandName(), command) ||
            !batch_word(tool_number_text(number), text))
            return 23;
        line = "call " + interpreter + " " + command + " " + text;
    }
    // A sub-toolpath's empty line still prints one character, the newline, so the count is above 0
    // for it too.
    const bool written = std::fprintf(f.get(), "%s\n", line.c_str()) > 0;
    return tvk::close_file(f) && written ? 0 : 23;
}

int ZM_TOOLPATH_DETAILS::ReadState(TP_STATE which) const {
    int rec = 0, a = 0, b = 0;
    switch (which) {
        case TP_STATE::CALC: journal_co_get(file_number_, rec, a, b); return rec > 0 ? a : 999;
        case TP_STATE::RST_UPDATE: journal_cr_get(file_number_, rec, a, b); return rec > 0 ? a : 999;
        case TP_STATE::STK_UPDATE: journal_cs_get(file_number_, rec, a, b); return rec > 0 ? a : 999;
        default: break;
    }
    std::string text;
    return read_line(file_number_, line_of(which), text) ? std::atoi(text.c_str()) : 998;
}

int ZM_TOOLPATH_DETAILS::StoreState(TP_STATE which, int state) const {
    switch (which) {
        case TP_STATE::CALC: return store_pair(file_number_, journal_co_delete, journal_co_set, state);
        case TP_STATE::RST_UPDATE: return store_pair(file_number_, journal_cr_delete, journal_cr_set, state);
        case TP_STATE::STK_UPDATE: return store_pair(file_number_, journal_cs_delete, journal_cs_set, state);
        default: break;
    }
    const int line = line_of(which);
    // The post-processing and collision-check lines hold only the states up to 4.
    if (which != TP_STATE::MODEL_EDIT && state > 4) {
        return record_gone(zone_toolpath_record_delete(file_number_, 0, line)) ? 0 : 23;
    }
    return rewrite_line(file_number_, line, std::to_string(state));
}

int ZM_TOOLPATH_DETAILS::ReadLockFlag() const {
    std::string text;
    return read_line(file_number_, kLockLine, text) ? std::atoi(text.c_str()) : 0;
}

int ZM_TOOLPATH_DETAILS::WriteLockFlag(unsigned flag) const {
    return rewrite_line(file_number_, kLockLine, tvk::sformat("%u", flag));
}

int ZM_TOOLPATH_DETAILS::WritePpData() const {
    int result = rewrite_line(file_number_, kStartLine, options.StartText());
    if (result == 0) result = rewrite_line(file_number_, kOptionsLine, options.OptionsText());
    if (result == 0) result = rewrite_line(file_number_, kOption8Line, options.Option8Text());
    zone_toolpath_record_delete(file_number_, 0, kOptionsTextLine);
    if (result == 0 && !options.text.empty())
        result = zone_toolpath_record_write(file_number_, -1, kOptionsTextLine, options.text.c_str()) > 0 ? 0 : 23;
    return result;
}

void ZM_TOOLPATH_DETAILS::ReadPpData() {
    std::string text;
    // A line that cannot be read leaves its options as they are, so values already in the object
    // survive a partly filled file.
    if (read_line(file_number_, kStartLine, text)) options.ReadStart(text);
    if (read_line(file_number_, kOptionsLine, text)) options.ReadOptions(text);
    if (read_line(file_number_, kOptionsTextLine, text) && !text.empty()) options.SetText(text.c_str());
    if (read_line(file_number_, kOption8Line, text)) options.ReadOption8(text);
}

// The toolpath's own comment wins over the expression passed in. The settings go before it, and
// each semicolon becomes a line end, those of the comment included: number 12 in mm with the
// comment A;B gives five lines, the three SET lines, then A and B.
std::string ZM_TOOLPATH_DETAILS::EvaluateText(const char* expression) const {
    const std::string chosen = !comment.empty() ? comment : expression ? expression : "";
    if (chosen.empty()) return "";
    const char* unit = set_default_unit(0) == 2 ? "\"" : "mm";
    std::string text = tvk::sformat("SET SILENT_MODE=1;SET DISPLAY_UNIT=%s;SET OUTIL_COURANT=%d;%s", unit, number_,
                                    chosen.c_str());
    for (char& c : text)
        if (c == ';') c = '\n';
    return text;
}

// Without out the result lands in a local buffer of 128 characters and then in text_, so the
// returned pointer holds only until text_ next changes. The target is emptied first: no
// expression, no evaluator or an error code all end in an empty text.
const char* ZM_TOOLPATH_DETAILS::Evaluate(const char* expression, const char* zone_dir, char* out, int size) {
    char own[kTextSize] = "";
    char* target = out ? out : own;
    const int room = out ? size : static_cast<int>(kTextSize);
    if (room > 0) target[0] = '\0';
    const std::string text = EvaluateText(expression);
    if (!text.empty() && evaluator && room > 0) {
        // These details answer for their own number only, and only while the generator runs.
        const std::string dir = zone_dir ? zone_dir : "";
        ScopedToolpathProvider provider([this, dir](const char* directory, int number) -> TOOLPATH_RECORD* {
            // The directories are compared as plain text, null counting as empty, so another
            // spelling of the same directory gets null here.
            return number == number_ && dir == (directory ? directory : "") ? this : nullptr;
        });
        if (evaluator(text.c_str(), zone_dir, target, room) != 0) target[0] = '\0';
    }
    if (!out) {
        text_ = own;
        return text_.c_str();
    }
    return out;
}

namespace {
const bool state_registered =
    tvk::register_module_state("model/tpdetails", reset_tpdetails_for_tests, tvk::ResetOrder::program);
}  // namespace
