/*
 * Starts a child program and gathers its exit code, output, time and memory into one result. The
 * environment and argument arrays are built first, then two pipes carry input to the child and
 * output back. The parent fills and closes the input pipe before the fork, reads the output to its
 * end and then waits for the child. That order matters: a child blocked on a full output pipe
 * could not exit, so waiting first could hang.
 */
#include "testkit/runprog.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "testkit/testkit.h"

extern char** environ;

namespace testkit {

ProgramResult run_program(const std::string& path, const std::vector<std::string>& args, const std::string& dir,
                          const std::map<std::string, std::optional<std::string>>& env,
                          const std::string& input) {
    // Everything the child needs is built before the fork.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) vars[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [name, value] : env) {
        if (value) vars[name] = *value;
        else vars.erase(name);
    }
    std::vector<std::string> env_text;
    for (const auto& [name, value] : vars) env_text.push_back(name + "=" + value);
    // These arrays point into the strings of env_text and arg_text, so neither vector may grow
    // once its pointers are taken. execve finds the end of each array by its null entry.
    std::vector<char*> envp, argv;
    for (std::string& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_text{path};
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    for (std::string& s : arg_text) argv.push_back(s.data());
    argv.push_back(nullptr);

    int pipe_fds[2], in_fds[2];
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    if (pipe(in_fds) != 0) throw std::runtime_error("pipe failed");
    // Written before the child starts, so that neither side waits on the other.
    if (!input.empty() && write(in_fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        throw std::runtime_error("input longer than a pipe holds");
    // Closed before the fork so that the child does not inherit a write end; with one left open,
    // its reads would never meet the end of input.
    close(in_fds[1]);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in_fds[0], 0);
        dup2(pipe_fds[1], 1);
        dup2(pipe_fds[1], 2);
        close(in_fds[0]);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        if (chdir(dir.c_str()) != 0) _exit(126);
        // Comes after chdir, so a relative path is looked up from dir. It returns only on failure,
        // and _exit then leaves without flushing stdio buffers copied from the parent.
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // read gives 0 only once no write end is open, so the parent must drop its own copy or the
    // loop below would never finish.
    close(pipe_fds[1]);
    close(in_fds[0]);
    ProgramResult result;
    char buf[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        result.output.append(buf, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    rusage usage{};
    pid_t waited = 0;
    while ((waited = wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    result.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.peak_rss_kb = usage.ru_maxrss;
    // A child whose end could not be seen has no exit code: never a success.
    result.exit_code = waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string built_program(const std::string& relative) { return binary_dir() + "/" + relative; }

std::map<std::string, std::optional<std::string>> computation_env(const std::string& install, const std::string& zone,
                                                                  const std::string& tmp) {
    return {{"TVKHOME", install}, {"TVKZONE", zone}, {"TVKTMPDIR", tmp},
            {"TVKTMP", std::nullopt}, {"TVKCONF", std::nullopt}, {"ENVPATH", std::nullopt}};
}

}  // namespace testkit
