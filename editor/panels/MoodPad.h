#pragma once

#include "editor/face/UiContext.h"
#include "engine/Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qlui
{
// The XY pad of the moodx and moody parameters.
class MoodPad : public juce::Component
{
public:
    explicit MoodPad (UiContext* context);
    ~MoodPad() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    UiContext* ctx;
    std::vector<juce::Point<float>> trail; // last puck positions, oldest first, at most 80
    float phase = 0.0f;                    // angle of the orbiting dots

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoodPad)
};
} // namespace qlui
