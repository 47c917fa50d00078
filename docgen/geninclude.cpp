#include "docgen/geninclude.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "docgen/genassign.h"
#include "docgen/geneval.h"
#include "docgen/genrun.h"
#include "docgen/genstate.h"
#include "docgen/genvars.h"
#include "foundation/cfile.h"
#include "foundation/expand.h"
#include "foundation/modstate.h"

namespace {

constexpr std::size_t kNameRoom = 255;  // a file name as the template writes it or its marks give it
constexpr int kExpandedRoom = 384;      // the name with its environment and path lists expanded

// The FILE output being written.
struct FileOutput {
    tvk::UniqueFile file;
    std::string temporary;  // where the text goes until the file is closed
    std::string target;     // the name the template gave
};

FileOutput& output() {
    static FileOutput o;
    return o;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Closes the output; kept, it takes its name, else its temporary file is removed.
void close_output(FileOutput& o, bool keep) {
    if (!o.file) return;
    if (gen_state().file_output == o.file.get()) gen_state().file_output = nullptr;
    const bool closed = tvk::close_file(o.file);
    const std::string temporary = std::move(o.temporary), target = std::move(o.target);
    o = FileOutput();
    if (keep && closed && std::rename(temporary.c_str(), target.c_str()) == 0) return;
    std::remove(temporary.c_str());
    if (keep) geninfo_fail(-22, 18, target);
}

void open_output(const std::string& target) {
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // The rename would replace what writing could not: a directory, a file we may not write.
    if (exists && (S_ISDIR(st.st_mode) || ::access(target.c_str(), W_OK) != 0)) geninfo_fail(-22, 18, target);
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) geninfo_fail(-22, 18, target);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        std::remove(temporary.c_str());
        geninfo_fail(-22, 18, target);
    }
    FileOutput& o = output();
    o.file.reset(f);
    o.temporary = std::move(temporary);
    o.target = target;
    gen_state().file_output = f;
}

// The file name after the '=': marks, environment variables and path lists expanded.
// `missing`: the detail of a line without a name.
std::string file_name(const std::string& line, std::size_t pos, int missing, const char* what, const char* zone) {
    const std::size_t line_end = std::min(line.find_first_of("\r\n", pos), line.size());
    const std::size_t equal = line.find('=', pos);
    if (equal == std::string::npos || equal > line_end) geninfo_fail(-31, missing);
    std::size_t p = equal + 1;
    while (p < line_end && is_blank(line[p])) ++p;
    if (p < line_end && line[p] == '"') ++p;
    std::string name = line.substr(p, std::min(line.find('"', p), line_end) - p);
    while (!name.empty() && is_blank(name.back())) name.pop_back();
    if (name.empty()) geninfo_fail(-31, missing);
    if (name.size() > kNameRoom) geninfo_fail(-42, 23, name);
    if (name.find_first_of("$&") != std::string::npos) {
        gen_trace(2, "%s (expand) : '%s'\n", what, name.c_str());
        if (gen_state().depth >= expand_level()) geninfo_fail(-42, 23, name);
        std::string expanded;
        expand_marks_into(name, expanded, 0, zone);
        if (expanded.size() > kNameRoom) geninfo_fail(-42, 23, expanded);
        name = std::move(expanded);
    }
    name = with_escapes_restored(name);
    char buffer[kExpandedRoom] = {};
    std::memcpy(buffer, name.data(), name.size());
    if (const int code = expchaine_str(buffer, kExpandedRoom); code != 0) geninfo_fail(code, 23, name);
    name = buffer;
    if (name.empty()) geninfo_fail(-31, missing);
    return name;
}

// What the including template keeps while an included one is evaluated.
struct IncludeFrame {
    explicit IncludeFrame(GenState& s)
        : state(s), depth(s.depth), comments_in_use(s.comments_in_use), comment_char(s.comment_char),
          restore_escapes(s.restore_escapes), html_mode(s.html_mode), silent(s.silent), input_kind(s.input_kind),
          input_file(s.input_file), input_pos(s.input_pos), after_line(s.after_line), line_number(s.line_number),
          result(std::move(s.result)), line(s.line), input_text(std::move(s.input_text)),
          output(std::move(::output())) {
        GetUserVariable("CMT_USE", s.current_toolpath, cmt_use);
        s.file_output = nullptr;
        s.input_file = nullptr;
        s.result.clear();
    }
    // Everything back as the including template had it; on a failure the line being evaluated
    // stays, so that the report shows the included template's line.
    ~IncludeFrame() {
        GenState& s = state;
        if (s.input_file) std::fclose(s.input_file);
        close_output(::output(), false);
        ::output() = std::move(output);
        s.file_output = ::output().file.get();
        s.depth = depth;
        s.comments_in_use = comments_in_use;
        s.comment_char = comment_char;
        s.restore_escapes = restore_escapes;
        s.html_mode = html_mode;
        s.silent = silent;
        s.input_kind = input_kind;
        s.input_file = input_file;
        s.input_pos = input_pos;
        s.after_line = after_line;
        s.input_text = std::move(input_text);
        s.result = std::move(result);
        if (completed) {
            s.line_number = line_number;
            s.line = std::move(line);
        }
    }
    IncludeFrame(const IncludeFrame&) = delete;
    IncludeFrame& operator=(const IncludeFrame&) = delete;

