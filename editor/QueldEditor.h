#pragma once

#include "processor/QueldProcessor.h"
#include "editor/look/LookAndFeel.h"
#include "editor/face/Content.h"
#include "editor/WindowLimits.h"

#include <memory>

// The instrument's window: the face laid out in design coordinates and scaled as a whole, the
// window-size file, and the 33 ms tick that drives everything that changes without a user action.
class QueldEditor : public juce::AudioProcessorEditor,
                    public juce::Timer
{
public:
    explicit QueldEditor (QueldProcessor&);
    ~QueldEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    void setWideLayout (bool wide);
    void setWindowScale (float scale);
    void applyResizeLimits();
    void tickContent();

    static juce::File windowSizeFile();

    float getScale() const { return scale; }
    bool isWide() const { return wide; }
    bool isSizeDirty() const { return sizeDirty; }
    int getSaveCountdown() const { return saveCountdown; }
    qlui::Content* getContent() const { return content.get(); }
    zep::zep_default::LookAndFeel& getMakerLookAndFeel() { return lookAndFeel; }

    static constexpr float minScale = 0.5f, maxScale = 1.3f;

private:
    int designWidth() const { return wide ? 1600 : 1248; }
    void readWindowSizeFile();
    void writeWindowSizeFile();
    void resizeBySizeRule();
    juce::BorderSize<int> frameAround() const;
    float fittingScale() const;
    void limitSizes (float fit);

    qlui::EditorConstrainer sizeLimits;
    zep::zep_default::LookAndFeel lookAndFeel;
    std::unique_ptr<qlui::Content> content;
    QueldProcessor& processor;
    float scale = 0.8f;
    bool wide = true;
    bool initialised = false;
    bool sizeDirty = false;
    int saveCountdown = 0;
    juce::Colour bandColour; // of the bands beside a face of another shape, as last painted

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QueldEditor)
};
