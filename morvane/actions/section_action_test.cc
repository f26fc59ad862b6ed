#include "morvane/actions/section_action.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "morvane/actions/action_test_util.h"
#include "morvane/patterns/name_pattern.h"
#include "morvane/platform/warnings.h"

namespace {

using action_test::ImageOf;
using action_test::TextOf;
using action_test::Warnings;

constexpr std::string_view kInput =
    "; main\n"
    "[Main]\n"
    "; port\n"
    "Port=80\n"
    "[Port1]\n"
    "a=1\n"
    "[Port2]\n"
    "b=2\n";

struct Case {
    std::string name;
    std::function<std::unique_ptr<CSectionAction>()> make;
    std::string expectedText;
    std::string expectedWarnings;
};

std::unique_ptr<CSectionAction> WithCondition(std::unique_ptr<CSectionAction> action,
                                              const std::string& condition) {
    action->SetConditions(ParseConditions(condition, ""));
    return action;
}

TEST(SectionActionTest, ActionsOnAnImage) {
    const std::string unchanged =
        "\n; main\n[Main]\n; port\nPort=80\n\n[Port1]\na=1\n\n[Port2]\nb=2\n";
    const Case cases[] = {
        {"add", [] { return std::make_unique<CSectionAddAction>("New", false); },
         unchanged + "\n[New]\n", ""},
        {"add existing, other case",
         [] { return std::make_unique<CSectionAddAction>("MAIN", false); }, unchanged,
         "\n[WARNING] Секция [MAIN] включенная в Xml-схему как новая уже имеется в ini-файле! "
         "Данные о секции будут пропущены."},
        {"add wildcard", [] { return std::make_unique<CSectionAddAction>("New*", false); },
         unchanged, "\n[WARNING!] Имя секции при создании секции не может быть шаблоном. [New*]"},
        {"add with section names as regular expressions",
         [] { return std::make_unique<CSectionAddAction>("New", true); }, unchanged,
         "\n[WARNING!] Имя секции при создании секции не может быть шаблоном. [New]"},
        {"remove", [] { return std::make_unique<CSectionRemoveAction>("main", false); },
         "\n[Port1]\na=1\n\n[Port2]\nb=2\n", ""},
        {"remove wildcard", [] { return std::make_unique<CSectionRemoveAction>("Port*", false); },
         "\n; main\n[Main]\n; port\nPort=80\n", ""},
        {"remove missing", [] { return std::make_unique<CSectionRemoveAction>("None", false); },
         unchanged, ""},
        {"rename keeps place, comments and parameters",
         [] { return std::make_unique<CSectionRenameAction>("Main", false, "Haupt"); },
         "\n; main\n[Haupt]\n; port\nPort=80\n\n[Port1]\na=1\n\n[Port2]\nb=2\n", ""},
        {"rename to other case",
         [] { return std::make_unique<CSectionRenameAction>("Main", false, "MAIN"); }, unchanged,
         "\n[WARNING] Невозможно переименовать секцию [Main] в [MAIN]. Секция [MAIN] уже "
         "определена в ini-файле."},
        {"rename wildcard: the first takes the name",
         [] { return std::make_unique<CSectionRenameAction>("Port*", false, "Ports"); },
         "\n; main\n[Main]\n; port\nPort=80\n\n[Ports]\na=1\n\n[Port2]\nb=2\n",
         "\n[WARNING] Невозможно переименовать секцию [Port2] в [Ports]. Секция [Ports] уже "
         "определена в ini-файле."},
        {"rename missing", [] { return std::make_unique<CSectionRenameAction>("X", false, "Y"); },
         unchanged, ""},
        {"rename to a wildcard",
         [] { return std::make_unique<CSectionRenameAction>("Main", false, "M*"); }, unchanged,
         "\n[WARNING!] Новое имя секции при переименовании секции не может быть шаблоном. "
         "[M*]"},
        {"copy: parameters with comments, not the section's comments",
         [] { return std::make_unique<CSectionCopyAction>("Main", false, "Copy"); },
         unchanged + "\n[Copy]\n; port\nPort=80\n", ""},
        {"copy onto existing",
         [] { return std::make_unique<CSectionCopyAction>("Main", false, "port1"); }, unchanged,
         "\n[WARNING] Невозможно скопировать секцию [Main] в [port1]. Секция [port1] уже "
         "определена в ini-файле."},
        {"copy to a wildcard",
         [] { return std::make_unique<CSectionCopyAction>("Main", false, "C*"); }, unchanged,
         "\n[WARNING!] Новое имя секции при копировании секции не может быть шаблоном. [C*]"},
        {"copy missing", [] { return std::make_unique<CSectionCopyAction>("X", false, "Y"); },
         unchanged, ""},
        {"regular expression names are lower-case",
         [] { return std::make_unique<CSectionRemoveAction>("port[12]", true); },
         "\n; main\n[Main]\n; port\nPort=80\n", ""},
        {"regular expression with upper case matches nothing",
         [] { return std::make_unique<CSectionRemoveAction>("Port[12]", true); }, unchanged, ""},
        {"condition holds",
         [] {
             return WithCondition(std::make_unique<CSectionRemoveAction>("Port1", false),
                                  "Main.Port e 80");
         },
         "\n; main\n[Main]\n; port\nPort=80\n\n[Port2]\nb=2\n", ""},
        {"condition fails: silent",
         [] {
             return WithCondition(std::make_unique<CSectionRemoveAction>("Port1", false),
                                  "Main.Port e 81");
         },
         unchanged, ""},
        {"validity is checked before the conditions",
         [] {
             return WithCondition(std::make_unique<CSectionAddAction>("N*", false),
                                  "Main.Port e 81");
         },
         unchanged, "\n[WARNING!] Имя секции при создании секции не может быть шаблоном. [N*]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = ImageOf(kInput);
        auto action = c.make();
        Warnings warnings;
        action->Execute(*image);
        EXPECT_EQ(TextOf(*image), c.expectedText);
        EXPECT_EQ(warnings.Text(), c.expectedWarnings);
    }
}

TEST(SectionActionTest, WarningsAreCodePage1251Bytes) {
    auto image = ImageOf(kInput);
    morvane::ConsoleCapture capture(morvane::ConsoleEncoding::kCp1251);
    CSectionAddAction("Main", false).Execute(*image);
    // "Секция" in code page 1251.
    EXPECT_EQ(capture.Text().substr(0, 17), "\n[WARNING] \xD1\xE5\xEA\xF6\xE8\xFF");
}

TEST(SectionActionTest, AddedAndCopiedSectionsTakeNewIds) {
    auto image = ImageOf(kInput);
    const std::int32_t next = image->nextId;
    CSectionCopyAction("Port1", false, "Copy").Execute(*image);
    const CIniSectionsImaging* copy = image->FindSection("Copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sectionImage.id, next);
    EXPECT_EQ(copy->ParametersById().front()->id, next + 1);
    EXPECT_EQ(image->nextId, next + 2);
}

TEST(SectionActionTest, GateIsCheckedOnEveryExecution) {
    auto image = ImageOf(kInput);
    CSectionAddAction action("A*", false);
    Warnings warnings;
    action.Execute(*image);
    action.Execute(*image);
    const std::string once =
        "\n[WARNING!] Имя секции при создании секции не может быть шаблоном. [A*]";
    EXPECT_EQ(warnings.Text(), once + once);
}

TEST(SectionActionTest, InvalidExpressionFailsOnlyAgainstSections) {
    CSectionRemoveAction action("(", true);
    CIniFileImage empty;
    EXPECT_NO_THROW(action.Execute(empty));
    auto image = ImageOf(kInput);
    EXPECT_THROW(action.Execute(*image), std::regex_error);
}

TEST(SectionActionTest, SelectionFollowsTheNameOrder) {
    auto image = ImageOf("[b2]\n[A1]\n[c3]\n[B1]\n");
    EXPECT_EQ(SectionNamesMatching(*image, MakeNamePattern("*1")),
              (std::vector<std::string>{"A1", "B1"}));
    EXPECT_EQ(CSectionRemoveAction("Zz", false).SelectSections(*image),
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
    const Case cases[] = {
        {"remove", [] { return std::make_unique<CSectionRemoveAction>("None", false); }, "",
         missing},
        {"rename", [] { return std::make_unique<CSectionRenameAction>("None", false, "X"); }, "",
         missing},
        {"copy", [] { return std::make_unique<CSectionCopyAction>("None", false, "X"); }, "",
         missing},
        {"remove present", [] { return std::make_unique<CSectionRemoveAction>("MAIN", false); }, "",
         ""},
        {"wildcard", [] { return std::make_unique<CSectionRemoveAction>("None*", false); }, "", ""},
        {"expression", [] { return std::make_unique<CSectionRemoveAction>("none", true); }, "", ""},
        {"add", [] { return std::make_unique<CSectionAddAction>("None", false); }, "", ""},
    };
    const morvane::WarningScope strict(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = ImageOf(kInput);
        image->fileName = "t.ini";
        Warnings warnings;
        c.make()->Execute(*image);
        EXPECT_EQ(warnings.Text(), c.expectedWarnings);
    }
}

}  // namespace
