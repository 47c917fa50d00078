#include "docgen/geneval.h"

#include "docgen/genstate.h"
#include "docgen/genvars.h"

// Until the evaluation loop is in, a text keeps its marks, as it does at EXPAND_LEVEL.
std::string expand_marks(const std::string& text, const char*) { return text; }

void expand_marks_into(const std::string& text, std::string& buffer, int size, const char*) {
    buffer = text;
    if (size >= 3 && static_cast<int>(buffer.size()) > size) buffer = buffer.substr(0, size - 3) + ">>>";
}

void upper_case(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void lower_case(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}
