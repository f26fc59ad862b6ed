#include "morvane/ini/ini_file_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "morvane/ini/ini_reader.h"

namespace morvane {

namespace {

std::vector<std::string> NamesOf(const std::vector<const ParameterImage*>& found) {
    std::vector<std::string> names;
    for (const ParameterImage* parameter : found) {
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

TEST(IniFileImage, SectionsAreFoundAddedRenamedAndRemovedIgnoringCase) {
    IniFileImage image;
    IniSectionsImaging* main = image.AddSection("Main", {"; c"});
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

    IniSectionsImaging* added = image.AddSection("Added");
    std::vector<std::string> order;
    for (const IniSectionsImaging* s : image.SectionsById()) order.push_back(s->Name());
    EXPECT_EQ(order, (std::vector<std::string>{"Renamed", "Other", "Added"}));
    EXPECT_EQ(added->sectionImage.id, 3);

    EXPECT_TRUE(image.RemoveSection("OTHER"));
    EXPECT_FALSE(image.RemoveSection("Other"));
    EXPECT_EQ(image.sections.size(), 2u);
}

TEST(IniParametersImaging, EqualNamesKeepInsertionOrderAndRenameRefiles) {
    IniSectionsImaging section(1, "S");
    section.AddParameter(ParameterImage(2, "a", "1", true));
    section.AddParameter(ParameterImage(3, "b", "x", true));
    section.AddParameter(ParameterImage(4, "A", "2", true));
    section.AddParameter(ParameterImage(5, "a", "3", true));
    const IniSectionsImaging& constSection = section;
    EXPECT_EQ(NamesOf(constSection.FindParameters("A")),
              (std::vector<std::string>{"a=1", "A=2", "a=3"}));

    // Renaming the first "a" to "B" files it after the existing "b".
    section.RenameParameter(section.FindParameters("a").front(), "B");
    EXPECT_EQ(NamesOf(constSection.FindParameters("b")), (std::vector<std::string>{"b=x", "B=1"}));
    EXPECT_EQ(NamesOf(constSection.FindParameters("a")), (std::vector<std::string>{"A=2", "a=3"}));

    // The writing order is by id, whatever the names.
    std::vector<int> ids;
    for (const ParameterImage* p : section.ParametersById()) ids.push_back(p->id);
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 4, 5}));

    EXPECT_EQ(section.RemoveParameters("A"), 2u);
    EXPECT_EQ(section.RemoveParameters("A"), 0u);
    EXPECT_EQ(section.parameters.size(), 2u);
}

// Texts from different places are held together; a parameter never holds a name it cannot
// reach from its value.
TEST(IniFileImage, NamesAndValuesFromAnywhereAreHeld) {
    IniFileImage image;
    const std::string_view file = image.KeepText("name=value");
    const ParameterImage near = image.MakeParameter(1, file.substr(0, 4), file.substr(5), true);
    EXPECT_EQ(near.Value().data(), file.data() + 5);  // no copy for one line's texts
    if constexpr (sizeof(void*) > 4) {
        // An address farther than 2 GiB from any text of the image (never read: the view is
        // empty).
        const auto farAway =
            reinterpret_cast<std::uintptr_t>(file.data()) ^ (std::uintptr_t{1} << 44);
        const std::string_view distant(reinterpret_cast<const char*>(farAway), 0);
        EXPECT_THROW(ParameterImage(2, "n", distant, true), std::length_error);
        const ParameterImage made = image.MakeParameter(2, file.substr(0, 4), distant, true);
        EXPECT_EQ(made.Name(), "name");
        EXPECT_EQ(made.Value(), "");
        EXPECT_TRUE(made.HasValue());
        ParameterImage renamed = near;
        EXPECT_THROW(renamed.SetName(std::string_view(distant.data(), 0)), std::length_error);
        EXPECT_EQ(renamed.Name(), "name");  // unchanged
    }
    ParameterImage changed = near;
    std::string temporary = "new value";
    image.SetValueCopy(changed, temporary);
    temporary.assign(temporary.size(), '#');
    EXPECT_EQ(changed.Name(), "name");
    EXPECT_EQ(changed.Value(), "new value");
}

// Comments are filed by id, so copies that keep the id share them.
TEST(IniFileImage, CommentsAreFiledById) {
    IniFileImage image;
    image.SetComments(7, {"; seven"});
    image.SetComments(3, {"; three", "; more"});
    const ParameterImage a(3, "a", "", false), b(7, "b", "", false), c(5, "c", "", false);
    EXPECT_EQ(image.CommentsOf(a), (IniFileImage::CommentLines{"; three", "; more"}));
    EXPECT_EQ(image.CommentsOf(b), (IniFileImage::CommentLines{"; seven"}));
    EXPECT_TRUE(image.CommentsOf(c).empty());
    image.SetComments(3, {});
    EXPECT_TRUE(image.CommentsOf(a).empty());
}

// A section read from a file has room for a few more parameters: adding them moves nothing.
// Once full, it grows by a step and keeps every parameter, also when the one added is its own.
TEST(IniFileImage, SectionsGrowInPlaceThenByAStep) {
    IniFileImage image;
    ParseIniText(image, "[s]\na=1\nb=2\nc=3\n");
    IniSectionsImaging& section = *image.FindSection("s");
    const ParameterImage* block = section.parameters.data();
    const std::size_t room = section.parameters.capacity();
    ASSERT_GT(room, 3u);
    while (section.parameters.size() < room) {
        section.AddParameter(ParameterImage(image.TakeId(), "added", "x", true));
    }
    EXPECT_EQ(section.parameters.data(), block);
    // Full: the section's own first parameter copied moves the block.
    const ParameterImage& copy = section.AddParameter(section.parameters.front());
    EXPECT_NE(section.parameters.data(), block);
    EXPECT_EQ(copy.Name(), "a");
    EXPECT_EQ(copy.Value(), "1");
    EXPECT_EQ(section.parameters.size(), room + 1);
    EXPECT_LT(section.parameters.capacity(), 2 * room);
    EXPECT_EQ(section.parameters[1].Name(), "b");
}

// An action keeps the same name and value for every section it changes: stored once.
TEST(IniFileImage, RepeatedTextsAreKeptOnce) {
    IniFileImage image;
    const std::string_view name = image.KeepText("Added");
    const std::string_view value = image.KeepText("1");
    EXPECT_EQ(image.KeepText(std::string("Added")).data(), name.data());
    EXPECT_EQ(image.KeepText(std::string("1")).data(), value.data());
    const std::string_view other = image.KeepText("2");
    EXPECT_NE(other.data(), value.data());
    EXPECT_EQ(other, "2");
}

}  // namespace

}  // namespace morvane
