// Matching section names against wildcard patterns: the converter's automaton against
// std::regex's backtracking matcher on the same expressions and lower-cased names.
#include <benchmark/benchmark.h>

#include <regex>
#include <string>
#include <vector>

#include "morvane/patterns/name_pattern.h"
#include "morvane/patterns/name_regex.h"

namespace morvane {
namespace {

// Every third name, starting with i = 0, gets the "Data." prefix: "Data.0", "Section_1",
// "Section_2", "Data.3". That makes 3334 of the 10000.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < 10000; ++i) {
        names.push_back((i % 3 ? "Section_" : "Data.") + std::to_string(i));
    }
    return names;
}

// The "." in the last one stays unescaped and matches any character, so that pattern accepts every
// generated name.
const char* const kWildcards[] = {"Data*", "*_1*", "*.*"};

void BM_NamesMatching(benchmark::State& state) {
    const std::vector<std::string> names = Names();
    const std::string pattern = MakeNamePattern(kWildcards[state.range(0)]);
    std::size_t matched = 0;
    // The timed work includes lower-casing each name, copying the matches and a cache lookup; the
    // expression is compiled only when the cache lacks it.
    for (auto _ : state) matched += NamesMatching(pattern, names).size();
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
    state.SetLabel(kWildcards[state.range(0)]);
}
// Both ends are inclusive: 0 to 2 index kWildcards, so the range must change with the array.
BENCHMARK(BM_NamesMatching)->DenseRange(0, 2);

void BM_StdRegexMatch(benchmark::State& state) {
    std::vector<std::string> names = Names();
    for (std::string& name : names) {
        // The pattern text is already lower-case, so "Data.0" would not match without this. It
        // happens before the timed loop, as does compiling the expression.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::regex re(MakeNamePattern(kWildcards[state.range(0)]));
    std::size_t matched = 0;
    for (auto _ : state) {
        for (const std::string& name : names) matched += std::regex_match(name, re);
    }
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
    state.SetLabel(kWildcards[state.range(0)]);
}
BENCHMARK(BM_StdRegexMatch)->DenseRange(0, 2);

// A long name that almost matches several wildcards: linear for the automaton.
void BM_LongNearMiss(benchmark::State& state) {
    // The name has no '#', so matching must fail, yet the four wildcards can share out the run of
    // 'a' in a great many ways before that shows.
    const std::string pattern = MakeNamePattern("*.*.*.*#");
    const std::string name = std::string(350, 'a') + "!";
    for (auto _ : state) benchmark::DoNotOptimize(NamesMatching(pattern, {name}));
}
BENCHMARK(BM_LongNearMiss);

}  // namespace
}  // namespace morvane

BENCHMARK_MAIN();
