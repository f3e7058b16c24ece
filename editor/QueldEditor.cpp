#include "editor/QueldEditor.h"

QueldEditor::QueldEditor (QueldProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    setSize (1248, 1000);
}

void QueldEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15120f));
    g.setColour (juce::Colours::white);
    g.setFont (48.0f);
    g.drawText ("QUELD", getLocalBounds(), juce::Justification::centred);
}

juce::AudioProcessorEditor* QueldProcessor::createEditor()
{
    return new QueldEditor (*this);
}
