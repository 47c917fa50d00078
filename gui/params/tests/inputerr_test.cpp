/*
 * Checks how the errors of a parameter group are worded, collected and shown to the user. A test
 * puts a function into the static ErrorsHandler::add and sends PGA_VALIDATE to the group, whose
 * answer is the error list. That list goes to ShowParameterErrors, while queued input plays the
 * user's part. The list outlives a validation, so loops over cases clear it after each round.
 */
#include "gui/params/inputerr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/params/pg.h"
#include "model/toolpath.h"
#include "paramtest.h"

namespace {

using namespace zkit;

// The numbers 50, 2 and 3 are what group() and field() look up. ERR_FIRST and ERR_SECOND are also
// the text keys that give the labels Depth and Height.
const char* const kWindows = R"(
window TEST_WINDOW size=40,8 {
  object 1
  object 3512 id=50 name=G_ERRORS at=1,1 size=30,4 text="Errors" {
    object 3503 id=2 name=ERR_FIRST at=1,0 width=10
    object 3503 id=3 name=ERR_SECOND at=1,1 width=10
  }
}
)";

// Validating appends the errors the test asks for.
class ErrorsHandler final : public PG_HANDLER {
public:
    // Calling an empty std::function throws, so `add` is tested first; other codes pass without
    // effect.
    void* Handle(PG& group, int code, void*) override {
        if (code == PGA_VALIDATE && add) add(group);
        return nullptr;
    }
    static std::function<void(PG&)> add;
};
std::function<void(PG&)> ErrorsHandler::add;

struct ErrorWindow : paramtest::ParamTest {
    ErrorWindow() {
        AddTexts("[WIN_TP_PARAMETERS]\nERR_FIRST = Depth\nERR_SECOND = Height\nDEPTH_NEGATIVE = The depth is negative\n");
        UseWindows(kWindows);
        window = std::make_unique<DTUI_WINDOW>("TEST_WINDOW", "WIN_TP_PARAMETERS", DTW_WARN_ON_LOAD_ERROR);
    }
    // The stored function may capture this fixture, so it must not outlive it in the static
    // member.
    ~ErrorWindow() override { ErrorsHandler::add = nullptr; }

    // The global list after validating the test group with the errors added by `add`.
    const INPUT_ERROR_LIST* Validate(std::function<void(PG&)> add) {
        ErrorsHandler::add = std::move(add);
        TOOLPATH_RECORD record;
        return static_cast<const INPUT_ERROR_LIST*>(group().Information(PGA_VALIDATE, &record));
    }
    PG& group() { return *dynamic_cast<PG*>(window->Get(50)); }
    UI_WINDOW_OBJECT* field(int number) { return window->Get(number); }

    // Declared before `window`: the handler is registered before the constructor body creates the
    // window, and stays so until the window is destroyed.
    ScopedPgHandler handlers{"G_ERRORS", [] { return std::unique_ptr<PG_HANDLER>(std::make_unique<ErrorsHandler>()); }};
    std::unique_ptr<DTUI_WINDOW> window;
};

TEST_F(ErrorWindow, TheTextsOfTheThreeKindsOfError) {
    // A factor of 2 is written as "2.0 *" and a factor of 0 is left out. The text "=<" is no known
    // comparison and reads "is not valid", while the number 6 reads "?". A final 0 in AddError
    // takes the text as it stands instead of looking it up, and 120 characters are cut to 99.
    const struct {
        std::function<void(PG&)> add;
        const char* text;
    } cases[] = {
        {[this](PG& g) { g.AddLimitError(3, field(2), ComparisonCode("<"), 0.001, 0); }, "Depth is less than  0.001000"},
        {[this](PG& g) { g.AddCompareError(3, field(2), ComparisonCode(">"), field(3), 2); },
         "Depth is greater than 2.0 *  Height"},
        {[this](PG& g) { g.AddCompareError(2, field(2), ComparisonCode(">="), field(3), 0); },
         "Depth is not less than  Height"},
        {[this](PG& g) { g.AddLimitError(3, field(3), ComparisonCode("=<"), 5, 0); }, "Height is not valid  5.000000"},
        {[this](PG& g) { g.AddLimitError(3, field(3), 6, 5, 0); }, "Height ?  5.000000"},
        {[this](PG& g) { g.AddError(3, "DEPTH_NEGATIVE", field(2)); }, "The depth is negative"},
        {[this](PG& g) { g.AddError(2, "DEPTH_NEGATIVE", field(2), 0); }, "DEPTH_NEGATIVE"},
        {[](PG& g) { g.AddError(2, std::string(120, 'x').c_str(), nullptr, 0); }, nullptr},
    };
    for (const auto& c : cases) {
        const INPUT_ERROR_LIST* list = Validate(c.add);
        ASSERT_EQ(list->Count(), 1);
        EXPECT_EQ(list->First()->text, c.text ? c.text : std::string(99, 'x'));
        ClearErrors();
    }
    const struct {
        const char* text;
        int code;
    } codes[] = {{"<", 1}, {"<=", 2}, {"==", 3}, {">=", 4}, {">", 5}, {"=", 7}, {"", 7}};
    for (const auto& c : codes) EXPECT_EQ(ComparisonCode(c.text), c.code) << c.text;
}

