#include "processor/synth/Synth.h"

namespace ql::syn
{
void Synth::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    simdPath(); // settles the path off the audio thread
    for (auto& v : voices)
        v.prepare (newSampleRate);
}

void Synth::setInstrument (int trackRole, int presetIndex, const std::shared_ptr<Sample>& newSample)
{
    const auto& list = presetList (trackRole);
    preset = &list[(size_t) juce::jlimit (0, (int) list.size() - 1, presetIndex)];
    sample = newSample;
    drumKit = preset->engine == (int) EngineKind::drumKit ? (int) preset->p0 : 0;

    // Old voices keep their engine and fade out; new notes take the new sound.
    fadeAll();
}

void Synth::noteOn (int note, float velocity)
{
    if (preset == nullptr)
        return;

    // Legato notes count too, although they start no voice.
    ++noteCount;
    const bool hasSample = sample != nullptr;

    if (preset->mono && ! hasSample)
    {
        // Legato: a held voice takes the note and glides. A voice that is fading out (a new
        // instrument, a transport jump) is not taken over: it would carry the note into silence.
        for (auto& v : voices)
        {
            if (v.active && v.gate && v.fadeRemaining < 0)
            {
                // The note changes along with the target pitch so that noteOff for the new key
                // finds this voice and noteOff for the old one does not. Envelope and velocity
                // carry on.
                v.note = note;
                v.targetPitch = note;
                return;
            }
        }

        for (auto& v : voices)
            if (v.active)
                v.startFade();
    }
    else if (preset->engine == (int) EngineKind::drumKit && ! hasSample)
    {
        if (note == 42 || note == 44) // a closed or pedal hat chokes the open one
            for (auto& v : voices)
                if (v.active && v.note == 46)
                    v.startFade();

        // A repeated drum cuts its own earlier hit, except the closed hat 42, whose hits overlap.
        if (note != 42)
            for (auto& v : voices)
                if (v.active && v.note == note)
                    v.startFade();
    }
    else
    {
        for (auto& v : voices)
            if (v.active && v.note == note)
                v.release();
    }

    Voice* target = nullptr;
    for (auto& v : voices)
    {
        if (! v.active)
        {
            target = &v;
            break;
        }
    }

    if (target == nullptr)
    {
        // With every voice busy, the one with the smallest startOrder, the oldest start, is
        // restarted in place.
        target = &voices[0];
        for (auto& v : voices)
            if (v.startOrder < target->startOrder)
                target = &v;
    }

    ++startCounter;
    target->start (preset, sample, note, velocity, startCounter,
                   { attack, release, formant, drumKit, noteCount });
}

void Synth::noteOff (int note)
{
    for (auto& v : voices)
        if (v.active && v.gate && v.note == note)
            v.release();
}

void Synth::releaseAll()
{
    for (auto& v : voices)
        if (v.active)
            v.release();
}

void Synth::fadeAll()
{
    for (auto& v : voices)
        if (v.active)
            v.startFade();
}

void Synth::render (float* left, float* right, int numSamples)
{
    if (numSamples <= 0)
        return;

    const auto path = simdPath();
    if (path == SimdPath::scalar)
    {
        for (auto& v : voices)
            if (v.active)
                renderVoice (v, left, right, numSamples);
        return;
    }

    // Most blocks hold a voice or two of a kind, too few to repay the lanes: those take the
    // scalar voices straight away, with no grouping at all.
    std::uint8_t activeVoices[numVoices];
    int activeCount = 0;
    if (! anyLaneGroup (path == SimdPath::avx2, activeVoices, activeCount))
    {
        for (int i = 0; i < activeCount; ++i)
            renderVoice (voices[activeVoices[i]], left, right, numSamples);
        return;
    }

    renderLanes (path == SimdPath::avx2, left, right, numSamples);
}

void Synth::renderVoice (Voice& v, float* left, float* right, int numSamples)
{
    // Equal-power pan, scaled to about 1 per side in the centre: pan 0.6 gives 0.632 left and
    // 1.265 right, and the squares still sum to about 2.
    const float gainLeft = std::sqrt ((1.0f - v.pan) / 2.0f) * 1.414f;
    const float gainRight = std::sqrt ((1.0f + v.pan) / 2.0f) * 1.414f;
    v.mixInto (left, right, numSamples, gainLeft, gainRight);
}
}
