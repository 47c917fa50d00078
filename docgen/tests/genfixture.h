// Values, a fresh generator state and the failure pair of a call, for the generator's tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "docgen/genstate.h"
#include "docgen/genvars.h"
#include "model/tpvars.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace gentest {

inline gen_value ints(std::initializer_list<int> items, int type = 3) {
    gen_value v;
    v.type = type;
    v.ints = items;
    v.count = static_cast<int>(v.ints.size()) / (type == 15 ? 2 : 1);
    return v;
}

inline gen_value reals(int type, std::initializer_list<float> items) {
    gen_value v;
    v.type = type;
    v.reals = items;
    v.count = static_cast<int>(v.reals.size()) / (type >= 5 && type <= 7 ? 3 : 1);
    return v;
}

inline gen_value texts(std::initializer_list<const char*> items) {
    gen_value v;
    v.type = 4;
    for (const char* t : items) v.texts.emplace_back(t);
    v.count = static_cast<int>(v.texts.size());
    return v;
}

// One surface: NAME, ALLOW, then TYPE, STATUS, FORMAT and COLOUR.
inline gen_value surface(const char* name, float allow, std::initializer_list<int> numbers) {
    gen_value v;
    v.type = 14;
    v.count = 1;
    v.texts = {name};
    v.reals = {allow};
    v.ints = numbers;
    return v;
}

// One ppercage: the reals XMIN XMAX YMIN YMAX ZMIN ZMAX, then TYPE.
inline gen_value ppercage(std::initializer_list<float> bounds, int type) {
    gen_value v;
    v.type = 13;
    v.count = 1;
    v.reals = bounds;
    v.ints = {type};
    return v;
}

// The (code, detail) the call fails with; (0, 0) when it does not fail.
inline std::pair<int, int> failure_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const geninfo_failure& f) {
        return {f.code, f.detail};
    }
    return {0, 0};
}

// A fresh generator over an empty work zone, with the predefined variables created.
struct Generator : testing::Test {
    Generator() {
        reset_geninfo_state_for_tests();
        reset_tp_vars_for_tests();
        gen_state().zone_dir = zone + "/";
        init_predefined_variables();
    }
    ~Generator() override {
        reset_geninfo_state_for_tests();
        reset_tp_vars_for_tests();
    }
    testkit::InstallTree install;
    testkit::TempDir dir;
    std::string zone = dir.str();
    testkit::ScopedEnv tvkzone{"TVKZONE", zone.c_str()};
};

}  // namespace gentest
