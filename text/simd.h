#pragma once
// VORN_SSE2(): whether the SSE2 paths are compiled. They are where the compiler
// targets SSE2 (every x86-64 build), unless the build asks for the scalar
// code alone (CMake option VORN_NO_SIMD), so that the scalar code beside
// each SSE2 path, which a machine without SSE2 runs, is built and tested too.
// Every SSE2 path gives the same results as the scalar code beside it.
//
// A function-like macro, `#if VORN_SSE2()`: a file that forgets this header
// does not compile, where a plain name would quietly read as 0.
#if defined(__SSE2__) && !defined(VORN_NO_SIMD)
#define VORN_SSE2() 1
#else
#define VORN_SSE2() 0
#endif
