#include "strellix/platform/profile.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "strellix/platform/file_lock.h"
#include "strellix/platform/file_replace.h"

namespace strellix::platform {

#ifdef _WIN32

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* buffer, uint32_t size, const char* path) {
    if (buffer == nullptr || size == 0) return 0;
    return ::GetPrivateProfileStringA(section, key, defaultValue, buffer, size, path);
}

int32_t GetPrivateProfileIntA(const char* section, const char* key, int32_t defaultValue,
                              const char* path) {
    return static_cast<int32_t>(::GetPrivateProfileIntA(section, key, defaultValue, path));
}

uint32_t GetPrivateProfileSectionA(const char* section, char* buffer, uint32_t size,
                                   const char* path) {
    if (buffer == nullptr || size == 0) return 0;
    return ::GetPrivateProfileSectionA(section, buffer, size, path);
}

#endif

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// One line of an INI file, with its place in the file for in-place edits.
struct Line {
    enum Kind { kBlank, kComment, kSection, kEntry };
    Kind kind = kBlank;
    std::string_view name;   // section name, or key name (the whole line when it has no '=')
    std::string_view value;  // the text after '=', trimmed
    bool hasValue = false;   // the entry line has a '='
    size_t begin = 0;        // first byte of the line
    size_t textEnd = 0;      // end of the line's trimmed text
    size_t end = 0;          // first byte after the line's line break
};

std::vector<Line> ParseLines(std::string_view content) {
    std::vector<Line> lines;
    size_t pos = 0;
    // A UTF-8 byte-order mark written by some editors is not part of the first line.
    if (content.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
    while (pos < content.size()) {
        size_t newline = content.find('\n', pos);
        size_t end = newline == std::string_view::npos ? content.size() : newline + 1;
        Line line;
        line.begin = pos;
        line.end = end;
        std::string_view raw = content.substr(pos, end - pos);
        std::string_view text = Trim(raw);
        line.textEnd =
            text.empty() ? pos : static_cast<size_t>(text.data() - content.data()) + text.size();
        if (text.empty()) {
            line.kind = Line::kBlank;
        } else if (text.front() == ';') {
            line.kind = Line::kComment;
        } else if (text.front() == '[' && text.find(']') != std::string_view::npos) {
            line.kind = Line::kSection;
            line.name = text.substr(1, text.find(']') - 1);
        } else {
            line.kind = Line::kEntry;
            size_t eq = text.find('=');
            if (eq == std::string_view::npos) {
                line.name = text;
            } else {
                line.name = Trim(text.substr(0, eq));
                line.value = Trim(text.substr(eq + 1));
                line.hasValue = true;
            }
        }
        lines.push_back(line);
        pos = end;
    }
    return lines;
}

// The lines [first, last) of the first section named `section`; first == last == npos when
// the file has no such section. `first` is the header line.
struct SectionRange {
    size_t first = std::string::npos;
    size_t last = std::string::npos;
};

SectionRange FindSection(const std::vector<Line>& lines, std::string_view section) {
    SectionRange range;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::kSection) continue;
        if (range.first != std::string::npos) {
            range.last = i;
            return range;
        }
        if (EqualNoCase(lines[i].name, section)) range.first = i;
    }
    if (range.first != std::string::npos) range.last = lines.size();
    return range;
}

// Index of the first entry named `key` in the section, or npos.
size_t FindKey(const std::vector<Line>& lines, SectionRange range, std::string_view key) {
    if (range.first == std::string::npos) return std::string::npos;
    for (size_t i = range.first + 1; i < range.last; ++i) {
        if (lines[i].kind == Line::kEntry && EqualNoCase(lines[i].name, key)) return i;
    }
    return std::string::npos;
}

// A missing or unreadable file reads as empty.
std::string ReadFile(const char* path) {
    std::string content;
    if (path == nullptr) return content;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return content;
    char chunk[16384];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, n);
    std::fclose(f);
    return content;
}

// Copies `value` into buffer, cut at size - 1, and returns the length copied.
[[maybe_unused]] uint32_t CopyOut(std::string_view value, char* buffer, uint32_t size) {
    size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<uint32_t>(n);
}

// Serialises read-modify-write cycles of this process, so two threads writing keys of the
// same file never lose each other's change (and never share the process's temporary file).
std::mutex& WriteMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

