#include "processor/QueldProcessor.h"

// Placeholder until the plug-in state lands.
void QueldProcessor::getStateInformation (juce::MemoryBlock&) {}
void QueldProcessor::setStateInformation (const void*, int) {}
