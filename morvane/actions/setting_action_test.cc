/*
 * Builds section actions from scheme XML, runs them on small INI images and compares the whole
 * written text and all captured warnings with the expected ones. The table-driven tests share one
 * path: the image is made from INI text, the section with its setting actions is parsed from XML,
 * the section executes, and text and warnings are read back. Parsing itself can drop an element,
 * print a warning or throw, so some tests look only at the parsed actions and never execute them.
 * The later tests repeat the path with strict warnings switched on and with Cyrillic names in a
 * UTF-8 file.
 */
#include "morvane/actions/setting_action.h"

#include <gtest/gtest.h>

#include "morvane/actions/action_test_util.h"
#include "morvane/actions/number_spec.h"
#include "morvane/actions/section_cont_action.h"
#include "morvane/patterns/name_pattern.h"
#include "morvane/platform/warnings.h"

namespace morvane {

namespace {

using action_test::ImageOf;
using action_test::SectionOf;
using action_test::TextOf;
using action_test::Warnings;

// Holds the three shapes that the edits must preserve: a parameter with a comment above it, a
// parameter without '=' and plain values. The second section shows that an action on [Main] leaves
// its neighbour alone.
constexpr std::string_view kInput =
    "[Main]\n"
    "; the port\n"
    "Port=80\n"
    "Flag\n"
    "Size=100\n"
    "[Other]\n"
    "x=1\n"
    "y=2\n";

// The input as it is written back after no change. It is not byte-equal to the input, because the
// written form puts an empty line before each section header; expected texts therefore start with
// a line break.
const std::string kUnchanged =
    "\n[Main]\n; the port\nPort=80\nFlag\nSize=100\n\n[Other]\nx=1\ny=2\n";

// One row: a scheme section applied to an INI text. Because an empty `ini` selects the shared
// input, a row cannot ask for an empty file.
struct Case {
    std::string name;
    std::string ini;  // empty: kInput
    std::string xml;
    std::string expectedText;
    std::string expectedWarnings;
};

// Gives each row a fresh image, so rows cannot affect one another and their order is free. The
// ASSERT inside returns from this helper only: a section that fails to parse ends the remaining
// rows of the table.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.xml);
        auto image = ImageOf(c.ini.empty() ? kInput : c.ini);
        // Must exist before the XML is parsed: some expected warnings, such as those for a
        // wildcard name in an add or a rename target, are printed at load and not by Execute.
        Warnings warnings;
        auto section = SectionOf(c.xml);
        ASSERT_NE(section, nullptr);
        section->Execute(*image);
        // The comparison covers the full text, so a change in a section or parameter that the row
        // does not name also fails. In the same way an empty expected warning asserts that nothing
        // was printed.
        EXPECT_EQ(TextOf(*image), c.expectedText);
        EXPECT_EQ(warnings.Text(), c.expectedWarnings);
    }
}

