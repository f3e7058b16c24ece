/*
 * Checks how ql::clipToEvents turns the notes of a clip into a time-ordered list of note-on and
 * note-off events. Most tests build a clip with clipOf, convert it with a session, tempo and
 * transpose, and compare the beats, pitches and velocities; where one note goes in, onOff splits
 * the resulting pair. The hash behind the timing and velocity offsets and the ordering of events
 * are also tested directly.
 */
#include "tests/PlaybackSupport.h"

#include <algorithm>

namespace
{
// The default of 4 bars gives a 16-beat loop, which the tests of ends and drops below rely on.
ql::Clip clipOf (std::vector<ql::Note> notes, int bars = 4)
{
    ql::Clip c;
    c.used = true;
    c.bars = bars;
    c.notes = std::move (notes);
    return c;
}

// The note-on and note-off of the only note in a list of two events.
std::pair<ql::PlayEvent, ql::PlayEvent> onOff (const std::vector<ql::PlayEvent>& events)
{
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. On a wrong count the code carries on, and a missing event stays zeroed.
    EXPECT_EQ (events.size(), 2u);
    ql::PlayEvent on {}, off {};
    for (const auto& e : events)
        (e.noteOn ? on : off) = e;
    return { on, off };
}
}

TEST (ClipEvents, HashToUnit)
{
    EXPECT_DOUBLE_EQ (ql::hashToUnit (0), -1.0);
    double lo = 1.0, hi = -1.0;
    for (juce::uint32 x = 1; x < 5000; ++x)
    {
        // The unsigned product wraps modulo 2^32, so consecutive x give inputs scattered over the
        // whole range.
        const double v = ql::hashToUnit (x * 2654435761u);
        ASSERT_GE (v, -1.0);
        ASSERT_LT (v, 1.0);
        lo = std::min (lo, v);
        hi = std::max (hi, v);
    }
    // The bounds above would also pass for a constant; these two lines demand that the values
    // spread towards both ends.
    EXPECT_LT (lo, -0.9);
    EXPECT_GT (hi, 0.9);
}

TEST (ClipEvents, StartTable)
{
    // Quantising pulls a start towards the nearest quarter beat in proportion to qnt: 0.3 at 0.5
    // goes halfway to 0.25, giving 0.275. Full swing then adds 0.0833 to starts near an
    // off-sixteenth, so 0.289 still moves but 0.5 does not.
    struct Case { const char* what; int track; float qnt, swg; int bars; double start; double expected; };
    const Case cases[] = {
        { "plain", 0, 0.0f, 0.0f, 4, 1.3, 1.3 },
        { "quantise full", 0, 1.0f, 0.0f, 4, 0.3, 0.25 },
        { "quantise half", 0, 0.5f, 0.0f, 4, 0.3, 0.275 },
        { "quantise rounds halves up", 0, 1.0f, 0.0f, 4, 0.125, 0.25 },
        { "swing on the off-sixteenth", 0, 0.0f, 1.0f, 4, 0.25, 0.25 + 0.0833 },
        { "swing window edge", 0, 0.0f, 1.0f, 4, 0.289, 0.289 + 0.0833 },
        { "outside the swing window", 0, 0.0f, 1.0f, 4, 0.5, 0.5 },
        { "quantise then swing", 0, 1.0f, 1.0f, 4, 0.3, 0.25 + 0.0833 },
        { "start clamped below loop end", 0, 0.0f, 0.0f, 1, 3.9995, 3.999 },
        { "negative start", 0, 0.0f, 0.0f, 1, -0.5, 0.0 },
    };
    for (const auto& c : cases)
    {
        ql::Session s;
        s.tracks[(size_t) c.track].qnt = c.qnt;
        s.tracks[(size_t) c.track].swg = c.swg;
        const auto events = ql::clipToEvents (s, c.track, clipOf ({ qltest::note (60, c.start, 0.1) }, c.bars), 120.0, 0);
        const auto [on, off] = onOff (events);
        EXPECT_NEAR (on.beat, c.expected, 1e-9) << c.what;
    }
}

TEST (ClipEvents, TimingAndVelocityHashes)
{
    ql::Session s;
    s.tracks[0].tim = 0.5f;
    s.tracks[0].vr = 1.0f;
    const auto clip = clipOf ({ qltest::note (60, 1.0, 0.5, 0.5f), qltest::note (64, 2.0, 0.5, 0.99f), qltest::note (67, 9.0, 1.0) }, 2);
    const double bpm = 100.0;
    const auto events = ql::clipToEvents (s, 0, clip, bpm, 0);
    ASSERT_EQ (events.size(), 4u); // the third note starts beyond the 8-beat loop

    for (juce::uint32 h = 0; h < 2; ++h)
    {
        const auto& n = clip.notes[h];
        // The offset is scaled from seconds to beats: 0.02 * 100 / 60 is about 0.033 beat, halved
        // by tim, so a note moves by at most about 0.017 beat. The hash takes the note's index and
        // pitch, whereas the velocity hash below takes the index alone.
        const double start = n.start + 0.5f * ql::hashToUnit (h * 7919u + (juce::uint32) n.pitch + 7919u) * 0.02 * bpm / 60.0;
        const float velocity = juce::jlimit (0.02f, 1.0f, n.velocity + (float) ql::hashToUnit (h * 104729u + 104746u) * 1.0f * 0.3f);
        const auto on = std::find_if (events.begin(), events.end(), [&] (const ql::PlayEvent& e) { return e.noteOn && e.note == n.pitch; });
        ASSERT_NE (on, events.end());
        EXPECT_DOUBLE_EQ (on->beat, start);
        EXPECT_FLOAT_EQ (on->velocity, velocity);
    }

    // The same input always gives the same events.
    const auto again = ql::clipToEvents (s, 0, clip, bpm, 0);
    ASSERT_EQ (again.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i)
    {
        // Compared exactly, without tolerance, since repeatability means identical values.
        EXPECT_EQ (again[i].beat, events[i].beat);
        EXPECT_EQ (again[i].velocity, events[i].velocity);
        EXPECT_EQ (again[i].note, events[i].note);
        EXPECT_EQ (again[i].noteOn, events[i].noteOn);
    }
}

