// prepareToPlay readies every synthesiser, strip and the delay at the host's rate.
#include "tests/TestSupport.h"

TEST (SoundEnginePrepare, SynthsStripsAndDelayTakeTheRate)
{
    qltest::freshUserData();
    QueldProcessor p;
    p.prepareToPlay (44100.0, 256);

    for (auto& synth : p.synths)
    {
        ASSERT_NE (synth, nullptr);
        EXPECT_DOUBLE_EQ (synth->sampleRate, 44100.0);
        for (const auto& v : synth->voices)
        {
            EXPECT_DOUBLE_EQ (v.sampleRate, 44100.0);
            EXPECT_FALSE (v.active);
            EXPECT_EQ (v.line.size(), 4096u);
        }
    }

    EXPECT_EQ (p.delay.delaySamples (120.0), (int) (45.0 / 120.0 * 44100.0));

    // The strip's volume ramp is 30 ms at the new rate.
    for (auto& strip : p.strips)
    {
        std::vector<float> l (2000, 1.0f), r (2000, 1.0f);
        ql::StripSettings s;
        s.vol = -80.0f;
        strip.process (l.data(), r.data(), 2000, s, nullptr, nullptr, nullptr, nullptr);
        const int ramp = (int) std::floor (44100.0 * 0.03);
        EXPECT_GT (l[(size_t) ramp - 2], 0.0f);
        EXPECT_EQ (l[(size_t) ramp], 0.0f);
    }

    // Preparing again silences sounding voices.
    p.synths[3]->setInstrument (3, 2, nullptr);
    p.synths[3]->noteOn (60, 1.0f);
    p.prepareToPlay (48000.0, 512);
    for (const auto& v : p.synths[3]->voices)
        EXPECT_FALSE (v.active);
    EXPECT_EQ (p.delay.delaySamples (120.0), 18000);
}
