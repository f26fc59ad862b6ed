// A pull reader of JSON text: the caller walks the document in the order it expects and
// takes each value as the type it needs, so that a large file is read in one pass without a
// tree of its values.
//
// Every call that meets something else than it asks for throws JsonError, whose text names
// the line and column and what was found ("line 3, column 14: expected a number").
// Strings come back as the bytes they stand for: \u0000 to \u00ff as one byte each (the
// program writes code page 1251 bytes so), higher code points in UTF-8.
//
// Thread safety: one reader per thread; it only reads the text it was given, which must
// outlive it.
#ifndef STRELLIX_APP_JSON_READER_H_
#define STRELLIX_APP_JSON_READER_H_

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace strellix {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonReader {
public:
    enum class Kind { kObject, kArray, kString, kNumber, kBool, kNull };

    explicit JsonReader(std::string_view text);

    // The kind of the next value.
    Kind Peek();
    // An object: BeginObject, then NextKey until it returns false (the closing brace was
    // read); after each key, one value must be read or skipped. A key given twice in one
    // object is an error.
    void BeginObject();
    bool NextKey(std::string& key);
    // An array: BeginArray, then NextItem until it returns false; one value after each true.
    void BeginArray();
    bool NextItem();

    std::string String();
    // A whole number without sign, fraction or exponent that fits 64 bits.
    uint64_t Unsigned();
    // Inside an array: NextItem and Unsigned in one step, the quick way through long arrays
    // of counts. Returns false at the closing bracket.
    bool NextUnsigned(uint64_t& value);
    // A whole number that fits 64 bits with its sign.
    int64_t Signed();
    double Number();
    // The number's text as written (settings keep numbers as text).
    std::string NumberText();
    bool Bool();
    // Reads a null and returns true, or returns false and reads nothing.
    bool Null();
    // Skips one value of any kind.
    void Skip();
    // Nothing but white space may follow the document.
    void End();

    // Throws JsonError for the value about to be read, or just read: "line L, column C: what".
    [[noreturn]] void Fail(const std::string& what) const;

private:
    void SkipSpace();
    char Next();  // the next character after white space, not consumed ('\0' at the end)
    void Expect(char c, const char* what);
    std::string_view NumberToken();
    void SkipValue(int depth);

    std::string_view text_;
    size_t pos_ = 0;
    size_t valueStart_ = 0;  // where the value last read began, for messages
    // One entry per open object or array: whether a member was read yet.
    std::vector<uint8_t> anyRead_;
};

}  // namespace strellix

#endif  // STRELLIX_APP_JSON_READER_H_
