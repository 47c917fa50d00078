// The queue's programs of the build (qserver, qdaemon) run by the tests of gui/main.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/testkit.h"

extern char** environ;

namespace queuetest {

// A program of the build's tools, in its own process group, ended with its group.
struct Tool {
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;
    Tool(const std::string& name, std::vector<std::string> args) {
        const std::string path = testkit::binary_dir() + "/tools/" + name;
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        EXPECT_EQ(posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~Tool() {
        if (pid <= 0) return;
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    pid_t pid = -1;
};

}  // namespace queuetest