TEST (ClipEvents, EndsAndBassWrap)
{
    // The loop is 16 beats. A bass note from 15 to 17 ends at 17 - 16 = 1.0, while other tracks
    // are cut 0.0005 before the loop end.
    struct Case { const char* what; int track; double start, length; double expectedEnd; };
    const Case cases[] = {
        { "bass wraps across the loop end", 1, 15.0, 2.0, 1.0 },
        { "other tracks end at the loop", 0, 15.0, 2.0, 15.9995 },
        { "drums end at the loop", 2, 15.0, 2.0, 15.9995 },
        { "bass too long to wrap", 1, 2.0, 30.0, 15.9995 },
        { "zero length lasts 0.02 beat", 3, 4.0, 0.0, 4.02 },
        { "negative length lasts 0.02 beat", 3, 4.0, -1.0, 4.02 },
    };
    for (const auto& c : cases)
    {
        ql::Session s;
        // In the wrapped bass case the note-off at 1.0 comes earlier than its note-on at 15.0, so
        // the pair is told apart by the noteOn flag and not by position.
        const auto [on, off] = onOff (ql::clipToEvents (s, c.track, clipOf ({ qltest::note (40, c.start, c.length) }), 120.0, 0));
        EXPECT_NEAR (on.beat, c.start, 1e-12) << c.what;
        EXPECT_NEAR (off.beat, c.expectedEnd, 1e-9) << c.what;
        EXPECT_EQ (off.velocity, 0.0f) << c.what;
    }
}

TEST (ClipEvents, PitchTransposeAndDrops)
{
    ql::Session s;
    struct Case { int track, pitch, transpose, expected; };
    // Pitches are clamped to 0..127 after transposing: 125 + 5 gives 127 and 2 - 5 gives 0. Track
    // 2 ignores the transpose, so 36 stays 36, but is still clamped.
    const Case cases[] = {
        { 0, 60, 5, 65 }, { 3, 125, 5, 127 }, { 4, 2, -5, 0 },
        { 2, 36, 7, 36 }, { 2, 130, 0, 127 }, { 1, -4, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto [on, off] = onOff (ql::clipToEvents (s, c.track, clipOf ({ qltest::note (c.pitch, 0.0, 1.0) }), 120.0, c.transpose));
        EXPECT_EQ (on.note, c.expected) << "track " << c.track << " pitch " << c.pitch;
        EXPECT_EQ (off.note, c.expected);
    }

    // A note at the loop end is dropped; an unused clip gives nothing.
    EXPECT_TRUE (ql::clipToEvents (s, 0, clipOf ({ qltest::note (60, 16.0, 1.0) }), 120.0, 0).empty());
    auto unused = clipOf ({ qltest::note (60, 0.0, 1.0) });
    // The note itself is valid, so only the cleared flag can account for the empty result.
    unused.used = false;
    EXPECT_TRUE (ql::clipToEvents (s, 0, unused, 120.0, 0).empty());

    // Velocities are clamped even without humanisation.
    const auto [quiet, q2] = onOff (ql::clipToEvents (s, 0, clipOf ({ qltest::note (60, 0.0, 1.0, 0.0f) }), 120.0, 0));
    EXPECT_FLOAT_EQ (quiet.velocity, 0.02f);
}

TEST (ClipEvents, SortedWithNoteOffsFirst)
{
    ql::Session s;
    // 62 ends at 1.0 where 64 and 67 start; 64 is listed before 67 and keeps its place.
    const auto events = ql::clipToEvents (s, 0, clipOf ({ qltest::note (64, 1.0, 1.0), qltest::note (67, 1.0, 1.0),
                                                          qltest::note (62, 0.0, 1.0), qltest::note (60, 3.0, 0.5) }), 120.0, 0);
    ASSERT_EQ (events.size(), 8u);
    // is_sorted accepts equivalent events in either order, so the indexed checks below are what
    // pin 64 before 67.
    EXPECT_TRUE (std::is_sorted (events.begin(), events.end(), ql::playEventBefore));
    EXPECT_EQ (events[0].note, 62);
    EXPECT_TRUE (events[0].noteOn);
    EXPECT_EQ (events[1].note, 62);
    EXPECT_FALSE (events[1].noteOn);
    EXPECT_EQ (events[2].note, 64);
    EXPECT_EQ (events[3].note, 67);

    ql::PlayEvent off { 1.0, 1, 0.0f, false }, on { 1.0, 2, 0.5f, true };
    EXPECT_TRUE (ql::playEventBefore (off, on));
    EXPECT_FALSE (ql::playEventBefore (on, off));
    // An event must not come before itself, as the standard sorting algorithms require of a
    // comparator.
    EXPECT_FALSE (ql::playEventBefore (on, on));
}
