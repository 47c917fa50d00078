// The line handling of the command processor, shared with the procedure interpreter: a line is split
// into words at blanks, double quotes grouping words; nothing goes through a shell. Lines: "@" in
// front hides the line from the echo; "echo off", "echo on", "echo TEXT", "rem ...", ":label",
// "PAUSE", "set NAME=VALUE" (or "set "NAME=VALUE""; an empty value unsets NAME) for the rest of the
// run and the programs it starts, "call FILE.bat ARGS..." or "call PROGRAM ARGS...", blank lines, and
// any other line as a program with its arguments. In a batch file's lines "%~dp0" is the file's own
// directory, absolute, with its trailing "/".
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace tvk {

class CommandLines {
public:
    // Runs the words of a line that no rule above takes (the default starts them as a program and
    // waits); its result is the line's status.
    using Runner = std::function<int(const std::vector<std::string>& words)>;
    // Turns a line's text before it is split (the procedure interpreter puts its arguments in).
    using Edit = std::function<std::string(const std::string& line)>;

    CommandLines() = default;
    CommandLines(Runner runner, Edit edit, bool stop_on_failure)
        : runner_(std::move(runner)), edit_(std::move(edit)), stop_on_failure_(stop_on_failure) {}

    // One line (or the command after /C); `last` is the status so far; `stop` is set when no further
    // line of this file is to run.
    int run_line(std::string line, int last, bool& stop);
    // Every line of the stream; the status of the last command, or of the first that failed when
    // failures stop the run.
    int run_lines(std::istream& in);
    // A batch file, inside the one that runs (nested at most 64 deep).
    int run_batch(const std::string& path);
    // The words of a command: "call", a batch file, or the runner.
    int run_words(const std::vector<std::string>& words, bool& stop);

private:
    Runner runner_;
    Edit edit_;
    bool stop_on_failure_ = false;
    bool echo_on_ = true;
    std::vector<std::string> batch_dirs_;  // of the batch files that run, innermost last
};

}  // namespace tvk
