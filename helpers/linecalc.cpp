#include "helpers/linecalc.h"
#include "foundation/modstate.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
// The calculator's state, reset by every evaluation.
struct CalcState {
    const char* text = "";        // the text being evaluated
    const char* position = "";    // where the lexer reads next
    const char* tokenStart = "";  // where the last token began
    int token = CALC_END;         // the current token
    double number = 0.0;          // value of the last number token
    int errors = 0;               // errors counted since the evaluation began
    bool trace = false;           // print each error
};
CalcState calc;

bool is_operator(char c) { return c && std::strchr("()*+-/=", c); }

// The digits after the point add digit x f, f starting at the single-precision 0.1 and divided by
// 10 after each digit in single precision: fields hold floats, and values compare as they did.
double read_number() {
    double value = 0.0;
    const char*& p = calc.position;
    while (std::isdigit(static_cast<unsigned char>(*p))) value = value * 10 + (*p++ - '0');
    if (*p == '.') {
        ++p;
        float f = 0.1f;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            value += (*p++ - '0') * static_cast<double>(f);
            f /= 10;
        }
    }
    return value;
}
}  // namespace

void line_calc_reset() { calc = CalcState{}; }

void calc_error(const char* message) {
    ++calc.errors;
    if (calc.trace) std::printf("error: %s\n", message);
}

int next_token() {
    if (calc.errors) return CALC_STOP;
    while (std::isspace(static_cast<unsigned char>(*calc.position))) ++calc.position;
    calc.tokenStart = calc.position;
    const char c = *calc.position;
    if (!c) return CALC_END;
    if (is_operator(c)) {
        ++calc.position;
        return c;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
        calc.number = read_number();
        return CALC_NUMBER;
    }
    calc_error("bad token");
    return CALC_BAD;
}

void push_back_token() { calc.position = calc.tokenStart; }

double prim() {
    switch (calc.token) {
    case CALC_NUMBER: {
        const double value = calc.number;
        calc.token = next_token();
        // Two numbers in a row are added: "2 3" is 5.
        if (calc.token == CALC_NUMBER) {
            calc.token = '+';
            push_back_token();
        }
        return value;
    }
    case '(': {
        calc.token = next_token();
        const double value = expr();
        if (calc.token != ')') {
            calc_error(") expected");
            calc.token = CALC_STOP;
            return 999;
        }
        calc.token = next_token();
        return value;
    }
    case '-':
        calc.token = next_token();
        return -prim();
    case CALC_END:
        calc_error("unexpected END");
        return -999;
    default: {
        const int token = calc.token;
        const std::string rest = calc.position;
        std::string message(rest.size() + 64, '\0');
        const int n = std::snprintf(message.data(), message.size(), "prim(%s): tok=%d (%c) unexpected", rest.c_str(),
                                    token, token > 31 && token < 127 ? token : ' ');
        message.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        calc_error(message.c_str());
        calc.token = CALC_STOP;
        return 999;
    }
    }
}

double term() {
    double value = prim();
    while (calc.token == '*' || calc.token == '/') {
        const int op = calc.token;
        calc.token = next_token();
        const double right = prim();
        if (op == '*') {
            value *= right;
        } else if (right == 0) {
            calc_error("divide by 0");
            calc.token = CALC_STOP;
            return 1e10;
        } else {
            value /= right;
        }
    }
    return value;
}

double expr() {
    double value = term();
    while (calc.token == '+' || calc.token == '-') {
        const int op = calc.token;
        calc.token = next_token();
        const double right = term();
        value = op == '+' ? value + right : value - right;
    }
    return value;
}

const char* line_calc(const char* text, double* value) {
    double result = 0.0;
    calc.errors = 0;
    calc.text = calc.position = calc.tokenStart = text ? text : "";
    calc.token = next_token();
    if (calc.token != CALC_END) result = expr();
    if (value) *value = result;
    // The value of a failed evaluation is whatever the parser produced; callers test for null.
    return calc.errors ? calc.position : nullptr;
}

namespace {
const bool state_registered =
    tvk::register_module_state("helpers/linecalc", line_calc_reset, tvk::ResetOrder::program);
}  // namespace
