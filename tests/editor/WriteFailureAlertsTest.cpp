// A save or an export that cannot write its files says so in the window's own alert.
#include "tests/editor/FaceFixture.h"
#include "tests/editor/FaceTestSupport.h"
#include "tests/ClipBuilders.h"

#include "editor/face/WriteFailures.h"
#include "engine/AtomicFileWrite.h"
#include "engine/SessionFiles.h"
#include "processor/Export.h"

namespace
{
using qltest::clip;
using qltest::note;
namespace wf = qlui::writeFailure;

// Every file written while it lives reaches the disk short, as on a full disk.
struct FullDisk
{
    FullDisk() { ql::setShortWriteLimitForTests (10); }
    ~FullDisk() { ql::setShortWriteLimitForTests (-1); }
};

struct WriteFailureAlerts : qltest::FaceFixture
{
    void SetUp() override
    {
        FaceFixture::SetUp();
        session().tracks[1].clips[0] = clip (1, { note (40, 0.0, 1.0) });
        session().sel = 1;
        session().tracks[1].act = 0;
        messages.clear();
    }

    void save (const juce::String& typed, int button = 1)
    {
        face->showSaveSessionDialog();
        ASSERT_FALSE (dialogs.empty());
        dialogs.back().answer (button, typed);
    }

    void clickOn (juce::Component& c, juce::Point<float> at)
    {
        c.mouseDown (qltest::mouseAt (c, at, at));
        c.mouseUp (qltest::mouseAt (c, at, at));
    }

    const juce::String saveAlert = wf::saveTitle() + "|" + wf::saveMessage();
    const juce::String exportAlert = wf::exportTitle() + "|" + wf::exportMessage();
};

TEST_F (WriteFailureAlerts, SavesThatWriteNothingSaySo)
{
    save ("bien");
    save ("cancelado", 0);
    EXPECT_TRUE (messages.isEmpty());

    // A name that can be no file, and a full disk.
    save ("???");
    EXPECT_EQ (messages, juce::StringArray (saveAlert));
    {
        const FullDisk full;
        save ("lleno");
    }
    EXPECT_EQ (messages, juce::StringArray (saveAlert, saveAlert));
    EXPECT_FALSE (ql::sessionsFolder().getChildFile ("lleno.queld").exists());
}

TEST_F (WriteFailureAlerts, ExportsThatCannotWriteSaySo)
{
    // Written, or nothing to write (an idea that is not used): no alert.
    face->tileBar.onExportMenuResult (1);
    session().tracks[1].act = 2;
    face->tileBar.onExportMenuResult (1);
    clickOn (face->tileBar, { 600.0f, 60.0f });
    EXPECT_TRUE (messages.isEmpty());
    session().tracks[1].act = 0;

    const FullDisk full;
    // The export menu: the folder is still shown, with the alert.
    revealed.clear();
    face->tileBar.onExportMenuResult (1);
    EXPECT_EQ (revealed.size(), 1);
    EXPECT_EQ (messages, juce::StringArray (exportAlert));

    // The tool bar's MIDI, WAV and stems tiles and the track grid's tiles.
    for (auto at : { juce::Point<float> (600.0f, 60.0f), { 700.0f, 60.0f }, { 810.0f, 30.0f } })
    {
        messages.clear();
        clickOn (face->tileBar, at);
        EXPECT_EQ (messages, juce::StringArray (exportAlert)) << at.toString();
    }
    for (float x : { 680.0f, 740.0f })
    {
        messages.clear();
        clickOn (face->trackGrid, { x, 40.0f + 35.0f + 14.0f });
        EXPECT_EQ (messages, juce::StringArray (exportAlert)) << x;
    }
}
} // namespace
