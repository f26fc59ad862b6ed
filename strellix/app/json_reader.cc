/*
 * Reads JSON in one forward pass with pos_ as the cursor. Next skips blanks and notes where a
 * value begins, so that Fail can name the place; the quick path of NextUnsigned does both by
 * itself. anyRead_ is the stack of open objects and arrays: the Begin calls push, a closing
 * bracket pops, and the top entry tells whether a comma is due. The caller must take one value
 * after each true from NextKey or NextItem, or the next call meets that value where it wants a
 * comma.
 */
#include "strellix/app/json_reader.h"

#include <algorithm>
#include <charconv>

namespace strellix {

namespace {

// Deeper documents are refused: the reader recurses only in Skip, and no results file nests
// more than a few levels.
constexpr int kDeepest = 64;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Code points 0x80 to 0xFF become one raw byte, not the two of UTF-8, so the whole string need not
// be valid UTF-8. Higher ones are split into groups of six bits: 0x416 gives 0xC0 | 0x10 = 0xD0,
// then 0x80 | 0x16 = 0x96.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x100) {
        out += static_cast<char>(cp);  // a byte of the program's own texts
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

JsonReader::JsonReader(std::string_view text) : text_(text) {}

void JsonReader::Fail(const std::string& what) const {
    // Text cut short is told as such, wherever the value it cut began.
    const bool atEnd = pos_ >= text_.size();
    const size_t at = atEnd ? text_.size() : std::min(valueStart_, text_.size());
    // Lines and columns are counted anew from the start of the text, so that reading keeps no
    // counters. Both begin at 1, and a column is one byte: a two-byte UTF-8 letter moves it by
    // two.
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at; ++i) {
        if (text_[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    if (atEnd) {
        throw JsonError("line " + std::to_string(line) + ", column " + std::to_string(column) +
                        ": the text ends early, " + what);
    }
    throw JsonError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                    what);
}

void JsonReader::SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
}

// The '\0' at the end matches no bracket, comma or quote, so callers fail in their ordinary
// checks.
char JsonReader::Next() {
    SkipSpace();
    valueStart_ = pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
}

void JsonReader::Expect(char c, const char* what) {
    if (Next() != c) Fail(std::string("expected ") + what);
    ++pos_;
}

// Judges by the first character alone. Unknown characters and the end of the text count as a
// number, and the call that then reads the number reports the error.
JsonReader::Kind JsonReader::Peek() {
    switch (Next()) {
        case '{':
            return Kind::kObject;
        case '[':
            return Kind::kArray;
        case '"':
            return Kind::kString;
        case 't':
        case 'f':
            return Kind::kBool;
        case 'n':
            return Kind::kNull;
        default:
            return Kind::kNumber;
    }
}

void JsonReader::BeginObject() {
    if (anyRead_.size() >= kDeepest) Fail("the document nests too deeply");
    Expect('{', "an object");
    anyRead_.push_back(0);
}

// Needs an open object, as back() and pop_back() on an empty stack are undefined. The stack does
// not tell objects from arrays, so the caller must pair this with BeginObject.
bool JsonReader::NextKey(std::string& key) {
    const char c = Next();
    if (c == '}') {
        ++pos_;
        anyRead_.pop_back();
        return false;
    }
    if (anyRead_.back()) {
        if (c != ',') Fail("expected ',' or '}'");
        ++pos_;
    }
    anyRead_.back() = 1;
    if (Next() != '"') Fail("expected a key in quotes");
    key = String();
    Expect(':', "':' after the key");
    return true;
}

void JsonReader::BeginArray() {
    if (anyRead_.size() >= kDeepest) Fail("the document nests too deeply");
    Expect('[', "an array");
    anyRead_.push_back(0);
}

bool JsonReader::NextItem() {
    const char c = Next();
    if (c == ']') {
        ++pos_;
        anyRead_.pop_back();
        return false;
    }
    // For [1,] the second call takes the comma and returns true; reading the value then fails at
    // the bracket.
    if (anyRead_.back()) {
        if (c != ',') Fail("expected ',' or ']'");
        ++pos_;
    }
    anyRead_.back() = 1;
    return true;
}

// After the opening quote pos_ moves on without Next, so valueStart_ stays there and errors inside
// the string point to its beginning.
std::string JsonReader::String() {
    Expect('"', "a string");
    std::string out;
    for (;;) {
        if (pos_ >= text_.size()) Fail("a string without its closing quote");
        const char c = text_[pos_++];
        if (c == '"') return out;
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and be
        // refused here.
        if (static_cast<unsigned char>(c) < 0x20) Fail("a control character in a string");
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos_ >= text_.size()) Fail("a string without its closing quote");
        const char e = text_[pos_++];
        switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                if (pos_ + 4 > text_.size()) Fail("a short \\u escape");
                uint32_t cp = 0;
                const auto [end, ec] =
                    std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, cp, 16);
                // from_chars stops at the first character that is no hex digit, so fewer than four
                // digits show as an early `end`.
                if (ec != std::errc() || end != text_.data() + pos_ + 4) Fail("a bad \\u escape");
                pos_ += 4;
                AppendUtf8(out, cp);
                break;
            }
            default:
                Fail("an unknown escape in a string");
        }
    }
}

