#include "editor/face/ContentInput.h"

namespace qlui
{
int parseSeedText (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    // Saturate instead of wrapping: a long row of digits is simply a large number.
    juce::int64 v = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        v = juce::jmin ((juce::int64) 1000000, v * 10 + (juce::int64) (c - '0'));

    return (int) juce::jlimit ((juce::int64) 1, (juce::int64) 9999, negative ? -v : v);
}

} // namespace qlui
