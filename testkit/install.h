// A private copy of the installation tree for a test, with TVKHOME pointing at it.
#pragma once

#include <list>
#include <optional>
#include <string>

#include "testkit/testkit.h"

namespace testkit {

// Sets or unsets a process variable for its lifetime; the previous value comes back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Copies install/ into a fresh temporary directory and points TVKHOME at it; TVKTMP of the copy is
// $TVKHOME/tmp. TVKZONE, TVKTMPDIR,
// TVKNULL and the variables and path lists that the tree defines are unset, so that its own
// values hold; the foundation's environment, configuration and text catalogues are forgotten
// before and after.
class InstallTree {
public:
    InstallTree();
    ~InstallTree();
    InstallTree(const InstallTree&) = delete;
    InstallTree& operator=(const InstallTree&) = delete;

    // The installation directory (TVKHOME).
    std::string home() const { return dir_.file("install"); }
    // A path inside the installation.
    std::string file(const std::string& name) const { return home() + "/" + name; }
    // The temporary directory that holds the installation, free for the test's own files.
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    ScopedEnv home_;
    std::list<ScopedEnv> unset_;
};

}  // namespace testkit
