/*
 * Lets a button of the toolpath parameter windows run an outside command and take values back from
 * it. InitButton reads the settings from the environment on first use and labels the button; Run
 * does not set up anything itself, so it does nothing until that has happened. Run takes the
 * working record from the button's window, expands the command's words with that record's values,
 * runs the line in a process window and reads the reply file from the work zone's directory. The
 * reply's name=value items are then written into the same record and the window is loaded again.
 * One shared hook object holds the mode, label, command and process window.
 */
#include "gui/params/cutterhook.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "docgen/genrun.h"
#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/modstate.h"
#include "foundation/wsystem.h"
#include "gui/kit/object.h"
#include "gui/params/pg.h"
#include "gui/params/toolgroups.h"
#include "gui/toolkit/dtwindow.h"
#include "gui/toolkit/znctools.h"
#include "helpers/menutools.h"
#include "model/ppcomp.h"
#include "model/project.h"
#include "model/toolpath.h"
#include "model/tpvars.h"

using namespace zkit;

namespace {

constexpr const char* kReplyName = "cutter.out";

// Built on first use, so it does not depend on the order in which static objects are initialised.
std::unique_ptr<CutterHook>& hook_object() {
    static std::unique_ptr<CutterHook> hook;
    return hook;
}

// A text of the parameter windows' section, formatted (checked) and told as a warning: nothing
// was run.
template <typename... Args>
void tell(const char* key, const Args&... args) {
    // The arguments must match the placeholders of the key's text: HOOK_REPLY_TOO_LONG gets a path
    // and an integer, the other keys used here one text.
    ShowWarning(toolkit::format_text(DTUI_WINDOW::GroupText("WIN_TP_PARAMETERS", key), args...).c_str());
}

void set_title(UIW_WINDOW& window, const std::string& title) {
    if (UI_WINDOW_OBJECT* bar = window.Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TITLE); }))
        bar->text = title;
}

bool holds_blank(const std::string& text) { return text.find_first_of(" \t") != std::string::npos; }

// A reply value read as "%f" reads it: a number at its start, blanks before it passed over; false
// when there is none, or one no real of the record holds.
bool read_real(const std::string& text, double& value) {
    // "12.5mm" reads as 12.5, while "abc" leaves end at start and fails. The FLT_MAX test refuses
    // a value such as 1e39, which ApplyReply could not cast to float.
    const char* start = text.c_str();
    char* end = nullptr;
    value = std::strtod(start, &end);
    return end != start && std::isfinite(value) && std::fabs(value) <= FLT_MAX;
}

}  // namespace

CutterHook::CutterHook() = default;
CutterHook::~CutterHook() = default;

void CutterHook::Setup() {
    if (const char* command = Wgetenv("TVK_CUTTER_HOOK_COMMAND")) {
        // Only the exact text "INTERNAL" selects the internal mode, in which Run starts no
        // command.
        mode_ = std::strcmp(command, "INTERNAL") == 0 ? kInternal : kExternal;
        debug_ = Wgetenv("TVK_CUTTER_HOOK_DEBUG") ? 1 : 0;
        // Kept whole: a command too long is refused when it is run, never cut.
        command_ = command;
        // A label over the limit is ignored, not cut; label_ then stays empty and InitButton takes
        // the button's own text.
        const char* label = Wgetenv("TVK_CUTTER_HOOK_LABEL");
        if (label && std::strlen(label) <= kLabelMax) label_ = label;
    } else {
        mode_ = kNoHook;
    }
    if (!window_) {
        window_ = std::make_unique<ProcessWindow>(0, 0, 70, 5, label_.c_str(),
                                                  DTUI_WINDOW::GroupText("WIN_TP_PARAMETERS", "RUNNING_APPLICATION"),
                                                  kTimerPeriodMs);
        // window_ owns the process window, so the toolkit must not delete it on closing; it is
        // used again by the next run.
        window_->woAdvancedFlags |= WOAF_NO_DESTROY;
        window_->TraceMode(debug_);
    }
}

// Returns 0 only when there is no hook, and 1 otherwise, even for a null button.
int CutterHook::InitButton(UI_WINDOW_OBJECT* button) {
    if (mode_ == kNotSetUp) Setup();
    if (mode_ == kNoHook) return 0;
    if (!button) return 1;
    if (!label_.empty()) {
        SetButtonText(button, label_.c_str());
    } else {
        // The first button's text becomes the label and window title, and later buttons are then
        // given that same label.
        label_ = button->text.substr(0, kLabelMax);
        if (window_) set_title(*window_, label_);
    }
    return 1;
}

