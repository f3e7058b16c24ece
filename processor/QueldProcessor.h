#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/Session.h"
#include "engine/analysis/ListenState.h"
#include "engine/compose/GenParams.h"
#include "processor/PlayState.h"
#include "processor/synth/Synth.h"
#include "processor/synth/ChannelStrip.h"
#include "processor/synth/TempoDelay.h"
#include "processor/synth/BusReverb.h"
#include "processor/ClipRender.h"
#include "processor/SoundSource.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ql
{
juce::String formatDecibels (float value, int maximumLength);
juce::String formatPercent (float value, int maximumLength);

// Documents / KESTRAVON / QUELD, created (with its parents) on every call.
juce::File userDataFolder();
}

class QueldProcessor : public juce::AudioProcessor,
                       public juce::AsyncUpdater
{
public:
    QueldProcessor();
    ~QueldProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void handleAsyncUpdate() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    // Theme
    void setTheme (int index, bool invert);

    //==============================================================================
    // Host notice: after a change the plug-in state holds, the host is told once, from the
    // message thread, so that it counts its project as unsaved. Changes made in one turn of
    // the message loop make one notice.
    void tellHostSessionChanged();

    //==============================================================================
    // Edit protocol
    void pushUndo();
    void applyEdit (const std::function<void (ql::Session&)>& edit, bool undoable);
    void undo();
    void redo();

    //==============================================================================
    // Session edit commands
    void selectTrack (int track);
    void selectTrackIdea (int track, int idea);
    void copyIdea (int track, int from, int to);
    void pasteClip (int track, int idea);
    void clearClip (int track, int idea);
    void setChord (int index, ql::Chord chord);
    void setKey (int root, bool minor);
    void setKeyAuto (bool on);
    // Clip variation
    void varySelectedClip (float amount);

    //==============================================================================
    // Generation commands
    int pickSeed();
    std::vector<ql::Chord> currentChords();
    ql::GenParams buildGenParams (int track, std::uint32_t sessionSeed);
    void regenerateClip (int track, int idea);
    void generateForPrompt();
    void rerollSelectedTrack();
    void generateAll();

    //==============================================================================
    // Listening
    void drainListenFifo();
    bool isInputActive() const;
    bool isDetectedKeyUsable() const;
    int getEffectiveRoot() const;
    bool getEffectiveMinor() const;

    //==============================================================================
    // Session files, demo and random sessions
    bool saveSession (const juce::String& typedName);
    bool loadSessionFile (const juce::File& file);
    void loadDemoSession (int index);
    void randomSession();
    void stepSession (int direction);

    //==============================================================================
    // Play snapshot
    void publishPlayState();
    std::shared_ptr<ql::syn::Sample> getCachedSample (const ql::TrackSound& sound);
    juce::int64 renderHash (int track, const ql::Clip& clip, double sampleRate, double bpm);
    // The rendered loop an audio-edited idea plays (dry, with its audio edit).
    std::shared_ptr<juce::AudioBuffer<float>> renderForPlayback (int track, const ql::Clip& clip, double sampleRate, double bpm);

    //==============================================================================
    // Audio thread playback
    void renderTrack (int track, const ql::PlayState::TrackState& entry, int numSamples, double blockBeat,
                      double samplesPerBeat, bool gate, juce::MidiBuffer& midiOut, bool midiOutOn,
                      const juce::MidiBuffer& liveMidi, float velocityFactor);
    // Releases the notes the track's loop holds, except those whose note-off is among `keep`
    // (nullptr keeps none) and those played live; held MIDI-out notes get their note-offs.
    void releaseTrackNotes (int track, const std::vector<ql::PlayEvent>* keep, juce::MidiBuffer& midiOut);
    void togglePlay();
    void queuePreviewNote (int note, float velocity, bool on);
    double getEffectiveBpm() const;

    //==============================================================================
    // Offline rendering and export
    juce::AudioBuffer<float> renderClipOffline (int track, const ql::Clip& clip, double sampleRate, double bpm,
                                                bool withEffects, bool applyEdit);
    std::shared_ptr<ql::ClipRender> getClipRender (int track, int idea);
    juce::String exportFileName (int track, int idea);
    juce::File exportClipWav (int track, int idea, juce::File folder);
    juce::File exportClipMidi (int track, int idea, juce::File folder);
    juce::Array<juce::File> exportAllTracks (juce::File folder, bool withMidi);
    juce::File exportSelection (int mode);

    //==============================================================================
    // Samples and sound sources
    std::vector<ql::SoundSource> soundSourceList (int track);
    void setSoundSource (int track, const ql::SoundSource& source);
    void cycleSoundSource (int track, int step);
    juce::String getSoundSourceName (int track);
    juce::String getSoundSourceDescription (int track);

    //==============================================================================
    // Reference beat
    bool analyseReferenceFile (const juce::File& file);

    //==============================================================================
    // Members, in construction order.
    std::atomic<int> changeCounter { 0 };
    std::atomic<bool> internalTransport { false };
    std::atomic<bool> soloSelectedTrack { false };
    std::atomic<bool> audioPrepared { false }; // from prepareToPlay to releaseResources: blocks can come
    std::atomic<float> masterPeak[2] { {0.0f}, {0.0f} };
    std::atomic<float> trackPeak[6] { {0.0f}, {0.0f}, {0.0f}, {0.0f}, {0.0f}, {0.0f} };

    juce::AudioProcessorValueTreeState parameters;

    ql::Session session;
    juce::CriticalSection sessionLock;
    std::deque<ql::Session> undoStack, redoStack;
    ql::Clip clipboard;
    bool clipboardFull = false;
    int clipboardTrack = 0;

    std::shared_ptr<ql::PlayState> currentPlayState;
    std::shared_ptr<ql::PlayState> pendingPlayState;
    std::deque<std::shared_ptr<ql::PlayState>> keptPlayStates;
    juce::SpinLock playStateSpin;

    std::unique_ptr<ql::syn::Synth> synths[6];
    ql::ChannelStrip strips[6];
    juce::int64 loadedInstrument[6] {};
    std::vector<int> heldMidiNotes[6];
    ql::TempoDelay delay;
    ql::BusReverb reverb;
    juce::AudioBuffer<float> trackBuffer, reverbBus, delayBus, masterBus;
    std::vector<float> sidechainMono;
    double currentSampleRate = 48000.0;
    // The rates the sound engine is made for. A host that prepares at another rate gets silence:
    // the engine's lines and loops are sized by the rate and would exhaust memory or spin.
    static constexpr double kMinSampleRate = 8000.0, kMaxSampleRate = 384000.0;
    bool sampleRateUsable = true; // audio thread
    std::atomic<double> internalBeat { 0.0 };
    double expectedBeat = -1.0;
    bool wasPlaying = false;
    // The host transport as the last block left it, and the last tempo a good block gave.
    bool hostWasPlaying = false;
    bool lastHostTempoGiven = false;
    double lastHostTempo = 120.0;
    int preparedBlockSize = 512;
    std::atomic<double> beatPosition { 0.0 };
    std::atomic<double> hostBpm { 120.0 };
    std::atomic<bool> playing { false };
    std::atomic<bool> hostTempoValid { false };
    std::atomic<bool> followHostTempo { true };
    std::atomic<int> selectedTrack { 0 };
    std::atomic<double> sessionBpm { 95.0 };
    juce::SmoothedValue<float> masterGain;
    ql::ListenState listen;
    juce::MidiBuffer previewMidi;
    juce::SpinLock previewSpin;
    std::map<juce::String, std::shared_ptr<ql::syn::Sample>> sampleCache;
    std::map<juce::int64, std::shared_ptr<juce::AudioBuffer<float>>> renderedClipCache;
    std::map<juce::String, std::shared_ptr<ql::ClipRender>> clipRenderCache;
    std::vector<float> referenceOverview;
    std::map<int, std::vector<ql::SoundSource>> soundSourceCache;
    // Files an export was asked for and could not write (a used idea whose folder or file
    // failed), counted from the start; the editor compares it around an export to say so.
    int failedExportWrites = 0;
    std::atomic<int> themeIndex { 0 };
    std::atomic<bool> invertChassis { false };
    std::atomic<bool> historyClearPending { false }; // a state restored off the message thread
    std::atomic<bool> hostNoticePending { false };   // see tellHostSessionChanged

    // A session restored by a host on another thread, waiting for the message thread (under
    // sessionLock). The message thread is the only one that changes `session`, so it reads it
    // without a lock; see setStateInformation.
    std::unique_ptr<ql::Session> pendingRestore;
    // Message thread: puts a waiting restored session in place; true when there was one.
    bool installPendingRestore();

    // Audio-thread playback memory: MIDI work buffers sized in prepareToPlay, whether each
    // track played its loop events in the last block and their fingerprint, the notes each
    // track holds from its loop and from live playing, and whether MIDI out was on.
    juce::MidiBuffer liveMidiBuffer, midiOutBuffer, emptyMidiBuffer;
    bool trackGateOpen[6] {};
    bool loopHeldNotes[6][128] {};
    bool liveHeldNotes[6][128] {};
    juce::int64 trackEventsHash[6] {};
    bool midiOutWasOn = false;

    // Samples dropped from the sample cache while a voice may still hold them; released on
    // the message thread once nobody else does, so the audio thread never frees one.
    std::vector<std::shared_ptr<ql::syn::Sample>> retiredSamples;
    void releaseRetiredSamples();

private:
    void readThemeFile();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QueldProcessor)
};
