// The lane kernels for CPUs with AVX2 and FMA. This file alone is compiled for that instruction
// set (see CMakeLists.txt); it is only called once the CPU has been seen to have both.
// The vectors never cross a call between files built for different instruction sets.
#pragma GCC diagnostic ignored "-Wpsabi"

#define LANE_TARGET avx2
#define LANE_BYTES 32
#include "processor/synth/LaneKernels.h"

namespace ql::syn::lanes
{
const LaneKernels& avx2Kernels() { return avx2::kernels; }
}
