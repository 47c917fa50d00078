// A program in a pane of a private tmux server at 120 x 40: keys and text sent to it, its screen
// captured as text, a left click aimed at a text on it, and its exit status once it has ended.
// The end-to-end tests of the programs that show windows in a terminal share it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testkit {

// What a program run from its argument vector ended with: its exit code (-1 when it did not end
// normally or could not be started) and its standard output.
struct ProgramRun {
    int status = -1;
    std::string out;
};
// Runs a program found along PATH, its standard error discarded; with `capture` its standard
// output is read back, else discarded (a program that leaves a server behind would hold the pipe).
ProgramRun run_program(const std::vector<std::string>& args, bool capture = true);

// True when tmux can be run.
bool have_tmux();

class TmuxPane {
public:
    // Starts the program (argument vector) in a new pane of its own tmux server, in `directory`
    // (empty: the current one), with the variables of this process, under a runner that writes
    // its exit status into a file of the pane's own.
    TmuxPane(const std::vector<std::string>& program, const std::string& directory = "", int columns = 120,
             int lines = 40);
    // Ends the server and everything in it.
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    bool Started() const { return started_; }
    // The pane's lines as shown (frame characters in UTF-8).
    std::vector<std::string> Capture() const;
    // The same with the escape sequences of the cells' colours and attributes.
    std::vector<std::string> CaptureStyled() const;
    std::string Screen() const;
    // tmux key names ("Enter", "Tab", "F10", "BSpace"), and a text typed as it stands.
    void Keys(const std::vector<std::string>& keys) const;
    void Text(const std::string& text) const;
    // A left click on the first cell showing a text, as the terminal reports it (X10 mouse
    // reports: press and release); false when the text is not on the screen.
    bool ClickOn(const std::string& text) const;
    // Reads the screen again until the test holds; the program answers at its own pace.
    bool Until(const std::function<bool(const std::string&)>& test) const;
    bool Shows(const std::string& text) const;
    // True while the program runs in the pane.
    bool Running() const;
    // Waits for the program's end: its exit status, or -1 when it still runs.
    int ExitStatus() const;

private:
    std::string socket_;
    std::string statusDir_;    // holds the exit status once the program has ended
    bool started_ = false;
};

}  // namespace testkit
