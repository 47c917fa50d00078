// Console progress of the computation programs: a bar of up to 30 stars under a fixed scale.
#pragma once

namespace calc {

// Shows the bar for done out of total; done 0 prints the scale first. Call it with done 0 first, then
// with growing values.
void progress_bar(int total, int done);
// Ends the current console line: a carriage return, then a flush.
void end_console_line();
// Clears the console.
void clear_console();
// Forgets the stars already shown (tests).
void reset_progress_bar();

}  // namespace calc