// An add tells three value states apart: setting_value="v" writes New=v, an empty attribute writes
// New= and no attribute writes New alone. Lookup ignores letter case, so removing a also removes
// A, while the new name of a rename is written exactly as given. A rename does not merge with an
// existing parameter: renaming a to b beside b=2 leaves b=1 and b=2, in their old places.
TEST(SettingActionTest, AddRemoveRenameSet) {
    // The wildcard rows check that a pattern is matched as an expression against the whole name.
    // KEY2* takes Key2, key20 and KEY2_x but not akey2, which only contains the text. In k.y* the
    // dot stands for one character, so key1 and kay2 go, while kxx has no y in third place and k
    // is too short. In key*|other either side may match, so key1 and other go and x stays.
    RunCases({
        {"add with value", "",
         R"(<Section section_name="Main"><Setting setting_name="New" setting_to="+" setting_value="v"/></Section>)",
         "\n[Main]\n; the port\nPort=80\nFlag\nSize=100\nNew=v\n\n[Other]\nx=1\ny=2\n", ""},
        {"add with empty value", "",
         R"(<Section section_name="Main"><Setting setting_name="New" setting_to="+" setting_value=""/></Section>)",
         "\n[Main]\n; the port\nPort=80\nFlag\nSize=100\nNew=\n\n[Other]\nx=1\ny=2\n", ""},
        {"add without value", "",
         R"(<Section section_name="Main"><Setting setting_name="New" setting_to="+"/></Section>)",
         "\n[Main]\n; the port\nPort=80\nFlag\nSize=100\nNew\n\n[Other]\nx=1\ny=2\n", ""},
        {"add a setting the section has (letter case aside): a warning, no second line", "",
         R"(<Section section_name="Main"><Setting setting_name="port" setting_to="+" setting_value="1"/></Section>)",
         kUnchanged,
         "\n[WARNING] File '': setting 'port' of section [Main], which the scheme adds, is already "
         "in the file; it is not added a second time."},
        {"add to every section of a pattern", "",
         R"(<Section section_name="*"><Setting setting_name="z" setting_to="+" setting_value="0"/></Section>)",
         "\n[Main]\n; the port\nPort=80\nFlag\nSize=100\nz=0\n\n[Other]\nx=1\ny=2\nz=0\n", ""},
        {"add to a missing section", "",
         R"(<Section section_name="Gone"><Setting setting_name="New" setting_to="+"/></Section>)",
         kUnchanged,
         "\n[WARNING] Секция [Gone] не определена в Xml-схеме! Данные параметра 'New' будут "
         "пропущены."},
        {"add with a wildcard name is dropped at load", "",
         R"(<Section section_name="Main"><Setting setting_name="N*" setting_to="+"/></Section>)",
         kUnchanged,
         "\n[WARNING!] Имя параметра при добавлении параметра не может быть шаблоном. [N*]"},
        {"remove every parameter of the name", "[S]\na=1\nb=2\nA=3\n",
         R"(<Section section_name="S"><Setting setting_name="a" setting_to="-"/></Section>)",
         "\n[S]\nb=2\n", ""},
        {"remove by wildcard", "",
         R"(<Section section_name="*"><Setting setting_name="*" setting_to="-"/></Section>)",
         "\n[Main]\n\n[Other]\n", ""},
        {"remove by a wildcard after letters, in any letter case",
         "[S]\nKey2=1\nkey20=2\nkey3=3\nKEY2_x=4\nke=5\nakey2=6\n",
         R"(<Section section_name="S"><Setting setting_name="KEY2*" setting_to="-"/></Section>)",
         "\n[S]\nkey3=3\nke=5\nakey2=6\n", ""},
        {"remove by a pattern whose name holds an operator of the expression",
         "[S]\nkey1=1\nkay2=2\nkxx=3\nk=4\n",
         R"(<Section section_name="S"><Setting setting_name="k.y*" setting_to="-"/></Section>)",
         "\n[S]\nkxx=3\nk=4\n", ""},
        {"remove by a pattern with an alternative", "[S]\nkey1=1\nother=2\nx=3\n",
         R"(<Section section_name="S"><Setting setting_name="key*|other" setting_to="-"/></Section>)",
         "\n[S]\nx=3\n", ""},
        {"remove missing", "",
         R"(<Section section_name="Main"><Setting setting_name="Nope" setting_to="-"/></Section>)",
         kUnchanged, ""},
        {"rename keeps place, value and comments", "",
         R"(<Section section_name="Main"><Setting setting_name="port" setting_to="Listen"/></Section>)",
         "\n[Main]\n; the port\nListen=80\nFlag\nSize=100\n\n[Other]\nx=1\ny=2\n", ""},
        {"rename changing only the case", "[S]\nport=1\nPort=2\n",
         R"(<Section section_name="S"><Setting setting_name="Port" setting_to="PORT"/></Section>)",
         "\n[S]\nPORT=1\nPORT=2\n", ""},
        {"rename beside an existing new name", "[S]\na=1\nb=2\n",
         R"(<Section section_name="S"><Setting setting_name="a" setting_to="b"/></Section>)",
         "\n[S]\nb=1\nb=2\n", ""},
        {"rename by wildcard", "[S]\nport1=1\nx=0\nport2=2\n",
         R"(<Section section_name="S"><Setting setting_name="port*" setting_to="p"/></Section>)",
         "\n[S]\np=1\nx=0\np=2\n", ""},
        {"rename to a wildcard is dropped at load", "",
         R"(<Section section_name="Main"><Setting setting_name="Port" setting_to="P*"/></Section>)",
         kUnchanged,
         "\n[WARNING!] Имя параметра при переимениовании параметра не может быть шаблоном. [P*]"},
        {"set value; a parameter without '=' gets one", "",
         R"(<Section section_name="Main"><Setting setting_name="flag" setting_value="on"/><Setting setting_name="Gone" setting_value="x"/></Section>)",
         "\n[Main]\n; the port\nPort=80\nFlag=on\nSize=100\n\n[Other]\nx=1\ny=2\n", ""},
    });
}

