#include "morvane/patterns/name_pattern.h"

#include <mutex>
#include <unordered_map>

#include "morvane/patterns/name_regex.h"
#include "morvane/platform/cp1251.h"

namespace morvane {

namespace {

// Schemes hold a few dozen distinct patterns; the cache is emptied when it grows beyond this,
// which keeps memory bounded whatever the scheme holds.
constexpr std::size_t kCacheCapacity = 128;

struct PatternCache {
    std::mutex mutex;  // guards `entries`
    std::unordered_map<std::string, std::shared_ptr<const NameRegex>> entries;
};

PatternCache& Cache() {
    static PatternCache cache;
    return cache;
}

}  // namespace

std::string MakeNamePattern(std::string_view name, NameFolding folding) {
    if (name.find('*') == std::string_view::npos) return std::string();
    const std::string lowered = LowerName(name, folding);
    std::string pattern;
    pattern.reserve(lowered.size() + kWildcardExpression.size());
    for (char c : lowered) {
        if (c == '*') {
            pattern += kWildcardExpression;
        } else {
            pattern += c;
        }
    }
    return pattern;
}

std::shared_ptr<const NameRegex> CompileNamePattern(std::string_view pattern) {
    PatternCache& cache = Cache();
    const std::string key(pattern);
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        auto it = cache.entries.find(key);
        if (it != cache.entries.end()) return it->second;
    }
    // Compiled outside the lock: a second thread compiling the same text only wastes work.
    auto compiled = std::make_shared<const NameRegex>(pattern);
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.entries.size() >= kCacheCapacity) cache.entries.clear();
    cache.entries.emplace(key, compiled);
    return compiled;
}

bool NameMatches(const NameRegex& pattern, std::string_view name, NameFolding folding) {
    return pattern.FullMatch(LowerName(name, folding));
}

std::vector<std::string> NamesMatching(std::string_view pattern,
                                       const std::vector<std::string>& names, NameFolding folding) {
    std::vector<std::string> matching;
    if (names.empty()) return matching;
    const auto compiled = CompileNamePattern(pattern);
    if (folding != NameFolding::kCp1251) {
        for (const std::string& name : names) {
            if (NameMatches(*compiled, name, folding)) matching.push_back(name);
        }
        return matching;
    }
    std::string lowered;  // reused: most names fit its first allocation
    for (const std::string& name : names) {
        lowered.assign(name);
        for (char& c : lowered) {
            c = static_cast<char>(ToLower1251(static_cast<unsigned char>(c)));
        }
        if (compiled->FullMatch(lowered)) matching.push_back(name);
    }
    return matching;
}

}  // namespace morvane
