#pragma once

#include "engine/compose/PromptInfo.h"

#include <juce_core/juce_core.h>

namespace ql
{
// Reads genre, instrument, pattern, mood, tempo feel, effects and register from free text
// (Spanish or English). Pure; any text gives a complete result. Only the first 4096
// characters are read.
PromptInfo parsePrompt (const juce::String& text);
} // namespace ql
