/*
 * Runs add, remove, rename and copy actions on a small INI image held in memory, then compares the
 * text of the image and the warnings printed with literals. The table tests keep a factory in each
 * row and build the action inside the loop, next to a fresh image, so one row cannot disturb the
 * next. The other tests cover what a row cannot show: the bytes of a warning, the ids given out,
 * repeated runs, exceptions and the selection itself.
 */
#include "morvane/actions/section_action.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "morvane/actions/action_test_util.h"
#include "morvane/patterns/name_pattern.h"
#include "morvane/platform/warnings.h"

namespace morvane {

namespace {

using action_test::ImageOf;
using action_test::TextOf;
using action_test::Warnings;

// One section has comments on itself and on its parameter, and two share the prefix "Port", so
// that wildcards have more than one match. The expected texts are not byte copies of this input:
// the written form puts an empty line before each section.
constexpr std::string_view kInput =
    "; main\n"
    "[Main]\n"
    "; port\n"
    "Port=80\n"
    "[Port1]\n"
    "a=1\n"
    "[Port2]\n"
    "b=2\n";

// A row holds a function that makes the action, not the action itself, because a unique_ptr could
// not be copied into the const array from a braced list.
struct Case {
    std::string name;
    std::function<std::unique_ptr<SectionAction>()> make;
    // Compared only by ActionsOnAnImage; the strict mode table leaves it empty and does not look
    // at it.
    std::string expectedText;
    // An empty string is a real expectation: the run must print nothing.
    std::string expectedWarnings;
};

// Takes the action over and hands the same object back, so a row can build a conditional action in
// one expression.
std::unique_ptr<SectionAction> WithCondition(std::unique_ptr<SectionAction> action,
                                             const std::string& condition) {
    action->SetConditions(ParseConditions(condition, ""));
    return action;
}

TEST(SectionActionTest, ActionsOnAnImage) {
    // The expected text of each row whose action must leave the image alone. Rows that create a
    // section append to it, which also pins the place of a new section: [New] comes last in the
    // text, although by name it would stand between Main and Port1.
    const std::string unchanged =
        "\n; main\n[Main]\n; port\nPort=80\n\n[Port1]\na=1\n\n[Port2]\nb=2\n";
    const Case cases[] = {
        {"add", [] { return std::make_unique<SectionAddAction>("New", false); },
         unchanged + "\n[New]\n", ""},
        {"add existing, other case",
         [] { return std::make_unique<SectionAddAction>("MAIN", false); }, unchanged,
         "\n[WARNING] Секция [MAIN] включенная в Xml-схему как новая уже имеется в ini-файле! "
         "Данные о секции будут пропущены."},
        {"add wildcard", [] { return std::make_unique<SectionAddAction>("New*", false); },
         unchanged, "\n[WARNING!] Имя секции при создании секции не может быть шаблоном. [New*]"},
        {"add with section names as regular expressions",
         [] { return std::make_unique<SectionAddAction>("New", true); }, unchanged,
         "\n[WARNING!] Имя секции при создании секции не может быть шаблоном. [New]"},
        {"remove", [] { return std::make_unique<SectionRemoveAction>("main", false); },
         "\n[Port1]\na=1\n\n[Port2]\nb=2\n", ""},
        {"remove wildcard", [] { return std::make_unique<SectionRemoveAction>("Port*", false); },
         "\n; main\n[Main]\n; port\nPort=80\n", ""},
        {"remove missing", [] { return std::make_unique<SectionRemoveAction>("None", false); },
         unchanged, ""},
        {"rename keeps place, comments and parameters",
         [] { return std::make_unique<SectionRenameAction>("Main", false, "Haupt"); },
         "\n; main\n[Haupt]\n; port\nPort=80\n\n[Port1]\na=1\n\n[Port2]\nb=2\n", ""},
        {"rename to other case",
         [] { return std::make_unique<SectionRenameAction>("Main", false, "MAIN"); }, unchanged,
         "\n[WARNING] Невозможно переименовать секцию [Main] в [MAIN]. Секция [MAIN] уже "
         "определена в ini-файле."},
        {"rename wildcard: the first takes the name",
         [] { return std::make_unique<SectionRenameAction>("Port*", false, "Ports"); },
         "\n; main\n[Main]\n; port\nPort=80\n\n[Ports]\na=1\n\n[Port2]\nb=2\n",
         "\n[WARNING] Невозможно переименовать секцию [Port2] в [Ports]. Секция [Ports] уже "
         "определена в ini-файле."},
        {"rename missing", [] { return std::make_unique<SectionRenameAction>("X", false, "Y"); },
         unchanged, ""},
        {"rename to a wildcard",
         [] { return std::make_unique<SectionRenameAction>("Main", false, "M*"); }, unchanged,
         "\n[WARNING!] Новое имя секции при переименовании секции не может быть шаблоном. "
         "[M*]"},
        {"copy: parameters with comments, not the section's comments",
         [] { return std::make_unique<SectionCopyAction>("Main", false, "Copy"); },
         unchanged + "\n[Copy]\n; port\nPort=80\n", ""},
        {"copy onto existing",
         [] { return std::make_unique<SectionCopyAction>("Main", false, "port1"); }, unchanged,
         "\n[WARNING] Невозможно скопировать секцию [Main] в [port1]. Секция [port1] уже "
         "определена в ini-файле."},
        {"copy to a wildcard",
         [] { return std::make_unique<SectionCopyAction>("Main", false, "C*"); }, unchanged,
         "\n[WARNING!] Новое имя секции при копировании секции не может быть шаблоном. [C*]"},
        {"copy missing", [] { return std::make_unique<SectionCopyAction>("X", false, "Y"); },
         unchanged, ""},
        {"regular expression names are lower-case",
         [] { return std::make_unique<SectionRemoveAction>("port[12]", true); },
         "\n; main\n[Main]\n; port\nPort=80\n", ""},
        {"regular expression with upper case matches nothing",
         [] { return std::make_unique<SectionRemoveAction>("Port[12]", true); }, unchanged, ""},
        {"condition holds",
         [] {
             // The condition reads Main while the action removes Port1, so it is evaluated on the
             // whole image and not on the selected section. Port is 80, the gate opens, and Port2
             // stays because the name is plain.
             return WithCondition(std::make_unique<SectionRemoveAction>("Port1", false),
                                  "Main.Port e 80");
         },
         "\n; main\n[Main]\n; port\nPort=80\n\n[Port2]\nb=2\n", ""},
        {"condition fails: silent",
         [] {
             // Port is 80, not 81, so the gate closes and, unlike an invalid name, prints nothing.
             return WithCondition(std::make_unique<SectionRemoveAction>("Port1", false),
                                  "Main.Port e 81");
         },
         unchanged, ""},
        {"validity is checked before the conditions",
         [] {
             // Both halves of the gate would refuse here: "N*" is a pattern and Port is not 81.
             // The expected warning proves the order, since with the conditions first the run
             // would end silently.
             return WithCondition(std::make_unique<SectionAddAction>("N*", false),
                                  "Main.Port e 81");
         },
         unchanged, "\n[WARNING!] Имя секции при создании секции не может быть шаблоном. [N*]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Actions change the image in place, so each row needs its own.
        auto image = ImageOf(kInput);
        auto action = c.make();
        // Capture starts after the action is built, so the comparison covers what Execute prints
        // and not what construction might.
        Warnings warnings;
        action->Execute(*image);
        EXPECT_EQ(TextOf(*image), c.expectedText);
        EXPECT_EQ(warnings.Text(), c.expectedWarnings);
    }
}

TEST(SectionActionTest, WarningsAreCodePage1251Bytes) {
    auto image = ImageOf(kInput);
    ConsoleCapture capture(ConsoleEncoding::kCp1251);
    // Main exists, so the add is refused with a warning. The 17 bytes compared below are 11 for
    // the line break, the tag and the space, plus 6 for the word at one byte a letter; in UTF-8
    // the same word would take 12.
    SectionAddAction("Main", false).Execute(*image);
    // "Секция" in code page 1251.
    EXPECT_EQ(capture.Text().substr(0, 17), "\n[WARNING] \xD1\xE5\xEA\xF6\xE8\xFF");
}

TEST(SectionActionTest, AddedAndCopiedSectionsTakeNewIds) {
    auto image = ImageOf(kInput);
    // Must be read before the copy runs, because the copy advances the counter.
    const std::int32_t next = image->nextId;
    SectionCopyAction("Port1", false, "Copy").Execute(*image);
    const IniSectionsImaging* copy = image->FindSection("Copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sectionImage.id, next);
    // Port1 has the single parameter a=1, so the copy uses two ids: the section takes the first
    // and its parameter the second, which leaves the counter at next + 2.
    EXPECT_EQ(copy->ParametersById().front()->id, next + 1);
    EXPECT_EQ(image->nextId, next + 2);
}

// The same object runs twice and must warn twice: the outcome of the gate is not remembered
// between runs.
TEST(SectionActionTest, GateIsCheckedOnEveryExecution) {
    auto image = ImageOf(kInput);
    SectionAddAction action("A*", false);
    Warnings warnings;
    action.Execute(*image);
    action.Execute(*image);
    const std::string once =
        "\n[WARNING!] Имя секции при создании секции не может быть шаблоном. [A*]";
    EXPECT_EQ(warnings.Text(), once + once);
}

TEST(SectionActionTest, InvalidExpressionFailsOnlyAgainstSections) {
    // An unclosed group is an invalid expression, yet building the action does not throw.
    SectionRemoveAction action("(", true);
    IniFileImage empty;
    // With no section there is no name to match, so the expression is not compiled and the error
    // stays hidden until an image has sections.
    EXPECT_NO_THROW(action.Execute(empty));
    auto image = ImageOf(kInput);
    EXPECT_THROW(action.Execute(*image), std::regex_error);
}

TEST(SectionActionTest, SelectionFollowsTheNameOrder) {
    auto image = ImageOf("[b2]\n[A1]\n[c3]\n[B1]\n");
    // Matching works on lower-cased names, but the result keeps the spelling of the image: "A1",
    // not "a1".
    EXPECT_EQ(SectionNamesMatching(*image, MakeNamePattern("*1")),
              (std::vector<std::string>{"A1", "B1"}));
    // A plain name is returned as it stands, although the image has no section Zz; callers have to
    // cope with a name that leads to no section.
    EXPECT_EQ(SectionRemoveAction("Zz", false).SelectSections(*image),
              std::vector<std::string>{"Zz"});
}

}  // namespace

namespace {

// Strict mode: a plain section name that names no section is reported by every action that
// looks sections up; wildcards, added sections and -sectionnameregex expressions are not.
TEST(SectionActionTest, StrictModeReportsPlainNamesThatMatchNothing) {
    const std::string missing =
        "\n[WARNING] File 't.ini': the scheme names section [None], which is not in the file; "
        "the action did nothing.";
    // The last four rows must stay silent. "MAIN" finds [Main] because the lookup ignores case,
    // "None*" and the expression "none" may rightly match nothing, and adding None succeeds
    // because it is absent.
    const Case cases[] = {
        {"remove", [] { return std::make_unique<SectionRemoveAction>("None", false); }, "",
         missing},
        {"rename", [] { return std::make_unique<SectionRenameAction>("None", false, "X"); }, "",
         missing},
        {"copy", [] { return std::make_unique<SectionCopyAction>("None", false, "X"); }, "",
         missing},
        {"remove present", [] { return std::make_unique<SectionRemoveAction>("MAIN", false); }, "",
         ""},
        {"wildcard", [] { return std::make_unique<SectionRemoveAction>("None*", false); }, "", ""},
        {"expression", [] { return std::make_unique<SectionRemoveAction>("none", true); }, "", ""},
        {"add", [] { return std::make_unique<SectionAddAction>("None", false); }, "", ""},
    };
    // Declared outside the loop so that strict mode covers every row.
    const WarningScope strict(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = ImageOf(kInput);
        // The strict warning quotes the file name, so the image needs the one written in the
        // expected text.
        image->fileName = "t.ini";
        Warnings warnings;
        c.make()->Execute(*image);
        EXPECT_EQ(warnings.Text(), c.expectedWarnings);
    }
}

}  // namespace

}  // namespace morvane
