/*
 * Turns the font options of the command line into replaced display fonts. SetFonts parses each
 * option with its value and calls ReplaceFont, which merges the values with the old description,
 * installs the result and, for font 1, measures it again to set the layout cell. The display must
 * exist first, since ReplaceFont does nothing without one.
 */
#include "gui/toolkit/fonts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/tvkerr.h"
#include "gui/kit/display.h"
#include "gui/toolkit/fontapi.h"

int GetFontMetrics(int font, int* averageWidth, int* height, int* weight) {
    zkit::UI_DISPLAY* display = zkit::current_display();
    if (!display) return 1;
    TEXTMETRIC metrics;
    GetTextMetricsA(display, display->Font(font), &metrics);
    if (averageWidth) *averageWidth = metrics.tmAveCharWidth;
    if (height) *height = metrics.tmHeight;
    if (weight) *weight = metrics.tmWeight;
    return 0;
}

int ReplaceFont(int font, int width, int height, int weight, int pitchAndFamily, const char* faceName) {
    zkit::UI_DISPLAY* display = zkit::current_display();
    if (!display || font < 0 || font >= zkit::kFontCount) return 0;
    LOGFONT current;
    GetObjectA(display->Font(font), sizeof current, &current);
    // Size, weight, pitch and face come from the caller; the other fields carry over from the old
    // font, and so does the face when none is given.
    const HFONT replaced =
        CreateFontA(height, width, current.lfEscapement, current.lfOrientation, weight, current.lfItalic,
                    current.lfUnderline, current.lfStrikeOut, current.lfCharSet, current.lfOutPrecision,
                    current.lfClipPrecision, current.lfQuality, pitchAndFamily,
                    faceName && *faceName ? faceName : current.lfFaceName);

    std::printf("Font #%d\nh =%d\nw =%d\ne =%d\no =%d\nwt=%d\nit=%d\nul=%d\nsk=%d\ncs=%d\nop=%d\ncp=%d\nql=%d\npf=%d\n",
                font, current.lfHeight, current.lfWidth, current.lfEscapement, current.lfOrientation,
                current.lfWeight, current.lfItalic, current.lfUnderline, current.lfStrikeOut, current.lfCharSet,
                current.lfOutPrecision, current.lfClipPrecision, current.lfQuality, current.lfPitchAndFamily);
    std::printf("-> %d x %d x %d x %d\n", width, height, weight, pitchAndFamily);
    // Must come before the measuring below, because GetFontMetrics reads the font back from the
    // display.
    display->SetFont(font, replaced);

    // On a character display a cell stays one character whatever the font.
    if (font == 1 && !display->isText) {
        int average = 0, textHeight = 0, textWeight = 0;
        GetFontMetrics(1, &average, &textHeight, &textWeight);
        std::printf("Cells %d x %d -> ", display->cellWidth, display->cellHeight);
        display->cellWidth = average + 1;
        // The cell is a text line plus half a line rounded up, plus the display's spacing. With an
        // average width of 7 and a height of 15, the cell is 8 wide and 15 + 8 = 23 high before
        // the spacing.
        display->cellHeight = textHeight + (textHeight + 1) / 2 + display->preSpace + display->postSpace;
        std::printf("%d x %d (%d x %d) ", display->cellWidth, display->cellHeight, average, textHeight);
    }
    return 0;
}

int SetFonts(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        // Each test makes the next character readable: the prefix match ensures option[3], and a
        // digit there ensures option[4], which must be the end, so "-zf10" is not taken.
        if (!option || std::strncmp(option, "-zf", 3) != 0 || option[3] < '0' || option[3] > '2' || option[4])
            continue;
        if (i + 1 >= argc) break;  // an option without its value is ignored
        const char* value = argv[++i];
        int width = 0, height = 0, weight = 0, pitch = 0, at = 0;
        // %n records the offset after "@" and stays 0 if the scan stops earlier.
        // "8x16x400x49@Some_Face" gives 12 and the face "Some_Face"; without the "@" part the
        // current face is kept. Numbers that are not reached stay 0.
        std::sscanf(value, "%dx%dx%dx%d@%n", &width, &height, &weight, &pitch, &at);
        std::string face = at > 0 ? value + at : "";
        // Refused here because CreateFontA would silently cut the name. The value has already been
        // consumed, so the scan goes on with the argument after it.
        if (face.size() > static_cast<std::size_t>(kFaceNameLimit)) {
            tvk::report_error(("Font face name longer than 31 characters, option ignored: " + face).c_str());
            continue;
        }
        for (char& c : face)
            if (c == '_') c = ' ';
        ReplaceFont(option[3] - '0', width, height, weight, pitch, face.c_str());
    }
    return 0;
}
