/*
 * Checks what the interval log writes: base64 text against known pairs, and one compressed
 * histogram taken apart field by field. The second test inflates the stream with zlib itself and
 * builds the expected counts by hand, taking from the histogram code just the bucket of 1,000,000.
 */
#include "strellix/app/interval_log.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "strellix/measure/latency_histogram.h"

namespace strellix {
namespace {

TEST(IntervalLogTest, Base64) {
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                 {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\xfe\x00", 3), "//4A"}};
    // One, two and three bytes end in two, one and no padding signs. The case with a zero byte
    // gives its length, since a plain literal would end there.
    for (const auto& c : cases) EXPECT_EQ(Base64(c.bytes), c.text) << c.text;
}

// Joins `size` bytes, at most 8, most significant first. Where char is signed, 0x84 without the
// cast would widen to a negative number and set all the higher bits of v.
uint64_t Big(const std::string& bytes, size_t at, int size) {
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

TEST(IntervalLogTest, CompressedHistogramHoldsTheCountsInTheStandardEncoding) {
    HistogramCounts h;
    h.Add(0);
    for (int i = 0; i < 300; ++i) h.Add(5);
    h.Add(6);
    h.Add(1000000);  // a long run of empty counters before it
    const std::string compressed = CompressedHistogram(h);
    ASSERT_GE(compressed.size(), 8u);
    EXPECT_EQ(Big(compressed, 0, 4), 0x1c849314u);
    ASSERT_EQ(Big(compressed, 4, 4), compressed.size() - 8);
    std::vector<Bytef> raw(4096);
    // On entry the room in `raw`, after the call the length of the inflated encoding.
    uLongf size = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()) + 8,
                         compressed.size() - 8),
              Z_OK);
    const std::string encoding(reinterpret_cast<const char*>(raw.data()), size);
    ASSERT_GE(encoding.size(), 40u);
    EXPECT_EQ(Big(encoding, 0, 4), 0x1c849313u);
    EXPECT_EQ(Big(encoding, 4, 4), encoding.size() - 40);  // the payload's length
    EXPECT_EQ(Big(encoding, 8, 4), 0u);                    // normalizing index offset
    EXPECT_EQ(Big(encoding, 12, 4), 2u);                   // significant digits
    EXPECT_EQ(Big(encoding, 16, 8), 1u);                   // lowest value
    EXPECT_EQ(Big(encoding, 24, 8), 4294967295u);          // highest value
    EXPECT_EQ(Big(encoding, 32, 8), 0x3FF0000000000000u);  // 1.0
    // ZigZag LEB128: 1 at 0; four zeros as -4; 300 at 5; 1 at 6; the zeros up to the bucket
    // of 1,000,000; 1 there.
    const int top = HistogramCounts::BucketOf(1000000);
    // Counters 0 to 6 have their own entries, so this run covers 7 to top - 1.
    const int64_t zeros = top - 7;
    // ZigZag turns n >= 0 into 2n and -n into 2n - 1: 1 gives 2, -4 gives 7, 300 gives 600. As 600
    // = 4 * 128 + 88, the low group 88 goes first with the continuation bit (0xD8), then 4.
    std::string expected = {'\x02', '\x07', '\xd8', '\x04', '\x02'};
    uint64_t z = static_cast<uint64_t>(zeros) * 2 - 1;  // ZigZag of -zeros
    while (z >= 0x80) {
        expected += static_cast<char>((z & 0x7F) | 0x80);
        z >>= 7;
    }
    expected += static_cast<char>(z);
    expected += '\x02';
    EXPECT_EQ(encoding.substr(40), expected);
}

}  // namespace
}  // namespace strellix
