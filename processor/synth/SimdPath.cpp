#include "processor/synth/SimdPath.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace ql::syn
{
namespace
{
std::atomic<int> chosenPath { -1 };
}

SimdPath fastestSimdPath()
{
    return juce::SystemStats::hasAVX2() && juce::SystemStats::hasFMA3() ? SimdPath::avx2 : SimdPath::sse2;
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
    if (path == SimdPath::avx2 && ! (juce::SystemStats::hasAVX2() && juce::SystemStats::hasFMA3()))
        path = SimdPath::sse2;
    chosenPath.store ((int) path, std::memory_order_relaxed);
}
}
