#pragma once

#include "processor/synth/Synth.h"

namespace ql::syn
{
// The per-sample loop of one voice, with the engine's sample function inlined. Samples are
// gathered in a local chunk first: stores into the caller's spans could alias the voice's state
// and would force every state variable back to memory on each sample.
template <typename Render>
void Voice::mixWith (float* outLeft, float* outRight, int numSamples, float gainLeft, float gainRight, Render&& render)
{
    constexpr int chunk = 64;
    float bufferLeft[chunk], bufferRight[chunk];
    const bool stereo = isStereo();
    const int silenceLimit = (int) (sampleRate * 0.08);
    const double settleSamples = sampleRate * 0.05;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        int done = 0;
        bool stop = false;

        for (; done < n; ++done)
        {
            ++samplesElapsed;
            const float t = (float) ((double) samplesElapsed * secondsPerSample);
            float l = render (t);
            float r = stereo ? right : l;

            if (fadeRemaining >= 0)
            {
                const int before = fadeRemaining--;
                if (fadeRemaining <= 0)
                {
                    fadeRemaining = -1;
                    active = false;
                    stop = true;
                    break; // this sample is not added
                }
                const float g = (float) before / (float) fadeLength;
                l *= g;
                r *= g;
            }

            bufferLeft[done] = l;
            bufferRight[done] = r;

            if (! active)
            {
                ++done;
                stop = true;
                break;
            }

            // Both channels count: a sample may be silent on one side only.
            if (std::abs (l) < 1.0e-5f && std::abs (r) < 1.0e-5f)
            {
                if (++silentSamples > silenceLimit && (double) samplesElapsed > settleSamples)
                {
                    active = false;
                    ++done;
                    stop = true;
                    break;
                }
            }
            else
            {
                silentSamples = 0;
            }
        }

        float* toLeft = outLeft + start;
        float* toRight = outRight + start;
        for (int i = 0; i < done; ++i)
        {
            toLeft[i] += bufferLeft[i] * gainLeft;
            toRight[i] += bufferRight[i] * gainRight;
        }

        if (stop)
            return;
    }
}
}
