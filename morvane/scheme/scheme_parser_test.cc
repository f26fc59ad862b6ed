/*
 * Checks scheme loading from XML text to finished jobs: each scheme goes through
 * LoadSchemeFromBuffer or LoadScheme, and the jobs are inspected for file names, action types and
 * action names. Load returns the jobs, LoadError turns a failed load into its message, and
 * ActionAt picks an action by position and concrete type. Later tests cover console warnings, real
 * files on disk and rebuilding actions for another encoding. Warnings are printed while the scheme
 * is read, so a test that looks at them has to create its ConsoleCapture before it loads.
 */
#include "morvane/scheme/scheme_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "morvane/actions/section_action.h"
#include "morvane/actions/section_cont_action.h"
#include "morvane/actions/setting_action.h"
#include "morvane/patterns/condition.h"
#include "morvane/platform/console.h"
#include "morvane/platform/cp1251.h"
#include "morvane/platform/unicode_text.h"
#include "morvane/platform/warnings.h"
#include "morvane/scheme/scheme_source.h"
#include "morvane/xml/xml_buffer.h"

namespace morvane {

namespace {

// The parser and the buffer are gone when this returns, so tests using it also rely on the jobs
// keeping alive what they need. The path is never opened, but ErrorMessages expects it word for
// word in the syntax errors, so the two change together.
std::vector<ConversionJob> Load(const std::string& xml, bool regex = false) {
    SchemaParser parser(regex);
    return LoadSchemeFromBuffer(xml::MemoryBuffer(xml), "C:\\s.xml", parser);
}

// The message of the error that loading `xml` raises; empty when it loads.
std::string LoadError(const std::string& xml) {
    try {
        Load(xml);
    } catch (const std::exception& e) {
        // The text is copied into the returned string here, because what() points into an
        // exception that ends with this handler.
        return e.what();
    }
    return std::string();
}

// Null means either that there is no action at `index` or that it has another type, so one
// expectation checks both position and type. The pointer is borrowed: it is valid only while the
// action list keeps that action, and UseActionsFor may replace the list.
template <typename T>
const T* ActionAt(const ConversionJob& job, std::size_t index) {
    if (index >= job.actions.Actions().size()) return nullptr;
    return dynamic_cast<const T*>(job.actions.Actions()[index].get());
}

// The scheme yields three jobs: the Convert itself, then a.ini, which takes A1 from the sibling
// that follows it, then b.ini, which takes B1 from inside and B2 from after its end tag.
TEST(SchemeParserTest, JobsFollowConvertAndFileElementsInDocumentOrder) {
    const auto jobs = Load(R"(<Convert>
        <File name="a.ini" output_file="out/a.ini"/>
        <Section section_name="A1" section_to="-"/>
        <File name="b.ini">
          <Section section_name="B1" section_to="-"/>
        </File>
        <Section section_name="B2" section_to="-"/>
      </Convert>)");
    // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
    // vector.
    ASSERT_EQ(jobs.size(), 3u);
    // The wrapping Convert makes a first job with neither file nor actions.
    EXPECT_FALSE(jobs[0].file.has_value());
    EXPECT_FALSE(jobs[0].outputFile.has_value());
    EXPECT_TRUE(jobs[0].actions.Empty());
    EXPECT_EQ(jobs[1].file.value(), "a.ini");
    EXPECT_EQ(jobs[1].outputFile.value(), "out/a.ini");
    ASSERT_EQ(jobs[1].actions.Actions().size(), 1u);
    EXPECT_EQ(jobs[1].actions.Actions()[0]->SectionName(), "A1");
    // A Section after the end tag of File still belongs to it.
    EXPECT_EQ(jobs[2].file.value(), "b.ini");
    EXPECT_FALSE(jobs[2].outputFile.has_value());
    ASSERT_EQ(jobs[2].actions.Actions().size(), 2u);
    EXPECT_EQ(jobs[2].actions.Actions()[1]->SectionName(), "B2");
    // Loading alone leaves an allocated but empty image and blank paths in every job. The null
    // check is an ASSERT since the next line dereferences the image.
    for (const ConversionJob& job : jobs) {
        ASSERT_NE(job.image, nullptr);
        EXPECT_TRUE(job.image->sections.empty());
        EXPECT_TRUE(job.inputPath.empty() && job.outputPath.empty() && job.backupPath.empty());
    }
}

TEST(SchemeParserTest, ConvertWithFileAttributesAndSchemesWithoutJobs) {
    auto jobs = Load(R"(<Convert file="in.ini" output_file="out.ini">
                          <Section section_name="S" section_to="+"/></Convert>)");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].file.value(), "in.ini");
    EXPECT_EQ(jobs[0].outputFile.value(), "out.ini");
    EXPECT_NE(ActionAt<SectionAddAction>(jobs[0], 0), nullptr);

    // The element name decides whether a job starts: a file attribute on an element other than
    // Convert makes none, and a scheme without jobs loads without an error.
    EXPECT_TRUE(Load("<Scheme><Other file='x'/></Scheme>").empty());
}

// The attributes pick the action in a fixed order. A section_to of "-" removes and "+" adds, even
// with a copy_to beside it; other text renames, even with a Setting inside; copy_to counts only
// without section_to; with neither, the Section becomes a container for its setting actions.
TEST(SchemeParserTest, SectionAttributesChooseTheAction) {
    const auto jobs = Load(R"(<File name="a.ini">
        <Section section_name="R" section_to="-"/>
        <Section section_name="A" section_to="+" copy_to="ignored"/>
        <Section section_name="N" section_to="New"><Setting setting_name="x" setting_to="-"/></Section>
        <Section section_name="C" copy_to="Copy"/>
        <Section section_name="K">
          <Setting setting_name="x" setting_to="-"/>
          <Group><Setting setting_name="y" setting_value="1"/></Group>
          <Setting setting_to="-"/>
          <Setting setting_name="z"/>
        </Section>
        <Section section_to="-"/>
      </File>)");
    ASSERT_EQ(jobs.size(), 1u);
    const ConversionJob& job = jobs[0];
    ASSERT_EQ(job.actions.Actions().size(), 5u);  // the Section without a name makes nothing
    EXPECT_NE(ActionAt<SectionRemoveAction>(job, 0), nullptr);
    EXPECT_NE(ActionAt<SectionAddAction>(job, 1), nullptr);
    ASSERT_NE(ActionAt<SectionRenameAction>(job, 2), nullptr);
    EXPECT_EQ(ActionAt<SectionRenameAction>(job, 2)->NewName(), "New");
    ASSERT_NE(ActionAt<SectionCopyAction>(job, 3), nullptr);
    EXPECT_EQ(ActionAt<SectionCopyAction>(job, 3)->NewName(), "Copy");

    // Setting elements at any depth, in document order; unusable ones make nothing.
    const auto* settings = ActionAt<SectionContAction>(job, 4);
    ASSERT_NE(settings, nullptr);
    // K has four Setting elements and keeps two: x, and y from inside Group. The third has no name
    // and the fourth has a name but nothing to do, so neither makes an action.
    ASSERT_EQ(settings->SettingActions().size(), 2u);
    EXPECT_NE(dynamic_cast<const SettingRemoveAction*>(settings->SettingActions()[0].get()),
              nullptr);
    EXPECT_NE(dynamic_cast<const SettingSetValueAction*>(settings->SettingActions()[1].get()),
              nullptr);
}

TEST(SchemeParserTest, LookupsReachIntoNestedElementsButCopyToDoesNot) {
    // The inner Section lends its section_to to the outer one (the last occurrence in the
    // subtree wins) and acts on its own as well; a copy_to below the Section is not its own.
    const auto jobs = Load(R"(<File name="a.ini">
        <Section section_name="Outer"><Inner copy_to="X"/>
          <Section section_name="Inner" section_to="-"/>
        </Section>
      </File>)");
    ASSERT_EQ(jobs[0].actions.Actions().size(), 2u);
    // Both actions end up as removals of Inner: the outer Section takes "-" and the name from the
    // nested one, and nothing acts on Outer.
    const auto* outer = ActionAt<SectionRemoveAction>(jobs[0], 0);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->SectionName(), "Inner");  // the inner section_name won as well
    EXPECT_NE(ActionAt<SectionRemoveAction>(jobs[0], 1), nullptr);

