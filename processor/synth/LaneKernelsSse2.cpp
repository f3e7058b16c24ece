// The lane kernels on the x86-64 baseline (SSE2): every build and every CPU runs these.
// The vectors never cross a call between files built for different instruction sets.
#pragma GCC diagnostic ignored "-Wpsabi"

#define LANE_TARGET sse2
#define LANE_BYTES 16
#include "processor/synth/LaneKernels.h"

namespace ql::syn::lanes
{
const LaneKernels& sse2Kernels() { return sse2::kernels; }
}