    GenState& state;
    int depth, comments_in_use;
    char comment_char;
    bool restore_escapes, html_mode;
    int silent, input_kind;
    std::FILE* input_file;
    std::size_t input_pos;
    long after_line;
    int line_number;
    std::string result, line, input_text;
    FileOutput output;
    gen_value cmt_use;
    bool completed = false;
};

// The included text where the INCLUDE line stands: inside a nested text, in its place; at the top,
// to the outputs and to the including template's FILE output.
int put_included_text(const std::string& text) {
    GenState& s = gen_state();
    if (text.empty()) return 0;
    if (s.depth > 0) {
        s.result += text;
        return 0;
    }
    std::string out = text;
    restore_escaped_marks(out);
    geninfo_output_line(out);
    if (out.find('\n') != std::string::npos) transform_output(out);
    s.run_output += out;
    if (s.temp_output && std::fwrite(out.data(), 1, out.size(), s.temp_output) != out.size()) geninfo_fail(-26, 33);
    if (s.file_output) write_output(out, s.file_output);
    return static_cast<int>(out.size());
}

void reset_file_output() {
    FileOutput& o = output();
    if (o.file && gen_state().file_output == o.file.get()) gen_state().file_output = nullptr;
    o.file.reset();
    if (!o.temporary.empty()) std::remove(o.temporary.c_str());
    o = FileOutput();
}

const bool state_registered =
    tvk::register_module_state("docgen/geninclude", reset_file_output, tvk::ResetOrder::program);

}  // namespace

int eval_INCLUDE(const std::string& line, std::size_t pos, const char* zone) {
    geninfo_check_allowed("INCLUDE");
    const std::string name = file_name(line, pos, 27, "INCLUDE", zone);
    if (gen_state().depth >= expand_level()) geninfo_fail(-42, 29, name);
    const int length = eval_file(name.c_str(), zone);
    gen_trace(1, "Evaluation INCLUDE '%s' : %d characters\n", name.c_str(), length);
    return length;
}

int eval_file(const char* name, const char* zone) {
    GenState& s = gen_state();
    std::string text;
    {
        IncludeFrame frame(s);
        s.comment_char = '#';
        if (!s.comments_in_use) set_user_variable("CMT_USE", one_int(1), VAR_INTERNAL);
        s.comments_in_use = 1;
        s.html_mode = false;
        s.input_kind = 1;
        s.silent = 1;
        s.restore_escapes = false;
        ++s.depth;
        text = geninfo_run(name, zone);
        // A FILE output the included template left open is complete with it.
        close_output(output(), true);
        if (s.html_mode != frame.html_mode)
            gen_trace(2, "\n(Evaluation of file %s) HTML Detection : %d <- %d\n", name, s.html_mode, frame.html_mode);
        gen_value cmt_use;
        GetUserVariable("CMT_USE", s.current_toolpath, cmt_use);
        const int now = cmt_use.ints.empty() ? 0 : cmt_use.ints[0];
        const int before = frame.cmt_use.ints.empty() ? 0 : frame.cmt_use.ints[0];
        if (frame.cmt_use.type == 3 && now != before) {
            gen_trace(2, "\n(Evaluation of file %s) Strip Comments : %d <- %d\n", name, now, before);
            set_user_variable("CMT_USE", frame.cmt_use, VAR_INTERNAL);
        }
        frame.completed = true;
    }
    return put_included_text(text);
}

void eval_FILE(const std::string& line, std::size_t pos, const char* zone) {
    geninfo_check_allowed("FILE");
    const std::string name = file_name(line, pos, 26, "FILE", zone);
    close_output(output(), true);
    open_output(name);
    gen_trace(1, "Evaluation FILE : '%s'\n", name.c_str());
}

void eval_ENDFILE() {
    if (!output().file) geninfo_fail(-31, 20);
    close_output(output(), true);
}

void end_file_output(bool keep) { close_output(output(), keep); }
