// shellrun01: the procedure interpreter. "shellrun01 FILE.prc ARGS..." (or a bare NAME: ?PROCDATA/NAME.prc) runs the procedure's lines one
// after another, as the command processor runs a batch file (tools/cmdlines.h), until a line fails.
// A procedure file is text, one command a line:
//   %1 .. %9     the arguments (%0 the procedure file); %% a percent sign; a missing one is an error
//   $NAME, ?X/.. the system's string expansion, word by word
//   copy FROM TO the file FROM replaces TO (written beside it and renamed)
//   del FILE     the file is removed; one that is not there is no failure
//   onerror LINE the line, with its arguments put in now, runs when a later line fails, just
//                before the procedure stops (a later onerror replaces it); its own status is not
//                the procedure's. A procedure that records its computation's state names there
//                the line that records the failure.
//   if [not] exist NAME COMMAND...  the command, only when the file NAME exists (or does not)
//   NAME ARGS    the program NAME of the EXE path list (else along PATH), waited for
//   rem, echo, @, :label, blank lines as in a batch file
// The exit status is that of the failed line, else of the last one.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/expand.h"
#include "foundation/wsystem.h"
#include "tools/cmdlines.h"

namespace {

namespace fs = std::filesystem;

// Set when a line cannot be made: it is then not run, and the procedure stops.
bool bad_line = false;
// The words of the last onerror line.
std::vector<std::string> on_error;

std::string with_arguments(const std::string& line, const std::vector<std::string>& args) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const char c = line[i + 1];
        if (c == '%') {
            out += '%';
            ++i;
        } else if (c >= '0' && c <= '9') {
            const std::size_t n = static_cast<std::size_t>(c - '0');
            if (n >= args.size()) {
                std::fprintf(stderr, "shellrun01: %%%c has no argument: %s\n", c, line.c_str());
                bad_line = true;
            } else {
                out += args[n];
            }
            ++i;
        } else {
            out += '%';
        }
    }
    return out;
}

int copy_file(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "shellrun01: copy: cannot read %s\n", from.c_str());
        return 1;
    }
    const std::string part = to + ".new";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        out.close();
        if (!out || in.bad()) {
            std::error_code ec;
            fs::remove(part, ec);
            std::fprintf(stderr, "shellrun01: copy: cannot write %s\n", to.c_str());
            return 1;
        }
    }
    std::error_code ec;
    fs::rename(part, to, ec);
    if (ec) {
        fs::remove(part, ec);
        std::fprintf(stderr, "shellrun01: copy: cannot replace %s\n", to.c_str());
        return 1;
    }
    return 0;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int run_expanded(const std::vector<std::string>& words);

// "if [not] exist NAME COMMAND...": the command when the condition holds, else nothing (status 0).
int run_if(const std::vector<std::string>& words) {
    std::size_t at = 1;
    const bool negated = at < words.size() && lower(words[at]) == "not";
    if (negated) ++at;
    if (at + 2 >= words.size() || lower(words[at]) != "exist") {
        std::fprintf(stderr, "shellrun01: if takes [not] exist NAME and a command\n");
        return 1;
    }
    std::error_code ec;
    if (fs::exists(words[at + 1], ec) == negated) return 0;
    return run_expanded(std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(at + 2), words.end()));
}

int run_command(std::vector<std::string> words) {
    if (bad_line) return 1;
    if (words[0] == "onerror") {
        if (words.size() < 2) {
            std::fprintf(stderr, "shellrun01: onerror takes the line to run when a later one fails\n");
            return 1;
        }
        on_error.assign(words.begin() + 1, words.end());
        return 0;
    }
    for (std::string& w : words) {
        if (w.find_first_of("$?") == std::string::npos) continue;
        const std::string text = w;
        if (tvk::expand_text(w, 384, true) != 0) {
            std::fprintf(stderr, "shellrun01: cannot expand %s\n", text.c_str());
            return 1;
        }
    }
    return run_expanded(words);
}

int run_expanded(const std::vector<std::string>& given) {
    std::vector<std::string> words = given;
    if (lower(words[0]) == "if") return run_if(words);
    if (words[0] == "copy") {
        if (words.size() != 3) {
            std::fprintf(stderr, "shellrun01: copy takes a file and where it goes\n");
            return 1;
        }
        return copy_file(words[1], words[2]);
    }
    if (words[0] == "del") {
        if (words.size() != 2) {
            std::fprintf(stderr, "shellrun01: del takes one file\n");
            return 1;
        }
        std::error_code ec;
        fs::remove(words[1], ec);
        if (ec) std::fprintf(stderr, "shellrun01: del: cannot remove %s (%s)\n", words[1].c_str(), ec.message().c_str());
        return ec ? 1 : 0;
    }
    if (words[0].find('/') == std::string::npos) {
        if (auto program = tvk::installation_lookup().find("?EXE/" + words[0] + ".exe")) words[0] = *program;
    }
    return tvk::run_and_wait(words);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: shellrun01 FILE.prc [ARGS...]\n");
        return 1;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    // A bare name is a procedure of the procedure directory, as the batch file's lines give it.
    if (args[0].find('/') == std::string::npos && !fs::exists(args[0])) {
        if (auto found = tvk::installation_lookup().find("?PROCDATA/" + args[0] + ".prc")) args[0] = *found;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "shellrun01: the procedure cannot be found: %s\n", args[0].c_str());
        return 1;
    }
    tvk::CommandLines lines(run_command, [&](const std::string& line) { return with_arguments(line, args); }, true);
    const int status = lines.run_lines(in);
    if (status != 0 && !on_error.empty()) {
        bad_line = false;
        run_command(on_error);
    }
    return status;
}