    // No nested Section lends a section_to here, so the copy_to on X is the only thing that could
    // change the kind of action. Getting a SectionContAction shows that it was not picked up.
    const auto plain = Load(R"(<File name="a.ini"><Section section_name="S"><X copy_to="C"/>
                                 </Section></File>)");
    EXPECT_NE(ActionAt<SectionContAction>(plain[0], 0), nullptr);
}

TEST(SchemeParserTest, ConditionsAndRegularExpressionNames) {
    const auto jobs = Load(R"(<File name="a.ini">
        <Section section_name="Data.*" section_to="-" case_section="General.Mode e off"
                 case_default_section="off"/>
      </File>)",
                           /*regex=*/true);
    const SectionAction& action = *jobs[0].actions.Actions()[0];
    EXPECT_EQ(action.SectionPattern(), "Data.*");
    // The expected value comes from calling ParseConditions directly, so this checks that both
    // case attributes reach the action, not how a condition is parsed.
    EXPECT_EQ(action.Conditions(), ParseConditions("General.Mode e off", "off"));
}

TEST(SchemeParserTest, InvalidSettingIsDroppedWithAWarningWhileLoading) {
    ConsoleCapture console(ConsoleEncoding::kUtf8);
    const auto jobs = Load(R"(<File name="a.ini"><Section section_name="S">
        <Setting setting_name="Key*" setting_to="+"/>
        <Setting setting_name="Other" setting_to="-"/>
      </Section></File>)");
    const auto* settings = ActionAt<SectionContAction>(jobs[0], 0);
    ASSERT_NE(settings, nullptr);
    // Only the Setting for Other is left: the bad one is dropped by itself, without failing the
    // load or its neighbours.
    EXPECT_EQ(settings->SettingActions().size(), 1u);
    EXPECT_NE(console.Text().find("[WARNING!]"), std::string::npos) << console.Text();
    EXPECT_NE(console.Text().find("[Key*]"), std::string::npos) << console.Text();
}

