/*
 * Drives the reader as a caller would: one walk through a document with every kind of value, and a
 * table of broken texts, each with a part of the message it must give. For the table, a number
 * under the key "a" is read with Unsigned and other values are skipped, so both the typed calls
 * and Skip are brought to their errors.
 */
#include "strellix/app/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace strellix {
namespace {

TEST(JsonReaderTest, WalksADocumentAndTakesEachValueAsAsked) {
    JsonReader r(
        " {\"s\": \"a\\\"\\\\\\/\\n\\u00c0\\u0416\", \"n\": [0, 18446744073709551615, -5, 2.5e3],"
        " \"o\": {\"t\": true, \"f\": false, \"z\": null, \"deep\": [[{}], []]}} ");
    std::string key;
    r.BeginObject();
    ASSERT_TRUE(r.NextKey(key));
    EXPECT_EQ(key, "s");
    EXPECT_EQ(r.String(), "a\"\\/\n\xc0\xd0\x96");  // \u00XX a byte, higher in UTF-8
    ASSERT_TRUE(r.NextKey(key));
    r.BeginArray();
    ASSERT_TRUE(r.NextItem());
    EXPECT_EQ(r.Unsigned(), 0u);
    ASSERT_TRUE(r.NextItem());
    EXPECT_EQ(r.Unsigned(), UINT64_MAX);
    ASSERT_TRUE(r.NextItem());
    EXPECT_EQ(r.Signed(), -5);
    ASSERT_TRUE(r.NextItem());
    EXPECT_EQ(r.NumberText(), "2.5e3");
    EXPECT_FALSE(r.NextItem());
    ASSERT_TRUE(r.NextKey(key));
    // Peek consumes nothing, so Skip still finds the whole object with its nested arrays.
    EXPECT_EQ(r.Peek(), JsonReader::Kind::kObject);
    r.Skip();
    EXPECT_FALSE(r.NextKey(key));
    r.End();
}

TEST(JsonReaderTest, ErrorsNameTheLineColumnAndWhatWasExpected) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"a\": 1,\n \"b\" 2}", "line 2, column 6: expected ':' after the key"},
        {"{\"a\": 1 \"b\": 2}", "line 1, column 9: expected ',' or '}'"},
        {"{\"a\": [1, 2", "the text ends early, expected ',' or ']'"},
        {"{\"a\": \"open", "a string without its closing quote"},
        {"{\"a\": 18446744073709551616}", "expected a whole number from 0"},
        {"{\"a\": 1.5}", "expected a whole number from 0"},
        {"{\"a\": -1}", "expected a whole number from 0"},
        {"{\"a\": \"\\q\"}", "an unknown escape"},
        {"{\"a\": \"\\u12\"}", "a bad \\u escape"},
        {"{\"a\": \"tab\there\"}", "a control character"},
        {"{\"a\": nul}", "expected null"},
        {"{\"a\": "
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]"
         "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",
         "nests too deeply"},
        {"{\"a\": 1} {}", "more text after the end"},
    };
    for (const auto& c : cases) {
        std::string message;
        try {
            JsonReader r(c.text);
            r.BeginObject();
            std::string key;
            while (r.NextKey(key)) {
                if (key == "a" && r.Peek() == JsonReader::Kind::kNumber) {
                    r.Unsigned();
                } else {
                    r.Skip();
                }
            }
            r.End();
        } catch (const JsonError& e) {
            message = e.what();
        }
        // A text read without an error leaves the message empty, and the expected part is then not
        // found.
        EXPECT_NE(message.find(c.error), std::string::npos) << c.text << "\n  got: " << message;
    }
}

}  // namespace
}  // namespace strellix
