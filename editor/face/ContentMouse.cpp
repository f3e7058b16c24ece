/*
 * Turns mouse input on the face's own surface into session edits, menus and drags. mouseDown
 * hit-tests the point and runFaceAction carries out the result; a press on tempo or master only
 * starts a drag, which mouseDrag continues and mouseUp ends. Many session changes are small
 * functions from the Edit methods at the end, handed to applyEdit or applyLiveEdit. The master
 * drag also holds a host change gesture open, so each begin needs its matching end.
 */
#include "editor/face/Content.h"
#include "editor/face/ContentMenus.h"
#include "editor/QueldEditor.h"
#include "engine/compose/PromptParser.h"
#include "engine/SessionFiles.h"
#include "processor/QueldProcessor.h"

namespace qlui
{
namespace
{
// Null when no parameter has this id, which is why callers test the result.
juce::RangedAudioParameter* parameter (QueldProcessor& p, const char* id)
{
    return p.parameters.getParameter (id);
}
} // namespace

void Content::mouseDown (const juce::MouseEvent& e)
{
    // A gesture left open by a press whose release never came is closed before anything else.
    if (masterDragActive)
        if (auto* master = parameter (*ui.processor, "master"))
            master->endChangeGesture();

    tempoDragActive = false;
    masterDragActive = false;

    FaceHitState state;
    // The layout and the reference flag are read at the moment of the press, so the areas tested
    // belong to the current state.
    state.designWidth = ui.designWidth;
    state.wide = ui.wide;
    state.referenceSet = ui.processor->session.ref.isNotEmpty();
    runFaceAction (hitTestFace (e.position, e.mods.isRightButtonDown(), state), e.position);
}

void Content::runFaceAction (const FaceHit& hit, juce::Point<float> position)
{
    auto& p = *ui.processor;
    auto& s = p.session;
    switch (hit.action)
    {
        case FaceAction::none:
            return;

        case FaceAction::previousSession:
        case FaceAction::nextSession:
            p.stepSession (hit.action == FaceAction::previousSession ? -1 : 1);
            // The session now holds another prompt, and the text field does not follow by itself.
            syncPromptText();
            refresh();
            return;

        case FaceAction::saveSession:
            showSaveSessionDialog();
            return;

        case FaceAction::sessionsMenu:
        {
            // The paths listed now are copied into the callback, so an id still names the same
            // file if the folder changes while the menu is open.
            juce::StringArray files;
            for (const auto& f : ql::listSessionFiles())
                files.add (f.getFullPathName());
            showMenuAt (faceMenus::sessions (s, files), hit.area,
                        [this, files] (int r) { onSessionsMenuResult (r, files); });
            return;
        }

        case FaceAction::randomSession:
            p.randomSession();
            syncPromptText();
            ui.flash = 12;
            refresh();
            return;

        case FaceAction::undo:
        case FaceAction::redo:
            if (hit.action == FaceAction::undo) p.undo(); else p.redo();
            syncPromptText();
            refresh();
            return;

        case FaceAction::advanced:
            if (auto* editor = findEditor())
                editor->setWideLayout (! ui.wide);
            return;

        case FaceAction::themeSwatch:
            // Passes the current inversion along, so choosing a swatch changes the theme and not
            // the chassis.
            p.setTheme (hit.index, p.invertChassis.load());
            themeChanged();
            return;

        case FaceAction::settingsMenu:
        {
            auto* midiOut = parameter (p, "midiout");
            showMenuAt (faceMenus::settings (p.invertChassis.load(), midiOut != nullptr && midiOut->getValue() > 0.5f),
                        hit.area, [this] (int r) { onSettingsMenuResult (r); });
            return;
        }

        case FaceAction::logo:
            showAboutBox();
            return;

        case FaceAction::promptIdeasMenu:
            showMenuAt (faceMenus::promptIdeas(), { 44.0f, 134.0f, 296.0f, 96.0f },
                        [this] (int r) { onPromptIdeasMenuResult (r); });
            return;

        case FaceAction::promptChip:
            appendPromptChip (hit.index);
            return;

        case FaceAction::style:
            chooseStyle (hit.index);
            return;

        case FaceAction::keyMenu:
            showMenuAt (faceMenus::key (s), hit.area, [this] (int r) { onKeyMenuResult (r); });
            return;

        case FaceAction::tempoPress:
            tempoDragActive = true;
            // Starts from the effective tempo rather than s.bpm, so a drag begun while the host
            // sets the tempo does not jump at its first step.
            dragStartBpm = p.getEffectiveBpm();
            dragStartY = position.y;
            return;

        case FaceAction::barsMenu:
            showMenuAt (faceMenus::bars (s), hit.area, [this] (int r) { onBarsMenuResult (r); });
            return;

        case FaceAction::scaleToggle:
        case FaceAction::followToggle:
            p.applyEdit (toggleScaleOrFollowEdit (hit.action == FaceAction::scaleToggle ? 0 : 1), true);
            refresh();
            return;

        case FaceAction::seedMenu:
            showMenuAt (faceMenus::seed (s), hit.area, [this] (int r) { onSeedMenuResult (r); });
            return;

        case FaceAction::seedLockToggle:
            p.applyEdit (toggleSeedLockEdit(), true);
            refresh();
            return;

        case FaceAction::clearReference:
            p.applyEdit (clearReferenceEdit(), true);
            refresh();
            return;

        case FaceAction::referenceChooser:
            openReferenceChooser();
            return;

        case FaceAction::generate:
            generateFromPrompt();
            return;

        case FaceAction::reroll:
            p.rerollSelectedTrack();
            ui.flash = 8;
            refresh();
            return;

        case FaceAction::vary:
            p.varySelectedClip (0.2f);
            refresh();
            return;

        case FaceAction::fillAll:
            p.generateAll();
            ui.flash = 12;
            refresh();
            return;

        case FaceAction::editorMode:
            ui.mode = hit.index;
            ui.selectedSlice = -1;
            refresh();
            return;

        case FaceAction::play:
            // Without an audio stream no block moves the clock: a lit play button would stand
            // over a time display stuck at 0. Stopping is always possible.
            if (p.internalTransport.load() || p.audioPrepared.load())
                p.togglePlay();
            refresh();
            return;

        case FaceAction::solo:
        {
            bool was = p.soloSelectedTrack.load();
            // Flips the flag atomically. A failed exchange loads the current value into was, so
            // the retry inverts what is there now and a change made by another thread in between
            // is not overwritten.
            while (! p.soloSelectedTrack.compare_exchange_weak (was, ! was)) {}
            refresh();
            return;
        }

        case FaceAction::previousSound:
        case FaceAction::nextSound:
            p.cycleSoundSource (s.sel, hit.action == FaceAction::previousSound ? -1 : 1);
            refresh();
            return;

        case FaceAction::instrumentMenu:
            showInstrumentLibraryMenu();
            return;

        case FaceAction::masterDrag:
            // The drag is marked active only when the parameter exists and its gesture is opened,
            // so mouseUp does not end one that was never begun. convertFrom0to1 stores the start
            // in the parameter's own units, as mouseDrag adds its offset in those.
            if (auto* master = parameter (p, "master"))
            {
                masterDragActive = true;
                dragStartY = position.y;
                dragStartMaster = master->convertFrom0to1 (master->getValue());
                master->beginChangeGesture();
            }
            return;

        case FaceAction::helpMenu:
            showMenuAt (faceMenus::help(), hit.area, [this] (int r) { onHelpMenuResult (r); });
            return;
    }
}

void Content::mouseDrag (const juce::MouseEvent& e)
{
    const float y = e.position.y;

    // Movement of up to 3 units still counts as a click, which leaves mouseUp free to open the
    // tempo menu.
    if (tempoDragActive && std::abs (y - dragStartY) > 3.0f)
    {
        // Three units make one BPM, and up is faster: from 120, dragging up by 30 gives 130. The
        // offset is taken from the press, not from the last event, so rounding does not add up.
        const double bpm = juce::jlimit (50.0, 200.0, std::round (dragStartBpm + (double) (dragStartY - y) / 3.0));
        applyLiveEdit (setTempoEdit (bpm));
        repaint (141, 422, 101, 44);
        tempoDragMoved = true;
    }

    if (masterDragActive)
        if (auto* master = parameter (*ui.processor, "master"))
        {
            // Six units make one step of the parameter's value: from 0, dragging up by 36 reaches
            // the upper limit of 6.
            const float db = juce::jlimit (-24.0f, 6.0f, dragStartMaster + (dragStartY - y) / 6.0f);
            const auto& range = master->getNormalisableRange();
            // setValueNotifyingHost takes a value from 0 to 1, so the result is snapped to the
            // range first and then normalised.
            master->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (db)));
            repaint (ui.designWidth - 334, 936, 118, 48);
        }
}

