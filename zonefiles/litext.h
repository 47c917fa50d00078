// The language text tables texte and textg of the installation, "?TXT/texte.$TVKLANG" and
// "?TXT/textg.$TVKLANG": up to 400 entries each, entry k from line k. Each table is loaded once per
// process; a missing file leaves it empty and is not looked for again.
#pragma once

#include <string>

namespace tvk {

// One entry of a language text table.
struct LanguageText {
    std::string text;  // columns 1 to 70, blank-padded to 70
    int length = 0;    // the characters that count: the length field, else the text without trailing blanks
};

void load_texts();  // the texte table
void load_textg();  // the textg table

// Entry k (from 1) of the table, loading it first; an empty entry (length 0) when it has none.
LanguageText texte_entry(int k);
LanguageText textg_entry(int k);

// Forgets both tables, so that the next use loads them again (tests).
void reset_language_texts();

}  // namespace tvk
