#include "engine/StoredXml.h"
#include "engine/SessionTree.h"

#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ql
{
namespace
{
// The stored forms nest four levels deep; anything far deeper is not ours, and JUCE's
// parser would recurse once per level.
constexpr int kMaxDepth = 64;

bool isBlank (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The characters JUCE's parser takes into a tag or attribute name; bytes of UTF-8 sequences
// are let through here and judged by the parser itself.
bool isNameByte (char c)
{
    const auto u = (unsigned char) c;
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

// Attributes that neither the session reader nor the parameter state reads are left out
// before JUCE parses the text: JUCE keeps every attribute name in its global pool of
// identifiers, which costs time that grows with the square of the number of new names.
bool isReadAttribute (std::string_view name)
{
    return name == "id" || name == "value" || isSessionTreeProperty (name);
}

// Just past the first occurrence of what, or nullptr.
const char* findText (const char* p, const char* end, const char* what)
{
    const auto n = (size_t) std::strlen (what);
    for (; p + n <= end; ++p)
        if (std::memcmp (p, what, n) == 0)
            return p + n;
    return nullptr;
}

bool startsWith (const char* p, const char* end, const char* what)
{
    const auto n = (size_t) std::strlen (what);
    return (size_t) (end - p) >= n && std::memcmp (p, what, n) == 0;
}

// JUCE's parser takes much that is not XML and then reads only part of it: it stops at an
// unquoted attribute value without an error (the rest of the document is lost and what was
// read looks like a whole session), accepts a document whose end is missing ("</" with
// nothing after it closes every open element), ignores what follows the root element,
// matches a closing tag to whatever element is open, and never returns from a processing
// instruction inside an element. This scan accepts only well-formed text of the kind the
// instrument writes: every tag complete, every attribute name="value" (or 'value') and
// named once, closing tags matching, nothing but blanks, comments and a declaration outside
// the root element, and bounded nesting. It counts the elements, so that the caller can
// check that the parser returned every one of them.
struct Scan
{
    bool ok = false;
    int elements = 0;
    std::vector<std::pair<const char*, const char*>> unread; // attributes to leave out, blanks before them included
};

Scan scanDocument (const char* p, const char* end)
{
    Scan result;
    std::vector<std::string_view> open;
    std::unordered_set<std::string_view> names;
    bool rootClosed = false;

    auto readName = [&] (const char* from)
    {
        auto* q = from;
        while (q < end && isNameByte (*q))
            ++q;
        return std::string_view (from, (size_t) (q - from));
    };
    auto skipBlanks = [&] (const char* q)
    {
        while (q < end && isBlank (*q))
            ++q;
        return q;
    };

    while (p < end)
    {
        if (*p != '<')
        {
            // Text: inside the root element anything, outside it only blanks.
            if (open.empty() && ! isBlank (*p))
                return {};
            ++p;
            continue;
        }

        if (startsWith (p, end, "<!--"))
        {
            if ((p = findText (p + 4, end, "-->")) == nullptr)
                return {};
            continue;
        }
        if (startsWith (p, end, "<![CDATA["))
        {
            if (open.empty() || (p = findText (p + 9, end, "]]>")) == nullptr)
                return {};
            continue;
        }
        if (startsWith (p, end, "<?"))
        {
            // Only before the root element: inside one JUCE's parser may never return.
            if (result.elements > 0 || (p = findText (p + 2, end, "?>")) == nullptr)
                return {};
            continue;
        }
        if (startsWith (p, end, "<!"))
        {
            // A declaration without an internal subset, before the root element.
            auto* close = findText (p + 2, end, ">");
            if (result.elements > 0 || close == nullptr)
                return {};
            for (auto* q = p + 2; q < close; ++q)
                if (*q == '<' || *q == '[')
                    return {};
            p = close;
            continue;
        }
        if (startsWith (p, end, "</"))
        {
            const auto name = readName (p + 2);
            auto* q = skipBlanks (p + 2 + name.size());
            if (open.empty() || name != open.back() || q >= end || *q != '>')
                return {};
            open.pop_back();
            rootClosed = open.empty();
            p = q + 1;
            continue;
        }

        // A start tag.
        if (rootClosed)
            return {};
        const auto tag = readName (p + 1);
        if (tag.empty())
            return {};
        ++result.elements;
        names.clear();

        auto* q = p + 1 + tag.size();
        bool selfClosing = false;
        for (;;)
        {
            auto* afterBlanks = skipBlanks (q);
            if (afterBlanks >= end)
                return {};
            if (*afterBlanks == '>')
            {
                q = afterBlanks + 1;
                break;
            }
            if (*afterBlanks == '/')
            {
                if (afterBlanks + 1 >= end || afterBlanks[1] != '>')
                    return {};
                selfClosing = true;
                q = afterBlanks + 2;
                break;
            }

            // An attribute, apart from the previous one.
            if (afterBlanks == q)
                return {};
            const auto* attributeStart = q;
            auto name = readName (afterBlanks);
            if (name.empty())
                return {};
            q = skipBlanks (afterBlanks + name.size());
            if (q >= end || *q != '=')
                return {};
            q = skipBlanks (q + 1);
            if (q >= end || (*q != '"' && *q != '\''))
                return {};
            const char quote = *q;
            auto* valueEnd = static_cast<const char*> (std::memchr (q + 1, quote, (size_t) (end - q - 1)));
            if (valueEnd == nullptr)
                return {};
            q = valueEnd + 1;
            if (! isReadAttribute (name))
                result.unread.emplace_back (attributeStart, q);

            // Value trees read "base64:x" as x.
            if (name.substr (0, 7) == "base64:")
                name.remove_prefix (7);
            if (! names.insert (name).second)
                return {};
        }

        if (! selfClosing)
        {
            if ((int) open.size() >= kMaxDepth)
                return {};
            open.push_back (tag);
        }
        else
        {
            rootClosed = open.empty();
        }
        p = q;
    }

    result.ok = rootClosed && open.empty();
    return result;
}

int countElements (const juce::XmlElement& xml)
{
    if (xml.isTextElement())
        return 0;
    int n = 1;
    for (auto* child : xml.getChildIterator())
        n += countElements (*child);
    return n;
}

bool holdsText (const juce::XmlElement& xml)
{
    for (auto* child : xml.getChildIterator())
        if (child->isTextElement() || holdsText (*child))
            return true;
    return false;
}

void removeText (juce::XmlElement& xml)
{
    xml.deleteAllTextElements();
    for (auto* child : xml.getChildIterator())
        removeText (*child);
}
} // namespace

std::unique_ptr<juce::XmlElement> parseStoredXml (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};

    // The text ends at the first zero byte, as a C string would.
    if (const auto* zero = static_cast<const char*> (std::memchr (utf8, 0, numBytes)))
        numBytes = (size_t) (zero - utf8);

    if (numBytes == 0 || ! juce::CharPointer_UTF8::isValidString (utf8, (int) numBytes))
        return {};

    const auto scan = scanDocument (utf8, utf8 + numBytes);
    if (! scan.ok)
        return {};

    juce::String text;
    if (scan.unread.empty())
    {
        text = juce::String::fromUTF8 (utf8, (int) numBytes);
    }
    else
    {
        juce::MemoryOutputStream kept (numBytes);
        const char* from = utf8;
        for (const auto& [start, end] : scan.unread)
        {
            kept.write (from, (size_t) (start - from));
            from = end;
        }
        kept.write (from, (size_t) (utf8 + numBytes - from));
        text = kept.toUTF8();
    }

    auto xml = juce::parseXML (text);

    // Whatever the parser made of the text must hold every element of it.
    if (xml == nullptr || countElements (*xml) != scan.elements)
        return {};
    return xml;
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

    // JUCE's own conversion reads the attributes in one pass; reading them by index, or
    // setting them one by one, takes time that grows with the square of their number. It
    // asserts on text between elements, which a value tree cannot hold, so that goes first.
    if (! holdsText (xml))
        return juce::ValueTree::fromXml (xml);

    juce::XmlElement copy (xml);
    removeText (copy);
    return juce::ValueTree::fromXml (copy);
}
} // namespace ql