void Content::mouseUp (const juce::MouseEvent&)
{
    // A tempo press that did not turn into a drag opens the menu. The flags are read here and
    // cleared only below.
    if (tempoDragActive && ! tempoDragMoved)
        showTempoMenu();

    if (masterDragActive)
        if (auto* master = parameter (*ui.processor, "master"))
            master->endChangeGesture();

    tempoDragActive = false;
    tempoDragMoved = false;
    masterDragActive = false;
}

void Content::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! masterArea (ui.designWidth).contains (e.position))
        return;

    if (auto* master = parameter (*ui.processor, "master"))
    {
        // JUCE sends the double click after the second release, when no gesture is open; should
        // it come while the second press's gesture is still open, the reset joins that one
        // rather than opening one inside it.
        const bool open = masterDragActive;
        if (! open)
            master->beginChangeGesture();
        // getDefaultValue is already normalised, so it needs no conversion.
        master->setValueNotifyingHost (master->getDefaultValue());
        if (! open)
            master->endChangeGesture();
        repaint();
    }
}

void Content::generateFromPrompt()
{
    auto& p = *ui.processor;
    const auto info = ql::parsePrompt (p.session.prompt);
    // A track named in the prompt wins over the selected one; a negative info.track means the
    // prompt named none. The clamp protects the array index on the next line.
    const int track = juce::jlimit (0, ql::kNumTracks - 1, info.track >= 0 ? info.track : p.session.sel);
    p.regenerateClip (track, p.session.tracks[(size_t) track].act);
    ui.flash = 12;
    refresh();
}

