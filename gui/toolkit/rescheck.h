// The check of a window resource file against the program's object table: classes without a
// row, attributes that the class does not read, ids given twice in one window, children under
// objects that hold none, and bitmaps that the file does not hold. What the loader would only
// find when a window is opened, found for every window at once.
#pragma once

#include <string>
#include <vector>

#include "gui/kit/loader.h"

// One "file:line: finding" each; none for a sound file. A file that cannot be read gives its
// read error alone.
std::vector<std::string> ZCheckResources(const zkit::UI_STORAGE& storage, const zkit::UI_ITEM* objectTable);
