// What the host is told about the session: once per change the plug-in state holds, from the
// message thread, and nothing while the instrument only plays or when the host set the state.
#include "tests/TestSupport.h"
#include "editor/QueldEditor.h"
#include "engine/SessionFiles.h"

#include <functional>
#include <thread>

namespace
{
struct NoticeCounter : juce::AudioProcessorListener
{
    int notices = 0;
    int offMessageThread = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.nonParameterStateChanged)
            return;
        ++notices;
        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++offMessageThread;
    }
};

struct HostNotice : ::testing::Test
{
    void SetUp() override
    {
        qltest::freshUserData();
        p = std::make_unique<QueldProcessor>();
        p->addListener (&counter);
    }
    void TearDown() override { p->removeListener (&counter); }

    // What the message loop would deliver next, then the count so far, starting again from 0.
    int told()
    {
        p->handleUpdateNowIfNeeded();
        const int n = counter.notices;
        counter.notices = 0;
        return n;
    }

    NoticeCounter counter;
    std::unique_ptr<QueldProcessor> p;
};
} // namespace

TEST_F (HostNotice, EachKindOfEditIsToldOnce)
{
    EXPECT_EQ (told(), 0) << "a new instrument is no change of the host's project";

    struct Edit { const char* name; std::function<void (QueldProcessor&)> run; };
    const Edit edits[] = {
        { "energy (undoable edit)", [] (QueldProcessor& q) { q.applyEdit ([] (ql::Session& s) { s.energy = 0.9f; }, true); } },
        { "knob value (edit without a step)", [] (QueldProcessor& q) { q.applyEdit ([] (ql::Session& s) { s.tracks[0].vol = -6.0f; }, false); } },
        { "copy idea", [] (QueldProcessor& q) { q.copyIdea (1, 0, 2); } },
        { "clear idea", [] (QueldProcessor& q) { q.clearClip (1, 2); } },
        { "chord", [] (QueldProcessor& q) { q.setChord (1, ql::Chord { 5, 0 }); } },
        { "key", [] (QueldProcessor& q) { q.setKey (2, false); } },
        { "key follow", [] (QueldProcessor& q) { q.setKeyAuto (true); } },
        { "track selection", [] (QueldProcessor& q) { q.selectTrack (3); } },
        { "KINDRA", [] (QueldProcessor& q) { q.generateForPrompt(); } },
        { "re-roll", [] (QueldProcessor& q) { q.rerollSelectedTrack(); } },
        { "generate all", [] (QueldProcessor& q) { q.generateAll(); } },
        { "variation", [] (QueldProcessor& q) { q.varySelectedClip (0.3f); } },
        { "undo", [] (QueldProcessor& q) { q.undo(); } },
        { "redo", [] (QueldProcessor& q) { q.redo(); } },
        { "demo session", [] (QueldProcessor& q) { q.loadDemoSession (4); } },
        { "random session", [] (QueldProcessor& q) { q.randomSession(); } },
        { "next session", [] (QueldProcessor& q) { q.stepSession (1); } },
        { "save (the session takes the name)", [] (QueldProcessor& q) { ASSERT_TRUE (q.saveSession ("Noche")); } },
        { "session file", [] (QueldProcessor& q) { ASSERT_TRUE (q.loadSessionFile (ql::sessionFileForName ("Noche"))); } },
    };
    for (const auto& e : edits)
    {
        e.run (*p);
        EXPECT_EQ (told(), 1) << e.name;
    }
    EXPECT_EQ (counter.offMessageThread, 0);
}

TEST_F (HostNotice, ChangesOfOneTurnAreToldTogether)
{
    for (int i = 0; i < 5; ++i)
        p->applyEdit ([i] (ql::Session& s) { s.energy = 0.1f * (float) i; }, true);
    p->undo();
    EXPECT_EQ (told(), 1);
    EXPECT_EQ (told(), 0);
}

TEST_F (HostNotice, NothingIsToldWhileOnlyPlaying)
{
    // The demo session playing for four seconds, with the window open and ticking.
    p->prepareToPlay (48000.0, 512);
    p->togglePlay();
    std::unique_ptr<QueldEditor> editor (new QueldEditor (*p));
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 375; ++b)
    {
        buffer.clear();
        midi.clear();
        p->processBlock (buffer, midi);
        if (b % 3 == 0)
            editor->timerCallback();
        if (b % 30 == 0)
        {
            EXPECT_EQ (told(), 0) << "block " << b;
        }
    }
    p->togglePlay();
    editor->timerCallback();
    editor.reset();
    EXPECT_EQ (told(), 0);
}

TEST_F (HostNotice, AStateTheHostSetsIsNotToldBack)
{
    juce::MemoryBlock state;
    p->getStateInformation (state);

    p->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (told(), 0);

    // From a thread of the host's own, and over an edit not yet told: the edit is gone with it.
    p->applyEdit ([] (ql::Session& s) { s.energy = 0.2f; }, true);
    std::thread host ([&] { p->setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();
    EXPECT_EQ (told(), 0);

    // The theme is kept beside the user's data, not in the state.
    p->setTheme (2, true);
    EXPECT_EQ (told(), 0);
}
