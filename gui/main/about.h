// The about box: the product's name and version, the build date that the installation's version
// file gives, and the product's notice.
#pragma once

#include <cstddef>
#include <string>

#include "gui/toolkit/dtwindow.h"

struct ABOUT_INFO {
    static constexpr std::size_t kProductSize = 25;
    static constexpr std::size_t kVersionSize = 20;
    static constexpr std::size_t kDateSize = 20;
    static constexpr std::size_t kNoticeSize = 50;
    static constexpr std::size_t kSecondSize = 33;
    std::string product, version, date, notice, second;
};

// The version and the build date of the version file: the first line naming the file, past the
// name and blanks, its next two words. Both empty for a missing file or no such line.
void read_version_file(const char* path, std::string& version, std::string& date);

class ABOUT_WINDOW : public DTUI_MODAL_DIALOG {
public:
    // The texts are those of the first showing: the record is read here only.
    explicit ABOUT_WINDOW(const ABOUT_INFO& info);
    ~ABOUT_WINDOW() override;
    int Run() { return DoModal(); }
};