// A copied or moved parameter keeps its id, and the id decides its place in the target. k was read
// before b1, so it lands above b1 in [B]; b1 was read after a2, so it lands below a2 in [A]. Two
// parameters may share an id, which is why copying k twice to [C] gives two lines and copying it
// into [A] puts the copy beside the original.
TEST(SettingActionTest, CopyAndMove) {
    // [C] starts empty, so what arrives there shows up alone. The source rows depend on this order
    // of sections, since it sets the ids. Moving k to "a" must recognise [A] as its own source
    // despite the letter case, and moving k to "*" must fill [B] and [C] and then clear [A]
    // without leaving a copy there.
    const std::string ini = "[A]\na1=1\nk=v\na2=2\n[B]\nb1=1\nb2=2\n[C]\n";
    RunCases({
        {"copy is placed by the source's id", ini,
         R"(<Section section_name="A"><Setting setting_name="k" copy_to="B"/></Section>)",
         "\n[A]\na1=1\nk=v\na2=2\n\n[B]\nk=v\nb1=1\nb2=2\n\n[C]\n", ""},
        {"copy twice gives two lines", ini,
         R"(<Section section_name="A"><Setting setting_name="k" copy_to="C"/><Setting setting_name="K" copy_to="C"/></Section>)",
         "\n[A]\na1=1\nk=v\na2=2\n\n[B]\nb1=1\nb2=2\n\n[C]\nk=v\nk=v\n", ""},
        {"copy into its own section adds one copy", ini,
         R"(<Section section_name="A"><Setting setting_name="k" copy_to="A"/></Section>)",
         "\n[A]\na1=1\nk=v\nk=v\na2=2\n\n[B]\nb1=1\nb2=2\n\n[C]\n", ""},
        {"copy to a wildcard target", ini,
         R"(<Section section_name="A"><Setting setting_name="k" copy_to="*"/></Section>)",
         "\n[A]\na1=1\nk=v\nk=v\na2=2\n\n[B]\nk=v\nb1=1\nb2=2\n\n[C]\nk=v\n", ""},
        {"copy to a missing section", ini,
         R"(<Section section_name="A"><Setting setting_name="k" copy_to="Z"/></Section>)",
         "\n[A]\na1=1\nk=v\na2=2\n\n[B]\nb1=1\nb2=2\n\n[C]\n", ""},
        {"move", ini,
         R"(<Section section_name="A"><Setting setting_name="k" move_to="B"/></Section>)",
         "\n[A]\na1=1\na2=2\n\n[B]\nk=v\nb1=1\nb2=2\n\n[C]\n", ""},
        {"move by wildcard name", ini,
         R"(<Section section_name="A"><Setting setting_name="a*" move_to="C"/></Section>)",
         "\n[A]\nk=v\n\n[B]\nb1=1\nb2=2\n\n[C]\na1=1\na2=2\n", ""},
        {"move to a missing section keeps the setting", ini,
         R"(<Section section_name="A"><Setting setting_name="k" move_to="Z"/></Section>)",
         "\n[A]\na1=1\nk=v\na2=2\n\n[B]\nb1=1\nb2=2\n\n[C]\n", ""},
        {"move into its own section changes nothing", ini,
         R"(<Section section_name="A"><Setting setting_name="k" move_to="a"/></Section>)",
         "\n[A]\na1=1\nk=v\na2=2\n\n[B]\nb1=1\nb2=2\n\n[C]\n", ""},
        {"move to a pattern that also selects the source", ini,
         R"(<Section section_name="A"><Setting setting_name="k" move_to="*"/></Section>)",
         "\n[A]\na1=1\na2=2\n\n[B]\nk=v\nb1=1\nb2=2\n\n[C]\nk=v\n", ""},
        {"move from every section of a pattern", ini,
         R"(<Section section_name="*"><Setting setting_name="b1" move_to="A"/></Section>)",
         "\n[A]\na1=1\nk=v\na2=2\nb1=1\n\n[B]\nb2=2\n\n[C]\n", ""},
    });
}

