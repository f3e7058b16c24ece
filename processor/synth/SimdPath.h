#pragma once

namespace ql::syn
{
// How the voices compute: one at a time (the scalar reference), or side by side in SIMD lanes
// with the baseline SSE2 kernels or the AVX2 and FMA ones.
enum class SimdPath : int
{
    scalar = 0,
    sse2 = 1,
    avx2 = 2
};

// AVX2 when the CPU has both AVX2 and FMA, else SSE2.
SimdPath fastestSimdPath();

// The path every synthesiser takes; the fastest one unless set. Reading it neither locks nor
// allocates once it has been read on another thread before (Synth::prepare reads it).
SimdPath simdPath();

// For tests and benchmarks: forces a path for every synthesiser. AVX2 on a CPU without it
// gives SSE2.
void setSimdPath (SimdPath path);

// On the lane paths, a group of voices of one kind smaller than its kind's smallest lane group
// goes through the scalar voices, which cost less than a lane group's fixed cost. 0 (the
// default) takes each kind's own figure for the path; a test sets 1 to send every group through
// the lanes, or another count to make groups cross between the two as they grow and shrink.
int smallestLaneGroup();
void setSmallestLaneGroup (int voices);
}
