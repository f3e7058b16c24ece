// Writes a few exports, and what they must hold, for the outside readers that
// scripts/check-exports.sh runs (sox's soxi for WAV, Python's mido for MIDI).
#include "tests/TestSupport.h"

#include <cstdlib>

TEST (ExportOutside, WritesFilesForOutsideReaders)
{
    const char* target = std::getenv ("QUELD_EXPORT_CHECK_DIR");
    if (target == nullptr || ! juce::File::isAbsolutePath (target))
        GTEST_SKIP() << "only run by scripts/check-exports.sh";

    qltest::freshUserData();
    QueldProcessor p;
    p.hostTempoValid = false;
    p.session = ql::Session();
    p.session.bpm = 95.0;
    p.session.bpmAuto = false;
    p.session.keyAuto = false;

    auto make = [] (int bars, std::vector<ql::Note> notes) {
        ql::Clip c;
        c.used = true;
        c.bars = bars;
        c.notes = std::move (notes);
        return c;
    };
    p.session.tracks[2].clips[0] = make (2, { { 36, 0.0, 0.5, 0.9f }, { 38, 1.0, 0.25, 0.7f }, { 42, 1.5, 0.25, 0.5f } });
    p.session.tracks[3].clips[0] = make (1, { { 60, 0.0, 1.0, 0.8f }, { 64, 2.0, 1.0, 0.8f } });
    // Wraps in playback, beside two notes of its pitch that overlap.
    p.session.tracks[1].clips[0] = make (4, { { 36, 0.0, 1.0, 0.8f }, { 36, 0.5, 1.0, 0.7f }, { 36, 15.0, 2.0, 0.8f } });
    // Notes of one pitch overlapping, nested, starting together (one of them is left out) and touching.
    p.session.tracks[0].clips[0] = make (1, { { 60, 0.0, 2.0, 0.8f }, { 60, 1.0, 2.0, 0.8f }, { 62, 0.0, 3.5, 0.8f },
                                              { 62, 1.0, 1.0, 0.8f }, { 64, 2.0, 1.0, 0.8f }, { 64, 2.0, 0.5, 0.8f },
                                              { 65, 0.0, 1.0, 0.8f }, { 65, 1.0, 1.0, 0.8f } });
    const int notesInFile[6] = { 7, 3, 3, 2, 0, 0 };

    const juce::File folder (target);
    const auto files = p.exportAllTracks (folder, true);
    ASSERT_EQ (files.size(), 8);

    // kind, file, then for WAV the frame count, for MIDI the channel, note count and end tick.
    juce::StringArray expect;
    const int loopFrames[6] = { (int) std::llround (48000.0 * 60 / 95 * 4), (int) std::llround (48000.0 * 60 / 95 * 16), (int) std::llround (48000.0 * 60 / 95 * 8),
                                (int) std::llround (48000.0 * 60 / 95 * 4), 0, 0 };
    for (int t : { 0, 1, 2, 3 })
    {
        const auto& c = p.session.tracks[(size_t) t].clips[0];
        const auto base = p.exportFileName (t, 0);
        expect.add ("wav " + base + ".wav " + juce::String (loopFrames[t]));
        expect.add ("mid " + base + ".mid " + juce::String (t == 2 ? 10 : 1) + " "
                    + juce::String (notesInFile[t]) + " " + juce::String (c.bars * 4 * 960));
    }
    ASSERT_TRUE (folder.getChildFile ("expect.txt").replaceWithText (expect.joinIntoString ("\n") + "\n", false, false, "\n"));
}
