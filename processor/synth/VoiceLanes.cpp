// Fills the voice lanes from up to eight voices of one kind, runs the kernels chunk by chunk and
// hands every sample back through the same fade, silence and ending rules as Voice::mixWith.
// Per chunk and voice the scalar side steps what is scalar by nature (the envelopes of most kinds,
// glide, the saw filters' 16-sample cutoff updates); the kernels do the per-sample work of all lanes at once.
#include "processor/synth/Synth.h"
#include "processor/synth/VoiceLanes.h"

namespace ql::syn
{
using namespace lanes;

struct LaneRender
{
    Voice* voice[kLanes] {};
    int count = 0;
    float gainLeft[kLanes] {}, gainRight[kLanes] {};
    bool live[kLanes] {};
    float* left = nullptr;
    float* right = nullptr;
    int numSamples = 0;

    bool anyLive() const
    {
        for (int l = 0; l < count; ++l)
            if (live[l])
                return true;
        return false;
    }

    // The chunk index (from the chunk's first sample) from which t > seconds holds for a voice,
    // t being samplesElapsed / sampleRate rounded to float as the scalar voice rounds it.
    static float chunkIndexAfter (const Voice& v, float seconds)
    {
        auto tAt = [&v] (std::uint64_t n) { return (float) ((double) n * v.secondsPerSample); };
        const double guess = std::floor ((double) seconds * v.sampleRate) - 2.0;
        std::uint64_t n = guess > 1.0 ? (std::uint64_t) guess : 1;
        while (n > 1 && tAt (n - 1) > seconds)
            --n;
        while (tAt (n) <= seconds)
            ++n;
        const std::uint64_t first = v.samplesElapsed + 1;
        return n <= first ? 0.0f : (float) std::min<std::uint64_t> (n - first, 1000000000u);
    }

    // Voice::mixWith's handling of samples already computed: the fade, adding into the spans,
    // the engine's own ending at engineEnd and the silence ending. Returns the samples the
    // scalar voice would have computed.
    int finish (int l, const LaneOutput& out, int start, int n, int engineEnd, bool stereo)
    {
        Voice& v = *voice[l];
        const float* fromLeft = &out.left[0][l];
        const float* fromRight = stereo ? &out.right[0][l] : fromLeft;
        float* toLeft = left + start;
        float* toRight = right + start;
        const float gl = gainLeft[l], gr = gainRight[l];
        const int silenceLimit = (int) (v.sampleRate * 0.08);
        const double settleSamples = v.sampleRate * 0.05;

        for (int i = 0; i < n; ++i)
        {
            ++v.samplesElapsed;
            float a = fromLeft[i * kLanes];
            float b = fromRight[i * kLanes];

            if (v.fadeRemaining >= 0)
            {
                const int before = v.fadeRemaining--;
                if (v.fadeRemaining <= 0)
                {
                    v.fadeRemaining = -1;
                    v.active = false;
                    live[l] = false;
                    return i + 1; // this sample is not added
                }
                const float g = (float) before / (float) v.fadeLength;
                a *= g;
                b *= g;
            }

            toLeft[i] += a * gl;
            toRight[i] += b * gr;

            if (i == engineEnd)
            {
                v.active = false;
                live[l] = false;
                return i + 1;
            }

            if (std::abs (a) < 1.0e-5f && std::abs (b) < 1.0e-5f)
            {
                if (++v.silentSamples > silenceLimit && (double) v.samplesElapsed > settleSamples)
                {
                    v.active = false;
                    live[l] = false;
                    return i + 1;
                }
            }
            else
            {
                v.silentSamples = 0;
            }
        }
        return n;
    }

    // Hands a chunk of every live lane to the spans. The lanes that nothing can end in this chunk
    // (no fade, no engine ending, too few quiet samples to end by silence) are mixed side by side;
    // the others go sample by sample through finish. done[l]: the samples lane l computed.
    void finishAll (const LaneKernels& k, const LaneOutput& out, int start, int n, const int* engineEnd,
                    bool stereo, int* done)
    {
        LaneMix m;
        m.n = n;
        m.stereo = stereo;
        bool anyTaken = false;
        for (int l = 0; l < kLanes; ++l)
        {
            const Voice* v = l < count && live[l] ? voice[l] : nullptr;
            const bool take = v != nullptr && v->fadeRemaining < 0 && engineEnd[l] >= n
                           && v->silentSamples + n <= (int) (v->sampleRate * 0.08);
            m.take[l] = take ? 1 : 0;
            m.gainLeft[l] = gainLeft[l];
            m.gainRight[l] = gainRight[l];
            anyTaken = anyTaken || take;
        }

        if (anyTaken)
            k.mix (m, out, left + start, right + start);

        for (int l = 0; l < count; ++l)
        {
            done[l] = 0;
            if (! live[l])
                continue;
            if (m.take[l] != 0)
            {
                Voice& v = *voice[l];
                v.silentSamples = m.loudUntil[l] == 0 ? v.silentSamples + n : n - m.loudUntil[l];
                v.samplesElapsed += (std::uint64_t) n;
                done[l] = n;
            }
            else
            {
                done[l] = finish (l, out, start, n, engineEnd[l], stereo);
            }
        }
    }

