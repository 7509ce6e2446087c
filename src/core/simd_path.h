// Where the strip decoder and encoder may use SSSE3 byte shuffles: on x86,
// when fastestDecodePath finds the instructions at run time; in WebAssembly
// built with SIMD, through emscripten's x86 intrinsics, always.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define TST_HAVE_SSSE3_PATH 1
#define TST_SSSE3 __attribute__((target("ssse3")))
#elif defined(__wasm_simd128__) && defined(__SSSE3__)
#include <tmmintrin.h>
#define TST_HAVE_SSSE3_PATH 1
#define TST_SSSE3
#endif
