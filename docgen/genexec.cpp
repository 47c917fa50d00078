/*
 * Runs the program named on a template line and stores its exit status in a template variable.
 * eval_EXECUTE first settles which variable takes the status, then parse_command cuts the text as
 * written into words and redirections, and argument expands the marks of a word afterwards.
 * Splitting comes before expansion so that a value cannot add words or operators of its own. The
 * finished argument vector and stream list go to tvk::run_and_wait, which yields the status. Bad
 * input ends in geninfo_fail, and the code after those calls relies on it not returning.
 */
#include "docgen/genexec.h"

#include <algorithm>
#include <vector>

#include "docgen/genassign.h"
#include "docgen/geneval.h"
#include "docgen/genstate.h"
#include "docgen/genvars.h"
#include "foundation/wsystem.h"

namespace {

constexpr const char* kNullDevice = "/dev/null";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One word of the command as written.
struct Word {
    std::string text;
    bool quoted = false;  // a double quote grouped it
};

struct Redirection {
    int fd = 1;
    Word target;
    bool append = false;
};

struct Command {
    std::vector<Word> words;
    std::vector<Redirection> redirections;
};

// Splits the command as written; the '>' operators outside double quotes are redirections.
Command parse_command(const std::string& text) {
    Command command;
    Word word;
    bool in_word = false, in_quotes = false;
    // A word is stored when in_word is set, even if its text is empty, so "" on the command line
    // gives an empty argument while a run of blanks gives none.
    auto end_word = [&](std::vector<Word>& into) {
        if (in_word) into.push_back(word);
        word = Word();
        in_word = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            in_quotes = !in_quotes;
            word.quoted = in_word = true;
        } else if (in_quotes) {
            word.text += c;
        } else if (is_blank(c)) {
            end_word(command.words);
        } else if (c == '|' || c == '<') {
            geninfo_fail(-31, 39, "EXECUTE runs no pipe and no input redirection : " + text);
        } else if (c == '>') {
            Redirection r;
            // "2>" names the stream; "x>" ends the word x.
            if (in_word && !word.quoted && (word.text == "1" || word.text == "2")) {
                // The digit has to touch the operator: "ls 2>f" redirects the errors, while "ls 2
                // >f" passes 2 as an argument and redirects stream 1.
                r.fd = word.text[0] - '0';
                word = Word();
                in_word = false;
            }
            end_word(command.words);
            if (i + 1 < text.size() && text[i + 1] == '>') {
                r.append = true;
                ++i;
            }
            while (i + 1 < text.size() && is_blank(text[i + 1])) ++i;
            // Reads one character ahead, so i stops on the target's last character and the outer
            // loop next sees the blank or operator that ended it.
            for (; i + 1 < text.size(); ++i) {
                const char t = text[i + 1];
                if (t == '"') {
                    in_quotes = !in_quotes;
                    r.target.quoted = true;
                    continue;
                }
                if (!in_quotes && (is_blank(t) || t == '>' || t == '<' || t == '|')) break;
                r.target.text += t;
            }
            if (r.target.text.empty() && !r.target.quoted)
                geninfo_fail(-31, 39, "EXECUTE : no file after '>' : " + text);
            command.redirections.push_back(r);
        } else {
            word.text += c;
            in_word = true;
        }
    }
    end_word(command.words);
    return command;
}

// A word with its marks expanded, as one argument.
std::string argument(const Word& word, bool expand, const char* zone) {
    std::string text = word.text;
    if (expand && text.find_first_of("&$") != std::string::npos) text = expand_marks(text, zone);
    return with_escapes_restored(text);
}

}  // namespace

void eval_EXECUTE(const std::string& line, std::size_t pos, const char* zone) {
    geninfo_check_allowed("EXECUTE");
    const std::size_t line_end = std::min(line.find_first_of("\r\n", pos), line.size());
    std::size_t equal;
    std::string name = read_variable_name(line, pos, "&", equal);
    std::size_t start = pos;
    if (equal != std::string::npos && equal < line_end) {
        if (name.empty()) geninfo_fail(-31, 39, "No variable name");
        start = equal + 1;
    } else {
        name = "RET_CODE";
    }
    const std::string written = line.substr(start, line_end - start);
    const Command command = parse_command(written);
    if (command.words.empty()) geninfo_fail(-31, 56);

    // One '&' anywhere turns expansion on for the whole command: in "echo $A &B" both marks are
    // expanded, while in "echo $A" alone the mark is left unexpanded.
    const bool expand = written.find('&') != std::string::npos;
    std::vector<std::string> argv;
    for (const Word& w : command.words) argv.push_back(argument(w, expand, zone));
    std::vector<tvk::StreamRedirection> streams;
    // Without a '>' as written, the output goes to the null device.
    if (written.find('>') == std::string::npos) streams.push_back({1, kNullDevice, false});
    for (const Redirection& r : command.redirections) {
        const std::string path = argument(r.target, expand, zone);
        // A target that was not empty as written can become so once its marks are expanded, hence
        // this second check.
        if (path.empty()) geninfo_fail(-31, 39, "EXECUTE : no file after '>' : " + written);
        streams.push_back({r.fd, path, r.append});
    }
    // The program's name can likewise expand to nothing.
    if (argv[0].empty()) geninfo_fail(-31, 56);

    const int status = tvk::run_and_wait(argv, streams);
    set_user_variable(name.c_str(), one_int(status), VAR_TEMPLATE);
    gen_trace(1, "Evaluation EXECUTE : commande '%s' -> code de retour %d\n", written.c_str(), status);
}