TEST_F(ErrorWindow, AnErrorHoldsItsFieldsInOrderAndTenAtMost) {
    INPUT_ERROR compared(3, field(2), CMP_GT, field(3), 0);
    EXPECT_EQ(compared.fields, (std::vector<UI_WINDOW_OBJECT*>{field(2), field(3)}));
    // The null widget takes no place: with eleven buttons added, the tenth and last entry is
    // buttons[9], and the eleventh button is dropped.
    INPUT_ERROR many(2, "many", nullptr);
    std::vector<std::unique_ptr<UIW_BUTTON>> buttons;
    for (int i = 0; i < 11; ++i) {
        buttons.push_back(std::make_unique<UIW_BUTTON>(0, 0, 2, "b"));
        many.AddWidget(buttons.back().get());
    }
    ASSERT_EQ(many.fields.size(), 10u);
    EXPECT_EQ(many.fields.back(), buttons[9].get());
}

TEST_F(ErrorWindow, WarningAndErrorShowTwoLinesAndOnlyReenter) {
    const INPUT_ERROR_LIST* list = Validate([this](PG& g) {
        g.AddError(2, "DEPTH_NEGATIVE", field(2));
        g.AddLimitError(3, field(3), CMP_LT, 1, 0);
    });
    auto errors = std::make_unique<ParameterErrorWindow>();
    ASSERT_EQ(errors->woStatus & WOS_READ_ERROR, 0u);
    UI_WINDOW_OBJECT* reenter = errors->Get(PEW_REENTER);
    UI_WINDOW_OBJECT* proceed = errors->Get(PEW_CONTINUE);
    // Runs while the window is being shown, when the lines have been filled from the list.
    env.input.Do([&] {
        UIW_VT_LIST* lines = errors->Lines();
        ASSERT_EQ(lines->Count(), 2);
        EXPECT_EQ(lines->Element(0)->text, "Warning: The depth is negative");
        EXPECT_EQ(lines->Element(1)->text, "Error: Height is less than  1.000000");
        EXPECT_TRUE(proceed->woFlags & WOF_NON_SELECTABLE);
        EXPECT_EQ(errors->text, "Parameter errors");
        EXPECT_EQ(reenter->text, "Re-enter");
    });
    // The click on the greyed CONTINUE has no effect, so the window stays open for the second
    // click, which returns the severity 3.
    env.input.Click(*proceed).Click(*reenter);
    EXPECT_EQ(ShowParameterErrors(errors, list, 1), 3);
    EXPECT_EQ(errors->WorstSeverity(), 3);
    EXPECT_EQ(env.input.Pending(), 0);
}

TEST_F(ErrorWindow, WarningsOnlyMayContinue) {
    const struct {
        bool close;   // closed instead of choosing CONTINUE
        int result;
    } cases[] = {{false, 1}, {true, 2}};
    for (const auto& c : cases) {
        const INPUT_ERROR_LIST* list = Validate([this](PG& g) { g.AddError(2, "DEPTH_NEGATIVE", field(2)); });
        // Starts empty and is filled by ShowParameterErrors, so the button can only be looked up
        // inside Do, once the window exists.
        std::unique_ptr<ParameterErrorWindow> errors;
        if (c.close) env.input.Send(S_CLOSE);
        else env.input.Do([&] { env.input.Click(*errors->Get(PEW_CONTINUE)); });
        EXPECT_EQ(ShowParameterErrors(errors, list, 1), c.result) << c.close;
        ASSERT_NE(errors, nullptr);
        EXPECT_FALSE(errors->Get(PEW_CONTINUE)->woFlags & WOF_NON_SELECTABLE);
        EXPECT_EQ(ShowParameterErrors(errors, list, 0), 2) << "not interactive: the worst severity";
        ClearErrors();
    }
}

TEST_F(ErrorWindow, NoErrorShowsNoWindowAndTakesAShownOneOff) {
    std::unique_ptr<ParameterErrorWindow> errors;
    EXPECT_EQ(ShowParameterErrors(errors, &input_error_list(), 1), 1);
    EXPECT_EQ(ShowParameterErrors(errors, nullptr, 1), 1);
    EXPECT_EQ(errors, nullptr);

    errors = std::make_unique<ParameterErrorWindow>();
    // The call below takes the window off the screen but leaves it owned by `errors`, which is
    // still used afterwards.
    env.windows.Add(errors.get());
    EXPECT_EQ(ShowParameterErrors(errors, &input_error_list(), 1), 1);
    EXPECT_FALSE(env.windows.Holds(errors.get()));
    EXPECT_STREQ(errors->SeverityText(4), "<?}");
}

}  // namespace
