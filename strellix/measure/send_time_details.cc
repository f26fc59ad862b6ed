/*
 * Packs a send's fraction and lateness into one 32-bit word: bits 0..9 hold the fraction, bits
 * 10..30 the lateness, and bit 31 is set when the lateness counts milliseconds.
 */
#include "strellix/measure/send_time_details.h"

namespace strellix {

namespace {

constexpr uint32_t kFractionBits = 10;
constexpr uint32_t kMillisecondsFlag = 0x80000000u;
constexpr uint64_t kLatenessMax = (uint64_t{1} << 21) - 1;  // of either unit

uint32_t EncodeLateness(uint64_t us) {
    if (us <= kLatenessMax) return static_cast<uint32_t>(us) << kFractionBits;
    // Adding 500 rounds to the nearest millisecond: 12345678 us gives 12346, and 2097152 us, the
    // first value past the exact range, gives 2097.
    uint64_t ms = (us + 500) / 1000;
    if (ms > kLatenessMax) ms = kLatenessMax;
    return kMillisecondsFlag | (static_cast<uint32_t>(ms) << kFractionBits);
}

uint64_t DecodeLateness(uint32_t entry) {
    const uint64_t value = (entry & ~kMillisecondsFlag) >> kFractionBits;
    return (entry & kMillisecondsFlag) != 0 ? value * 1000 : value;
}

}  // namespace

bool SendTimeDetails::Store(uint32_t id, uint32_t fractionUs, uint64_t latenessUs) {
    uint32_t* entry = pages_.ForWriting(id);
    if (entry == nullptr) return false;
    // A fraction above 1023 would run into the lateness bits.
    if (fractionUs > 999) fractionUs = 999;
    *entry = fractionUs | EncodeLateness(latenessUs);
    return true;
}

SendTimeDetails::Entry SendTimeDetails::Get(uint32_t id) const {
    Entry e;
    const uint32_t* entry = pages_.Find(id);
    if (entry == nullptr) return e;
    e.fractionUs = *entry & ((1u << kFractionBits) - 1);
    e.latenessUs = DecodeLateness(*entry);
    return e;
}

}  // namespace strellix
