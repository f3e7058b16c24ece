#pragma once

#include <juce_core/juce_core.h>

#include <limits>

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

// JUCE's double parser (juce::String::getDoubleValue), except for exponents too long for
// it: it accumulates their digits in an int, which overflows. Such a number is infinite
// (or zero for a negative exponent or a zero mantissa), as JUCE means it to be.
inline double parseDouble (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    bool nonZeroMantissa = false, anyDigit = false;
    for (;; ++p)
    {
        const auto c = *p;
        if (c >= '0' && c <= '9')
        {
            anyDigit = true;
            nonZeroMantissa = nonZeroMantissa || c != '0';
        }
        else if (c != '.')
            break;
    }

    if (anyDigit && (*p == 'e' || *p == 'E'))
    {
        ++p;
        bool negativeExponent = false;
        if (*p == '-' || *p == '+')
        {
            negativeExponent = (*p == '-');
            ++p;
        }
        while (*p == '0')
            ++p;
        int digits = 0;
        while (*p >= '0' && *p <= '9')
        {
            ++digits;
            ++p;
        }

        if (digits > 6)
        {
            if (negativeExponent || ! nonZeroMantissa)
                return negative ? -0.0 : 0.0;
            return negative ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
        }
    }

    return text.getDoubleValue();
}
}
