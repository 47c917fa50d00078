// The line calculator: one-line arithmetic (+ - * /, parentheses, unary minus) that every numeric
// entry accepts instead of a plain number, and the document generator's SETOPER uses. Display-free.
// The calculator keeps its state process-wide and is not re-entrant.
#pragma once

// Token codes of next_token; the single characters ( ) * + - / = are their own code.
enum : int {
    CALC_NUMBER = 0,
    CALC_END = 1,
    CALC_BAD = 2,
    CALC_STOP = 3,   // every further token once an error was counted
};

// Evaluates the text into *value (0 first; a blank text gives 0). Null on success, else the place
// in the text where evaluation stopped. What follows a complete expression is not looked at.
const char* line_calc(const char* text, double* value);
// Counts an error; prints "error: %s\n" only while the trace switch is on (no operation turns it on).
void calc_error(const char* message);

// The lexer and the recursive-descent parser over the text that line_calc set.
int next_token();
void push_back_token();
double prim();
double term();
double expr();

// Forgets the text and clears the state and the trace switch (tests).
void line_calc_reset();
