// The record codec and the hex conversions, which run on every change test, copy and field
// display.
#include "config/cfg_factory.h"
#include "config/cfg_image.h"
#include "hextext/hex_text.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Encode(benchmark::State& state) {
    CfgRecord record;
    CfgLoadFactoryDefaults(&record);
    CfgImage image{};
    // The record is filled before the loop, so the encoding alone is timed; DoNotOptimize makes
    // the compiler treat the image as used and keep the call.
    for (auto _ : state) {
        CfgEncode(&record, image);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_Encode);

void BM_Decode(benchmark::State& state) {
    CfgRecord record;
    CfgLoadFactoryDefaults(&record);
    CfgImage image{};
    CfgEncode(&record, image);
    for (auto _ : state) {
        CfgDecode(image, &record);
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_Decode);

void BM_ImagesDiffer(benchmark::State& state) {
    CfgRecord working;
    CfgLoadFactoryDefaults(&working);
    // A copy of the working record, so what is timed is the comparison of two equal records.
    CfgRecord reference = working;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CfgImagesDiffer(&working, &reference));
    }
}
BENCHMARK(BM_ImagesDiffer);

void BM_HexRoundTrip(benchmark::State& state) {
    std::uint32_t value = 0x12345678;
    for (auto _ : state) {
        // Each result feeds the next pass, and adding 1 changes the number converted: an exact
        // round trip turns 0x12345678 into 0x12345679.
        value = HexToValue(ValueToHex(value)) + 1;
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_HexRoundTrip);

} // namespace
