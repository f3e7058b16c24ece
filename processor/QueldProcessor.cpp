/*
 * Builds the plug-in object, declares its host parameters, readies the sound engine for a sample
 * rate and runs deferred work on the message thread. The constructor creates the synths and a
 * starting session, which prepareToPlay and publishPlayState then rely on. Code that may run on
 * another thread sets an atomic flag or leaves a waiting session, then triggers the asynchronous
 * update; handleAsyncUpdate takes these up and publishes a new play state. audioPrepared marks the
 * span between prepareToPlay and releaseResources.
 */
#include "processor/QueldProcessor.h"

namespace ql
{
juce::String formatDecibels (float value, int)
{
    return juce::String (value, 1) + " dB";
}

// Takes a 0..1 fraction and rounds to a whole percent: 0.456 becomes 45.6 and shows as "46 %".
juce::String formatPercent (float value, int)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}
}

//==============================================================================
QueldProcessor::QueldProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Escuchar", juce::AudioChannelSet::stereo(), false)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("QUELDPARAMS"), createParameterLayout())
{
    // prepareToPlay dereferences each pointer without a check, so all six must exist from
    // construction on.
    for (auto& s : synths)
        s = std::make_unique<ql::syn::Synth>();

    for (auto& p : trackPeak)
        p.store (0.0f);

    readThemeFile();

    loadDemoSession (0);
    undoStack.clear();

    publishPlayState();

    // The session an instrument starts with is no change of the host's project.
    hostNoticePending.store (false);
}

QueldProcessor::~QueldProcessor()
{
    // An update still queued would otherwise call handleAsyncUpdate on an object whose members are
    // already gone.
    cancelPendingUpdate();
}

juce::AudioProcessorValueTreeState::ParameterLayout QueldProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The ID strings are what a saved state is matched by on restore, so renaming one makes older
    // projects lose that value.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "master", 1 }, "Master",
        juce::NormalisableRange<float> (-24.0f, 6.0f, 0.1f), 0.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (ql::formatDecibels)));

    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "moodx", 1 }, "Mood Brillo",
        juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f), 0.5f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (ql::formatPercent)));

    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "moody", 1 }, "Mood Energia",
        juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f), 0.6f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (ql::formatPercent)));

    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { "midiout", 1 }, "MIDI Out", false));

    return layout;
}

//==============================================================================
const juce::String QueldProcessor::getName() const { return "QUELD"; }

void QueldProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Nothing is prepared at an unusable rate: what was prepared before stays for a good one.
    sampleRateUsable = sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate;
    // A NaN rate fails both comparisons and ends here too.
    if (! sampleRateUsable)
        return;

    currentSampleRate = sampleRate;
    // Never below 2048: a host announcing 512 gets 2048, one announcing 4096 gets 4096.
    preparedBlockSize = juce::jmax (maximumExpectedSamplesPerBlock, 2048);

    for (auto& s : synths)
        s->prepare (sampleRate);

    for (auto& strip : strips)
        strip.prepare (sampleRate);

    for (auto& id : loadedInstrument)
        id = -1;

    delay.prepare (sampleRate);

    reverb.setSampleRate (sampleRate);
    reverb.setParameters (ql::busReverbParameters());
    reverb.reset();

    // Buffers that already have the right shape are left alone, so preparing again at the same
    // size allocates nothing here.
    for (auto* b : { &trackBuffer, &reverbBus, &delayBus, &masterBus })
        if (b->getNumChannels() != 2 || b->getNumSamples() != preparedBlockSize)
            b->setSize (2, preparedBlockSize);

    sidechainMono.resize ((size_t) preparedBlockSize, 0.0f);

    for (auto& held : heldMidiNotes)
    {
        held.clear();
        // One place per MIDI note number, so adding up to 128 held notes does not allocate.
        held.reserve (128);
    }
    for (int t = 0; t < ql::kNumTracks; ++t)
    {
        trackGateOpen[t] = false;
        std::fill (std::begin (loopHeldNotes[t]), std::end (loopHeldNotes[t]), false);
        std::fill (std::begin (liveHeldNotes[t]), std::end (liveHeldNotes[t]), false);
    }

    // The audio thread's MIDI buffers keep this capacity: clearing them frees nothing.
    liveMidiBuffer.ensureSize (16384);
    midiOutBuffer.ensureSize (65536);

    // Gain changes glide over 50 ms, 2400 steps at 48 kHz; the next line starts at unity without a
    // glide.
    masterGain.reset ((int) std::floor (sampleRate * 0.05));
    masterGain.setCurrentAndTargetValue (1.0f);

    expectedBeat = -1.0;
    wasPlaying = false;
    hostWasPlaying = false;
    lastHostTempoGiven = false;
    // Set only after the buffers and synths above are ready.
    audioPrepared.store (true);

    triggerAsyncUpdate();
}

void QueldProcessor::releaseResources()
{
    audioPrepared.store (false);
}

double QueldProcessor::getTailLengthSeconds() const { return 2.0; }
bool QueldProcessor::acceptsMidi() const { return true; }
bool QueldProcessor::producesMidi() const { return true; }
bool QueldProcessor::hasEditor() const { return true; }
int QueldProcessor::getNumPrograms() { return 1; }
int QueldProcessor::getCurrentProgram() { return 0; }
void QueldProcessor::setCurrentProgram (int) {}
const juce::String QueldProcessor::getProgramName (int) { return "QUELD"; }
void QueldProcessor::changeProgramName (int, const juce::String&) {}

bool QueldProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto in = layouts.getMainInputChannelSet();
    return in.isDisabled()
        || in == juce::AudioChannelSet::mono()
        || in == juce::AudioChannelSet::stereo();
}

// The order matters: the waiting session goes in first, so that the published play state is built
// from it. History has its own flag because a restore without a usable session still empties it.
// Each exchange reads and clears its flag in one step, so a request arriving later is kept for the
// next update.
void QueldProcessor::handleAsyncUpdate()
{
    installPendingRestore();
    if (historyClearPending.exchange (false))
    {
        undoStack.clear();
        redoStack.clear();
    }
    publishPlayState();

    if (hostNoticePending.exchange (false))
        updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void QueldProcessor::tellHostSessionChanged()
{
    // Raised before the trigger, or the update could run first and miss it.
    hostNoticePending.store (true);
    triggerAsyncUpdate();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QueldProcessor();
}
