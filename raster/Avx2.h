// AVX2 forms beside the SSE2 ones, chosen while the program runs. Private to raster/.
//
// Only 64-bit x86 builds have them (the web build and 32-bit Windows keep to SSE2, which
// every processor they run on has). Each AVX2 function carries KELMIRA_AVX2, so that it
// alone is compiled for AVX2 and nothing else of the program can be; callers ask
// avx2Available() first.
#pragma once

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <cstdlib>

#define KELMIRA_AVX2 __attribute__((target("avx2")))

// Whether the processor has AVX2, unless KELMIRA_NO_AVX2 is set (so that the tests can try
// the SSE2 forms as well on a processor that has it).
inline bool avx2Available() {
    static const bool available = __builtin_cpu_supports("avx2") && !std::getenv("KELMIRA_NO_AVX2");
    return available;
}
#endif
