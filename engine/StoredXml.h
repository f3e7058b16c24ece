#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace ql
{
// XML read back from a host's project or a session file is outside input. Refused before
// JUCE parses it: text that is not valid UTF-8, a document that ends before its elements
// close (a truncated blob or file, which JUCE would accept as a partial document), and
// nesting far deeper than any stored form (JUCE recurses once per level), and a processing
// instruction inside an element (on which JUCE's parser never returns).
std::unique_ptr<juce::XmlElement> parseStoredXml (const char* utf8, size_t numBytes);
std::unique_ptr<juce::XmlElement> parseStoredXml (const juce::String& text);

// juce::ValueTree::fromXml, except that text between elements (which a value tree cannot
// hold) is skipped instead of asserting.
juce::ValueTree storedXmlToTree (const juce::XmlElement& xml);
}
