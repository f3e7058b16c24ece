#pragma once

#include "editor/face/UiContext.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qlui
{
// The XY pad of the host parameters "moodx" (brightness) and "moody" (energy), with a fading
// trail of the last positions and two dots orbiting the puck.
class MoodPad : public juce::Component
{
public:
    explicit MoodPad (UiContext* context);
    ~MoodPad() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void setFromPoint (juce::Point<float> p);

    // Pad pixels of the parameters' current values.
    juce::Point<float> puckPosition() const;

    // The pixels an orbiting dot (0 or 1) covers with its glow at the current phase.
    juce::Rectangle<int> dotArea (int k) const;

    UiContext* ctx;
    std::vector<juce::Point<float>> trail;
    float phase = 0.0f;

private:
    juce::AudioProcessorParameter* parameter (const char* id) const;

    // A press gesture is open on both parameters. JUCE delivers a double click inside the
    // second press, so this keeps begin and end paired for the host.
    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoodPad)
};
} // namespace qlui