// The form of the number text decides the form of the result. With divider 2 the results are whole
// numbers: 7 / 2 = 3.5 becomes 4, and 2.5 / 2 = 1.25 becomes 1. With 1000.00 the result has two
// decimals, so 100 becomes 0.10. Multiplying 2.5 by 2 and then by 2.0 gives 10.0. The large value
// 9007199254740993 is 2^53 + 1, which a double cannot hold; arithmetic in doubles would end in 968
// instead of 972.
TEST(SettingActionTest, DivideAndMultiply) {
    // Covers the kinds of value that conversion tells apart: b has a leading blank and so is not a
    // number, and c has no value at all, which counts as 0. With the divider abc nothing is
    // computed, yet c still gains its '='. The digit-limit row builds its value from kMaxDigits,
    // so it follows the limit if that changes.
    const std::string ini = "[N]\na=100\nb= 100\nc\nd=abc\ne=2.5\nz=7\n";
    RunCases({
        {"integer divider; non-numbers stay; a missing value becomes 0", ini,
         R"(<Section section_name="N"><Setting setting_name="*" divider="2"/></Section>)",
         "\n[N]\na=50\nb= 100\nc=0\nd=abc\ne=1\nz=4\n", ""},
        {"real divider", ini,
         R"(<Section section_name="N"><Setting setting_name="a" divider="1000.00"/><Setting setting_name="c" divider="1000.00"/></Section>)",
         "\n[N]\na=0.10\nb= 100\nc=0.00\nd=abc\ne=2.5\nz=7\n", ""},
        {"divider that is not a number: values stay, but get '='", ini,
         R"(<Section section_name="N"><Setting setting_name="*" divider="abc"/></Section>)",
         "\n[N]\na=100\nb= 100\nc=\nd=abc\ne=2.5\nz=7\n", ""},
        {"multiply", ini,
         R"(<Section section_name="N"><Setting setting_name="e" multiplier="2"/><Setting setting_name="e" multiplier="2.0"/></Section>)",
         "\n[N]\na=100\nb= 100\nc\nd=abc\ne=10.0\nz=7\n", ""},
        {"division by zero keeps the value and warns", ini,
         R"(<Section section_name="N"><Setting setting_name="a" divider="0"/></Section>)",
         "\n[N]\na=100\nb= 100\nc\nd=abc\ne=2.5\nz=7\n",
         "\n[WARNING] Division by zero: the parameter 'a' in section [N] keeps its value '100' "
         "(divider '0')."},
        {"large numbers are exact", "[N]\nbig=9007199254740993\n",
         R"(<Section section_name="N"><Setting setting_name="big" multiplier="4"/></Section>)",
         "\n[N]\nbig=36028797018963972\n", ""},
        {"a value of more digits than worth the work keeps the value and warns",
         "[N]\nbig=" + std::string(kMaxDigits + 1, '1') + "\n",
         R"(<Section section_name="N"><Setting setting_name="big" multiplier="4"/></Section>)",
         "\n[N]\nbig=" + std::string(kMaxDigits + 1, '1') + "\n",
         "\n[WARNING] The result of converting the parameter 'big' in section [N] is out of "
         "range: it keeps its value '" +
             std::string(kMaxDigits + 1, '1') + "'."},
    });
}

// A condition may look at a section other than the one being edited. Other.q is not in the file,
// so case_default_setting supplies the value that is compared with yes. In the last row n_ex holds
// only because the earlier action has already removed Port, which shows that conditions are
// evaluated when the action runs and not when it is loaded; the comment above Port goes with it.
TEST(SettingActionTest, Conditions) {
    RunCases({
        {"condition holds", "",
         R"(<Section section_name="Main"><Setting setting_name="Port" setting_value="1" case_setting="Other.x e 1"/></Section>)",
         "\n[Main]\n; the port\nPort=1\nFlag\nSize=100\n\n[Other]\nx=1\ny=2\n", ""},
        {"condition fails", "",
         R"(<Section section_name="Main"><Setting setting_name="Port" setting_value="1" case_setting="Other.x e 2"/></Section>)",
         kUnchanged, ""},
        {"default for the first clause", "",
         R"(<Section section_name="Main"><Setting setting_name="Port" setting_value="1" case_setting="Other.q e yes" case_default_setting="yes"/></Section>)",
         "\n[Main]\n; the port\nPort=1\nFlag\nSize=100\n\n[Other]\nx=1\ny=2\n", ""},
        {"each action sees the image as the earlier ones left it", "",
         R"(<Section section_name="Main"><Setting setting_name="Port" setting_to="-"/><Setting setting_name="Size" setting_value="0" case_setting="Main.Port n_ex"/></Section>)",
         "\n[Main]\nFlag\nSize=0\n\n[Other]\nx=1\ny=2\n", ""},
    });
}