// Returns 0 when there is nothing to run or no record, -1 without a work zone, and otherwise the
// result of RunCommand. ApplyReply's own code goes no further; its details are in the trace.
int CutterHook::Run(ZPROJECT* project, UI_WINDOW_OBJECT* button) {
    if (mode_ != kExternal) return 0;
    UI_WINDOW_OBJECT* root = button ? root_window(button) : nullptr;
    // The working record of the button's window, for this call only.
    auto* record = root ? static_cast<TOOLPATH_RECORD*>(root->Information(PGA_GET_RECORD, nullptr)) : nullptr;
    if (!record) {
        Trace("No toolpath being edited");
        return 0;
    }
    const char* directory = project ? project->Details().Directory() : "";
    int result = -1;
    if (!*directory) {
        Trace("No work zone open");
    } else {
        std::string reply;
        result = RunCommand(directory, *record, command_.c_str(), reply, kReplySize);
        if (result == 0) ApplyReply(*record, reply.c_str());
    }
    // The window is loaded from the record so that the values set by the reply appear in its
    // fields.
    root->Information(PGA_LOAD, record);
    return result;
}

bool CutterHook::ExpandWord(const char* directory, TOOLPATH_RECORD& record, const std::string& word,
                            std::string& out) {
    // One byte more than the longest word, for the terminator: a word of kWordMax characters fits,
    // and a longer one is refused before the copy.
    char expanded[kWordMax + 1] = "";
    if (word.size() >= sizeof expanded) {
        tell("HOOK_TOO_LONG", word);
        return false;
    }
    std::memcpy(expanded, word.c_str(), word.size() + 1);
    const int code = expchaine_str(expanded, sizeof expanded);
    Trace("Expanding '%s' gives '%s' (rc=%d)", word, expanded, code);
    // An undefined variable leaves a usable text.
    if (code != 0 && code != -43) {
        tell("HOOK_TOO_LONG", word);
        return false;
    }
    char values[kWordMax + 1] = "";
    int generated = 0;
    {
        // The toolpath values are the working record's, while the generator runs.
        ScopedToolpathProvider source([&record](const char*, int) { return &record; });
        // The second stage: the generator works on the already expanded text, and the provider
        // above hands it the record being edited.
        generated = geninfo_restricted_text_to_buffer(expanded, directory, values, sizeof values);
    }
    if (generated != 0) {
        tell(generated == -32 ? "HOOK_TOO_LONG" : "HOOK_NOT_EXPANDED", word);
        return false;
    }
    out = values;
    // A blank left at the end of the program's word would make BuildArguments refuse it.
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    Trace("Expanding '%s' gives '%s'", expanded, out);
    return true;
}

bool CutterHook::BuildArguments(const char* directory, TOOLPATH_RECORD& record, const char* command,
                                const std::string& replyPath, std::vector<std::string>& arguments) {
    arguments.clear();
    const std::string given = command ? command : "";
    if (given.size() > kCommandMax) {
        tell("HOOK_TOO_LONG", given);
        return false;
    }
    std::vector<std::string> words;
    // The line is split before its words are expanded, so a value containing a blank stays within
    // one argument.
    for (const std::string& word : tvk::split_command_line(given)) {
        std::string out;
        if (!ExpandWord(directory, record, word, out)) return false;
        words.push_back(std::move(out));
    }
    // A command that expands to nothing runs nothing.
    if (words.empty() || words.front().empty()) return true;
    // The program is the line's first word, up to the first blank.
    if (holds_blank(words.front()) || !quotable_word(words.front())) {
        tell("HOOK_REFUSED", words.front());
        return false;
    }
    if (!quotable_word(replyPath)) {
        tell("HOOK_REFUSED", replyPath);
        return false;
    }
    for (std::size_t i = 1; i < words.size(); ++i)
        if (!quotable_word(words[i])) {
            tell("HOOK_REFUSED", words[i]);
            return false;
        }
    // The list is filled only after every word has passed, so a refusal leaves it empty. The
    // command "prog -d 5" gives prog, -o, the reply path, -d, 5.
    arguments = {words.front(), "-o", replyPath};
    arguments.insert(arguments.end(), words.begin() + 1, words.end());
    return true;
}

std::string CutterHook::CommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) line += ' ';
        // Nothing is escaped here, so the words must have passed quotable_word. The program stays
        // unquoted, which is why it may hold no blank.
        line += i == 0 ? arguments[i] : "\"" + arguments[i] + "\"";
    }
    return line;
}