#ifndef _WIN32

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* buffer, uint32_t size, const char* path) {
    if (buffer == nullptr || size == 0) return 0;
    std::string content = ReadFile(path);
    std::vector<Line> lines = ParseLines(content);
    size_t index = (section != nullptr && key != nullptr)
                       ? FindKey(lines, FindSection(lines, section), key)
                       : std::string::npos;
    std::string_view value;
    if (index != std::string::npos && lines[index].hasValue) {
        value = lines[index].value;
    } else {
        value = defaultValue != nullptr ? defaultValue : "";
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    }
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return CopyOut(value, buffer, size);
}

int32_t GetPrivateProfileIntA(const char* section, const char* key, int32_t defaultValue,
                              const char* path) {
    char text[64];
    if (GetPrivateProfileStringA(section, key, "", text, sizeof text, path) == 0) {
        return defaultValue;
    }
    const char* p = text;
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    uint32_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) number = number * 10u + static_cast<uint32_t>(*p - '0');
    if (negative) number = 0u - number;
    return static_cast<int32_t>(number);
}

uint32_t GetPrivateProfileSectionA(const char* section, char* buffer, uint32_t size,
                                   const char* path) {
    if (buffer == nullptr || size == 0) return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::string content = ReadFile(path);
    std::vector<Line> lines = ParseLines(content);
    std::string listing;  // "key=value\0" per line
    if (section != nullptr) {
        SectionRange range = FindSection(lines, section);
        if (range.first != std::string::npos) {
            for (size_t i = range.first + 1; i < range.last; ++i) {
                const Line& line = lines[i];
                if (line.kind != Line::kEntry) continue;
                listing.append(line.name);
                if (line.hasValue) {
                    listing.push_back('=');
                    listing.append(line.value);
                }
                listing.push_back('\0');
            }
        }
    }
    if (listing.size() <= size - 2) {
        std::memcpy(buffer, listing.data(), listing.size());
        buffer[listing.size()] = '\0';
        if (listing.empty()) buffer[1] = '\0';
        return static_cast<uint32_t>(listing.size());
    }
    // Too long: as much as fits, the last line cut, and the double NUL at the very end.
    std::memcpy(buffer, listing.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

#endif

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* path) {
    if (section == nullptr || key == nullptr || value == nullptr || path == nullptr) return false;
    std::lock_guard<std::mutex> lock(WriteMutex());
    // Writers in other programs wait here too. Without a lock file (a folder that cannot be
    // written) the write below fails as well, so it goes on without one.
    FileLock fileLock;
    if (fileLock.Open(LockFileFor(path))) fileLock.Lock(FileLock::Region::kUpdate);
    std::string content = ReadFile(path);
    std::vector<Line> lines = ParseLines(content);

    // Keep the file's own line breaks; a new file gets the Windows ones.
    const char* newline = "\r\n";
    if (!content.empty() && content.find("\r\n") == std::string::npos &&
        content.find('\n') != std::string::npos) {
        newline = "\n";
    }

    std::string updated;
    SectionRange range = FindSection(lines, section);
    size_t keyIndex = FindKey(lines, range, key);
    if (keyIndex != std::string::npos) {
        const Line& line = lines[keyIndex];
        size_t nameBegin = static_cast<size_t>(line.name.data() - content.data());
        updated = content.substr(0, nameBegin);
        updated.append(line.name).append("=").append(value);
        updated.append(content, line.textEnd, std::string::npos);
    } else if (range.first != std::string::npos) {
        // After the section's last non-blank line, so blank lines stay between sections.
        size_t after = range.first;
        for (size_t i = range.first + 1; i < range.last; ++i) {
            if (lines[i].kind != Line::kBlank) after = i;
        }
        size_t at = lines[after].end;
        updated = content.substr(0, at);
        if (at == content.size() && !updated.empty() && updated.back() != '\n') {
            updated.append(newline);
        }
        updated.append(key).append("=").append(value).append(newline);
        updated.append(content, at, std::string::npos);
    } else {
        updated = content;
        if (!updated.empty()) {
            if (updated.back() != '\n') updated.append(newline);
            if (!lines.empty() && lines.back().kind != Line::kBlank) updated.append(newline);
        }
        updated.append("[").append(section).append("]").append(newline);
        updated.append(key).append("=").append(value).append(newline);
    }

    return ReplaceFileContent(path, updated);
}

}  // namespace strellix::platform
