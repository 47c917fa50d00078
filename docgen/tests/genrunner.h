// Templates evaluated with the variables the test set, for the tests of the commands.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "docgen/genrun.h"
#include "docgen/genstate.h"
#include "docgen/tests/genfixture.h"

namespace gentest {

// The text the template generates, with LF line ends; "!" when the evaluation fails. The variables
// stay as the template left them, a failed evaluation's too.
inline std::string run_kept(const std::string& templ, const std::string& zone) {
    gen_state().in_context = true;
    gen_state().predefined_built = true;
    std::vector<char> buffer(16000, 'x');
    geninfo_text_to_buffer(templ.c_str(), zone.c_str(), buffer.data(), static_cast<int>(buffer.size()));
    gen_state().in_context = false;
    if (!geninfo_last_error().empty()) return "!";
    std::string out;
    for (const char* p = buffer.data(); *p; ++p)
        if (*p != '\r') out += *p;
    return out;
}

// A silent generator over an empty work zone, with UNIX line ends.
struct Commands : Generator {
    Commands() {
        gen_state().silent = 1;
        set_user_variable("FILE_TYPE", texts({"UNIX"}), VAR_TEMPLATE);
    }
    std::string run(const std::string& templ) { return run_kept(templ, zone); }
    // The failure report of the template; empty when it runs.
    std::string error_of(const std::string& templ) {
        run(templ);
        return geninfo_last_error();
    }
    // Each line fails with a report that holds the text.
    void expect_errors(const std::vector<std::pair<std::string, std::string>>& cases) {
        for (const auto& [line, text] : cases) {
            SCOPED_TRACE(line);
            EXPECT_NE(error_of(line + "\n").find(text), std::string::npos) << geninfo_last_error();
        }
    }
    gen_value value(const char* name) {
        gen_value v;
        GetUserVariable(name, gen_state().current_toolpath, v);
        return v;
    }
    void set(const char* name, const gen_value& v) { set_user_variable(name, v, VAR_TEMPLATE); }
};

}  // namespace gentest