// Strict mode: names the scheme language does not have are reported with their line; the
// root element may have any name. Without strict mode nothing is printed.
TEST(SchemeParserTest, StrictModeReportsUnknownElementsAndAttributes) {
    // The line breaks matter: the expected warnings quote line numbers, so adding or removing a
    // line here shifts them.
    const std::string xml =
        "<Schemes version=\"1\">\n"
        " <Convert file=\"a.ini\" output_flie=\"b.ini\">\n"
        "  <Section section_name=\"S\" sectionto=\"-\">\n"
        "   <Setting setting_name=\"k\" setting_value=\"1\" note=\"x\"/>\n"
        "   <Settings setting_name=\"k\"/>\n"
        "  </Section>\n"
        "  <Setting setting_name=\"lost\" setting_to=\"-\"/>\n"
        "  <File name=\"b.ini\"/>\n"
        " </Convert>\n"
        "</Schemes>\n";
    ConsoleCapture console;
    {
        // The block ends the lenient scope before the strict one begins. One capture spans both
        // loads, so the check for empty output has to stand between them.
        const WarningScope lenient(false);
        Load(xml);
    }
    EXPECT_EQ(console.Text(), "");
    const WarningScope strict(true);
    const auto jobs = Load(xml);
    // Unknown names cost no jobs: the Convert for a.ini and the File for b.ini both load.
    EXPECT_EQ(jobs.size(), 2u);
    EXPECT_EQ(console.Text(),
              "\n[WARNING] Line 1 of the scheme: attribute 'version' of element 'Schemes' is not "
              "part of the scheme language."
              "\n[WARNING] Line 2 of the scheme: attribute 'output_flie' of element 'Convert' is "
              "not part of the scheme language."
              "\n[WARNING] Line 3 of the scheme: attribute 'sectionto' of element 'Section' is "
              "not part of the scheme language."
              "\n[WARNING] Line 4 of the scheme: attribute 'note' of element 'Setting' is not "
              "part of the scheme language."
              "\n[WARNING] Line 5 of the scheme: element 'Settings' is not part of the scheme "
              "language; it is ignored."
              "\n[WARNING] Line 7 of the scheme: the 'Setting' element is not inside a 'Section' "
              "element; it is ignored.");
    EXPECT_EQ(strict.Count(), 6u);
}

