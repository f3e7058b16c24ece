#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace ql
{
// XML read back from a host's project or a session file is outside input. Refused before
// JUCE parses it: text that is not valid UTF-8, and text that is not well-formed XML of the
// kind the instrument writes, which JUCE would read only in part (an unquoted attribute, a
// truncated document, closing tags that do not match, anything after the root element, an
// attribute named twice), nesting far deeper than any stored form, and a processing
// instruction inside an element (on which JUCE's parser never returns). A document the
// parser returns with fewer elements than the text holds is refused too. Attributes that no
// reader of the stored forms looks at are left out.
std::unique_ptr<juce::XmlElement> parseStoredXml (const char* utf8, size_t numBytes);
std::unique_ptr<juce::XmlElement> parseStoredXml (const juce::String& text);

// juce::ValueTree::fromXml, except that text between elements (which a value tree cannot
// hold) is skipped instead of asserting. Linear in the number of attributes.
juce::ValueTree storedXmlToTree (const juce::XmlElement& xml);
}
