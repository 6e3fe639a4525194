#pragma once
// SORVI_VECTOR_CLONES: put before a function whose loops run over many floats, to have it
// built also for x86-64 processors with wider vectors and a population count (AVX2,
// x86-64-v3); the build that fits is chosen when the program starts. The builds compute
// the same numbers as long as the function fixes its order of additions (no fused
// multiply-add is made: the project builds with -ffp-contract=off where it matters).
// Functions it calls take the wider vectors only where they are inlined.

#if defined(__x86_64__)
#define SORVI_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define SORVI_VECTOR_CLONES
#endif