    // The envelope of a voice for a chunk into lane l of env: the values of getNextSample, from
    // the envelope's own block function (which skips the per-sample steps while it sustains).
    // Returns the sample after which the envelope is idle (n when it stays active); a voice's
    // envelope only ends in its release, where every value before the end is above 0. With
    // attacking, also whether the envelope still rises after each sample (nextEnvelope's flag).
    static int envelopeChunk (Voice& v, LaneBuffer& env, LaneBuffer* attacking, int l, int n)
    {
        float values[kChunk];
        std::fill (values, values + n, 1.0f);
        float* channels[1] = { values };
        juce::AudioBuffer<float> block (channels, 1, n); // refers to values: no allocation
        // On a copy in a local: the envelope's value then stays in a register, where the
        // member would go through memory each sample (a store to the buffer might alias it).
        auto envelope = v.envelope;
        envelope.applyEnvelopeToBuffer (block, 0, n);
        v.envelope = envelope;

        int end = n;
        if (! v.envelope.isActive())
            for (int i = 0; i < n && end == n; ++i)
                if (values[i] <= 0.0f)
                    end = i;

        for (int i = 0; i < n; ++i)
            env[i][l] = i <= end ? values[i] : 0.0f;

        if (attacking != nullptr)
        {
            for (int i = 0; i < n; ++i)
            {
                if (values[i] >= 1.0f)
                    v.envelopeAttacking = false;
                (*attacking)[i][l] = (v.envelopeAttacking || i > end) ? 1.0f : 0.0f;
            }
        }
        else
        {
            for (int i = 0; i < n && v.envelopeAttacking; ++i)
                if (values[i] >= 1.0f)
                    v.envelopeAttacking = false;
        }
        return end;
    }

    // The chunk index of the voice's next sample that is a multiple of 1024, where its phasors
    // are pulled back onto the unit circle.
    static int renormaliseOffset (const Voice& v)
    {
        return (int) ((1024 - (v.samplesElapsed + 1) % 1024) % 1024);
    }

    static void loadRotor (RotorLanes& r, int l, const SineRotor* rotor)
    {
        r.c[l] = rotor != nullptr ? rotor->c : 1.0;
        r.s[l] = rotor != nullptr ? rotor->s : 0.0;
        r.rc[l] = rotor != nullptr ? rotor->rc : 1.0;
        r.rs[l] = rotor != nullptr ? rotor->rs : 0.0;
    }

    static void loadDecay (DecayLanes& d, int l, const ExpDecay* decay)
    {
        d.value[l] = decay != nullptr ? decay->value : 0.0;
        d.factor[l] = decay != nullptr ? decay->factor : 0.0;
    }

