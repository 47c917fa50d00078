/*
 * Runs a test against a private copy of the source tree's installation. The copy is made and its
 * configuration rewritten first, then TVKHOME is pointed at it and variables that could override
 * its settings are unset. Each change is held by a ScopedEnv, whose destructor puts the former
 * state back. The environment belongs to the whole process, so overlapping changes to one variable
 * must be undone in reverse order.
 */
#include "testkit/install.h"

#include <cstdlib>
#include <filesystem>

#include "foundation/catalogues.h"
#include "foundation/environ.h"
#include "foundation/messages.h"

namespace fs = std::filesystem;

namespace testkit {

ScopedEnv::ScopedEnv(const std::string& name, const char* value) : name_(name) {
    // Copied before the change, since setenv may invalidate getenv's pointer; a variable that was
    // unset leaves previous_ empty, so the destructor unsets it again.
    if (const char* old = std::getenv(name.c_str())) previous_ = old;
    if (value)
        ::setenv(name.c_str(), value, 1);
    else
        ::unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (previous_)
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

namespace {
void forget_foundation_state() {
    reset_environment();
    reset_catalogues();
    reset_messages();
}

std::string copied_tree(const TempDir& dir) {
    fs::copy(fs::path(source_dir()) / "install", dir.path() / "install", fs::copy_options::recursive);
    // A test's temporary directories stay inside its own tree, line for line where the
    // installation puts them under the system's.
    const std::string cfg = (dir.path() / "install/config/environ.cfg").string();
    std::string text = read_file(cfg);
    // "/tmp/tvktmp/a" becomes "$TVKHOME/tmp/a". The replacement contains neither pattern, so
    // searching again from the same position ends.
    for (const std::string from : {"$TMPDIR/tvktmp", "/tmp/tvktmp"})
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
            text.replace(at, from.size(), "$TVKHOME/tmp");
    write_file(cfg, text);
    forget_foundation_state();
    return (dir.path() / "install").string();
}
}  // namespace

// dir_ must be constructed before home_, whose argument makes the copy before TVKHOME changes.
InstallTree::InstallTree() : home_("TVKHOME", copied_tree(dir_).c_str()) {
    for (const char* name : {"TVKZONE", "TVKTMPDIR", "TVKNULL", "TVKTMP", "TVKCONF", "TVKBIN", "TVKLANG",
                             "TVKUNITS", "TVKDATA", "TVKDATAPRO", "PPLIST", "ENVPATH", "EXEPATH", "TXTPATH", "CFGPATH",
                             "PPPATH", "PROCDATAPATH"})
        unset_.emplace_back(name, nullptr);
}

InstallTree::~InstallTree() { forget_foundation_state(); }

}  // namespace testkit
