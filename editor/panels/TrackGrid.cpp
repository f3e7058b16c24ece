#include "editor/panels/TrackGrid.h"
#include "processor/QueldProcessor.h"

#include <cmath>

namespace qlui
{
TrackGrid::TrackGrid (UiContext* c) : context (c) {}
TrackGrid::~TrackGrid() = default;

juce::RectangleList<int> TrackGrid::movedPlayHeads()
{
    const auto* p = context->processor;
    const bool playing = p->playing.load();
    const double beat = p->beatPosition.load();
    // A cell with the glow of the current one around it: a repaint's edge then falls where
    // nothing is drawn.
    auto cellArea = [] (int t, int j)
    {
        return juce::Rectangle<float> (170.0f + 124.0f * (float) j - 5.0f, 40.0f + 35.0f * (float) t - 5.0f, 128.0f, 38.0f)
            .getSmallestIntegerContainer();
    };

    juce::RectangleList<int> moved;
    for (int t = 0; t < ql::kNumTracks; ++t)
    {
        // The cell paints a play head under the same conditions.
        const auto& track = p->session.tracks[(size_t) t];
        ShownPlayHead now;
        if (playing && ! track.mute && track.act >= 0 && track.act < ql::kNumIdeas)
        {
            const auto& clip = track.clips[(size_t) track.act];
            const double L = clip.bars * 4.0;
            if (clip.used && L > 0.0)
                now = { track.act, (float) (std::fmod (beat, L) / L) * 118.0f };
        }
        auto& shown = shownPlayHeads[t];
        if (now.idea != shown.idea || now.x != shown.x)
        {
            if (shown.idea >= 0)
                moved.add (cellArea (t, shown.idea));
            if (now.idea >= 0)
                moved.add (cellArea (t, now.idea));
            shown = now;
        }
    }
    return moved;
}
} // namespace qlui
