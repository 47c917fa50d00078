// The tests' changes to the menu configuration of their copy of the installation.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gui/main/statbar.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

// The key's line of config/menu97.cfg says the value (the key must be there).
inline void set_menu_config(const testkit::InstallTree& install, const std::string& key, const std::string& value) {
    const std::string path = install.file("config/menu97.cfg");
    std::string text = testkit::read_file(path);
    const std::size_t at = text.find("\n" + key + " =");
    ASSERT_NE(at, std::string::npos) << key;
    text.replace(at + 1, text.find('\n', at + 1) - at - 1, key + " = " + value);
    testkit::write_file(path, text);
}

// The program's classes of the object table, before any window is read.
struct ProgramClasses {
    ProgramClasses() { register_main_window_classes(); }
};
