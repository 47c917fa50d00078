// PostScript data items: the PSDATA command, the parsing of its definition, the table of numbered
// items of the open document, and the items that draw themselves in a cell of a page line (a text,
// a formatted real, a text expanded once or at every drawing, an HP-GL drawing).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The expansion of marks that the items use (expand_marks in the generator).
using psdata_expand_fn = std::string (*)(const std::string& text, const char* zone);

// Kind codes of the first word of a definition; 0 for a word that is none of them.
enum : int {
    PSD_LSTRING = 1, PSD_RSTRING, PSD_CSTRING, PSD_LREAL, PSD_RREAL, PSD_HPGL,
    PSD_LEVAL, PSD_REVAL, PSD_CEVAL, PSD_LSET, PSD_RSET, PSD_CSET,
};

// One item; the kinds derive from it (in genpsdata.cpp).
class PS_DATA {
public:
    explicit PS_DATA(int index_) : index(index_) {}
    virtual ~PS_DATA() = default;
    // Draws the item between the column of the opening mark and the column after the closing one.
    virtual void Render(int first, int last) const;
    int index;  // the number a page line refers to it by
};

// The words of a definition and the kind code of the first (upper-cased); 0 when it is no kind.
int psdata_parse(const std::string& text, int& count, std::vector<std::string>& words);
// Appends the item: 0, or -33 (no kind), -31 (too few arguments), -13 (an argument without a
// value), -42 (a text over 511 characters).
int psdata_create_item(int index, const std::string& text, const char* directory, psdata_expand_fn expand);

// The table: made empty with room for n items (n = 0 only releases it), full, grown by n.
void psdata_table_alloc(int n);
bool psdata_table_full();
void psdata_table_grow(int n);
int psdata_table_capacity();
int psdata_table_count();
// The first item with the index, or none.
const PS_DATA* psdata_find(int index);

// PSDATA index = KIND arguments
void eval_PSDATA(const std::string& line, std::size_t pos, const char* directory);

// Releases the table (tests).
void reset_psdata_table();