// Pins which attribute wins when an element has several. setting_to beats setting_value and
// copy_to; a non-empty setting_value beats divider; copy_to beats move_to, move_to beats divider,
// and divider beats multiplier. An empty setting_value does not count here, so divider is used,
// although an add treats the empty text as a value. Without a non-empty setting_name, or with
// nothing but a condition, no action is built.
TEST(SectionContActionTest, WhichAttributeMakesWhichAction) {
    // Hides the file-level struct of the same name inside this test.
    struct Case {
        std::string setting;  // the attributes of one Setting element
        std::string type;     // the action built, or "" for none
    };
    const Case cases[] = {
        {R"(setting_to="-")", ""},
        {R"(setting_name="" setting_to="-")", ""},
        {R"(setting_name="a" setting_to="-" setting_value="1")", "remove"},
        {R"(setting_name="a" setting_to="+" copy_to="B")", "add"},
        {R"(setting_name="a" setting_to="b" setting_value="1")", "rename"},
        {R"(setting_name="a" setting_value="1" divider="2")", "set"},
        {R"(setting_name="a" setting_value="" divider="2")", "divide"},
        {R"(setting_name="a" copy_to="B" move_to="C")", "copy"},
        {R"(setting_name="a" move_to="C" divider="2")", "move"},
        {R"(setting_name="a" divider="2" multiplier="3")", "divide"},
        {R"(setting_name="a" multiplier="3")", "multiply"},
        {R"(setting_name="a")", ""},
        {R"(setting_name="a" case_setting="A.b ex")", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        auto section =
            SectionOf("<Section section_name=\"S\"><Setting " + c.setting + "/></Section>");
        const auto& actions = section->SettingActions();
        // A row that expects no action stops here, because the checks below read the first
        // element.
        if (c.type.empty()) {
            EXPECT_TRUE(actions.empty());
            continue;
        }
        ASSERT_EQ(actions.size(), 1u);
        const SettingAction* a = actions[0].get();
        // The action holds a reference to its section, not a copy, so the addresses must be equal.
        // It also means that the section has to stay alive while the action is used.
        EXPECT_EQ(&a->Owner(), section.get());
        EXPECT_EQ(a->SettingName(), "a");
        std::string type;
        // The checks are independent and the last one that matches wins. An action of a class not
        // listed leaves the text empty and fails the comparison.
        if (dynamic_cast<const SettingRemoveAction*>(a)) type = "remove";
        if (dynamic_cast<const SettingAddAction*>(a)) type = "add";
        if (dynamic_cast<const SettingRenameAction*>(a)) type = "rename";
        if (dynamic_cast<const SettingSetValueAction*>(a)) type = "set";
        if (dynamic_cast<const SettingMoveAction*>(a)) type = "move";
        // Has to come after the check for a move: a copy action derives from the move action, so
        // both casts succeed and this one must overwrite "move".
        if (dynamic_cast<const SettingCopyAction*>(a)) type = "copy";
        if (dynamic_cast<const SettingDivideAction*>(a)) type = "divide";
        if (dynamic_cast<const SettingMultiplyAction*>(a)) type = "multiply";
        EXPECT_EQ(type, c.type);
    }
}

// The search goes down through other elements, including a nested Section, whose Setting then also
// becomes an action of the outer section. The fourth Setting has no action attribute of its own;
// the setting_to of its child Detail is what makes it an action.
TEST(SectionContActionTest, ReadsEverySettingBelowInDocumentOrder) {
    auto section = SectionOf(
        R"(<Section section_name="S">
             <Setting setting_name="one" setting_to="-"/>
             <Group><Setting setting_name="two" setting_to="-"/></Group>
             <Section section_name="Inner"><Setting setting_name="three" setting_to="-"/></Section>
             <Setting setting_name="four"><Detail setting_to="-"/></Setting>
           </Section>)");
    std::vector<std::string> names;
    for (const auto& action : section->SettingActions()) names.push_back(action->SettingName());
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three", "four"}));
}

// The condition text is split into clauses while the XML is read, so no image is needed here. The
// default value goes to the first clause, and the second, being the last, carries no connective.
TEST(SectionContActionTest, ConditionsAreParsedAtLoad) {
    auto section = SectionOf(
        R"(<Section section_name="S"><Setting setting_name="a" setting_to="-" case_setting="A.b e 1 or A.c ex" case_default_setting="0"/></Section>)");
    ASSERT_EQ(section->SettingActions().size(), 1u);
    const ConditionList& conditions = section->SettingActions()[0]->Conditions();
    ASSERT_EQ(conditions.size(), 2u);
    EXPECT_EQ(conditions[0].defaultValue, "0");
    EXPECT_FALSE(conditions[1].connective);

    // An unknown operator must throw during parsing, before anything could execute. FAIL returns
    // from the test and does not throw, so the handler below cannot swallow it. The message has to
    // quote both the operator and the whole condition text.
    try {
        SectionOf(
            R"(<Section section_name="S"><Setting setting_name="a" setting_to="-" case_setting="A.b eq 1"/></Section>)");
        FAIL() << "no error";
    } catch (const ParserError& e) {
        EXPECT_STREQ(e.what(), "unrecognized condition 'eq' in line: A.b eq 1");
    }
}

// Names that differ only in letter case are merged and reported in the spelling met first: A1
// stands for A1 and a1, b1 for b1 and B1. The result follows name order, so A1 precedes b1
// although b1 comes first in the file.
TEST(SettingNamesMatchingTest, EachNameOnceInNameOrder) {
    auto image = ImageOf("[S]\nb1=1\nA1=2\na1=3\nc=4\nB1=5\n");
    // The function takes an expression, not a wildcard name, so *1 is converted first. The section
    // is found as "s" although the file spells it [S].
    EXPECT_EQ(SettingNamesMatching(*image, "s", MakeNamePattern("*1")),
              (std::vector<std::string>{"A1", "b1"}));
    EXPECT_TRUE(SettingNamesMatching(*image, "Missing", MakeNamePattern("*")).empty());
}

}  // namespace

