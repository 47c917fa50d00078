// The installation's sample PostScript template, rendered to a PDF with Ghostscript and its first
// page looked at as a picture. The document, the PDF and a PNG of the page stay in the test's
// output folder (docgen/output/ of the build tree) for a person to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "docgen/tests/psfixture.h"
#include "foundation/wsystem.h"

namespace {

namespace fs = std::filesystem;

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (fs::path(dir.empty() ? "." : dir) / name).string();
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// A binary PGM: its width, height and one gray byte per pixel.
struct Gray {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    bool dark(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && pixels[static_cast<std::size_t>(y) * width + x] < 128;
    }
};

Gray read_pgm(const std::string& path) {
    const std::string data = testkit::read_file(path);
    Gray g;
    std::size_t p = 0;
    auto number = [&]() {
        while (p < data.size() && (std::isspace(static_cast<unsigned char>(data[p])) || data[p] == '#')) {
            if (data[p] == '#') p = data.find('\n', p);
            else ++p;
        }
        int n = 0;
        while (p < data.size() && std::isdigit(static_cast<unsigned char>(data[p]))) n = n * 10 + (data[p++] - '0');
        return n;
    };
    if (data.compare(0, 2, "P5") != 0) return g;
    p = 2;
    g.width = number();
    g.height = number();
    if (number() != 255) return Gray();
    ++p;
    if (data.size() - p < static_cast<std::size_t>(g.width) * g.height) return Gray();
    g.pixels.assign(data.begin() + static_cast<long>(p), data.end());
    return g;
}

// The page grid of the procedure library: A4 in points, 36-point margins, 80 columns of a
// monospaced font whose lines are twice as tall as a column is wide.
constexpr double kScale = 2.0;  // pixels per point at 144 dpi
constexpr double kColumn = 523.0 / 80;
constexpr double kLine = 2 * kColumn;
double x_of(double column) { return (36 + (column - 1) * kColumn) * kScale; }
double y_of(double point_y) { return (842 - point_y) * kScale; }
double line_top(double line) { return 806 - (line - 1) * kLine; }

int dark_in(const Gray& g, double x1, double y1, double x2, double y2) {
    int n = 0;
    for (int y = static_cast<int>(y1); y < static_cast<int>(y2); ++y)
        for (int x = static_cast<int>(x1); x < static_cast<int>(x2); ++x) n += g.dark(x, y);
    return n;
}

bool dark_near(const Gray& g, double x, double y) { return dark_in(g, x - 2, y - 2, x + 3, y + 3) > 0; }

struct PsSample : pstest::Document {};

TEST_F(PsSample, RendersToAPdfWhoseFirstPageShowsTheTableAndTheDrawing) {
    const fs::path folder = fs::path(testkit::binary_dir()) / "docgen" / "output";
    fs::create_directories(folder);
    const std::string ps = (folder / "pssample.ps").string(), pdf = (folder / "pssample.pdf").string();
    const std::string pgm = output_dir.file("page1.pgm"), png = (folder / "pssample-page1.png").string();
    ASSERT_GE(geninfo_file(install.file("gendoc/pssample.txt").c_str(), zone.c_str(), ps.c_str()), 0)
        << geninfo_last_error();
    EXPECT_NE(testkit::read_file(ps).find("30 12 NGBegin"), std::string::npos);

    const std::string gs = find_program("gs");
    if (gs.empty()) GTEST_SKIP() << "Ghostscript (gs) is not installed: the sample document is not rendered";
    const std::vector<std::string> quiet = {gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"};
    auto run_gs = [&](std::vector<std::string> options) {
        std::vector<std::string> argv = quiet;
        argv.insert(argv.end(), options.begin(), options.end());
        return tvk::run_and_wait(argv);
    };
    ASSERT_EQ(run_gs({"-sDEVICE=pdfwrite", "-sOutputFile=" + pdf, ps}), 0);
    EXPECT_EQ(testkit::read_file(pdf).compare(0, 5, "%PDF-"), 0);
    for (const auto& [device, file] : {std::pair{"pgmraw", pgm}, std::pair{"pnggray", png}})
        ASSERT_EQ(run_gs({std::string("-sDEVICE=") + device, "-r144", "-dFirstPage=1", "-dLastPage=1",
                          "-sOutputFile=" + file, pdf}),
                  0);

    const Gray page = read_pgm(pgm);
    ASSERT_EQ(page.width, 1190);
    ASSERT_EQ(page.height, 1684);
    EXPECT_GT(dark_in(page, 0, 0, page.width, page.height), 2000) << "the page is blank";

    // The title on line 1, the caption centred on line 22.
    EXPECT_GT(dark_in(page, x_of(1), y_of(line_top(1)), x_of(11), y_of(line_top(2))), 40);
    EXPECT_GT(dark_in(page, x_of(10), y_of(line_top(22)), x_of(20), y_of(line_top(23))), 40);

    // The rule of line 3 runs the width of the table: some row near its middle is dark throughout.
    const double rule_row = y_of(line_top(3) - kLine / 2);
    int longest = 0;
    for (int y = static_cast<int>(rule_row) - 3; y <= static_cast<int>(rule_row) + 3; ++y)
        longest = std::max(longest, dark_in(page, x_of(1) + 2, y, x_of(39) - 2, y + 1));
    EXPECT_GE(longest, static_cast<int>((x_of(39) - x_of(1) - 4) * 0.95));

    // The column separator in the middle of column 1 runs the height of the header line.
    const double separator_x = x_of(1.5);
    int tallest = 0;
    for (int x = static_cast<int>(separator_x) - 2; x <= static_cast<int>(separator_x) + 2; ++x)
        tallest = std::max(tallest, dark_in(page, x, y_of(line_top(4)) + 2, x + 1, y_of(line_top(5)) - 2));
    EXPECT_GE(tallest, static_cast<int>(kLine * kScale * 0.8));

    // The drawing: a frame with its diagonals in the cell of 30 columns and 12 lines at line 10.
    const double cell_top = line_top(10), x0 = 36 + 0.05 * 30 * kColumn, w = 0.9 * 30 * kColumn;
    const double y0 = cell_top - 0.95 * 12 * kLine, h = 0.9 * 12 * kLine;
    for (double t : {0.2, 0.4, 0.6, 0.8}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(dark_near(page, (x0 + t * w) * kScale, y_of(y0 + t * h)));
        EXPECT_TRUE(dark_near(page, (x0 + t * w) * kScale, y_of(y0 + (1 - t) * h)));
        EXPECT_TRUE(dark_near(page, x0 * kScale, y_of(y0 + t * h)));
        EXPECT_TRUE(dark_near(page, (x0 + t * w) * kScale, y_of(y0 + h)));
    }
    // Nothing is drawn right of the drawing.
    EXPECT_EQ(dark_in(page, x_of(45), y_of(line_top(11)), x_of(78), y_of(line_top(21))), 0);
}

}  // namespace