void Content::syncPromptText()
{
    // false suppresses the change notification; otherwise loading a session would be handled as if
    // the user had typed its prompt.
    prompt.setText (ui.processor->session.prompt, false);
}

void Content::setPromptTextAsTyped (const juce::String& text)
{
    // What the editor's change notification would do, at once rather than on a later message.
    prompt.setText (text, false);
    onPromptChanged();
}

void Content::appendPromptChip (int chip)
{
    // The last literal is split because a hex escape takes in all hex digits that follow, and the
    // final "a" is one.
    static const char* const words[3] = { "m\xc3\xa1s oscuro", "con eco", "melod\xc3\xad" "a" };
    const auto w = juce::String::fromUTF8 (words[juce::jlimit (0, 2, chip)]);
    const auto t = prompt.getText().trim();
    // Chip 1 turns "piano " into "piano, con eco", and an empty field into just "con eco".
    setPromptTextAsTyped (t.isEmpty() ? w : t + ", " + w);
}

void Content::chooseStyle (int style)
{
    auto& p = *ui.processor;
    // The style brings its own tempo only when the host supplies none.
    p.applyEdit (setStyleEdit (style, ! p.hostTempoValid.load()), true);

    // A prompt that names another genre would fight the chosen style: drop its genre words.
    const auto text = prompt.getText();
    const int genre = ql::parsePrompt (text).genre;
    if (genre >= 0 && genre != style)
    {
        // Each word is parsed alone and kept if it names no genre. The kept words are joined by
        // single spaces, so the commas are lost too.
        const auto tokens = juce::StringArray::fromTokens (text, " ,", "");
        juce::StringArray kept;
        for (const auto& token : tokens)
            if (ql::parsePrompt (token).genre < 0)
                kept.add (token);
        setPromptTextAsTyped (kept.joinIntoString (" "));
    }
    refresh();
}

//==============================================================================
std::function<void (ql::Session&)> Content::setSeedLockedEdit (int seed)
{
    // The seed is captured by value because the function runs after this method has returned. It
    // is stored unchecked: parseSeedText has already limited it to 1..9999.
    return [seed] (ql::Session& s) { s.seed = seed; s.seedLock = true; };
}

std::function<void (ql::Session&)> Content::toggleSeedLockEdit()
{
    return [] (ql::Session& s) { s.seedLock = ! s.seedLock; };
}

std::function<void (ql::Session&)> Content::setBarsEdit (int bars)
{
    return [bars] (ql::Session& s) { s.bars = bars; };
}

std::function<void (ql::Session&)> Content::setTempoEdit (double bpm)
{
    // Clearing bpmAuto makes the chosen tempo count instead of the host's.
    return [bpm] (ql::Session& s) { s.bpm = bpm; s.bpmAuto = false; };
}

std::function<void (ql::Session&)> Content::styleTempoEdit()
{
    return [] (ql::Session& s)
    {
        s.bpm = ql::kStyleTempo[juce::jlimit (0, ql::kNumStyles - 1, s.style)];
        s.bpmAuto = false;
    };
}

std::function<void (ql::Session&)> Content::followHostTempoEdit()
{
    // Leaves s.bpm as it was, so the last manual tempo is still stored.
    return [] (ql::Session& s) { s.bpmAuto = true; };
}

std::function<void (ql::Session&)> Content::clearReferenceEdit()
{
    // grooveOn goes off with the reference, so it does not stay set with no reference behind it.
    return [] (ql::Session& s) { s.ref = {}; s.grooveOn = false; };
}

std::function<void (ql::Session&)> Content::toggleScaleOrFollowEdit (int which)
{
    return [which] (ql::Session& s)
    {
        // 0 flips scaleOnly and any other value flips follow; runFaceAction passes 0 or 1.
        if (which == 0) s.scaleOnly = ! s.scaleOnly;
        else            s.follow = ! s.follow;
    };
}

std::function<void (ql::Session&)> Content::setStyleEdit (int style, bool takeTempo)
{
    return [style, takeTempo] (ql::Session& s)
    {
        s.style = style;
        // Chords of the previous style are dropped in the same edit that sets the new one.
        s.chords.clear();
        if (takeTempo)
            s.bpm = ql::kStyleTempo[juce::jlimit (0, ql::kNumStyles - 1, style)];
    };
}
} // namespace qlui
