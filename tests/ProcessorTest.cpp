/*
 * Checks what a host sees of QueldProcessor: its start state, bus layouts, buffer sizes after
 * prepareToPlay, and four parameters with their display texts. Each of these tests builds its own
 * processor, while the last one only asks ql::userDataFolder where user files go. Parameter IDs
 * and texts are compared as exact strings, so a rename fails here.
 */
#include "tests/TestSupport.h"
#include "engine/SessionFiles.h"

namespace
{
// Converts a real value such as -24 dB to the 0 to 1 form that getText expects, so the tests can
// be written in the units a user reads. The id has to be a registered parameter.
juce::String paramText (QueldProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    return param->getText (param->convertTo0to1 (value), 100);
}
}

TEST (Processor, FreshInstrument)
{
    qltest::freshUserData();
    QueldProcessor p;
    EXPECT_TRUE (p.undoStack.empty());
    EXPECT_TRUE (p.redoStack.empty());

    // It starts on demo session 0, composed, with a snapshot waiting for the audio thread.
    EXPECT_EQ (p.session.name, ql::demoSessionNames()[0]);
    int used = 0;
    // Looks only at the active clip of each track, picked by t.act, so the 6 below counts tracks
    // with an active clip in use, not clips in total.
    for (const auto& t : p.session.tracks)
        used += t.clips[(size_t) t.act].used ? 1 : 0;
    EXPECT_EQ (used, 6);
    {
        // pendingPlayState is shared with the audio thread, so it is read under its spin lock. The
        // inner braces release the lock before the remaining checks.
        const juce::SpinLock::ScopedLockType spin (p.playStateSpin);
        EXPECT_NE (p.pendingPlayState, nullptr);
    }
    EXPECT_EQ (p.themeIndex.load(), 0);
    EXPECT_FALSE (p.invertChassis.load());
    EXPECT_EQ (p.getName(), "QUELD");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 2.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (3), "QUELD");

    // Undo after construction does nothing.
    const int before = p.changeCounter.load();
    // The undo stack is empty here, so the call must return without registering a change.
    p.undo();
    EXPECT_EQ (p.changeCounter.load(), before);
}

TEST (Processor, BusesAndLayouts)
{
    QueldProcessor p;
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Escuchar");
    // The input bus exists but starts switched off, so the plugin opens as a plain instrument
    // until the host enables it.
    EXPECT_FALSE (p.getBus (true, 0)->isEnabled());
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");

    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool ok; };
    // The output has to be stereo, while the input may be off, mono or stereo. Each false row
    // breaks just one of these: a mono output, three input channels, and an output that is
    // switched off.
    const Case cases[] = {
        { Set::disabled(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::disabled(), Set::mono(), false },
        { Set::discreteChannels (3), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.ok)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // The output list is empty here, unlike the disabled output above, so the check must also cope
    // with a layout that has no output bus.
    juce::AudioProcessor::BusesLayout noOutput;
    noOutput.inputBuses.add (Set::stereo());
    EXPECT_FALSE (p.isBusesLayoutSupported (noOutput));
}

TEST (Processor, PreparedBlockSize)
{
    QueldProcessor p;
    // A host block of 256 is raised to 2048, while 4096 below is kept: the buffers hold at least
    // 2048 samples and grow with larger host blocks.
    p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (p.preparedBlockSize, 2048);
    EXPECT_DOUBLE_EQ (p.currentSampleRate, 44100.0);
    EXPECT_EQ (p.masterBus.getNumSamples(), 2048);
    EXPECT_EQ (p.masterBus.getNumChannels(), 2);
    for (auto id : p.loadedInstrument)
        EXPECT_EQ (id, -1);
    p.prepareToPlay (44100.0, 4096);
    EXPECT_EQ (p.preparedBlockSize, 4096);
    EXPECT_EQ (p.trackBuffer.getNumSamples(), 4096);
    EXPECT_EQ ((int) p.sidechainMono.size(), 4096);
}

TEST (Processor, ParametersAndTexts)
{
    QueldProcessor p;
    const char* ids[] = { "master", "moodx", "moody", "midiout" };
    const char* names[] = { "Master", "Mood Brillo", "Mood Energia", "MIDI Out" };
    auto& all = p.getParameters();
    ASSERT_EQ (all.size(), 4);
    for (int i = 0; i < 4; ++i)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), ids[i]);
        EXPECT_EQ (param->getName (100), names[i]);
    }

    auto* master = p.parameters.getParameter ("master");
    EXPECT_FLOAT_EQ (master->getNormalisableRange().start, -24.0f);
    EXPECT_FLOAT_EQ (master->getNormalisableRange().end, 6.0f);
    EXPECT_FLOAT_EQ (master->getNormalisableRange().interval, 0.1f);
    EXPECT_FLOAT_EQ (master->convertFrom0to1 (master->getDefaultValue()), 0.0f);
    EXPECT_FLOAT_EQ (p.parameters.getParameter ("moodx")->convertFrom0to1 (p.parameters.getParameter ("moodx")->getDefaultValue()), 0.5f);
    EXPECT_FLOAT_EQ (p.parameters.getParameter ("moody")->convertFrom0to1 (p.parameters.getParameter ("moody")->getDefaultValue()), 0.6f);
    EXPECT_EQ (p.parameters.getParameter ("midiout")->getDefaultValue(), 0.0f);
    EXPECT_EQ (p.parameters.state.getType().toString(), "QUELDPARAMS");

    EXPECT_EQ (paramText (p, "master", -24.0f), "-24.0 dB");
    EXPECT_EQ (paramText (p, "master", 0.0f), "0.0 dB");
    EXPECT_EQ (paramText (p, "moody", 0.6f), "60 %");
    EXPECT_EQ (ql::formatDecibels (-3.5f, 0), "-3.5 dB");
    EXPECT_EQ (ql::formatPercent (0.5f, 0), "50 %");
    // 0.0049 is 0.49 %, which rounds down to 0.
    EXPECT_EQ (ql::formatPercent (0.0049f, 0), "0 %");
}

TEST (Processor, UserDataFolderIsUnderDocuments)
{
    const auto folder = ql::userDataFolder();
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getFileName(), "QUELD");
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "KESTRAVON");
    EXPECT_EQ (folder.getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}
