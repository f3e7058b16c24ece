#include "engine/StoredXml.h"

#include <cstring>

namespace ql
{
namespace
{
// The stored forms nest four levels deep; anything far deeper is not ours, and JUCE's
// parser would recurse once per level.
constexpr int kMaxDepth = 64;

// Just past the first occurrence of what, or nullptr.
const char* findText (const char* p, const char* end, const char* what)
{
    const auto n = (size_t) std::strlen (what);
    for (; p + n <= end; ++p)
        if (std::memcmp (p, what, n) == 0)
            return p + n;
    return nullptr;
}

// JUCE's parser accepts a document whose end is missing ("</" with nothing after it
// closes every open element), so a truncated blob or a half-written file would read as a
// partial session. This scan insists that every tag is complete and that the elements
// close again, and bounds the nesting, stepping over comments, CDATA, declarations and
// quoted attribute values as the parser does.
bool looksComplete (const char* p, const char* end)
{
    // JUCE's parser loops forever on a processing instruction inside an element that is
    // followed by text, and after a malformed tag it may read as content what looks quoted
    // here. The stored forms have one only before the root element (JUCE writes "<" inside
    // values as "&lt;"), so "<?" anywhere after the root element's start is refused.
    for (auto* q = p; q + 1 < end; ++q)
    {
        if (*q == '<' && q[1] != '?' && q[1] != '!')
        {
            for (auto* r = q; r + 1 < end; ++r)
                if (r[0] == '<' && r[1] == '?')
                    return false;
            break;
        }
    }

    int depth = 0;
    bool sawElement = false;

    auto skipPast = [&] (const char* from, const char* what)
    {
        p = findText (from, end, what);
        return p != nullptr;
    };

    while (p < end)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        const char next = p + 1 < end ? p[1] : 0;
        if (next == '/')
        {
            if (--depth < 0 || ! skipPast (p, ">"))
                return false;
        }
        else if (next == '?')
        {
            if (! skipPast (p, "?>"))
                return false;
        }
        else if (next == '!')
        {
            bool found;
            if (end - p >= 4 && std::memcmp (p, "<!--", 4) == 0)
                found = skipPast (p + 4, "-->");
            else if (end - p >= 9 && std::memcmp (p, "<![CDATA[", 9) == 0)
                found = skipPast (p + 9, "]]>");
            else
                found = skipPast (p, ">");
            if (! found)
                return false;
        }
        else
        {
            if (++depth > kMaxDepth)
                return false;
            sawElement = true;

            char quote = 0, last = 0;
            bool closed = false;
            for (++p; p < end; ++p)
            {
                const char c = *p;
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    if (last == '/')
                        --depth;
                    ++p;
                    closed = true;
                    break;
                }
                last = c;
            }
            if (! closed)
                return false;
        }
    }
    return sawElement && depth == 0;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseStoredXml (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};

    // The text ends at the first zero byte, as a C string would.
    if (const auto* zero = static_cast<const char*> (std::memchr (utf8, 0, numBytes)))
        numBytes = (size_t) (zero - utf8);

    if (numBytes == 0 || ! juce::CharPointer_UTF8::isValidString (utf8, (int) numBytes)
        || ! looksComplete (utf8, utf8 + numBytes))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (utf8, (int) numBytes));
}

std::unique_ptr<juce::XmlElement> parseStoredXml (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return parseStoredXml (utf8, std::strlen (utf8));
}

juce::ValueTree storedXmlToTree (const juce::XmlElement& xml)
{
    if (xml.isTextElement() || xml.getTagName().isEmpty())
        return {};

    juce::ValueTree v (xml.getTagName());
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        if (xml.getAttributeName (i).isNotEmpty())
            v.setProperty (xml.getAttributeName (i), xml.getAttributeValue (i), nullptr);

    for (auto* child : xml.getChildIterator())
    {
        auto c = storedXmlToTree (*child);
        if (c.isValid())
            v.appendChild (c, nullptr);
    }
    return v;
}
} // namespace ql
