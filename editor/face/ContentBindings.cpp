/*
 * Connects the knobs and the prompt to the session. Reads go straight to the session's fields
 * through index lookups, while writes are wrapped as small edit functions and handed to the
 * processor without an undo step; for knobs, that step is pushed once when the gesture starts. The
 * value texts are computed from the raw knob value alone, so they need no session.
 */
#include "editor/face/Content.h"
#include "processor/QueldProcessor.h"

#include <cmath>

namespace qlui
{
namespace
{
// Null for an unknown index; the getter then returns 0 and the edit does nothing.
float* sessionField (ql::Session& s, int index)
{
    switch (index)
    {
        case 0: return &s.energy;
        case 1: return &s.cplx;
        case 2: return &s.human;
        case 3: return &s.creat;
        default: return nullptr;
    }
}

float* trackField (ql::Track& t, int index)
{
    switch (index)
    {
        case 0: return &t.cut;
        case 1: return &t.atk;
        case 2: return &t.rel;
        case 3: return &t.drv;
        case 4: return &t.swg;
        case 5: return &t.qnt;
        case 6: return &t.vr;
        case 7: return &t.tim;
        case 8: return &t.rvb;
        case 9: return &t.dly;
        case 10: return &t.wid;
        case 11: return &t.cho;
        default: return nullptr;
    }
}

// The value-text kind of each inspector knob.
constexpr int trackKnobKind[12] = { 0, 1, 2, 3, 3, 3, 4, 5, 3, 6, 7, 8 };

// Null when the selection is outside the track list, which includes an empty list. The pointer
// goes into s.tracks, so use it before the list changes.
ql::Track* selectedTrack (ql::Session& s)
{
    if (s.sel < 0 || s.sel >= (int) s.tracks.size())
        return nullptr;
    return &s.tracks[(size_t) s.sel];
}

juce::String oneDecimal (float v)
{
    return juce::String (v, 1);
}
} // namespace

void Content::applyLiveEdit (const std::function<void (ql::Session&)>& edit)
{
    ui.processor->applyEdit (edit, false);
}

float Content::getSessionKnob (int index) const
{
    if (auto* f = sessionField (ui.processor->session, index))
        return *f;
    return 0.0f;
}

void Content::setSessionKnob (int index, float value)
{
    applyLiveEdit (setSessionParamEdit (index, value));
}

juce::String Content::sessionKnobText (int index) const
{
    return sessionValueText (getSessionKnob (index));
}

float Content::getTrackKnob (int index) const
{
    if (auto* t = selectedTrack (ui.processor->session))
        if (auto* f = trackField (*t, index))
            return *f;
    return 0.0f;
}

// The selected track is fixed when the edit is made, so the edit stays with that track even if the
// selection moves before it runs.
void Content::setTrackKnob (int index, float value)
{
    applyLiveEdit (setTrackParamEdit (ui.processor->session.sel, index, value));
}

juce::String Content::trackKnobText (int index) const
{
    // Guards the read of trackKnobKind; getTrackKnob copes with a bad index by itself.
    if (index < 0 || index >= 12)
        return {};
    return trackValueText (trackKnobKind[index], getTrackKnob (index));
}

void Content::onKnobGestureStart()
{
    ui.processor->pushUndo();
}

juce::String Content::sessionValueText (float v)
{
    return juce::String (juce::roundToInt (v * 100.0f));
}

juce::String Content::trackValueText (int kind, float v)
{
    switch (kind)
    {
        case 0:
        {
            // Exponential, so equal turns give equal frequency ratios: 0 gives 120, 0.5 about 1518
            // (shown as 1.5k) and 1 gives 19200. From about 0.987 up the result passes 18000 and
            // reads OPEN.
            const float f = 120.0f * std::pow (160.0f, v);
            if (f >= 18000.0f)
                return "OPEN";
            if (f >= 1000.0f)
                return oneDecimal (f / 1000.0f) + "k";
            return juce::String (juce::roundToInt (f));
        }
        case 1: return juce::String (juce::roundToInt (v * 500.0f)) + " ms";
        case 2:
        {
            // The square gives finer control over short times, and the 0.01 keeps the lowest at 10
            // ms: 0.5 gives 0.76, shown as 760 ms, and 1 gives 3.01, shown as 3.0 s.
            const float t = 3.0f * (v * v) + 0.01f;
            if (t < 1.0f)
                return juce::String (juce::roundToInt (t * 1000.0f)) + " ms";
            return oneDecimal (t) + " s";
        }
        case 3: return juce::String (juce::roundToInt (v * 100.0f)) + "%";
        case 4: return juce::String::fromUTF8 ("\xc2\xb1") + juce::String (juce::roundToInt (v * 38.0f));
        case 5: return juce::String::fromUTF8 ("\xc2\xb1") + juce::String (juce::roundToInt (v * 20.0f)) + " ms";
        case 6:
            // Values under half a percent read OFF rather than 0%.
            if (v < 0.005f)
                return "OFF";
            return juce::String (juce::roundToInt (v * 100.0f)) + "% 1/8.";
        // The middle of the knob is 100%, so the default of 0.5 reads 100% and the top 200%.
        case 7: return juce::String (juce::roundToInt (v * 200.0f)) + "%";
        case 8:
            if (v < 0.005f)
                return "OFF";
            return juce::String (juce::roundToInt (v * 100.0f)) + "%";
        default: return {};
    }
}

void Content::onPromptChanged()
{
    applyLiveEdit (setPromptEdit (prompt.getText()));
}

void Content::onPromptReturn()
{
    generateFromPrompt();
}

std::function<void (ql::Session&)> Content::setSessionParamEdit (int index, float value)
{
    // Index and value are captured by copy, so the edit stays valid after this call returns.
    return [index, value] (ql::Session& s)
    {
        if (auto* f = sessionField (s, index))
            *f = value;
    };
}

std::function<void (ql::Session&)> Content::setTrackParamEdit (int track, int index, float value)
{
    return [track, index, value] (ql::Session& s)
    {
        // Checked when the edit runs, against the session it is given, since the track number was
        // taken earlier.
        if (track < 0 || track >= (int) s.tracks.size())
            return;
        if (auto* f = trackField (s.tracks[(size_t) track], index))
            *f = value;
    };
}

std::function<void (ql::Session&)> Content::setPromptEdit (const juce::String& text)
{
    return [text] (ql::Session& s) { s.prompt = text; };
}
} // namespace qlui
