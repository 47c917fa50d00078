// A generator that writes PostScript documents into a fresh directory, and the tokens of a
// document after its procedure library, for the tests of the PostScript layers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "docgen/genhpgl.h"
#include "docgen/genps.h"
#include "docgen/genpsdata.h"
#include "docgen/genrun.h"
#include "docgen/tests/genfixture.h"

namespace pstest {

struct Document : gentest::Generator {
    Document() {
        reset_ps_output();
        reset_psdata_table();
        reset_hpgl_state();
        gen_state().silent = 1;
    }
    ~Document() override {
        reset_ps_output();
        reset_psdata_table();
        reset_hpgl_state();
    }
    // Runs the template with `out` as its output path (the default document); the entry's result.
    int run(const std::string& templ) {
        gen_state().in_context = true;  // keeps the variables the test set
        gen_state().predefined_built = true;
        const int result = geninfo_text(templ.c_str(), zone.c_str(), out.c_str());
        gen_state().in_context = false;
        return result;
    }
    // The document's text after the 80 Portrait that ends its head, each run of blanks and line
    // feeds outside a text operand as one blank.
    std::string body() const {
        const std::string text = testkit::read_file(out);
        const std::size_t head = text.find("80 Portrait");
        if (head == std::string::npos) return "<no head>";
        std::string joined;
        int depth = 0;
        bool gap = false;
        for (std::size_t i = head + 11; i < text.size(); ++i) {
            const char c = text[i];
            if (depth == 0 && (c == ' ' || c == '\n')) {
                gap = true;
                continue;
            }
            if (gap && !joined.empty()) joined += ' ';
            gap = false;
            joined += c;
            if (c == '\\' && depth > 0 && i + 1 < text.size()) joined += text[++i];
            else if (c == '(') ++depth;
            else if (c == ')' && depth > 0) --depth;
        }
        return joined;
    }
    void set(const char* name, const gen_value& v) { set_user_variable(name, v, VAR_TEMPLATE); }
    testkit::TempDir output_dir;
    std::string out = output_dir.file("out.ps");
};

}  // namespace pstest
