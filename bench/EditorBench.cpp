// Times the editor: the whole face painted into an image (software renderer), one timer tick
// with nothing changed, and a tick while playing (how much of the face it marks dirty, and what
// painting that area costs). Each case prints one line; run the Release build.
//
// Other editor cases: add a function at the end of this file and a line to the case list.
#include "editor/QueldEditor.h"
#include "editor/look/Look.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#ifndef _WIN32
 #include <unistd.h>
#endif

namespace
{
using Clock = std::chrono::steady_clock;

double millisSince (Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - t0).count();
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// One editor on a playing-ready processor, shared by the cases.
struct Rig
{
    Rig()
    {
        processor.prepareToPlay (48000.0, 512);
        processor.cancelPendingUpdate();
        editor = std::make_unique<QueldEditor> (processor);
        editor->timerCallback(); // the first tick applies the theme again
        editor->timerCallback();
    }

    ~Rig() { processor.releaseResources(); }

    qlui::Content& face() { return *editor->getContent(); }

    QueldProcessor processor;
    std::unique_ptr<QueldEditor> editor;
};

double paintFace (qlui::Content& face, juce::Image& image, const juce::RectangleList<int>* clip = nullptr)
{
    const auto t0 = Clock::now();
    juce::Graphics g (image);
    if (clip != nullptr)
        g.reduceClipRegion (*clip);
    face.paintEntireComponent (g, true);
    return millisSince (t0);
}

void wholeFace (Rig& rig)
{
    auto& face = rig.face();
    face.setWideLayout (true);
    juce::Image image (juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType());
    paintFace (face, image); // warm caches (typefaces, glyphs)
    std::vector<double> times;
    for (int i = 0; i < 50; ++i)
        times.push_back (paintFace (face, image));
    std::printf ("face paint 1600x1000:       median %.3f ms over 50 (target < 10 ms)\n", median (times));
}

// The children alone (panels, prompt, knobs), without the face's own painting under them.
void childrenOnly (Rig& rig)
{
    auto& face = rig.face();
    juce::Image image (juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType());
    auto paintChildren = [&]
    {
        const auto t0 = Clock::now();
        juce::Graphics g (image);
        for (auto* child : face.getChildren())
        {
            if (! child->isVisible())
                continue;
            juce::Graphics::ScopedSaveState save (g);
            g.setOrigin (child->getPosition());
            g.reduceClipRegion (child->getLocalBounds());
            child->paintEntireComponent (g, true);
        }
        return millisSince (t0);
    };
    paintChildren();
    std::vector<double> times;
    for (int i = 0; i < 50; ++i)
        times.push_back (paintChildren());
    std::printf ("panels and knobs 1600x1000: median %.3f ms over 50\n", median (times));
}

void idleTick (Rig& rig)
{
    auto& face = rig.face();
    for (int i = 0; i < 20; ++i)
        rig.editor->timerCallback();
    std::vector<double> times;
    for (int i = 0; i < 1000; ++i)
    {
        const auto t0 = Clock::now();
        rig.editor->timerCallback();
        times.push_back (millisSince (t0));
    }
    juce::ignoreUnused (face);
    std::printf ("idle tick:                  median %.4f ms over 1000 (target < 0.1 ms)\n", median (times));
}

void playingTick (Rig& rig)
{
    auto& face = rig.face();
    rig.processor.playing = true;
    rig.editor->timerCallback();

    double worstFraction = 0.0, sumFraction = 0.0;
    std::vector<double> paintTimes;
    juce::Image image (juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType());
    paintFace (face, image);
    for (int i = 0; i < 60; ++i)
    {
        rig.editor->timerCallback();
        auto dirty = face.tickDirty;
        dirty.consolidate();
        double area = 0.0;
        for (const auto& r : dirty)
            area += (double) r.getWidth() * r.getHeight();
        const double fraction = area / (1600.0 * 1000.0);
        worstFraction = std::max (worstFraction, fraction);
        sumFraction += fraction;
        paintTimes.push_back (paintFace (face, image, &dirty));
    }
    rig.processor.playing = false;
    rig.editor->timerCallback();
    // The design repaints the whole note editor and track grid on every tick while playing.
    std::printf ("tick while playing:         dirty area mean %.1f %%, worst %.1f %% of the face; painting it median %.3f ms\n",
                 100.0 * sumFraction / 60.0, 100.0 * worstFraction, median (paintTimes));
}
} // namespace

int main()
{
#ifndef _WIN32
    // Nothing of the user's is read or written.
    char pattern[] = "/tmp/queld-bench-home-XXXXXX";
    if (const char* dir = mkdtemp (pattern))
        setenv ("HOME", dir, 1);
#endif
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        Rig rig;

        const std::vector<std::pair<const char*, std::function<void (Rig&)>>> cases = {
            { "whole face", wholeFace },
            { "panels and knobs", childrenOnly },
            { "idle tick", idleTick },
            { "playing tick", playingTick },
        };
        for (const auto& [name, run] : cases)
        {
            juce::ignoreUnused (name);
            run (rig);
        }
    }
#ifndef _WIN32
    juce::File (juce::String (pattern)).deleteRecursively();
#endif
    return result;
}
