// The narrow face the kit needs of a screen: cell metrics, text measures, the font table,
// the palette and the bell. Real displays plug in behind it; UI_NULL_DISPLAY serves tests.
#pragma once

#include <array>
#include <string>

namespace zkit {

// Colours of the 16-colour palette.
enum : int {
    BLACK = 0, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
    DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE,
};

// Number of entries of the font table: 0 to 2 replaceable, 3 the fixed font.
inline constexpr int kFontCount = 4;
inline constexpr int FNT_FIXED_FONT = 3;

// Description of a screen font.
struct UI_FONT {
    int height = 0;          // character height in pixels
    int width = 0;           // average character width in pixels (0: the display's choice)
    int escapement = 0;      // angle of the text line, tenths of a degree
    int orientation = 0;     // angle of each character, tenths of a degree
    int weight = 400;        // 400 normal, 700 bold
    int italic = 0;
    int underline = 0;
    int strikeOut = 0;
    int charSet = 0;
    int outPrecision = 0;
    int clipPrecision = 0;
    int quality = 0;
    int pitchAndFamily = 0;  // low bits: pitch (1 fixed, 2 variable); high bits: family
    std::string faceName;    // at most 31 characters
};

// What the display measures of a font.
struct UI_FONT_METRICS {
    int averageWidth = 0;    // average character width in pixels
    int height = 0;          // text height in pixels
    int weight = 0;
};

class UI_DISPLAY {
public:
    explicit UI_DISPLAY(bool textMode) : isText(textMode) {}
    virtual ~UI_DISPLAY() = default;
    UI_DISPLAY(const UI_DISPLAY&) = delete;
    UI_DISPLAY& operator=(const UI_DISPLAY&) = delete;

    // Text width and height in pixels as drawn in a font of the table.
    virtual int TextWidth(const std::string& text, int font) const = 0;
    virtual int TextHeight(const std::string& text, int font) const = 0;
    // Metrics of a font as this display would draw it.
    virtual UI_FONT_METRICS MeasureFont(const UI_FONT& font) const = 0;
    virtual void Beep() = 0;

    // The font table; numbers outside it give font 0.
    const UI_FONT& Font(int number) const;
    void SetFont(int number, UI_FONT font);

    const bool isText;       // a character display: one cell is one character
    int cellWidth = 1;       // pixels
    int cellHeight = 1;
    int preSpace = 0;        // pixels above a line of text
    int postSpace = 0;       // pixels below a line of text
    int columns = 80;        // screen size in cells
    int lines = 25;

protected:
    std::array<UI_FONT, kFontCount> fonts_;
};

// A display that draws nothing: fixed metrics, measures by character count, counts beeps.
class UI_NULL_DISPLAY final : public UI_DISPLAY {
public:
    enum class Mode { Text, Graphics };
    explicit UI_NULL_DISPLAY(Mode mode = Mode::Graphics);

    int TextWidth(const std::string& text, int font) const override;
    int TextHeight(const std::string& text, int font) const override;
    UI_FONT_METRICS MeasureFont(const UI_FONT& font) const override;
    void Beep() override { ++beeps; }

    int beeps = 0;           // number of Beep calls
};

// A display of character cells (the terminal, an X window of cells): a text takes one cell per
// character and one line; the kit lays its windows out in cells.
class UI_CELL_DISPLAY : public UI_DISPLAY {
public:
    UI_CELL_DISPLAY() : UI_DISPLAY(true) {}

    // Texts are Latin-1 or ASCII: one cell per character.
    int TextWidth(const std::string& text, int font) const override;
    int TextHeight(const std::string& text, int font) const override;
    UI_FONT_METRICS MeasureFont(const UI_FONT& font) const override;
};

// The display the kit's objects use; null until the application sets one.
UI_DISPLAY* current_display();
void set_current_display(UI_DISPLAY* display);

}  // namespace zkit
