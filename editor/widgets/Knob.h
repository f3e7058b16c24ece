#pragma once

#include "editor/face/UiContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qlui
{
// The editor's rotary control. It holds no value: it reads and writes through the functions its
// owner sets, and reports the start and end of each gesture so the owner can keep one undo step
// per gesture.
class Knob : public juce::Component
{
public:
    Knob (UiContext* context, const juce::String& name, int size);
    ~Knob() override;

    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    std::function<float()> getValue;
    std::function<void (float)> setValue;
    std::function<juce::String()> getText;
    std::function<void()> onGestureStart;
    std::function<void()> onGestureEnd;
    float defaultValue = 0.5f;
    bool enabled = true;
    UiContext* context;
    juce::String name;
    int size;
    float dragStartValue = 0.0f;
    float dragStartY = 0.0f;
    bool wheelGestureOpen = false;

    // The value a gesture starts from: the getter's, or the default while no getter is bound.
    float currentValue() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace qlui
