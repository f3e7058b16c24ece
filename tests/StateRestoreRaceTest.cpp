// A host restoring and saving states on a thread of its own while the message thread edits,
// composes, undoes and reads the session. The restore is handed to the message thread, so
// the session is never written off it; the ThreadSanitizer build runs this file alone.
#include "tests/TestSupport.h"
#include "engine/SessionTree.h"

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace
{
juce::String storedText (const ql::Session& s)
{
    return ql::sessionToValueTree (s).createXml()->toString();
}

ql::Note makeNote (int pitch, double start)
{
    ql::Note n {};
    n.pitch = pitch;
    n.start = start;
    n.length = 0.5;
    n.velocity = 0.7f;
    return n;
}

// A state whose session is named, with a few notes in every track.
juce::MemoryBlock stateNamed (const char* name, int pitch)
{
    QueldProcessor source;
    source.applyEdit ([=] (ql::Session& s)
    {
        s.name = name;
        for (auto& t : s.tracks)
        {
            t.clips[0].used = true;
            t.clips[0].notes.clear();
            for (int k = 0; k < 16; ++k)
                t.clips[0].notes.push_back (makeNote (pitch + k % 5, 0.5 * k));
        }
    }, false);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    return blob;
}

juce::String sessionNameIn (const juce::MemoryBlock& blob)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml == nullptr)
        return {};
    if (auto* session = xml->getChildByName ("QUELD"))
        return session->getStringAttribute ("name");
    return {};
}
}

TEST (StateRestoreRace, HostRestoresWhileTheMessageThreadEdits)
{
    qltest::freshUserData();
    const juce::MemoryBlock states[2] = { stateNamed ("UNO", 48), stateNamed ("DOS", 60) };

    QueldProcessor p;
    std::atomic<bool> hostDone { false };
    std::atomic<int> badSaves { 0 };

    std::thread host ([&]
    {
        for (int i = 0; i < 120; ++i)
        {
            const auto& state = states[i % 2];
            p.setStateInformation (state.getData(), (int) state.getSize());
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            // Saved right after a restore, before the message thread took it: still that state.
            const auto name = sessionNameIn (saved);
            if (name != (i % 2 == 0 ? "UNO" : "DOS") && name != "EDITADO")
                badSaves.fetch_add (1);
            std::this_thread::sleep_for (1ms);
        }
        hostDone.store (true);
    });

    int round = 0;
    while (! hostDone.load())
    {
        ++round;
        const int track = round % ql::kNumTracks;
        p.applyEdit ([=] (ql::Session& s)
        {
            s.name = "EDITADO";
            auto& notes = s.tracks[(size_t) track].clips[0].notes;
            notes.push_back (makeNote (40 + round % 30, 0.25 * (round % 60)));
            s.tracks[(size_t) track].vol = -0.1f * (float) (round % 50);
        }, true);

        // Readers of the session on the message thread, without its lock.
        const auto params = p.buildGenParams (track, 1234u);
        size_t notes = 0;
        for (const auto& t : p.session.tracks)
            for (const auto& c : t.clips)
                notes += c.notes.size();
        EXPECT_GE (notes, 0u);
        (void) params;

        if (round % 7 == 0)
            p.regenerateClip (track, 1);
        if (round % 3 == 0)
            p.undo();
        if (round % 5 == 0)
            p.redo();
        if (round % 4 == 0)
        {
            juce::MemoryBlock saved;
            p.getStateInformation (saved); // the standalone saves on the message thread
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    host.join();
    EXPECT_EQ (badSaves.load(), 0);
    EXPECT_GT (round, 0);

    // The last restore from the host's thread: the message thread puts it in place.
    std::thread last ([&] { p.setStateInformation (states[1].getData(), (int) states[1].getSize()); });
    last.join();
    juce::MemoryBlock savedBefore;
    p.getStateInformation (savedBefore);
    EXPECT_EQ (sessionNameIn (savedBefore), "DOS");
    p.handleUpdateNowIfNeeded();

    QueldProcessor expected;
    expected.setStateInformation (states[1].getData(), (int) states[1].getSize());
    EXPECT_EQ (storedText (p.session), storedText (expected.session));
    EXPECT_TRUE (p.undoStack.empty());
    EXPECT_TRUE (p.redoStack.empty());
    EXPECT_EQ (p.pendingRestore, nullptr);
}
