#include "editor/panels/EditorView.h"
#include "editor/look/Look.h"
#include "processor/QueldProcessor.h"

#include <algorithm>

namespace qlui
{
namespace
{
// The drum grid always shows the kit's six base voices, whatever the idea holds.
constexpr int kBaseLanes[] = { 36, 38, 39, 42, 46, 37 };

// Bottom-to-top order of the known voices: kick first, then snare, clap, rim, hats, percussion.
constexpr int kStandardLaneOrder[] = { 36, 38, 39, 37, 42, 46, 63, 64, 56, 70, 73, 75, 45, 48, 50, 49, 51 };

bool contains (const std::vector<int>& v, int x)
{
    return std::find (v.begin(), v.end(), x) != v.end();
}
}

std::vector<int> drumLaneList (const std::vector<ql::Note>& notes)
{
    std::vector<int> present (std::begin (kBaseLanes), std::end (kBaseLanes));
    for (const auto& n : notes)
        if (! contains (present, n.pitch))
            present.push_back (n.pitch);

    std::vector<int> lanes;
    lanes.reserve (present.size());
    for (int p : kStandardLaneOrder)
        if (contains (present, p))
            lanes.push_back (p);
    for (int p : present)
        if (! contains (lanes, p))
            lanes.push_back (p);

    // Rows are listed top first: the kick ends at the bottom, the last unusual voice at the top.
    std::reverse (lanes.begin(), lanes.end());
    return lanes;
}

PitchWindow melodicRowWindow (const std::vector<ql::Note>& notes)
{
    int hi = 74, lo = 55;
    if (! notes.empty())
    {
        int largest = 0, smallest = 127;
        for (const auto& n : notes)
        {
            largest = std::max (largest, n.pitch);
            smallest = std::min (smallest, n.pitch);
        }
        hi = largest + 2;
        lo = smallest - 2;
    }

    while (hi - lo + 1 < 10)
    {
        --lo;
        if (hi - lo + 1 < 10)
            ++hi;
    }

    // A wide idea shows its top 30 rows.
    const int low = hi - lo + 1 > 30 ? hi - 29 : lo;

    PitchWindow w;
    w.low = juce::jlimit (0, 100, low);
    w.top = hi < w.low + 9 ? w.low + 9 : std::min (hi, 127);
    return w;
}

void EditorView::updatePitchRows (const std::vector<ql::Note>& notes)
{
    if (isDrumTrack())
    {
        drumLanes = drumLaneList (notes);
        return;
    }

    const auto w = melodicRowWindow (notes);
    lowPitch = w.low;
    topPitch = w.top;
}
} // namespace qlui
