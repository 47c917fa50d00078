// The post-processor list and composite post-processing.
//
// Post-processor list file (text): one entry a line, "name file :comment" (the name and the file
// are the first two words, the comment everything after the first ":"); blank lines and lines
// without ":" are skipped. The same text form is a toolpath's journal line 32 and record 4 of a
// composite record file.
//
// Composite record file <prefix><id>.inf (an information file; records are texts):
//   2   calculation state, "%d"          6   output name
//   3   toolpath list                    7   start point, "%f %f %f"
//   4   post-processor entry             37  option 1, 0, options 2 to 7, "%d %d %d %d %d %d %d %d"
//   38  option 8, "%d"                   39  the options text
// Its batch file <dir><prefix><id>.bat holds one line: call INTERPRETER PPCOMP id file, each word
// in double quotes. The entry named by a record is only used when the installation's list has it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

class ZMPP_ENTRY {
public:
    static constexpr std::size_t kNameSize = 20;
    static constexpr std::size_t kCommentSize = 80;
    static constexpr std::size_t kFileSize = 20;

    ZMPP_ENTRY() = default;
    // A text longer than its field leaves the entry empty (reported).
    ZMPP_ENTRY(const char* name, const char* comment, const char* file);
    virtual ~ZMPP_ENTRY() = default;

    // The other's texts, or empty ones.
    void CopyFrom(const ZMPP_ENTRY* other);
    const char* Name() const { return name_.c_str(); }
    const char* Comment() const { return comment_.c_str(); }
    const char* File() const { return file_.c_str(); }
    // 0, or -42 (reported, all three unchanged) when a text does not fit its field.
    int Set(const char* name, const char* comment, const char* file);

    // 1 when the text is an entry (not empty, holding ":", its words fitting): the entry takes it;
    // 0 otherwise, the entry unchanged.
    int Parse(const char* text);
    // "%s %s :%s" of name, file and comment.
    std::string Text() const;
    // The next non-empty line of the stream, parsed: 0, or 23 when it is no entry or there is none.
    int Read(std::FILE* stream);
    // The toolpath's journal line 32: 0, or 23 when missing or no entry.
    int ReadFromToolpath(int number);
    int WriteToToolpath(int number) const;

    int IsEmpty() const { return name_.empty() ? 1 : 0; }
    int Equals(const ZMPP_ENTRY* other) const;

private:
    std::string name_;     // the post-processor command word
    std::string comment_;
    std::string file_;     // the post-processor's data file
};

class ZMPP_LIST {
public:
    ZMPP_LIST() = default;
    explicit ZMPP_LIST(const ZMPP_LIST* other) { CopyFrom(other); }
    virtual ~ZMPP_LIST() = default;

    void CopyFrom(const ZMPP_LIST* other);
    // The list file (without a path: the one named by zone text record 53, else PPLIST, along
    // ?PP): 0, or 7 when it cannot be opened (the list empty).
    int Load(const char* path = nullptr);
    // Zone text record 53 := the list file's base name: 0, or 23.
    int TVKSave() const;

    const std::vector<ZMPP_ENTRY>& Entries() const { return entries_; }
    const ZMPP_ENTRY* First() const { return entries_.empty() ? nullptr : &entries_.front(); }
    const char* FileName() const { return path_.c_str(); }
    int Flags() const { return flags_; }
    // The entry of the list with the same name and file, or null.
    const ZMPP_ENTRY* Find(const ZMPP_ENTRY& entry) const;

private:
    std::vector<ZMPP_ENTRY> entries_;
    std::string path_;  // the list file
    int flags_ = 0;     // 1 | 2 once loaded
};

// The post-processing options: start point, eight option integers and a text.
struct PP_OPTIONS {
    static constexpr std::size_t kTextSize = 40;
    float x = 0, y = 0, z = 0;
    std::array<int, 8> options{};
    std::string text;
    // 0, or -42 (reported) for a text longer than its field.
    int SetText(const char* value);

    // The record texts: "%f %f %f" of the start point; option 1, 0, options 2 to 7; option 8.
    std::string StartText() const;
    std::string OptionsText() const;
    std::string Option8Text() const;
    // Their reading back; a text that does not read leaves the options as they are.
    void ReadStart(const std::string& text);
    void ReadOptions(const std::string& text);
    void ReadOption8(const std::string& text);
};

class PPCOMP_INFO {
public:
    static constexpr std::size_t kToolpathListSize = 2000;
    static constexpr std::size_t kNameSize = 256;
    // The longest text an information-file record holds.
    static constexpr std::size_t kRecordMax = 239;

    PPCOMP_INFO() = default;
    explicit PPCOMP_INFO(const PPCOMP_INFO* other) { CopyFrom(other); }
    void CopyFrom(const PPCOMP_INFO* other);

    const char* ToolpathList() const { return toolpaths_.c_str(); }
    // 0, or -42 (reported) when the list does not fit a record.
    int SetToolpathList(const char* list);
    const char* Name() const { return name_.c_str(); }
    int SetName(const char* name);
    const ZMPP_ENTRY& PpEntry() const { return entry_; }
    void SetPpEntry(const ZMPP_ENTRY* entry) { entry_.CopyFrom(entry); }

    // The record file of the id: 0, or 23 (shown as a critical error).
    int Read(int id);
    // Writes the record file, then the batch file with the entry the installed list has: 0 or 23.
    int Write(int id, const ZMPP_LIST& installed);
    // 0; 7 when the batch file cannot be created; 23 without a directory, with an entry of no file
    // or one the installed list does not have, or a word that cannot be quoted.
    int WriteBatch(int id, const ZMPP_LIST& installed) const;

    // Record 2: its integer, 998 when missing; stored as "%d".
    static int ReadState(int id);
    static int StoreState(int id, int state);

    PP_OPTIONS options;

private:
    std::string toolpaths_;
    std::string name_;
    ZMPP_ENTRY entry_;
};

// The word in double quotes for a batch line; false (reported) when it holds a double quote or a
// control character, which no batch word can carry.
bool batch_word(const std::string& text, std::string& word);
// True when the text can be put in double quotes as one word of a command line.
bool quotable_word(const std::string& text);

// The question of a critical error in a composite record file: 1 ABORT (the program ends with
// exit code 1), 0 IGNORE. The GUI installs its message box; the default reports and ignores.
using ppcomp_question_fn = int (*)(const char* text);
void ppcomp_set_question(ppcomp_question_fn question);
// "Critical error in file %s", asked.
void ppcomp_critical_error(const char* path);
// Back to the default question (tests).
void ppcomp_reset();
