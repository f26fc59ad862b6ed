// Fuzz target for the condition language: parsing any text, then evaluating what parsed
// against an image read from the rest of the input.
//
// Input: the condition text, then optionally a NUL byte, the default text, a NUL byte and the
// INI text of the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>

#include "morvane/ini/ini_file_image.h"
#include "morvane/ini/ini_reader.h"
#include "morvane/patterns/condition.h"
#include "morvane/platform/console.h"

namespace morvane {

namespace {

int FuzzOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\0');
    const std::string_view text = input.substr(0, first);
    std::string_view defaultText;
    std::string_view ini;
    if (first != std::string_view::npos) {
        const std::string_view rest = input.substr(first + 1);
        const std::size_t second = rest.find('\0');
        defaultText = rest.substr(0, second);
        if (second != std::string_view::npos) ini = rest.substr(second + 1);
    }

    ConditionList conditions;
    try {
        conditions = ParseConditions(text, defaultText);
    } catch (const ParserError& e) {
        // Every message names the whole condition at its end.
        const std::string message = e.what();
        const std::string suffix = " in line: " + std::string(text);
        if (message.size() < suffix.size() ||
            message.compare(message.size() - suffix.size(), suffix.size(), suffix) != 0) {
            std::abort();
        }
        return 0;
    }
    if (text.empty() != conditions.empty()) std::abort();
    for (const ConditionClause& clause : conditions) {
        const bool existence =
            clause.op == ConditionOperator::kExists || clause.op == ConditionOperator::kNotExists;
        if (existence == clause.operand.has_value()) std::abort();
    }

    ConsoleCapture quiet;
    IniFileImage image;
    ParseIniText(image, ini);
    try {
        EvaluateConditions(conditions, image);
    } catch (const std::regex_error&) {
        // A wildcard section reference that is not a valid expression.
    }
    return 0;
}

}  // namespace

}  // namespace morvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return morvane::FuzzOneInput(data, size);
}
