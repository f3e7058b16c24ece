#include "tests/editor/SliceEditorSupport.h"

#include "editor/panels/EditorView.h"
#include "processor/OfflineRenderJob.h"
#include "processor/QueldProcessor.h"

namespace
{
using qltest::clip;
using qltest::note;

bool sameAudio (const ql::ClipRender& a, const ql::ClipRender& b)
{
    if (a.peaks != b.peaks || a.audio->getNumChannels() != b.audio->getNumChannels()
        || a.audio->getNumSamples() != b.audio->getNumSamples())
        return false;
    for (int ch = 0; ch < a.audio->getNumChannels(); ++ch)
        if (std::memcmp (a.audio->getReadPointer (ch), b.audio->getReadPointer (ch),
                         sizeof (float) * (size_t) a.audio->getNumSamples()) != 0)
            return false;
    return true;
}

struct AudioViewRenderAhead : qltest::PanelFixture
{
    void SetUp() override
    {
        PanelFixture::SetUp();
        idea (3, 2) = clip (1, { note (60, 0.0, 1.0), note (64, 1.0, 1.0), note (67, 2.0, 0.5) });
        idea (3, 0) = clip (1, { note (48, 0.0, 2.0) });
        select (3, 2);
        ui.mode = 0;
        view = std::make_unique<qlui::EditorView> (&ui);
        view->setBounds (0, 0, 776, 314);
    }

    // An edit of the current idea, as the protocol leaves it.
    void change (std::function<void (ql::Clip&)> edit)
    {
        edit (idea (3, 2));
        p->changeCounter.fetch_add (1);
    }

    std::unique_ptr<qlui::EditorView> view;
};

// A change in the piano roll starts the idea's render on its own thread at the next tick, without
// caching it; the audio view's first picture then takes that render instead of making one, and
// it is the render the message thread would have made, bit for bit.
TEST_F (AudioViewRenderAhead, TheFirstPictureTakesTheRenderMadeAhead)
{
    qltest::paintComponent (*view, ui.theme.backdrop);
    change ([] (ql::Clip& c) { c.notes.push_back (note (72, 3.0, 0.75)); });
    const auto request = ql::clipRenderRequest (*p, 3, 2);
    const auto cached = p->clipRenderCache.size();

    EXPECT_FALSE (view->renderIfDue());
    view->renderAhead.waitUntilIdle();
    EXPECT_TRUE (view->renderAhead.holds (request.fingerprint));
    EXPECT_EQ (p->clipRenderCache.size(), cached); // held apart until the audio view shows it

    ui.mode = 1;
    qltest::paintComponent (*view, ui.theme.backdrop);
    EXPECT_FALSE (view->renderAhead.holds (request.fingerprint));
    ASSERT_NE (view->shownRender, nullptr);
    EXPECT_EQ (view->waveformRender, view->shownRender);
    EXPECT_EQ (p->getClipRender (3, 2), view->shownRender); // cached now, as a render made here is
    EXPECT_TRUE (sameAudio (*view->shownRender, *ql::makeClipRender (request)));
}

// The render works on a copy: edits made while it runs do not reach it, the idea's next change
// asks for a new one, and only the newest render is held.
TEST_F (AudioViewRenderAhead, EditsWhileItRendersDoNotReachIt)
{
    change ([] (ql::Clip& c) { c.bars = 2; });
    const auto request = ql::clipRenderRequest (*p, 3, 2);
    const auto expected = ql::makeClipRender (request);

    view->renderIfDue();
    for (int i = 0; i < 50; ++i) // the notes' storage moves while the thread renders
    {
        idea (3, 2).notes.assign ((size_t) (i + 1) * 40, note (40 + i, 0.25 * i, 0.5));
        p->session.tracks[3].sound.spre = i % 4;
        p->session.bpm = 90.0 + i;
    }
    view->renderAhead.waitUntilIdle();
    auto made = view->renderAhead.takeFinished (3, 2);
    ASSERT_TRUE (made.has_value());
    EXPECT_EQ (made->request.fingerprint, request.fingerprint);
    EXPECT_TRUE (sameAudio (*made->render, *expected));

    // Two changes in a row, the second of another idea: only the last render is kept.
    p->changeCounter.fetch_add (1);
    view->renderIfDue();
    const auto first = ql::clipRenderRequest (*p, 3, 2, false).fingerprint;
    select (3, 0);
    view->renderIfDue();
    view->renderAhead.waitUntilIdle();
    EXPECT_FALSE (view->renderAhead.holds (first));
    EXPECT_TRUE (view->renderAhead.holds (ql::clipRenderRequest (*p, 3, 0, false).fingerprint));
    EXPECT_FALSE (view->renderAhead.takeFinished (3, 2).has_value());

    // A view closed while its render runs waits for it and is gone cleanly.
    change ([] (ql::Clip& c) { c.bars = 4; });
    select (3, 2);
    view->renderIfDue();
    view.reset();
}
} // namespace
