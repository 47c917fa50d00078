// Value formatting: a mark's value turned into text by its type, with the mark's width and
// precision, unit letter, item index and separator.
#pragma once

#include <string>

// Appends the formatted value of the mark to `out`. The name keeps its "&"; the format is "*"
// for none. A format is only flags, width and precision ("-+ #0", digits, a point and digits);
// anything else is taken as "*", and widths and precisions are held to 3999.
void format_value(const std::string& name, const std::string& format, const std::string& separator,
                  const char* zone, int toolpath, int index, std::string& out);
