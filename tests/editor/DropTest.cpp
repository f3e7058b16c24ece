// Audio files dropped on the face, and the reference chooser's answer.
#include "tests/editor/FaceFixture.h"
#include "tests/AudioTestFiles.h"

#ifndef _WIN32
 #include <sys/stat.h>
#endif

using namespace qltest;

namespace
{
// Works on files in a scratch folder of its own, handing their paths to the face's drag and
// chooser methods directly, with no real drag or file window.
class Drop : public FaceFixture
{
protected:
    // Writes a real WAV file with a tone in it, so that loading it can succeed; the extension
    // alone would not be enough.
    juce::File beat (const juce::String& name)
    {
        auto f = dir.getChildFile (name);
        writeAudioFile (f, "wav", makeTone (110.0, 22050.0, 2.0), 22050.0);
        return f;
    }

    juce::File dir = scratchFolder ("face-drop");
};
} // namespace

TEST_F (Drop, TheFirstAudioFileBecomesTheReferenceAndTheHighlightFollowsTheDrag)
{
    const auto b = dir.getChildFile ("beat.MP3");
    ASSERT_TRUE (writeSilentMp3 (b, 200));
    // The text file comes first and is passed over by its extension. It is never created, as only
    // its name matters here. Of the two audio files the earlier one wins, so the reference becomes
    // \"beat\" and not \"second\".
    const juce::StringArray both { dir.getChildFile ("notes.txt").getFullPathName(), b.getFullPathName(),
                                   beat ("second.wav").getFullPathName() };
    EXPECT_TRUE (face->isInterestedInFileDrag (both));
    EXPECT_FALSE (face->isInterestedInFileDrag ({ dir.getChildFile ("notes.txt").getFullPathName() }));

    face->fileDragEnter (both, 10, 10);
    EXPECT_TRUE (face->ui.dropHover);
    face->fileDragExit (both);
    EXPECT_FALSE (face->ui.dropHover);
    face->fileDragEnter (both, 10, 10);
    // No exit call comes between the second enter and this drop, so the drop has to clear the
    // highlight itself.
    face->filesDropped (both, 10, 10);
    EXPECT_FALSE (face->ui.dropHover);
    EXPECT_EQ (session().ref, "beat");
    EXPECT_FALSE (processor->referenceOverview.empty());
}

TEST_F (Drop, AnythingButARegularFileChangesNothing)
{
    // Made and then deleted, so the path is well formed and has an accepted extension but leads to
    // nothing.
    const auto gone = beat ("gone.wav");
    ASSERT_TRUE (gone.deleteFile());               // vanished between drag and drop
    auto folder = dir.getChildFile ("folder.wav");
    folder.createDirectory();
    juce::StringArray paths { gone.getFullPathName(), folder.getFullPathName(), "relative.wav" };
#ifndef _WIN32
    const auto pipe = dir.getChildFile ("pipe.wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0); // reading it would block
    paths.add (pipe.getFullPathName());
#endif

    const auto before = session().ref;
    for (const auto& path : paths)
    {
        face->filesDropped ({ path }, 0, 0);
        EXPECT_EQ (session().ref, before) << path;
        // Each path is tried through the chooser's answer as well as by dropping. juce::File
        // expects an absolute path, so the relative one is passed as an empty File, which is also
        // what a cancel gives.
        face->onReferenceBeatChosen (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
        EXPECT_EQ (session().ref, before) << path;
    }
    // Refused files must not leave an undo step either, as it would undo nothing.
    EXPECT_EQ (undoSteps(), 0u);

    // The first audio path is the one taken: a dead one ahead of a good one loads nothing.
    face->filesDropped ({ gone.getFullPathName(), beat ("fine.wav").getFullPathName() }, 0, 0);
    EXPECT_EQ (session().ref, before);
}

TEST_F (Drop, TheChooserAnswerLoadsAFileAndACancelNothing)
{
    press (200, 680);
    ASSERT_EQ (choosers.size(), 1u);
    // An empty File stands for a cancelled chooser. The same callback is then answered again with
    // a real file, whose name without its extension becomes the reference.
    choosers.back() (juce::File());
    EXPECT_TRUE (session().ref.isEmpty());
    choosers.back() (beat ("chosen.wav"));
    EXPECT_EQ (session().ref, "chosen");
}
