/*
 * Interprets batch lines one at a time. A stream goes through run_lines to run_line, which handles
 * the built-in commands itself and passes other words to run_words; that starts a program or
 * enters run_batch, which comes back to run_lines for the nested file. The echo setting and the
 * stack of batch directories belong to the object and are shared by all nesting levels, while each
 * stream has its own stop flag.
 */
#include "tools/cmdlines.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/wsystem.h"

namespace tvk {
namespace {

// The unsigned char parameter matters: tolower is undefined for the negative values that bytes
// above 127 can have as plain char.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool is_batch(const std::string& word) {
    // The length test keeps substr in range and refuses a bare ".bat" without a name.
    return word.size() > 4 && lower(word.substr(word.size() - 4)) == ".bat";
}

std::string trim_left(const std::string& s) {
    auto start = s.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : s.substr(start);
}

// A key can only be read while the batch file owns the terminal, or when input is not a terminal;
// a run in the background goes on without waiting.
void pause_for_key() {
    std::fputs("Press any key to continue . . .\n", stdout);
    std::fflush(stdout);
    // A background process that reads its terminal is normally stopped by the system, which would
    // hang the run.
    if (isatty(0) && tcgetpgrp(0) != getpgrp()) return;
    char c;
    if (read(0, &c, 1) < 0) return;
}

// Batch files run inside one another, with or without call: a file that names itself would
// otherwise run until the stack is gone.
constexpr int kMaxBatchDepth = 64;

// "set NAME=VALUE" or "set "NAME=VALUE"": the text after the word, as it stands.
int set_variable(const std::string& line) {
    std::string assignment = trim_left(line.substr(3));
    if (assignment.size() >= 2 && assignment.front() == '"' && assignment.back() == '"')
        assignment = assignment.substr(1, assignment.size() - 2);
    // The first "=" divides the two, so "A=b=c" sets A to "b=c".
    const std::size_t eq = assignment.find('=');
    if (eq == 0 || eq == std::string::npos) {
        std::fprintf(stderr, "set: NAME=VALUE expected: %s\n", line.c_str());
        return 1;
    }
    const std::string name = assignment.substr(0, eq), value = assignment.substr(eq + 1);
    const int result = value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
    return result == 0 ? 0 : 1;
}

void replace_all(std::string& text, const std::string& what, const std::string& with) {
    // The search resumes behind the inserted text, so a replacement that contains the pattern
    // cannot loop forever.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

int CommandLines::run_words(const std::vector<std::string>& words, bool& stop) {
    if (words.empty()) return 0;
    if (lower(words[0]) == "call") {
        std::vector<std::string> rest(words.begin() + 1, words.end());
        // The called file's stop flag is dropped so that the caller's next line still runs. A
        // failure still reaches the caller through the returned status.
        bool ignored = false;
        return run_words(rest, ignored);
    }
    if (is_batch(words[0])) {
        stop = true;  // a batch file named without "call" does not come back
        return run_batch(words[0]);
    }
    return runner_ ? runner_(words) : run_and_wait(words);
}

int CommandLines::run_line(std::string line, int last, bool& stop) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = trim_left(line);
    // Blank lines, labels and remarks hand back the previous status, so they do not hide the
    // result of the command before them.
    if (line.empty()) return last;
    bool shown = echo_on_;
    if (line[0] == '@') {
        shown = false;
        line = trim_left(line.substr(1));
    }
    if (line.empty() || line[0] == ':') return last;
    // A remark is shown as it stands; only the lines that run are edited.
    const bool remark = lower(split_command_line(line).front()) == "rem";
    if (edit_ && !remark) line = edit_(line);
    // In /z/run/a.bat the text "%~dp0b.bat" becomes "/z/run/b.bat". This comes after the edit, so
    // a "%~dp0" that the edit puts in is replaced too.
    if (!batch_dirs_.empty() && !remark) replace_all(line, "%~dp0", batch_dirs_.back());
    auto words = split_command_line(line);
    std::string first = lower(words.empty() ? std::string() : words[0]);
    if (shown) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    if (remark) return last;
    if (first == "echo" || first == "echo.") {
        std::string text = first == "echo." ? std::string() : trim_left(line.substr(4));
        std::string word = lower(text);
        if (first == "echo" && (word == "off" || word == "on")) {
            // The setting outlives the batch file that changes it: "echo off" in a called file
            // also silences the caller's later lines.
            echo_on_ = word == "on";
        } else {
            std::printf("%s\n", text.c_str());
            std::fflush(stdout);
        }
        // Unlike a remark, an echo counts as a successful command and resets the status to 0.
        return 0;
    }
    if (first == "pause") {
        pause_for_key();
        return 0;
    }
    if (first == "set") return set_variable(line);
    const int status = run_words(words, stop);
    if (status != 0 && stop_on_failure_) stop = true;
    return status;
}

int CommandLines::run_lines(std::istream& in) {
    int status = 0;
    bool stop = false;
    // The status is fed back into each line, so an empty stream gives 0 and trailing blank lines
    // keep the last result.
    std::string line;
    while (!stop && std::getline(in, line)) status = run_line(line, status, stop);
    return status;
}

int CommandLines::run_batch(const std::string& path) {
    // The stack holds one entry per running file, so with 64 running the next is refused.
    if (static_cast<int>(batch_dirs_.size()) >= kMaxBatchDepth) {
        std::fprintf(stderr, "Batch files nested deeper than %d: %s is not run\n", kMaxBatchDepth, path.c_str());
        return 1;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "The batch file cannot be found: %s\n", path.c_str());
        return 1;
    }
    std::error_code ec;
    // Made absolute now, so a relative path is resolved against the directory current when the
    // file starts.
    std::string dir = std::filesystem::absolute(path, ec).lexically_normal().parent_path().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    // The entry must stay exactly as long as the file's lines run; afterwards "%~dp0" means the
    // calling file's directory again.
    batch_dirs_.push_back(dir);
    const int status = run_lines(in);
    batch_dirs_.pop_back();
    return status;
}

}  // namespace tvk
