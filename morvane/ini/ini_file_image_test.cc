#include "morvane/ini/ini_file_image.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> NamesOf(const std::vector<const CParameterImage*>& found) {
    std::vector<std::string> names;
    for (const CParameterImage* parameter : found) {
        names.push_back(std::string(parameter->Name()) + "=" + std::string(parameter->Value()));
    }
    return names;
}

TEST(CaseInsensitiveLess, FoldsLatinAndCyrillicAndSortsPrefixFirst) {
    const CaseInsensitiveLess less;
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    const Case equalOrNot[] = {
        {"KEY", "key", true},    {"Key", "kEY", true}, {"\xC0\xC1", "\xE0\xE1", true},  // АБ / аб
        {"\xA8", "\xB8", true},                                                         // Ё / ё
        {"\xA8", "\xC5", false},  // Ё / Е are different letters
        {"key", "key ", false},  {"", "", true},
    };
    for (const Case& c : equalOrNot) {
        EXPECT_EQ(!less(c.a, c.b) && !less(c.b, c.a), c.equal) << c.a << " / " << c.b;
    }
    EXPECT_TRUE(less("Port", "PORTS"));
    EXPECT_FALSE(less("PORTS", "Port"));
    EXPECT_TRUE(less("", "a"));
    EXPECT_TRUE(less("Z", "\xE0"));  // unsigned bytes: Cyrillic after Latin
}

TEST(CIniFileImage, SectionsAreFoundAddedRenamedAndRemovedIgnoringCase) {
    CIniFileImage image;
    CIniSectionsImaging* main = image.AddSection("Main", {"; c"});
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->sectionImage.id, 1);
    EXPECT_EQ(image.AddSection("MAIN"), nullptr);  // taken: no id is used up
    EXPECT_EQ(image.nextId, 2);
    EXPECT_EQ(image.FindSection("main"), main);
    EXPECT_EQ(image.FindSection("Other"), nullptr);

    ASSERT_NE(image.AddSection("Other"), nullptr);
    EXPECT_FALSE(image.RenameSection("Main", "OTHER"));  // the new name is taken
    EXPECT_FALSE(image.RenameSection("Main", "MAIN"));   // only the case would change
    EXPECT_FALSE(image.RenameSection("Missing", "New"));
    EXPECT_TRUE(image.RenameSection("main", "Renamed"));
    EXPECT_EQ(image.FindSection("Main"), nullptr);
    ASSERT_EQ(image.FindSection("renamed"), main);  // the same object, re-filed
    EXPECT_EQ(main->sectionImage.name, "Renamed");
    EXPECT_EQ(image.sections.find("Renamed")->first, "Renamed");
    EXPECT_EQ(main->sectionImage.id, 1);

    CIniSectionsImaging* added = image.AddSection("Added");
    std::vector<std::string> order;
    for (const CIniSectionsImaging* s : image.SectionsById()) order.push_back(s->Name());
    EXPECT_EQ(order, (std::vector<std::string>{"Renamed", "Other", "Added"}));
    EXPECT_EQ(added->sectionImage.id, 3);

    EXPECT_TRUE(image.RemoveSection("OTHER"));
    EXPECT_FALSE(image.RemoveSection("Other"));
    EXPECT_EQ(image.sections.size(), 2u);
}

TEST(CIniParametersImaging, EqualNamesKeepInsertionOrderAndRenameRefiles) {
    CIniSectionsImaging section(1, "S");
    section.AddParameter(CParameterImage(2, "a", "1", true));
    section.AddParameter(CParameterImage(3, "b", "x", true));
    section.AddParameter(CParameterImage(4, "A", "2", true));
    section.AddParameter(CParameterImage(5, "a", "3", true));
    const CIniSectionsImaging& constSection = section;
    EXPECT_EQ(NamesOf(constSection.FindParameters("A")),
              (std::vector<std::string>{"a=1", "A=2", "a=3"}));

    // Renaming the first "a" to "B" files it after the existing "b".
    section.RenameParameter(section.FindParameters("a").front(), "B");
    EXPECT_EQ(NamesOf(constSection.FindParameters("b")), (std::vector<std::string>{"b=x", "B=1"}));
    EXPECT_EQ(NamesOf(constSection.FindParameters("a")), (std::vector<std::string>{"A=2", "a=3"}));

    // The writing order is by id, whatever the names.
    std::vector<int> ids;
    for (const CParameterImage* p : section.ParametersById()) ids.push_back(p->id);
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 4, 5}));

    EXPECT_EQ(section.RemoveParameters("A"), 2u);
    EXPECT_EQ(section.RemoveParameters("A"), 0u);
    EXPECT_EQ(section.parameters.size(), 2u);
}

}  // namespace