    void superSaw (const LaneKernels& k);
    void fm (const LaneKernels& k);
    void feltPiano (const LaneKernels& k);
    void vocal (const LaneKernels& k);
    void drums (const LaneKernels& k, bool bass);
    void organ (const LaneKernels& k);
    void pluck (const LaneKernels& k);
    void samples (const LaneKernels& k);
};

void LaneRender::samples (const LaneKernels& k)
{
    // A lane without audio reads these and ends at its first sample, as the scalar voice does.
    static const float silence[2] {};
    SampleLanes s {};
    LaneOutput out {}; // lanes without a live voice are masked out of the mix: filled once

    for (int l = 0; l < kLanes; ++l)
    {
        Voice* v = l < count ? voice[l] : nullptr;
        const Sample* sample = v != nullptr ? v->sample.get() : nullptr;
        const bool playable = sample != nullptr && sample->audio.getNumChannels() > 0;
        s.left[l] = playable ? sample->audio.getReadPointer (0) : silence;
        s.right[l] = playable && sample->audio.getNumChannels() > 1 ? sample->audio.getReadPointer (1) : s.left[l];
        s.last[l] = playable ? sample->audio.getNumSamples() - 2 : -2;
        s.position[l] = v != nullptr ? v->samplePosition : 0.0;
        s.step[l] = v != nullptr ? v->sampleStep : 0.0;
        s.velocity[l] = v != nullptr ? v->velocity : 0.0f;
    }

    for (int start = 0; start < numSamples && anyLive(); start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        s.n = n;
        int envEnd[kLanes];

        for (int l = 0; l < kLanes; ++l)
        {
            if (l < count && live[l])
            {
                envEnd[l] = envelopeChunk (*voice[l], s.env, nullptr, l, n);
                continue;
            }
            envEnd[l] = n;
        }

        k.sample (s, out);

        for (int l = 0; l < kLanes; ++l)
            envEnd[l] = std::min (envEnd[l], out.endAt[l]);
        const bool wasLive[kLanes] = { live[0], live[1], live[2], live[3], live[4], live[5], live[6], live[7] };
        int done[kLanes];
        finishAll (k, out, start, n, envEnd, true, done);
        for (int l = 0; l < count; ++l)
            if (wasLive[l])
                voice[l]->right = out.right[done[l] - 1][l];
    }

    for (int l = 0; l < count; ++l)
        voice[l]->samplePosition = s.position[l];
}

void LaneRender::pluck (const LaneKernels& k)
{
    PluckLanes s {};
    LaneOutput out {}; // lanes without a live voice are masked out of the mix: filled once
    s.count = count;

    for (int l = 0; l < kLanes; ++l)
    {
        Voice* v = l < count ? voice[l] : nullptr;
        s.line[l] = v != nullptr ? v->line.data() : nullptr;
        s.writeIndex[l] = v != nullptr ? v->writeIndex : 0;
        s.period[l] = v != nullptr ? v->period : 100.0f;
        s.loopGain[l] = v != nullptr ? v->loopGain : 0.0f;
        s.damping[l] = v != nullptr ? v->damping : 0.0f;
        s.lastTap[l] = v != nullptr ? v->lastTap : 0.0f;
        s.exciteNoise[l] = v != nullptr ? v->exciteNoise : 0.0f;
        s.exciteBrightness[l] = v != nullptr ? v->exciteBrightness : 0.0f;
        s.exciteRemaining[l] = v != nullptr ? v->exciteRemaining : 0;
        s.bodyLevel[l] = v != nullptr ? v->preset->p2 : 0.0f;
        s.pickLevel[l] = v != nullptr ? v->preset->p3 : 0.0f;
        s.velocity[l] = v != nullptr ? v->velocity : 0.0f;
        s.releasing[l] = v != nullptr && v->releasing ? 1 : 0;
        s.releaseLevel[l] = v != nullptr ? v->releaseLevel : 0.0f;
        s.releaseFactor[l] = v != nullptr ? v->releaseFactor : 0.0f;
        s.seed[l] = v != nullptr ? v->noiseSeed : 0u;
        const Biquad* body[2] = { v != nullptr ? &v->body1 : nullptr, v != nullptr ? &v->body2 : nullptr };
        for (int j = 0; j < 2; ++j)
        {
            s.b0[j][l] = body[j] != nullptr ? body[j]->b0 : 0.0f;
            s.b2[j][l] = body[j] != nullptr ? body[j]->b2 : 0.0f;
            s.a1[j][l] = body[j] != nullptr ? body[j]->a1 : 0.0f;
            s.a2[j][l] = body[j] != nullptr ? body[j]->a2 : 0.0f;
            s.z1[j][l] = body[j] != nullptr ? body[j]->z1 : 0.0f;
            s.z2[j][l] = body[j] != nullptr ? body[j]->z2 : 0.0f;
        }
    }

    for (int start = 0; start < numSamples && anyLive(); start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        s.n = n;
        for (int l = 0; l < kLanes; ++l)
        {
            const Voice* v = l < count ? voice[l] : nullptr;
            const std::uint64_t first = v != nullptr ? v->samplesElapsed + 1 : 0;
            s.pickUntil[l] = v != nullptr && v->pickNoiseSamples > first
                           ? (int) std::min<std::uint64_t> (v->pickNoiseSamples - first, kChunk) : 0;
        }

        k.pluck (s, out);

        int done[kLanes];
        finishAll (k, out, start, n, out.endAt, false, done);
    }

    for (int l = 0; l < count; ++l)
    {
        Voice& v = *voice[l];
        v.writeIndex = s.writeIndex[l];
        v.lastTap = s.lastTap[l];
        v.exciteNoise = s.exciteNoise[l];
        v.exciteRemaining = s.exciteRemaining[l];
        v.releaseLevel = s.releaseLevel[l];
        v.noiseSeed = s.seed[l];
        Biquad* body[2] = { &v.body1, &v.body2 };
        for (int j = 0; j < 2; ++j)
        {
            body[j]->z1 = s.z1[j][l];
            body[j]->z2 = s.z2[j][l];
        }
    }
}

void LaneRender::organ (const LaneKernels& k)
{
    OrganLanes s {};
    LaneOutput out {}; // lanes without a live voice are masked out of the mix: filled once

    for (int l = 0; l < kLanes; ++l)
    {
        Voice* v = l < count ? voice[l] : nullptr;
        for (int j = 0; j < 7; ++j)
        {
            s.c[j][l] = v != nullptr ? v->organRotor[j].c : 1.0;
            s.s[j][l] = v != nullptr ? v->organRotor[j].s : 0.0;
            s.rc[j][l] = v != nullptr ? v->organRotor[j].rc : 1.0;
            s.rs[j][l] = v != nullptr ? v->organRotor[j].rs : 0.0;
        }
        loadDecay (s.percussion, l, v != nullptr ? &v->percussionDecay : nullptr);
        s.percussionLevel[l] = v != nullptr ? v->preset->p0 : 0.0f;
        s.velocity[l] = v != nullptr ? v->velocity : 0.0f;
    }

    for (int start = 0; start < numSamples && anyLive(); start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        s.n = n;
        int envEnd[kLanes];

        for (int l = 0; l < kLanes; ++l)
        {
            s.renormaliseOffset[l] = kChunk;
            if (l < count && live[l])
            {
                Voice& v = *voice[l];
                s.renormaliseOffset[l] = renormaliseOffset (v);
                envEnd[l] = envelopeChunk (v, s.env, nullptr, l, n);
                continue;
            }
            envEnd[l] = n;
        }

        k.organ (s, out);

        int done[kLanes];
        finishAll (k, out, start, n, envEnd, false, done);
    }

    for (int l = 0; l < count; ++l)
    {
        Voice& v = *voice[l];
        for (int j = 0; j < 7; ++j)
        {
            v.organRotor[j].c = s.c[j][l];
            v.organRotor[j].s = s.s[j][l];
        }
        v.percussionDecay.value = s.percussion.value[l];
    }
}

void LaneRender::drums (const LaneKernels& k, bool bass)
{
    LaneOutput out {}; // lanes without a live voice are masked out of the mix: filled once
    if (bass)
    {
        // An 808 plays alone: its recurrences run sample by sample, its wave shaping in lanes.
        for (int start = 0; start < numSamples && anyLive(); start += kChunk)
        {
            const int n = std::min (kChunk, numSamples - start);
            int engineEnd[kLanes];
            for (int l = 0; l < kLanes; ++l)
            {
                engineEnd[l] = n;
                if (l < count && live[l])
                    voice[l]->render808Chunk (&out.left[0][l], kLanes, n, engineEnd[l], k);
            }
            int done[kLanes];
            finishAll (k, out, start, n, engineEnd, false, done);
        }
        return;
    }

    DrumLanes s {};
    s.count = count;
    s.sampleRate = (float) voice[0]->sampleRate;
    for (int l = 0; l < count; ++l)
        voice[l]->loadDrumLane (s, l);
    float length[kLanes];
    for (int l = 0; l < count; ++l)
        length[l] = voice[l]->drumLength();

    for (int start = 0; start < numSamples && anyLive(); start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        s.n = n;
        for (int l = 0; l < count; ++l)
        {
            if (! live[l])
                continue;
            voice[l]->startDrumChunk (s, l, n);
            s.endIndex[l] = (int) std::min (chunkIndexAfter (*voice[l], length[l]), (float) kChunk);
        }

        k.drumKit (s, out);

        int done[kLanes];
        finishAll (k, out, start, n, out.endAt, false, done);
    }

    for (int l = 0; l < count; ++l)
        voice[l]->storeDrumLane (s, l);
}

void LaneRender::superSaw (const LaneKernels& k)
{
    SawLanes s {};
    LaneOutput out {}; // lanes without a live voice are masked out of the mix: filled once
    s.inverseSampleRate = voice[0]->inverseSampleRate;
    s.sampleRate = (float) voice[0]->sampleRate;
    s.saws = 1;
    s.count = count;
    float lastCutoff[kLanes] {};
    bool updated[kLanes] {};
    float vibratoFrom[kLanes]; // from the first sample of this call
    for (int l = 0; l < count; ++l)
        vibratoFrom[l] = voice[l]->preset->p4 > 0.3f ? chunkIndexAfter (*voice[l], 0.3f) : 1.0e9f;

    for (int l = 0; l < kLanes; ++l)
    {
        Voice* v = l < count ? voice[l] : nullptr;
        if (v != nullptr)
            s.saws = std::max (s.saws, v->sawCount);
        for (int j = 0; j < kSawSlots; ++j)
        {
            s.phase[j][l] = v != nullptr ? v->sawPhase[j] : 0.0f;
            s.ratio[j][l] = v != nullptr ? v->sawRatio[j] : 1.0f;
            s.inverseRatio[j][l] = 1.0f / s.ratio[j][l];
        }
        loadRotor (s.vibrato, l, v != nullptr ? &v->vibratoRotor : nullptr);
        s.ic1Left[l] = v != nullptr ? v->sawFilterLeft.ic1 : 0.0f;
        s.ic2Left[l] = v != nullptr ? v->sawFilterLeft.ic2 : 0.0f;
        s.ic1Right[l] = v != nullptr ? v->sawFilterRight.ic1 : 0.0f;
        s.ic2Right[l] = v != nullptr ? v->sawFilterRight.ic2 : 0.0f;
        float gains[6] {};
        if (v != nullptr)
            v->sawFilterLeft.getGains (gains);
        for (int j = 0; j < 6; ++j)
            s.gains[j][l] = gains[j];
        s.updateOffset[l] = 99;
        s.vibratoFrom[l] = 1.0e9f;
        s.anyVibrato = s.anyVibrato || (v != nullptr && v->preset->p4 > 0.3f);
        s.damping[l] = v != nullptr ? 2.0f - 1.9f * std::clamp (v->preset->p7, 0.0f, 0.95f) : 1.4f;

        // The envelopes live in the lanes for the whole call.
        const Envelope* e = v != nullptr ? &v->envelope : nullptr;
        s.envStage[l] = e != nullptr ? (int) e->getStage() : 0;
        s.envValue[l] = e != nullptr ? e->getValue() : 0.0f;
        s.attackRate[l] = e != nullptr ? e->getAttackRate() : 0.0f;
        s.decayRate[l] = e != nullptr ? e->getDecayRate() : 0.0f;
        s.releaseRate[l] = e != nullptr ? e->getReleaseRate() : 0.0f;
        s.sustainLevel[l] = e != nullptr ? e->getParameters().sustain : 0.0f;
    }

    // Hands a lane's envelope back to its voice, with the attack flag as stepping it would leave it.
    auto envelopeBack = [&s] (Voice& v, int l)
    {
        v.envelope.setStageAndValue ((Envelope::Stage) s.envStage[l], s.envValue[l]);
        if (s.envTop[l] != 0 || (s.envStage[l] == Envelope::sustain && s.sustainLevel[l] >= 1.0f))
            v.envelopeAttacking = false;
    };

    for (int start = 0; start < numSamples && anyLive(); start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        s.n = n;

        s.anyGlide = false;
        for (int l = 0; l < count; ++l)
            s.anyGlide = s.anyGlide || (live[l] && voice[l]->currentPitch != voice[l]->targetPitch);

        for (int l = 0; l < kLanes; ++l)
        {
            if (l >= count || ! live[l])
            {
                s.settledConst[l] = s.level[l] = 0.0f;
                s.updateOffset[l] = 99;
                s.envStage[l] = 0;
                continue;
            }

            Voice& v = *voice[l];
            s.vibratoFrom[l] = std::max (0.0f, vibratoFrom[l] - (float) start);
            s.updateOffset[l] = (int) ((16 - v.samplesElapsed % 16) % 16);
            s.level[l] = v.sawLevel;
            s.settledConst[l] = v.pitchToHz (v.currentPitch);
            if (s.anyGlide)
            {
                for (int i = 0; i < n; ++i)
                {
                    v.glide();
                    s.settledHz[i][l] = v.pitchToHz (v.currentPitch);
                }
            }
        }

        k.superSawPitch (s);

        // The cutoffs of this chunk's updates; their filter gains for all lanes at once.
        for (int l = 0; l < kLanes; ++l)
        {
            for (int w = 0; w < kChunk / 16; ++w)
                s.newCutoff[w][l] = 1000.0f;
            if (l >= count || ! live[l])
                continue;
            Voice& v = *voice[l];
            for (int i = s.updateOffset[l]; i < n; i += 16)
            {
                s.newCutoff[i >> 4][l] = lastCutoff[l] =
                    v.nextSawCutoff (s.anyGlide ? s.settledHz[i][l] : s.settledConst[l], s.vibratoValue[i][l]);
                updated[l] = true;
            }
        }
        k.superSawGains (s);

        k.superSaw (s, out);

        const bool wasLive[kLanes] = { live[0], live[1], live[2], live[3], live[4], live[5], live[6], live[7] };
        int done[kLanes];
        finishAll (k, out, start, n, out.endAt, true, done);
        for (int l = 0; l < count; ++l)
        {
            if (! wasLive[l])
                continue;
            voice[l]->right = out.right[done[l] - 1][l];
            if (! live[l])
                envelopeBack (*voice[l], l); // the lane is idle from here on
        }
    }

    for (int l = 0; l < count; ++l)
    {
        Voice& v = *voice[l];
        if (live[l])
            envelopeBack (v, l);
        // The filters keep the last cutoff for the next block.
        if (updated[l])
        {
            v.sawFilterLeft.setup (v.sampleRate, lastCutoff[l], v.preset->p7);
            v.sawFilterRight.setCoefficients (v.sawFilterLeft.g, v.sawFilterLeft.k);
        }
        for (int j = 0; j < kSawSlots; ++j)
            v.sawPhase[j] = s.phase[j][l];
        v.vibratoRotor.c = s.vibrato.c[l];
        v.vibratoRotor.s = s.vibrato.s[l];
        v.sawFilterLeft.ic1 = s.ic1Left[l];
        v.sawFilterLeft.ic2 = s.ic2Left[l];
        v.sawFilterRight.ic1 = s.ic1Right[l];
        v.sawFilterRight.ic2 = s.ic2Right[l];
    }
}

void LaneRender::fm (const LaneKernels& k)
{
    FmLanes s {};
    LaneOutput out {}; // lanes without a live voice are masked out of the mix: filled once

    for (int l = 0; l < kLanes; ++l)
    {
        Voice* v = l < count ? voice[l] : nullptr;
        s.step[l] = v != nullptr ? v->noteHz * v->inverseSampleRate : 0.0f;
        s.modulatorRatio[l] = v != nullptr ? v->preset->p1 : 0.0f;
        s.indexDepth[l] = v != nullptr ? v->preset->p0 * v->velocity : 0.0f;
        s.tineLevel[l] = v != nullptr && v->kind == EngineKind::electricPiano ? 0.12f : 0.0f;
        s.velocity[l] = v != nullptr ? v->velocity : 0.0f;
        for (int j = 0; j < 3; ++j)
            s.phase[j][l] = v != nullptr ? v->phase[j] : 0.0f;
        loadDecay (s.index, l, v != nullptr ? &v->fmIndexDecay : nullptr);
        loadDecay (s.tine, l, v != nullptr ? &v->tineDecay : nullptr);
        loadDecay (s.amp, l, v != nullptr ? &v->fmAmpDecay : nullptr);
    }

    for (int start = 0; start < numSamples && anyLive(); start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        s.n = n;
        int envEnd[kLanes];

        for (int l = 0; l < kLanes; ++l)
        {
            if (l < count && live[l])
            {
                envEnd[l] = envelopeChunk (*voice[l], s.env, &s.attacking, l, n);
                continue;
            }
            envEnd[l] = n;
        }

        k.fm (s, out);

        for (int l = 0; l < kLanes; ++l)
            envEnd[l] = std::min (envEnd[l], out.endAt[l]);
        int done[kLanes];
        finishAll (k, out, start, n, envEnd, false, done);
    }

    for (int l = 0; l < count; ++l)
    {
        Voice& v = *voice[l];
        for (int j = 0; j < 3; ++j)
            v.phase[j] = s.phase[j][l];
        v.fmIndexDecay.value = s.index.value[l];
        v.tineDecay.value = s.tine.value[l];
        v.fmAmpDecay.value = s.amp.value[l];
    }
}

void LaneRender::feltPiano (const LaneKernels& k)
{
    PianoLanes s {};
    LaneOutput out {}; // lanes without a live voice are masked out of the mix: filled once
    s.partials = 1;

    for (int l = 0; l < kLanes; ++l)
    {
        Voice* v = l < count ? voice[l] : nullptr;
        const int partials = v != nullptr ? v->partialCount : 0;
        s.partials = std::max (s.partials, partials);
        for (int j = 0; j < kPartials; ++j)
        {
            const bool used = j < partials;
            s.rotCos[j][l] = used ? v->rotCos[j] : 1.0f;
            s.rotSin[j][l] = used ? v->rotSin[j] : 0.0f;
            s.x[j][l] = used ? v->phasorX[j] : 1.0f;
            s.y[j][l] = used ? v->phasorY[j] : 0.0f;
            s.amp[j][l] = used ? v->partialAmp[j] : 0.0f;
            s.decay[j][l] = used ? v->partialDecay[j] : 0.0f;
        }
        s.hammer[l] = v != nullptr ? v->hammerNoise : 0.0f;
        s.velocity[l] = v != nullptr ? v->velocity : 0.0f;
        s.seed[l] = v != nullptr ? v->noiseSeed : 0u;
        loadDecay (s.hammerDecay, l, v != nullptr ? &v->hammerDecay : nullptr);
    }

    for (int start = 0; start < numSamples && anyLive(); start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        s.n = n;
        int envEnd[kLanes];

        for (int l = 0; l < kLanes; ++l)
        {
            s.renormaliseOffset[l] = kChunk;
            if (l < count && live[l])
            {
                Voice& v = *voice[l];
                s.renormaliseOffset[l] = renormaliseOffset (v);
                envEnd[l] = envelopeChunk (v, s.env, nullptr, l, n);
                continue;
            }
            envEnd[l] = n;
        }

        k.feltPiano (s, out);

        const bool wasLive[kLanes] = { live[0], live[1], live[2], live[3], live[4], live[5], live[6], live[7] };
        int done[kLanes];
        finishAll (k, out, start, n, envEnd, false, done);
        // The hammer noise carries over to the voice's next note: keep the value the scalar
        // voice would have left.
        for (int l = 0; l < count; ++l)
            if (wasLive[l])
                voice[l]->hammerNoise = s.hammerAfter[done[l] - 1][l];
    }

    for (int l = 0; l < count; ++l)
    {
        Voice& v = *voice[l];
        for (int j = 0; j < v.partialCount; ++j)
        {
            v.phasorX[j] = s.x[j][l];
            v.phasorY[j] = s.y[j][l];
            v.partialAmp[j] = s.amp[j][l];
        }
        v.noiseSeed = s.seed[l];
        v.hammerDecay.value = s.hammerDecay.value[l];
    }
}

void LaneRender::vocal (const LaneKernels& k)
{
    VocalLanes s {};
    LaneOutput out {}; // lanes without a live voice are masked out of the mix: filled once
    s.inverseSampleRate = voice[0]->inverseSampleRate;

    for (int l = 0; l < kLanes; ++l)
    {
        Voice* v = l < count ? voice[l] : nullptr;
        s.noteHz[l] = v != nullptr ? v->noteHz : 0.0f;
        s.vibratoDepth[l] = v != nullptr ? v->preset->p2 : 0.0f;
        s.breath[l] = v != nullptr ? v->preset->p1 : 0.0f;
        s.velocity[l] = v != nullptr ? v->velocity : 0.0f;
        s.vibratoFrom[l] = 1.0e9f;
        s.phase[l] = v != nullptr ? v->phase[0] : 0.0f;
        s.seed[l] = v != nullptr ? v->noiseSeed : 0u;
        loadRotor (s.vibrato, l, v != nullptr ? &v->vibratoRotor : nullptr);
        loadDecay (s.scoop, l, v != nullptr ? &v->scoopDecay : nullptr);
        const Biquad* filters[3] = { v != nullptr ? &v->filter1 : nullptr, v != nullptr ? &v->filter2 : nullptr,
                                     v != nullptr ? &v->filter3 : nullptr };
        for (int j = 0; j < 3; ++j)
        {
            s.b0[j][l] = filters[j] != nullptr ? filters[j]->b0 : 0.0f;
            s.b2[j][l] = filters[j] != nullptr ? filters[j]->b2 : 0.0f;
            s.a1[j][l] = filters[j] != nullptr ? filters[j]->a1 : 0.0f;
            s.a2[j][l] = filters[j] != nullptr ? filters[j]->a2 : 0.0f;
            s.z1[j][l] = filters[j] != nullptr ? filters[j]->z1 : 0.0f;
            s.z2[j][l] = filters[j] != nullptr ? filters[j]->z2 : 0.0f;
        }
    }

    for (int start = 0; start < numSamples && anyLive(); start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        s.n = n;
        int envEnd[kLanes];

        for (int l = 0; l < kLanes; ++l)
        {
            if (l < count && live[l])
            {
                s.vibratoFrom[l] = chunkIndexAfter (*voice[l], 0.15f);
                envEnd[l] = envelopeChunk (*voice[l], s.env, nullptr, l, n);
                continue;
            }
            envEnd[l] = n;
        }

        k.vocal (s, out);

        int done[kLanes];
        finishAll (k, out, start, n, envEnd, false, done);
    }

    for (int l = 0; l < count; ++l)
    {
        Voice& v = *voice[l];
        v.phase[0] = s.phase[l];
        v.noiseSeed = s.seed[l];
        v.vibratoRotor.c = s.vibrato.c[l];
        v.vibratoRotor.s = s.vibrato.s[l];
        v.scoopDecay.value = s.scoop.value[l];
        Biquad* filters[3] = { &v.filter1, &v.filter2, &v.filter3 };
        for (int j = 0; j < 3; ++j)
        {
            filters[j]->z1 = s.z1[j][l];
            filters[j]->z2 = s.z2[j][l];
        }
    }
}

namespace
{
enum Group { saws, fm, piano, vocal, drums, organ, bass, plucks, samples, groups };

Group laneGroupOf (EngineKind kind)
{
    switch (kind)
    {
        case EngineKind::superSaw:      return saws;
        case EngineKind::electricPiano:
        case EngineKind::bell:          return fm;
        case EngineKind::feltPiano:     return piano;
        case EngineKind::vocal:         return vocal;
        case EngineKind::drumKit:       return drums;
        case EngineKind::organ:         return organ;
        case EngineKind::sub808:        return bass;
        case EngineKind::pluckedString: return plucks;
        case EngineKind::sample:        return samples;
    }
    return samples;
}

// The fewest voices of a group for which the lanes cost less than the scalar voices: a lane
// group has a fixed cost (the chunk loop, the envelopes, the hand-back) that one or two
// voices do not repay. Measured by SynthBench's small groups, per path. The drum lanes step
// recurrences that the scalar drums work out from the time instead, so a drum voice cannot
// move between the paths: the drums always take the lanes.
constexpr int smallestForAvx2[groups] = { 1, 2, 2, 2, 1, 2, 1, 2, 3 };
constexpr int smallestForSse2[groups] = { 2, 5, 4, 3, 1, 4, 1, 7, 7 };
}

bool Synth::anyLaneGroup (bool avx2, std::uint8_t* activeVoices, int& activeCount) const
{
    const int forced = smallestLaneGroup();
    const int* smallestFor = avx2 ? smallestForAvx2 : smallestForSse2;
    int counts[groups] {};
    activeCount = 0;
    for (int i = 0; i < numVoices; ++i)
    {
        if (voices[i].active)
        {
            const int g = laneGroupOf (voices[i].kind);
            if (++counts[g] >= (g == drums ? 1 : (forced > 0 ? forced : smallestFor[g])))
                return true;
            activeVoices[activeCount++] = (std::uint8_t) i;
        }
    }
    return false;
}

void Synth::renderLanes (bool avx2, float* left, float* right, int numSamples)
{
    const int forced = smallestLaneGroup();
    const int* smallestFor = avx2 ? smallestForAvx2 : smallestForSse2;
    int smallest[groups];
    for (int g = 0; g < groups; ++g)
        smallest[g] = g == drums ? 1 : (forced > 0 ? forced : smallestFor[g]);
    const auto& kernels = avx2 ? avx2Kernels() : sse2Kernels();

    int counts[groups] {};
    for (const auto& v : voices)
        if (v.active)
            ++counts[laneGroupOf (v.kind)];

    // A kind too small for the lanes takes the scalar voices at once; the others are gathered.
    Voice* members[groups][numVoices];
    for (int g = 0; g < groups; ++g)
        if (counts[g] < smallest[g])
            counts[g] = 0;
    int gathered[groups] {};
    for (auto& v : voices)
    {
        if (! v.active)
            continue;
        const int g = laneGroupOf (v.kind);
        if (counts[g] == 0)
            renderVoice (v, left, right, numSamples);
        else
            members[g][gathered[g]++] = &v;
    }

    // The saw voices by their number of saws, so that the lanes of a group share it.
    if (counts[saws] > 1)
    {
        Voice* bySawCount[numVoices];
        int n = 0;
        for (int sawCount = 1; sawCount <= 7; ++sawCount)
            for (int i = 0; i < counts[saws]; ++i)
                if (members[saws][i]->sawCount == sawCount)
                    bySawCount[n++] = members[saws][i];
        std::copy (bySawCount, bySawCount + n, members[saws]);
    }

    // The drums by the parts their sounds use (tone, sine, noise, metal), so that a group leaves
    // out what none of its lanes needs.
    if (counts[drums] > kLanes)
    {
        // An insertion sort: std::stable_sort may allocate.
        Voice** d = members[drums];
        for (int i = 1; i < counts[drums]; ++i)
            for (int j = i; j > 0 && d[j]->drumLaneGroup() < d[j - 1]->drumLaneGroup(); --j)
                std::swap (d[j], d[j - 1]);
    }

    for (int g = 0; g < groups; ++g)
    {
        for (int first = 0; first < counts[g];)
        {
            // A saw group ends where the number of saws changes.
            int size = std::min (kLanes, counts[g] - first);
            if (g == saws)
                for (int l = 1; l < size; ++l)
                    if (members[g][first + l]->sawCount != members[g][first]->sawCount)
                        size = l;
            if (size < smallest[g])
            {
                // Every voice's state is the one both paths keep, so a voice moves between them
                // from block to block as its group grows and shrinks.
                for (int l = 0; l < size; ++l)
                    renderVoice (*members[g][first + l], left, right, numSamples);
                first += size;
                continue;
            }

            LaneRender r;
            r.count = size;
            r.left = left;
            r.right = right;
            r.numSamples = numSamples;
            for (int l = 0; l < r.count; ++l)
            {
                Voice* v = members[g][first + l];
                r.voice[l] = v;
                r.live[l] = true;
                r.gainLeft[l] = std::sqrt ((1.0f - v->pan) / 2.0f) * 1.414f;
                r.gainRight[l] = std::sqrt ((1.0f + v->pan) / 2.0f) * 1.414f;
            }

            switch (g)
            {
                case saws:  r.superSaw (kernels); break;
                case fm:    r.fm (kernels); break;
                case piano: r.feltPiano (kernels); break;
                case vocal: r.vocal (kernels); break;
                case drums: r.drums (kernels, false); break;
                case organ: r.organ (kernels); break;
                case bass:    r.drums (kernels, true); break;
                case plucks:  r.pluck (kernels); break;
                default:      r.samples (kernels); break;
            }
            first += size;
        }
    }
}
}