int CutterHook::RunCommand(const char* directory, TOOLPATH_RECORD& record, const char* command, std::string& reply,
                           std::size_t size) {
    if (mode_ == kNotSetUp) Setup();
    reply.clear();
    const std::string replyPath = path_join3(directory ? directory : "", kReplyName);
    std::vector<std::string> arguments;
    // An empty list with a true result means an empty command, which ends here as well.
    if (!BuildArguments(directory, record, command, replyPath, arguments) || arguments.empty()) return -1;
    // Removes the reply of an earlier run, which would otherwise be read as this run's if the
    // command wrote none. A file that is not there is no error.
    if (std::remove(replyPath.c_str()) != 0 && errno != ENOENT)
        Trace("Cannot remove file '%s' - error #%d", replyPath, errno);
    const char* flags = Wgetenv("HOOK_FLAGS");
    const std::string line = CommandLine(arguments);
    if (line.size() > ProcessWindow::kCommandLimit) {
        tell("HOOK_TOO_LONG", line);
        return -1;
    }
    window_->SetFlags(flags ? std::atoi(flags) : 0);
    window_->SetCommand(line.c_str());
    const int result = window_->Run();
    Trace("return code=%d", result);
    if (result != 0) return result;

    std::FILE* file = std::fopen(replyPath.c_str(), "r");
    if (!file) {
        Trace("Cannot open '%s'", replyPath);
        return 0;
    }
    std::string text(size > 0 ? size - 1 : 0, '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), file);
    // One read past the limit tells a full reply from a longer one: with a size of 100, 99 bytes
    // fit, and a reply of 100 keeps its first 99 and gives a warning.
    const bool more = std::fgetc(file) != EOF;
    std::fclose(file);
    reply.assign(text.data(), got);
    // Only the text before a null byte is a reply.
    reply.resize(std::strlen(reply.c_str()));
    if (more) tell("HOOK_REPLY_TOO_LONG", replyPath, static_cast<int>(got));
    Trace("Received reply '%s'", reply);
    return 0;
}

// Items are applied one by one and a bad one does not stop or undo the others. The result is that
// of the last bad item: 1 to 4, or ten times the setter's code, so -42 gives -420.
int CutterHook::ApplyReply(TOOLPATH_RECORD& record, const char* reply) {
    int result = 0;
    const std::string text = reply ? reply : "";
    std::size_t start = 0;
    while (start <= text.size()) {
        // A line ending in CR and LF yields an empty item between the two, which is skipped.
        std::size_t end = text.find_first_of("&\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos) {
            Trace("Unrecognised bit '%s'", item);
            result = 1;
            continue;
        }
        Trace("Interpretting '%s'", item);
        // Only the first equals sign divides, so a text value may contain others.
        const std::string name = item.substr(0, equals), value = item.substr(equals + 1);
        double real = 0;
        const bool isNumber = read_real(value, real);
        const int type = tp_var_type(name.c_str());
        if (type == 0) {
            Trace("Unknown parameter '%s'", name);
            result = 2;
            continue;
        }
        if (type > 4) {
            Trace("Cannot change variables of this type");
            result = 3;
            continue;
        }
        gen_value v;
        v.type = type;
        v.count = 1;
        // Types 1 and 2 take a real, 3 an integer and 4 the text as it stands. An integer loses
        // its fraction, so "2.9" gives 2; the range is tested first because casting a value
        // outside it is undefined.
        if ((type == 1 || type == 2) && isNumber) v.reals = {static_cast<float>(real)};
        else if (type == 3 && isNumber && std::trunc(real) >= INT_MIN && std::trunc(real) <= INT_MAX)
            v.ints = {static_cast<int>(real)};
        else if (type == 4) v.texts = {value};
        else {
            Trace("Invalid value '%s'", value);
            result = 4;
            continue;
        }
        if (const int set = get_tp_variable(record, name.c_str(), &v)) {
            result = set * 10;
            Trace("Error #%d in '%s'", result, item);
            // A text too long for its field is refused whole, never cut: the user is told.
            if (set == -42) tell("HOOK_VALUE_TOO_LONG", name);
            continue;
        }
        // The description now fits the tool: the shape warning goes.
        if (name == "TP_CDESC") MarkToolDescriptionChange();
    }
    return result;
}

void CutterHook::TraceLine(const std::string& line) {
    // The line goes through "%s" so that a percent sign in it is not taken as a format.
    if (window_) window_->Trace("%s", line);
    std::printf("CutterHook: %s\n", line.c_str());
}

CutterHook& cutter_hook() {
    auto& hook = hook_object();
    if (!hook) hook = std::make_unique<CutterHook>();
    return *hook;
}

// References from cutter_hook() are invalid after this; its next call makes a new hook, which
// reads the environment again.
void reset_cutter_hook() { hook_object().reset(); }

namespace {
// The constant exists for its initialiser, which registers the reset when the program's static
// objects are set up.
const bool state_registered =
    tvk::register_module_state("gui/params/cutterhook", reset_cutter_hook, tvk::ResetOrder::program);
}  // namespace
