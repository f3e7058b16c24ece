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

// JUCE's parameter tree leaves a parameter alone when the restored value equals the one it
// last reported, which is snapped: a toggle a host set to 0.3 reports 0 but keeps 0.3. Every
// parameter the state names takes exactly its restored value (its default when the value is
// missing), read from a copy so that nothing here touches the live tree.
void setParametersExactly (juce::AudioProcessor& processor, const juce::ValueTree& restored)
{
    for (auto* p : processor.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (param == nullptr)
            continue;
        const auto child = restored.getChildWithProperty ("id", param->paramID);
        if (! child.isValid())
            continue;

        const float normalised = child.hasProperty ("value")
                                     ? param->convertTo0to1 ((float) child.getProperty ("value"))
                                     : param->getDefaultValue();
        if (param->getValue() != normalised)
            param->setValueNotifyingHost (normalised);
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
        // A restore still waiting for the message thread is the current document already.
        const juce::ScopedLock sl (sessionLock);
        sessionXml = ql::sessionToValueTree (pendingRestore != nullptr ? *pendingRestore : session).createXml();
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
        const auto restoredParams = params.createCopy();
        parameters.replaceState (params);
        setParametersExactly (*this, restoredParams);
    }

    std::unique_ptr<ql::Session> restored;
    if (auto* sessionXml = firstChildTagged (*xml, "QUELD"))
    {
        auto fresh = std::make_unique<ql::Session>();
        if (ql::sessionFromValueTree (ql::storedXmlToTree (*sessionXml), *fresh))
            restored = std::move (fresh);
    }

    // The session and its history belong to the message thread, which reads the session
    // without a lock (the editor, the generation commands). A host restoring from another
    // thread therefore hands the session over instead of writing it: it waits under
    // sessionLock until the asynchronous update puts it in place and empties the history,
    // and a state saved meanwhile is written from it.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        installPendingRestore();
        if (restored != nullptr)
        {
            const juce::ScopedLock sl (sessionLock);
            session = std::move (*restored);
        }
        undoStack.clear();
        redoStack.clear();
    }
    else
    {
        if (restored != nullptr)
        {
            const juce::ScopedLock sl (sessionLock);
            pendingRestore = std::move (restored);
        }
        historyClearPending.store (true);
    }

    // The host set this state itself: a change still untold is gone with it.
    hostNoticePending.store (false);
    changeCounter.fetch_add (1);
    triggerAsyncUpdate();
}

bool QueldProcessor::installPendingRestore()
{
    const juce::ScopedLock sl (sessionLock);
    if (pendingRestore == nullptr)
        return false;

    session = std::move (*pendingRestore);
    pendingRestore.reset();
    changeCounter.fetch_add (1);
    return true;
}
