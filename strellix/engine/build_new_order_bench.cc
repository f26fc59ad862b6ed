// Cost of building one NEW_ORDER transaction text: the generator runs once per new order on
// the worker, so at 30,000 transactions a second it must stay well under a microsecond.
#include <benchmark/benchmark.h>

#include <string>

#include "strellix/platform/crt_random.h"
#include "strellix/settings/class_info.h"

namespace {

CClassInfo ExampleClass() {
    CClassInfo c;
    c.code = "TQBR";
    const char* codes[] = {"SBER", "GAZP", "LKOH", "GMKN", "VTBR", "ROSN", "MGNT", "YNDX"};
    int i = 0;
    for (const char* code : codes) {
        CSecurityInfo s;
        s.code = code;
        s.minBuy = 100 + i;
        s.maxBuy = 110 + i;
        s.minSell = 105 + i;
        s.maxSell = 115 + i;
        s.step = 0.01;
        s.scale = 2;
        s.minQty = 1;
        s.maxQty = 100;
        if (i % 2 == 1) {
            s.qtyScale = 2;
            s.qtyStep = 0.25;
        }
        c.securities.push_back(s);
        ++i;
    }
    c.accounts = {"L01-00000F00", "L01-00000F01", "S01-00000F00"};
    c.clientCodes = {"C0001", "C0002", "C0003"};
    return c;
}

void BM_BuildNewOrder(benchmark::State& state) {
    CClassInfo c = ExampleClass();
    strellix::platform::Srand(12345);
    std::string text;
    uint32_t transId = 1;
    for (auto _ : state) {
        c.BuildNewOrder(transId++, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildNewOrder);

}  // namespace

BENCHMARK_MAIN();
