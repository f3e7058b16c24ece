#pragma once

#include <juce_core/juce_core.h>

namespace ql
{
// Side-chain listening state (placeholder until the listening analysis lands).
struct ListenState
{
};
}
