#include "processor/QueldProcessor.h"
#include "engine/SessionTree.h"
#include "engine/StoredXml.h"
#include "engine/TextValues.h"

#include <cmath>

namespace
{
constexpr juce::uint32 kBlobMagic = 0x21324356; // "VC2!"

const juce::XmlElement* firstChildTagged (const juce::XmlElement& parent, const juce::String& tag)
{
    // Tags match ignoring case, as JUCE's own lookup does (without its assertion).
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;
    return nullptr;
}

// A parameter value that is not a finite number (as a float) counts as missing (the parameter's
// default), so a damaged project cannot make the master gain NaN. Finite values are
// handed on in JUCE's own number text, which its parser reads without trouble.
void dropNonFiniteValues (juce::ValueTree& params)
{
    for (auto child : params)
    {
        if (! child.hasProperty ("value"))
            continue;
        const double v = ql::parseDouble (child.getProperty ("value").toString());
        if (std::isfinite (v) && std::abs (v) <= (double) std::numeric_limits<float>::max())
            child.setProperty ("value", v, nullptr);
        else
            child.removeProperty ("value", nullptr);
    }
}
}

void QueldProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root ("QUELDSTATE");

    if (auto params = parameters.copyState().createXml())
        root.addChildElement (params.release());

    std::unique_ptr<juce::XmlElement> sessionXml;
    {
        const juce::ScopedLock sl (sessionLock);
        sessionXml = ql::sessionToValueTree (session).createXml();
    }
    if (sessionXml != nullptr)
        root.addChildElement (sessionXml.release());

    copyXmlToBinary (root, destData);
}

void QueldProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != kBlobMagic)
        return;

    const auto storedLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (storedLength <= 0)
        return;

    const auto xml = ql::parseStoredXml (bytes + 8, (size_t) juce::jmin (sizeInBytes - 8, (int) storedLength));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("QUELDSTATE"))
        return;

    if (auto* paramsXml = firstChildTagged (*xml, parameters.state.getType().toString()))
    {
        auto params = ql::storedXmlToTree (*paramsXml);
        dropNonFiniteValues (params);
        parameters.replaceState (params);
    }

    if (auto* sessionXml = firstChildTagged (*xml, "QUELD"))
    {
        ql::Session restored;
        if (ql::sessionFromValueTree (ql::storedXmlToTree (*sessionXml), restored))
        {
            const juce::ScopedLock sl (sessionLock);
            session = std::move (restored);
        }
    }

    // The history belongs to the message thread: a host restoring from another thread
    // leaves the emptying to the asynchronous update, so it cannot overlap an edit.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        undoStack.clear();
        redoStack.clear();
    }
    else
    {
        historyClearPending.store (true);
    }

    changeCounter.fetch_add (1);
    triggerAsyncUpdate();
}
