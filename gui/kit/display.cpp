/*
 * Holds the current display pointer, the font table access and the text measures of the two
 * displays that need no real font. The null display measures by character count times a font width
 * in graphics mode, and by cells in text mode. The cell display counts one cell per character
 * whatever the font.
 */
#include "gui/kit/display.h"

#include <algorithm>

namespace zkit {

namespace {
// Not owned: whoever sets a display must keep it alive while it is current, or set another or null
// first.
UI_DISPLAY* active_display = nullptr;

// Width of a font when it leaves the choice to the display: about half its height.
int average_width(const UI_FONT& font) {
    if (font.width > 0) return font.width;
    // Height 14 gives 7; the lower bound keeps a height of 0 or 1 from giving width 0.
    return std::max(1, font.height / 2);
}
}  // namespace

UI_DISPLAY* current_display() { return active_display; }
void set_current_display(UI_DISPLAY* display) { active_display = display; }

const UI_FONT& UI_DISPLAY::Font(int number) const {
    return fonts_[number >= 0 && number < kFontCount ? number : 0];
}

void UI_DISPLAY::SetFont(int number, UI_FONT font) {
    // Numbers outside the table are ignored here, whereas Font answers them with entry 0.
    if (number >= 0 && number < kFontCount) fonts_[number] = std::move(font);
}

UI_NULL_DISPLAY::UI_NULL_DISPLAY(Mode mode) : UI_DISPLAY(mode == Mode::Text) {
    UI_FONT normal;
    normal.height = isText ? 1 : 14;
    normal.width = isText ? 1 : 7;
    normal.pitchAndFamily = 2;
    normal.faceName = "System";
    for (int i = 0; i < kFontCount; ++i) fonts_[i] = normal;
    fonts_[FNT_FIXED_FONT].pitchAndFamily = 1;
    fonts_[FNT_FIXED_FONT].faceName = "Fixed";
    if (!isText) {
        cellWidth = 8;
        cellHeight = 20;
        preSpace = 2;
        postSpace = 2;
    }
}

int UI_NULL_DISPLAY::TextWidth(const std::string& text, int font) const {
    // In graphics mode five characters in the initial font measure 5 * 7 = 35 pixels.
    return static_cast<int>(text.size()) * (isText ? 1 : average_width(Font(font)));
}

int UI_NULL_DISPLAY::TextHeight(const std::string&, int font) const {
    return isText ? 1 : Font(font).height;
}

UI_FONT_METRICS UI_NULL_DISPLAY::MeasureFont(const UI_FONT& font) const {
    if (isText) return {1, 1, font.weight};
    return {average_width(font), font.height, font.weight};
}

int UI_CELL_DISPLAY::TextWidth(const std::string& text, int) const { return static_cast<int>(text.size()); }

int UI_CELL_DISPLAY::TextHeight(const std::string&, int) const { return 1; }

UI_FONT_METRICS UI_CELL_DISPLAY::MeasureFont(const UI_FONT& font) const { return {1, 1, font.weight}; }

}  // namespace zkit
