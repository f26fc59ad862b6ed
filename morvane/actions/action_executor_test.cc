/*
 * Checks that a container runs its actions one after another on one image, and that its copies
 * hold the same action objects. The text tests read kInput, run a container and compare the whole
 * written text, so a change to a section that no action names would show too. ProbeAction leaves
 * the image alone and counts into variables of the test.
 */
#include "morvane/actions/action_executor.h"

#include <gtest/gtest.h>

#include <regex>

#include "morvane/actions/action_test_util.h"

namespace morvane {

namespace {

using action_test::ImageOf;
using action_test::SectionOf;
using action_test::TextOf;
using action_test::Warnings;

constexpr std::string_view kInput =
    "; top\n"
    "[A]\n"
    "a=1\n"
    "\n"
    "; kept\n"
    "[Untouched]\n"
    "; note\n"
    "u = 1 \n";

TEST(ActionExecutorTest, EmptyContainerOnlyNormalizes) {
    auto image = ImageOf(kInput);
    ActionExecutorContainer().Run(*image);
    // The blank before the "=" of "u = 1 " is gone and the one at the end stays; the leading empty
    // line is what TextOf keeps after dropping three lines.
    EXPECT_EQ(TextOf(*image), "\n; top\n[A]\na=1\n\n; kept\n[Untouched]\n; note\nu= 1 \n");
}

TEST(ActionExecutorTest, ActionsRunInOrderWithoutPhases) {
    const std::string addToB =
        R"(<Section section_name="B"><Setting setting_name="b" setting_to="+" setting_value="2"/></Section>)";
    {
        SCOPED_TRACE("rename first");
        ActionExecutorContainer actions;
        actions.AddAction(std::make_unique<SectionRenameAction>("A", false, "B"));
        actions.AddAction(SectionOf(addToB));
        auto image = ImageOf(kInput);
        Warnings warnings;
        actions.Run(*image);
        EXPECT_EQ(TextOf(*image), "\n; top\n[B]\na=1\nb=2\n\n; kept\n[Untouched]\n; note\nu= 1 \n");
        EXPECT_EQ(warnings.Text(), "");
    }
    {
        SCOPED_TRACE("add first");
        ActionExecutorContainer actions;
        // [B] does not exist yet at this point, so the setting is dropped with a warning, and the
        // rename that follows still runs.
        actions.AddAction(SectionOf(addToB));
        actions.AddAction(std::make_unique<SectionRenameAction>("A", false, "B"));
        auto image = ImageOf(kInput);
        Warnings warnings;
        actions.Run(*image);
        EXPECT_EQ(TextOf(*image), "\n; top\n[B]\na=1\n\n; kept\n[Untouched]\n; note\nu= 1 \n");
        EXPECT_EQ(warnings.Text(),
                  "\n[WARNING] Секция [B] не определена в Xml-схеме! Данные параметра 'b' будут "
                  "пропущены.");
    }
}

TEST(ActionExecutorTest, ConditionsSeeEarlierChanges) {
    ActionExecutorContainer actions;
    actions.AddAction(std::make_unique<SectionAddAction>("New", false));
    auto remove = std::make_unique<SectionRemoveAction>("A", false);
    // The condition names New, which the input lacks and the first action creates.
    remove->SetConditions(ParseConditions("New.x n_ex", ""));
    actions.AddAction(std::move(remove));
    auto image = ImageOf(kInput);
    actions.Run(*image);
    // Removing [A] takes "; top" with it, while "; kept" stays with the section below it.
    EXPECT_EQ(TextOf(*image), "\n; kept\n[Untouched]\n; note\nu= 1 \n\n[New]\n");
}

// Counts its executions and its destruction.
class ProbeAction : public SectionAction {
public:
    ProbeAction(int& executed, int& destroyed)
        : SectionAction("Probe", false), executed_(executed), destroyed_(destroyed) {}
    ~ProbeAction() override { ++destroyed_; }
    void Execute(IniFileImage&) override { ++executed_; }
    bool IsValid() const override { return true; }

private:
    // Refers to a local of the test, which must outlive the last container sharing the action.
    int& executed_;
    int& destroyed_;
};

TEST(ActionExecutorTest, CopiesShareTheActions) {
    int executed = 0;
    int destroyed = 0;
    auto original = std::make_unique<ActionExecutorContainer>();
    original->AddAction(new ProbeAction(executed, destroyed));
    original->AddAction(nullptr);  // ignored
    EXPECT_EQ(original->Actions().size(), 1u);
    {
        ActionExecutorContainer copy = *original;
        EXPECT_EQ(copy.Actions()[0], original->Actions()[0]);
        // The copy now holds the last reference to the action.
        original.reset();
        EXPECT_EQ(destroyed, 0);
        IniFileImage image;
        copy.Run(image);
        EXPECT_EQ(executed, 1);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ActionExecutorTest, AnErrorStopsTheRun) {
    int executed = 0;
    int destroyed = 0;
    ActionExecutorContainer actions;
    // The constructor only stores the expression. It is compiled when the action selects its
    // sections, and only for an image that has sections, hence the filled image below.
    actions.AddAction(std::make_unique<SectionRemoveAction>("(", true));  // not an expression
    actions.AddAction(std::make_unique<ProbeAction>(executed, destroyed));
    auto image = ImageOf(kInput);
    EXPECT_THROW(actions.Run(*image), std::regex_error);
    EXPECT_EQ(executed, 0);
}

}  // namespace

}  // namespace morvane
