#pragma once

#include <vector>

namespace ql
{
// The delay bus: a ping-pong echo three sixteenth notes long, first repeat on the left.
class TempoDelay
{
public:
    void prepare (double newSampleRate);

    // Reads the bus and adds the echoes into the output span. A block whose input is not
    // finite, or that leaves the echoes so, empties the lines afterwards: the delay starts
    // again from silence instead of repeating the fault for ever.
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n, double bpm);

    // The delay in samples at a tempo (slower than 40 bpm plays as 40, and a tempo that is not
    // a number as 120).
    int delaySamples (double bpm) const;

    // Silences both lines and the damping filters.
    void reset();

private:
    double sampleRate = 48000.0;
    std::vector<float> lineLeft, lineRight;
    int position = 0;
    float dampLeft = 0.0f, dampRight = 0.0f;
};
}
