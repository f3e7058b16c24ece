#pragma once

#include <juce_core/juce_core.h>

namespace ql
{
// The leading decimal integer of a text: white space skipped, an optional sign,
// then digits up to the first other character; 0 when there are no digits.
inline int parseIntPrefix (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    juce::uint32 v = 0;
    for (;;)
    {
        const auto c = *p;
        if (c < '0' || c > '9')
            break;
        v = v * 10u + (juce::uint32) (c - '0');
        ++p;
    }
    return negative ? (int) (0u - v) : (int) v;
}
}
