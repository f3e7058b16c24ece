#pragma once

#include "processor/QueldProcessor.h"

// The instrument's window (placeholder face until the editor lands).
class QueldEditor : public juce::AudioProcessorEditor
{
public:
    explicit QueldEditor (QueldProcessor&);
    void paint (juce::Graphics&) override;

private:
    QueldProcessor& processor;
};