TEST(SchemeParserTest, ErrorMessages) {
    struct Case {
        // A plain C string, so the \0 in the last case ends it: the loader gets three bytes, the
        // mark FF FE and a single 3C, which is half a UTF-16 unit.
        const char* xml;
        // The start of the expected message, not necessarily all of it.
        const char* message;
    } cases[] = {
        {"<File output_file='o.ini'/>", "'name' attribute not found in 'File' element"},
        {"<File name=''/>", "empty 'name' attribute in 'File' element"},
        {"<File name='a' output_file=''/>", "empty 'output_file' attribute in 'File' element"},
        {"<Convert file=''/>", "empty 'file' attribute in 'Convert' element"},
        {"<Convert output_file=''/>", "empty 'output_file' attribute in 'Convert' element"},
        {"<Convert><Section section_name='S' section_to='-' case_section='a.b eq 1'/></Convert>",
         "unrecognized condition 'eq' in line: a.b eq 1"},
        {"<Convert><Section section_name='S'><Setting setting_name='k' setting_to='-' "
         "case_setting='a.b e'/></Section></Convert>",
         "invalid syntax in line: a.b e"},
        {"<Scheme><Section section_name='S' section_to='-'/><File name='a'/></Scheme>",
         "'Section' element 'S' before any 'Convert' or 'File' element"},
        {"<Convert>\n<File name='a'>\n</Convert>",
         "An error occurred while parsing XML-scheme! Invalid syntax in XML-file 'C:\\s.xml'\n"
         "[Line=2,  Error=\"Need node end tag\"]"},
        {"  ",
         "An error occurred while parsing XML-scheme! Invalid syntax in XML-file "
         "'C:\\s.xml'\n[Line=-1,  Error=\""},
        // An attribute is allowed once per element, in any element.
        {"<Convert>\n<File name='a'><Section section_name='S'>\n<Setting setting_name='k' "
         "setting_value='1' setting_value='2'/></Section></File></Convert>",
         "attribute 'setting_value' given twice in 'Setting' element (line 3)"},
        {"<File name='a' name='b'/>", "attribute 'name' given twice in 'File' element (line 1)"},
        {"\xFF\xFE<\0", "the scheme is not well-formed UTF-16"},
    };
    for (const Case& c : cases) {
        const std::string error = LoadError(c.xml);
        // Only the first strlen(c.message) characters are compared, so the blank scheme's case can
        // stop at the opening quote and leave the XML parser's own wording open. A scheme that
        // loads gives an empty string, which fails here because no expected message is empty.
        EXPECT_EQ(error.substr(0, std::strlen(c.message)), c.message) << c.xml;
    }
    // A Section without a name before any job is simply ignored.
    EXPECT_EQ(LoadError("<S><Section section_to='-'/><File name='a'/></S>"), "");
}

TEST(SchemeParserTest, FileThatCannotBeLoaded) {
    namespace fs = std::filesystem;
    // Built from the current directory because LoadScheme opens the path as given and expects it
    // to be absolute already.
    const std::string empty = (fs::current_path() / "empty.xml").string();
    // Creates a file of zero bytes. It can be opened, but XmlFileBuffer reports it as not ok, so
    // it must raise the same message as the missing file.
    std::ofstream(empty).close();
    for (const std::string& path : {empty, (fs::current_path() / "missing.xml").string()}) {
        SchemaParser parser(false);
        try {
            LoadScheme(path, parser);
            // Reached only when LoadScheme returned instead of throwing; the path tells which of
            // the two files it was.
            ADD_FAILURE() << path;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Could not load converter's scheme from XML-file \"" + path + "\".");
        }
    }
    const std::string good = (fs::current_path() / "good.xml").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadScheme opens it.
    std::ofstream(good) << "<File name='a.ini'/>";
    SchemaParser parser(false);
    EXPECT_EQ(LoadScheme(good, parser).size(), 1u);
}

