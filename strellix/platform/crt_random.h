// The classic C runtime pseudo-random generator: draws of 0..32767 whose sequence is fixed by
// the seed, with the state owned by the calling thread.
//
// The system's own rand() differs between platforms (glibc draws up to 2^31 - 1 and shares
// one state between threads), so the program uses this one everywhere: the same seed gives
// the same draws on every build.
//
// Thread safety: each thread has its own state; a thread that never seeds starts as if it
// had called Srand(1). Draws on one thread never change another thread's sequence.
#ifndef STRELLIX_PLATFORM_CRT_RANDOM_H_
#define STRELLIX_PLATFORM_CRT_RANDOM_H_

#include <cstdint>

namespace strellix::platform {

namespace crt_random_detail {
inline thread_local uint32_t state = 1;
}

// Starts the calling thread's sequence anew from `seed`.
inline void Srand(uint32_t seed) { crt_random_detail::state = seed; }

// The next draw of the calling thread's sequence, 0..32767.
inline int Rand() {
    uint32_t& s = crt_random_detail::state;
    s = s * 214013u + 2531011u;
    return static_cast<int>((s >> 16) & 0x7FFF);
}

}  // namespace strellix::platform

#endif  // STRELLIX_PLATFORM_CRT_RANDOM_H_
