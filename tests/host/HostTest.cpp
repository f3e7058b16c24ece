// Loads the built QUELD VST3 module through JUCE's VST3 hosting and checks what a
// host sees: identity, parameters, buses, MIDI, and that it processes audio.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "tests/AllocationCounter.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
// Running total of failed checks for the whole run. A failure doesn't stop the test by itself;
// main turns a non-zero total into exit code 1 at the end.
int failures = 0;

// Each result is flushed as it is printed, so if the module crashes the host, the last line shown
// is the last check that finished.
void check (bool ok, const juce::String& what)
{
    std::cout << (ok ? "ok     " : "FAILED ") << what << std::endl;
    if (! ok)
        ++failures;
}

// Goes through check, so a mismatch counts as a failure; both strings are printed even when they
// match.
void checkEq (const juce::String& actual, const juce::String& expected, const juce::String& what)
{
    check (actual == expected, what + ": \"" + actual + "\" (expected \"" + expected + "\")");
}

// Returns the first parameter whose name, cut to 100 characters, matches exactly, or nullptr. The
// instance owns the result, so it must not be used after instance.reset().
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}
}

int main (int argc, char** argv)
{
    // Exit code 2 means the test was called wrongly; 1 means it ran and something failed.
    if (argc < 2)
    {
        std::cerr << "usage: QueldHostTest <path to QUELD.vst3>" << std::endl;
        return 2;
    }

    // Declared before the format and the instance so that it is destroyed after them: both need
    // JUCE's message manager running.
    juce::ScopedJuceInitialiser_GUI juceInit;

    // A relative argument is resolved against the working directory, while an absolute one is kept
    // as it is.
    const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1])).getFullPathName();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, path);
    // More than one type is recorded as a failure but the run goes on with the first; only an
    // empty list ends it here, since types[0] is needed below.
    check (types.size() == 1, "one plug-in class in " + path + " (found " + juce::String (types.size()) + ")");
    if (types.isEmpty())
        return 1;

    const auto& desc = *types[0];
    checkEq (desc.name, "QUELD", "name");
    checkEq (desc.manufacturerName, "MORVA", "vendor");
    checkEq (desc.category, "Instrument|Synth", "category");
    checkEq (desc.version, "1.0.0", "version");
    check (desc.isInstrument, "is an instrument");

    juce::String error;
    auto instance = format.createInstanceFromDescription (desc, 48000.0, 512, error);
    check (instance != nullptr, "instance created " + error);
    if (instance == nullptr)
        return 1;

    // Parameters: our four, plus the wrapper's Bypass and hidden MIDI CC controllers.
    auto& params = instance->getParameters();
    // 16 MIDI channels with 130 controllers each give 2080, so the expected total is 2085. Adding
    // or removing a plug-in parameter means changing the 4.
    check (params.size() == 4 + 1 + 16 * 130, "parameter count " + juce::String (params.size()));

    // getText takes a normalised value, so 0.0f and 1.0f are the ends of the range whatever its
    // unit, and getDefaultValue is normalised too.
    if (auto* master = findParameter (*instance, "Master"))
    {
        checkEq (master->getText (0.0f, 100), "-24.0 dB", "Master at minimum");
        checkEq (master->getText (1.0f, 100), "6.0 dB", "Master at maximum");
        checkEq (master->getText (master->getDefaultValue(), 100), "0.0 dB", "Master default");
    }
    else check (false, "parameter Master");

    if (auto* moodx = findParameter (*instance, "Mood Brillo"))
    {
        checkEq (moodx->getText (moodx->getDefaultValue(), 100), "50 %", "Mood Brillo default");
        checkEq (moodx->getText (1.0f, 100), "100 %", "Mood Brillo maximum");
    }
    else check (false, "parameter Mood Brillo");

    if (auto* moody = findParameter (*instance, "Mood Energia"))
        checkEq (moody->getText (moody->getDefaultValue(), 100), "60 %", "Mood Energia default");
    else check (false, "parameter Mood Energia");

    if (auto* midiout = findParameter (*instance, "MIDI Out"))
        check (midiout->getDefaultValue() < 0.5f, "MIDI Out default off");
    else check (false, "parameter MIDI Out");

    check (findParameter (*instance, "Bypass") != nullptr, "wrapper Bypass parameter");

    // Buses.
    check (instance->getBusCount (true) == 1 && instance->getBusCount (false) == 1, "one input and one output bus");
    if (auto* in = instance->getBus (true, 0))
    {
        checkEq (in->getName(), "Escuchar", "input bus name");
        check (! in->isEnabled(), "input bus off by default");
    }
    if (auto* out = instance->getBus (false, 0))
    {
        checkEq (out->getName(), "Output", "output bus name");
        check (out->getLastEnabledLayout() == juce::AudioChannelSet::stereo() && out->isEnabled(), "output stereo");
    }

    check (instance->acceptsMidi(), "accepts MIDI");
    check (instance->producesMidi(), "produces MIDI");

    auto layout = instance->getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    check (instance->setBusesLayout (layout), "input can be enabled as stereo");
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::disabled();
    // Leaves the input disabled for the first processing run below.
    check (instance->setBusesLayout (layout), "input can be disabled again");

    // Processing with notes.
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    bool finite = true;
    float peak = 0.0f;
    // 64 blocks of 512 samples are 32768 samples, about 0.68 s at 48 kHz. The notes are held for
    // the first 40 blocks, about 0.43 s, and the other 24 cover the release.
    for (int block = 0; block < 64; ++block)
    {
        // The same buffer carries input and output, so without this the previous block's output
        // would be handed back in.
        buffer.clear();
        juce::MidiBuffer midi;
        if (block == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 10);
        }
        if (block == 40)
        {
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
        }
        instance->processBlock (buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float v = buffer.getSample (ch, i);
                // Needs its own flag because jmax keeps the old peak when compared with a NaN, so
                // the peak alone would not show one.
                if (! std::isfinite (v))
                    finite = false;
                peak = juce::jmax (peak, std::abs (v));
            }
    }
    check (finite, "processed audio is finite");
    check (peak <= 4.0f, "processed audio is bounded (peak " + juce::String (peak) + ")");
    // The lower bound catches a silent instrument, which would pass the two checks before it.
    check (peak > 1.0e-4f, "notes make sound (peak " + juce::String (peak) + ")");
    instance->releaseResources();

    // The audio thread never allocates: neither the processor nor the VST3 wrapper around it,
    // with the side-chain input off and on.
   #if JUCE_WINDOWS
    // The module links its own C++ runtime there, so its allocations cannot be seen from here.
    std::cout << "skip   allocations during process (not visible across a Windows module)" << std::endl;
   #else
    for (const auto& input : { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo() })
    {
        auto inputLayout = instance->getBusesLayout();
        inputLayout.inputBuses.getReference (0) = input;
        // The layout is changed while the instance is released, then prepareToPlay runs again for
        // the new layout.
        instance->setBusesLayout (inputLayout);
        instance->prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> io (2, 512);
        juce::MidiBuffer midi;
        // Reserved up front, and clear() keeps the storage, so the test's own addEvent calls don't
        // add to the count.
        midi.ensureSize (256);
        // A note starts every eighth block and ends four blocks later at the same pitch: block 8
        // starts 60 + 8 = 68, and block 12 ends 60 + (12 - 4) % 12 = 68.
        const auto runBlock = [&] (int block)
        {
            io.clear();
            midi.clear();
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 12, (juce::uint8) 100), 5);
            if (block % 8 == 4)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60 + (block - 4) % 12), 5);
            instance->processBlock (io, midi);
        };

        // Warm-up outside the count, so one-off allocations in the first blocks after
        // prepareToPlay are not reported.
        for (int block = 0; block < 16; ++block)
            runBlock (block);

        long allocations = 0;
        {
            // The scope holds only the 64 blocks; the label strings built for check allocate, so
            // they must stay outside it.
            const qltest::ScopedAllocationCounter counter;
            for (int block = 16; block < 80; ++block)
                runBlock (block);
            allocations = counter.count();
        }
        check (allocations == 0, "no allocation during process, input " + input.getDescription()
                                     + " (" + juce::String (allocations) + " in 64 blocks)");
        instance->releaseResources();
    }
   #endif

    // The window, as a host opens it (it needs a display to embed into).
   #if JUCE_LINUX || JUCE_BSD
    const bool haveDisplay = std::getenv ("DISPLAY") != nullptr;
   #else
    const bool haveDisplay = true;
   #endif
    check (instance->hasEditor(), "has an editor");
    if (haveDisplay)
    {
        if (auto* editor = instance->createEditorIfNeeded())
        {
            // 1280 x 800 on a fresh install; a kept window size keeps the face's proportions.
            const int w = editor->getWidth(), h = editor->getHeight();
            // Either width-to-height ratio passes, within one pixel for rounding: a height of 800
            // allows widths near 1280 (1.6) or 998 (1.248).
            const bool proportional = std::abs (w - juce::roundToInt (h * 1.6)) <= 1 || std::abs (w - juce::roundToInt (h * 1.248)) <= 1;
            check (h >= 500 && h <= 1300 && proportional,
                   "editor opens at the face's proportions (" + juce::String (w) + " x " + juce::String (h) + ")");
            // The processor has to drop its pointer to the editor before the editor is deleted,
            // which is the caller's job.
            instance->editorBeingDeleted (editor);
            delete editor;
        }
        else
        {
            check (false, "editor created");
        }
    }
    // Unloads the instance before the verdict, so a crash while it is destroyed cannot follow a
    // "passed" line.
    instance.reset();

    std::cout << (failures == 0 ? "host test passed" : "host test FAILED") << std::endl;
    // The total is not returned directly, as exit codes are often cut to 8 bits and 256 failures
    // would read as 0.
    return failures == 0 ? 0 : 1;
}