TEST(SchemeParserTest, JobsShareTheLoadersActions) {
    // Load would not do here: its parser is gone on return, and this test still needs to read
    // Entries().
    SchemaParser parser(false);
    const auto jobs = LoadSchemeFromBuffer(
        xml::MemoryBuffer("<File name='a'><Section section_name='S' section_to='-'/></File>"),
        "s.xml", parser);
    ASSERT_EQ(parser.Entries().size(), 1u);
    // Compares the pointers, not what the actions contain: the parser's entry and the job must
    // refer to the very same object.
    EXPECT_EQ(parser.Entries()[0].actions.Actions()[0], jobs[0].actions.Actions()[0]);
}

// A scheme is read in its own encoding; a byte-order mark is no part of the XML, and the
// jobs keep the scheme to build their actions again for files in other encodings.
TEST(SchemeParserTest, SchemesInTheEncodingsEditorsSave) {
    // The name is written as UTF-8 bytes, two for each of its three letters, so the test does not
    // depend on how this source file is saved.
    const std::string body =
        "<File name='a.ini'><Section section_name='\xD0\x92\xD0\xB8\xD0\xB4'/></File>";  // Вид
    // FF FE marks little-endian UTF-16, so the body appended after it has to be in that byte
    // order.
    std::string utf16 = "\xFF\xFE";
    AppendUtf16FromUtf8(utf16, body, false);
    const struct {
        std::string xml;
        // The form the loaded texts are held in, not the one the scheme was saved in: the UTF-16
        // row expects kUtf8.
        TextForm form;
        // Code page 1251 is expected in every row but one: only the windows-1252 declaration, on
        // bytes that are not valid UTF-8, gives another page.
        CodePage page;
    } cases[] = {
        {"\xEF\xBB\xBF" + body, TextForm::kUtf8, CodePage::k1251},
        {utf16, TextForm::kUtf8, CodePage::k1251},
        // Valid UTF-8 wins over a declaration an editor left as it was.
        {"<?xml version='1.0' encoding='windows-1251'?>" + body, TextForm::kUtf8, CodePage::k1251},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><File name='\xC4.ini'/>",
         TextForm::kAnsi, CodePage::k1252},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><File name='\xC2\xE8\xE4.ini'/>",
         TextForm::kAnsi, CodePage::k1251},  // not UTF-8 after all
        {"<File name='\xC2\xE8\xE4.ini'/>", TextForm::kAnsi, CodePage::k1251},
    };
    for (const auto& c : cases) {
        const std::vector<ConversionJob> jobs = Load(c.xml);
        ASSERT_EQ(jobs.size(), 1u);
        ASSERT_NE(jobs[0].scheme, nullptr);
        EXPECT_EQ(jobs[0].scheme->Encoding().form, c.form);
        EXPECT_EQ(jobs[0].scheme->Encoding().codePage, c.page);
    }
    // For a code page 1251 file the section name is converted; for a code page 1252 file it
    // cannot be, and the action only warns.
    std::vector<ConversionJob> jobs = Load("\xEF\xBB\xBF" + body);
    // The default TextEncoding stands for code page 1251 here, as the bytes expected below show.
    const TextEncoding cp1251;
    // True for two reasons together: the section name is not ASCII, and this encoding holds texts
    // in another form than the UTF-8 scheme.
    ASSERT_TRUE(jobs[0].scheme->NeedsActionsFor(cp1251));
    UseActionsFor(jobs[0], cp1251);
    ASSERT_NE(ActionAt<SectionContAction>(jobs[0], 0), nullptr);
    // The six UTF-8 bytes D0 92 D0 B8 D0 B4 have become the three code page 1251 bytes C2 E8 E4.
    EXPECT_EQ(ActionAt<SectionContAction>(jobs[0], 0)->SectionName(), "\xC2\xE8\xE4");
    // The same job is switched a second time. ActionsFor parses the kept scheme again instead of
    // converting the 1251 actions, so the first switch does not affect the second.
    UseActionsFor(jobs[0], TextEncoding{TextForm::kAnsi, CodePage::k1252, false});
    EXPECT_NE(ActionAt<SectionSkipAction>(jobs[0], 0), nullptr);
    // False although the name is not ASCII: texts for a UTF-16 file are held in the same form as
    // those of this UTF-8 scheme, so the loaded actions fit as they are.
    EXPECT_FALSE(
        jobs[0].scheme->NeedsActionsFor(TextEncoding{TextForm::kUtf16Le, CodePage::k1251, true}));
}

}  // namespace

}  // namespace morvane
