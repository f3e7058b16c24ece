#include "processor/synth/SimdPath.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace ql::syn
{
namespace
{
std::atomic<int> chosenPath { -1 };
std::atomic<int> smallestGroup { 0 };

// The compiler's own check, which also asks whether the system saves the AVX registers. JUCE's
// reading on MinGW asks for the extended features with a stale sub-leaf and misses AVX2 there.
bool cpuHasAvx2AndFma()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return juce::SystemStats::hasAVX2() && juce::SystemStats::hasFMA3();
#endif
}
}

SimdPath fastestSimdPath()
{
    return cpuHasAvx2AndFma() ? SimdPath::avx2 : SimdPath::sse2;
}

SimdPath simdPath()
{
    int path = chosenPath.load (std::memory_order_relaxed);
    if (path < 0)
    {
        path = (int) fastestSimdPath();
        int unset = -1;
        chosenPath.compare_exchange_strong (unset, path, std::memory_order_relaxed);
        path = chosenPath.load (std::memory_order_relaxed);
    }
    return (SimdPath) path;
}

void setSimdPath (SimdPath path)
{
    if (path == SimdPath::avx2 && ! cpuHasAvx2AndFma())
        path = SimdPath::sse2;
    chosenPath.store ((int) path, std::memory_order_relaxed);
}

int smallestLaneGroup()
{
    return smallestGroup.load (std::memory_order_relaxed);
}

void setSmallestLaneGroup (int voices)
{
    smallestGroup.store (voices > 0 ? voices : 0, std::memory_order_relaxed);
}
}
