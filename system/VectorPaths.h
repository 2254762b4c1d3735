#pragma once

// Which vector paths are compiled in. The build option TESSVALE_PORTABLE_ONLY leaves them all
// out, so the portable paths beside them are built and tested on their own too.
//   TESSVALE_SSE2  SSE2, x86-64's baseline: used wherever it is compiled in
//   TESSVALE_AVX2  AVX2 functions, compiled for that target and chosen at run time

#if defined(__SSE2__) && !defined(TESSVALE_PORTABLE_ONLY)
#define TESSVALE_SSE2 1
#else
#define TESSVALE_SSE2 0
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(TESSVALE_PORTABLE_ONLY)
#define TESSVALE_AVX2 1
#else
#define TESSVALE_AVX2 0
#endif