// Gathers the characters a number can have without checking their order: 1-2 is one token, which
// the callers refuse because from_chars stops before its end.
std::string_view JsonReader::NumberToken() {
    Next();
    const size_t start = pos_;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E') {
            ++pos_;
        } else {
            break;
        }
    }
    if (pos_ == start) Fail("expected a number");
    return text_.substr(start, pos_ - start);
}

uint64_t JsonReader::Unsigned() {
    const std::string_view token = NumberToken();
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end != token.data() + token.size() || token[0] == '+') {
        Fail("expected a whole number from 0 to 18446744073709551615");
    }
    return value;
}

// Works on the local p and leaves pos_ alone until the number is accepted, so the general way
// starts again from the same place, comma included.
bool JsonReader::NextUnsigned(uint64_t& value) {
    // Plain digits after an optional comma and blanks; anything else goes the general way,
    // which also gives the errors.
    size_t p = pos_;
    const size_t n = text_.size();
    while (p < n && IsSpace(text_[p])) ++p;
    if (p < n && text_[p] == ',' && anyRead_.back()) {
        ++p;
        while (p < n && IsSpace(text_[p])) ++p;
    } else if (anyRead_.back() || (p < n && text_[p] == ']')) {
        if (!NextItem()) return false;
        value = Unsigned();
        return true;
    }
    const size_t start = p;
    uint64_t v = 0;
    // Nineteen digits stay below 2^64, so v cannot overflow. A 20th digit leaves p on a digit,
    // which is not plain, and Unsigned then checks the range.
    while (p < n && p - start < 19 && text_[p] >= '0' && text_[p] <= '9') {
        v = v * 10 + static_cast<uint64_t>(text_[p] - '0');
        ++p;
    }
    // The digits must be followed by something that ends the number: 12.5, or 12 at the very end
    // of the text, goes the general way. So does a leading zero, except 0 by itself.
    const bool plain = p > start && p < n &&
                       (text_[p] == ',' || text_[p] == ']' || IsSpace(text_[p])) &&
                       (text_[start] != '0' || p - start == 1);
    if (!plain) {
        if (!NextItem()) return false;
        value = Unsigned();
        return true;
    }
    anyRead_.back() = 1;
    // Next was not called on this path, so the start is noted here for Fail.
    valueStart_ = start;
    pos_ = p;
    value = v;
    return true;
}

int64_t JsonReader::Signed() {
    const std::string_view token = NumberToken();
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end != token.data() + token.size() || token[0] == '+') {
        Fail("expected a whole number");
    }
    return value;
}

// from_chars would also take inf and nan for a double, but NumberToken does not let their letters
// in.
double JsonReader::Number() {
    const std::string_view token = NumberToken();
    double value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end != token.data() + token.size() || token[0] == '+') {
        Fail("expected a number");
    }
    return value;
}

std::string JsonReader::NumberText() {
    Number();
    // NumberToken left valueStart_ on the first character and pos_ after the last, so this is the
    // token just checked: 2.5e3 stays 2.5e3, not 2500.
    return std::string(text_.substr(valueStart_, pos_ - valueStart_));
}

bool JsonReader::Bool() {
    Next();
    // substr stops at the end of the text, so a word cut short compares unequal and nothing past
    // the end is read.
    if (text_.substr(pos_, 4) == "true") {
        pos_ += 4;
        return true;
    }
    if (text_.substr(pos_, 5) == "false") {
        pos_ += 5;
        return false;
    }
    Fail("expected true or false");
}

bool JsonReader::Null() {
    Next();
    if (text_.substr(pos_, 4) != "null") return false;
    pos_ += 4;
    return true;
}

void JsonReader::Skip() { SkipValue(static_cast<int>(anyRead_.size())); }

// Reads the value with the ordinary calls and drops it, so skipped parts are checked as well.
// `depth` equals the size of anyRead_ on entry, and kDeepest thus bounds the recursion.
void JsonReader::SkipValue(int depth) {
    switch (Peek()) {
        case Kind::kObject: {
            if (depth >= kDeepest) Fail("the document nests too deeply");
            BeginObject();
            std::string key;
            while (NextKey(key)) SkipValue(depth + 1);
            return;
        }
        case Kind::kArray:
            if (depth >= kDeepest) Fail("the document nests too deeply");
            BeginArray();
            while (NextItem()) SkipValue(depth + 1);
            return;
        case Kind::kString:
            String();
            return;
        case Kind::kBool:
            Bool();
            return;
        case Kind::kNull:
            // Peek saw just the n, so a word such as nul comes this far.
            if (!Null()) Fail("expected null");
            return;
        case Kind::kNumber:
            Number();
            return;
    }
}

void JsonReader::End() {
    if (Next() != '\0') Fail("more text after the end of the document");
}

}  // namespace strellix
