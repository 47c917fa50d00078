// Message texts of the computation programs: message n is line n of a language text file. Each file
// is loaded into one process-wide table on its first use (at most 10 files and 1000 lines in all)
// and stays there; a file that is missing counts as loaded without lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace calc {

// Message n of "?TXT/textg.$TVKLANG" or "?TXT/texte.$TVKLANG": at most 70 characters, without its
// trailing blanks (its length is the message's length). A message the file does not have gives
// the text "No text in file "<name>" at line <n>", with "(file not found)" after the number on the
// call that tried to load a missing file.
std::string textg_message(int n);
std::string texte_message(int n);
// Message n of the named file.
std::string chtext(std::string_view name, int n);

// Reads the file (found along its path list) into lines of line_length characters, blank-padded;
// a line is read up to 128 characters. 0 when read; 1 when the file is missing; the open's error
// when it cannot be opened; -1 when it has more than max lines (lines then holds the first max).
int read_text_lines(std::string_view name, int line_length, int max, std::vector<std::string>& lines);
// read_text_lines on the name found along the CFG path list.
int read_config_text_lines(std::string_view name, int line_length, int max, std::vector<std::string>& lines);

// Empties the table and forgets the files and the two searched names (tests).
void reset_text_tables();

}  // namespace calc