namespace {

// Strict mode: what an action passes over silently is reported, naming the file.
TEST(SettingActionTest, StrictModeReportsWhatMatchesNothingAndValuesThatAreNotNumbers) {
    // Start of the warnings that arise while a file is processed. The row with the divider abc
    // does not use it, because that warning is printed at load, before any file is involved.
    const std::string file = "\n[WARNING] File 't.ini': ";
    // Only plain names are reported when they match nothing; a wildcard that matches nothing stays
    // silent. Port holds " 80", so the condition Main.Port e 1 fails and the closed gate prevents
    // even the lookup of Missing. In the row with two actions only Port is reported, since
    // Size=100 is a number and is multiplied normally.
    const struct {
        const char* name;
        const char* xml;
        std::string warnings;
    } cases[] = {
        {"plain setting missing",
         R"(<Section section_name="Main"><Setting setting_name="Missing" setting_value="1"/></Section>)",
         file + "the scheme names setting 'Missing' of section [Main], which is not in the file; "
                "the action did nothing there."},
        {"wildcard setting matching nothing",
         R"(<Section section_name="Main"><Setting setting_name="Miss*" setting_to="-"/></Section>)",
         ""},
        {"plain section missing",
         R"(<Section section_name="Gone"><Setting setting_name="Port" setting_to="-"/></Section>)",
         file + "the scheme names section [Gone], which is not in the file; the action did "
                "nothing."},
        {"gate closed: nothing is looked up",
         R"(<Section section_name="Main"><Setting setting_name="Missing" setting_value="1" case_setting="Main.Port e 1"/></Section>)",
         ""},
        {"added setting is not looked up",
         R"(<Section section_name="Main"><Setting setting_name="New" setting_to="+"/></Section>)",
         ""},
        {"value with a blank is not a number",
         R"(<Section section_name="Main"><Setting setting_name="Port" divider="10"/><Setting setting_name="Size" multiplier="2"/></Section>)",
         file + "the value ' 80' of setting 'Port' in section [Main] is not a number; it was left "
                "unchanged."},
        {"divider that is not a number: reported once, at load",
         R"(<Section section_name="Main"><Setting setting_name="Port" divider="abc"/></Section>)",
         "\n[WARNING] The scheme's divider 'abc' for setting 'Port' of section [Main] is not a "
         "number; the action changes no value."},
        {"move to a plain target that is missing",
         R"(<Section section_name="Main"><Setting setting_name="Size" move_to="Nowhere"/></Section>)",
         file + "the scheme names section [Nowhere] as the target of setting 'Size', which is "
                "not in the file; nothing was copied or moved there."},
        {"copy to a wildcard target matching nothing",
         R"(<Section section_name="Main"><Setting setting_name="Size" copy_to="No*"/></Section>)",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = ImageOf("[Main]\nPort= 80\nSize=100\n");
        // The warnings quote this name; without it they would read File ''.
        image->fileName = "t.ini";
        Warnings warnings;
        {
            // Both loading and running happen inside the lenient scope, as either can produce a
            // strict warning. The run uses an image of its own, so the one made above is still
            // unedited for the strict run.
            const WarningScope lenient(false);
            auto section = SectionOf(c.xml);
            ASSERT_NE(section, nullptr);
            section->Execute(*ImageOf("[Main]\nPort= 80\nSize=100\n"));
        }
        // Has to be empty at this point also for the check below, which reads the same capture and
        // expects the strict warnings alone.
        EXPECT_EQ(warnings.Text(), "") << "strict warnings without strict mode";
        // Opened before the section is parsed again, because the warning about a divider that is
        // not a number comes from loading. The scope counts the strict warnings, and a row expects
        // either none or exactly one.
        const WarningScope strict(true);
        auto section = SectionOf(c.xml);
        section->Execute(*image);
        EXPECT_EQ(warnings.Text(), c.warnings);
        EXPECT_EQ(strict.Count(), c.warnings.empty() ? 0u : 1u);
    }
}

}  // namespace

namespace {

// In a UTF-8 file names fold as Unicode folds them, and wildcard names are lower-cased the
// same way: distinct Cyrillic letters (С and Т, в and г) never meet, the cases of one letter
// always do. The scheme's texts are UTF-8 here, as the file's.
TEST(SettingActionsInUtf8Files, NamesMatchAsUsersReadThem) {
    // The letters are chosen so that folding the bytes as CP1251 would confuse them. In UTF-8 С is
    // D0 A1 and Т is D0 A2, and CP1251 treats A1 and A2 as the two cases of one letter; в (D0 B2)
    // and г (D0 B3) collide in the same way through B2 and B3.
    const std::string ini = "[Сон1]\nвид1=1\nгид1=2\nВИД1=3\n[Тон1]\nвид1=4\n[сон2]\nвид1=5\n";
    // The rows cover a plain name, a wildcard name and a wildcard target. СОН* must select [Сон1]
    // and [сон2] but not [Тон1]. In the copy row the parameter keeps its id, so it comes last in
    // [Сон1], which was read before it, and first in [сон2], which was read after it.
    const struct {
        const char* xml;
        const char* expected;
    } cases[] = {
        {"<Section section_name=\"СОН1\"><Setting setting_name=\"вид1\" setting_value=\"x\"/>"
         "</Section>",
         "\n[Сон1]\nвид1=x\nгид1=2\nВИД1=x\n\n[Тон1]\nвид1=4\n\n[сон2]\nвид1=5\n"},
        {"<Section section_name=\"СОН*\"><Setting setting_name=\"ВИД*\" setting_to=\"-\"/>"
         "</Section>",
         "\n[Сон1]\nгид1=2\n\n[Тон1]\nвид1=4\n\n[сон2]\n"},
        {"<Section section_name=\"Тон1\"><Setting setting_name=\"ВиД1\" copy_to=\"сон*\"/>"
         "</Section>",
         "\n[Сон1]\nвид1=1\nгид1=2\nВИД1=3\nвид1=4\n\n[Тон1]\nвид1=4\n\n[сон2]\nвид1=4\nвид1=5\n"},
    };
    for (const auto& c : cases) {
        const auto image = ImageOf(ini);
        // The expected texts hold only for Unicode folding, so the test stops here if the image
        // has chosen another one.
        ASSERT_EQ(image->Folding(), NameFolding::kUnicode);
        const auto action = SectionOf(c.xml);
        action->Execute(*image);
        EXPECT_EQ(TextOf(*image), c.expected) << c.xml;
    }
}

}  // namespace

}  // namespace morvane
