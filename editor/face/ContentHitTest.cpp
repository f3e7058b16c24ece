/*
 * Holds the geometry of the face's clickable areas and turns a point into the action under it.
 * Header areas are measured from the right edge or from a share of the design width, so they move
 * between the two layouts, while the prompt, style and generate areas stay at fixed coordinates.
 * hitTestFace builds each rectangle in turn and returns at the first that contains the point, so
 * reordering its tests can change the answer wherever areas overlap. Nothing is stored between
 * calls.
 */
#include "editor/face/ContentHitTest.h"

namespace qlui
{
namespace
{
using R = juce::Rectangle<float>;
}

// Centres the 360 wide box on 41% of the width: at 1600 the centre is 656 and the box runs from
// 476 to 836.
float sessionBoxX (int designWidth)
{
    return (float) designWidth * 0.41f - 180.0f;
}

float headerThemeAreaWidth (bool wide)
{
    return wide ? 196.0f : 132.0f;
}

// The theme area sits left of the settings button, which sits left of the logo box.
float headerThemeAreaX (int designWidth, bool wide)
{
    // From the right: margin 30, logo 124, settings button 36 with a gap of 10, and another gap of
    // 10. At 1600 wide this gives 1194, at 1248 narrow 906.
    return (float) designWidth - 30.0f - 124.0f - 46.0f - 10.0f - headerThemeAreaWidth (wide);
}

R headerAdvancedBounds (int designWidth, bool wide)
{
    const float r = headerThemeAreaX (designWidth, wide) - 10.0f;
    return { r - 128.0f, 29.0f, 128.0f, 36.0f };
}

R headerRedoBounds (int designWidth, bool wide)
{
    const float r = headerThemeAreaX (designWidth, wide) - 10.0f;
    return { r - 128.0f - 10.0f - 34.0f, 30.0f, 34.0f, 34.0f };
}

// Chained leftwards from the theme area: at 1600 the advanced button starts at 1056, redo at 1012
// and undo at 970. A change to one width or gap must be made in all three functions.
R headerUndoBounds (int designWidth, bool wide)
{
    const float r = headerThemeAreaX (designWidth, wide) - 10.0f;
    return { r - 128.0f - 10.0f - 34.0f - 8.0f - 34.0f, 30.0f, 34.0f, 34.0f };
}

R headerSwatchHitBounds (int designWidth, int index)
{
    // Index 5 is the rightmost. Areas are 20 wide but 19 apart, so neighbours share a strip one
    // unit wide, which goes to the lower index because the hit test counts up.
    return { (float) designWidth - 236.0f - 19.0f * (float) (5 - index), 37.0f, 20.0f, 20.0f };
}

R headerSettingsBounds (int designWidth)
{
    return { (float) designWidth - 200.0f, 29.0f, 36.0f, 36.0f };
}

R headerLogoBounds (int designWidth)
{
    return { (float) designWidth - 154.0f, 27.0f, 124.0f, 40.0f };
}

// Expects an index from 0 to 2. The chips differ in width, so the left edge is summed from those
// before it: chip 2 starts at 44 + 102 + 86 = 232.
R promptChipArea (int index)
{
    static constexpr float widths[3] = { 96.0f, 80.0f, 86.0f };
    float x = 44.0f;
    for (int i = 0; i < index; ++i)
        x += widths[i] + 6.0f;
    return { x, 240.0f, widths[juce::jlimit (0, 2, index)], 28.0f };
}

R styleCellArea (int index)
{
    // Four columns, with gaps of 5 both ways. Index 6 is column 2, row 1, so it starts at x 194.5,
    // y 333.
    return { 44.0f + 75.25f * (float) (index % 4), 300.0f + 33.0f * (float) (index / 4), 70.25f, 28.0f };
}

R modeTabArea (int index)
{
    static constexpr float xs[3] = { 394.0f, 504.0f, 580.0f };
    static constexpr float ws[3] = { 104.0f, 70.0f, 70.0f };
    const int i = juce::jlimit (0, 2, index);
    return { xs[i], 384.0f, ws[i], 28.0f };
}

R masterArea (int designWidth)
{
    return { (float) designWidth - 330.0f, 940.0f, 110.0f, 40.0f };
}

// Right and bottom edges do not count as inside, so areas that merely touch never both match. The
// rectangle is returned along with the action, and a miss gives none with index -1.
FaceHit hitTestFace (juce::Point<float> p, bool rightButton, const FaceHitState& state)
{
    const int w = state.designWidth;
    const float s = sessionBoxX (w);

    auto hit = [&p] (R r) { return r.contains (p); };
    auto make = [] (FaceAction a, R r, int index = -1) { return FaceHit { a, index, r }; };

    // In the order of precedence: the buttons inside the session box come before the box.
    if (R r { s + 6.0f, 33.0f, 28.0f, 28.0f }; hit (r))    return make (FaceAction::previousSession, r);
    if (R r { s + 326.0f, 33.0f, 28.0f, 28.0f }; hit (r))  return make (FaceAction::nextSession, r);
    if (R r { s + 298.0f, 35.0f, 24.0f, 24.0f }; hit (r))  return make (FaceAction::saveSession, r);
    if (R r { s, 27.0f, 360.0f, 40.0f }; hit (r))          return make (FaceAction::sessionsMenu, r);
    if (R r { s + 374.0f, 27.0f, 40.0f, 40.0f }; hit (r))  return make (FaceAction::randomSession, r);

    // Tested only in the wide layout. At 1248 these rectangles would start at 682 and 724, running
    // into the session box, which ends near 692, and the random button, at about 706 to 746.
    if (state.wide)
    {
        if (auto r = headerUndoBounds (w, true); hit (r)) return make (FaceAction::undo, r);
        if (auto r = headerRedoBounds (w, true); hit (r)) return make (FaceAction::redo, r);
    }
    if (auto r = headerAdvancedBounds (w, state.wide); hit (r)) return make (FaceAction::advanced, r);

    for (int i = 0; i < 6; ++i)
        if (auto r = headerSwatchHitBounds (w, i); hit (r))
            return make (FaceAction::themeSwatch, r, i);

    if (auto r = headerSettingsBounds (w); hit (r)) return make (FaceAction::settingsMenu, r);
    if (auto r = headerLogoBounds (w); hit (r))     return make (FaceAction::logo, r);

    if (R r { 302.0f, 198.0f, 32.0f, 32.0f }; hit (r)) return make (FaceAction::promptIdeasMenu, r);

    for (int i = 0; i < 3; ++i)
        if (auto r = promptChipArea (i); hit (r))
            return make (FaceAction::promptChip, r, i);

    for (int i = 0; i < 12; ++i)
        if (auto r = styleCellArea (i); hit (r))
            return make (FaceAction::style, r, i);

    if (R r { 44.0f, 426.0f, 93.333f, 36.0f }; hit (r))      return make (FaceAction::keyMenu, r);
    if (R r { 145.333f, 426.0f, 93.333f, 36.0f }; hit (r))   return make (FaceAction::tempoPress, r);
    if (R r { 246.667f, 426.0f, 93.333f, 36.0f }; hit (r))   return make (FaceAction::barsMenu, r);
    if (R r { 44.0f, 600.0f, 230.0f, 20.0f }; hit (r))       return make (FaceAction::scaleToggle, r);
    if (R r { 44.0f, 627.0f, 230.0f, 20.0f }; hit (r))       return make (FaceAction::followToggle, r);

    if (R r { 44.0f, 656.0f, 96.0f, 52.0f }; hit (r))
        return make (rightButton ? FaceAction::seedMenu : FaceAction::seedLockToggle, r);
    // A right press clears only if a reference is set; otherwise it opens the chooser just as a
    // left press does.
    if (R r { 148.0f, 656.0f, 192.0f, 52.0f }; hit (r))
        return make (rightButton && state.referenceSet ? FaceAction::clearReference : FaceAction::referenceChooser, r);

    if (R r { 58.0f, 772.0f, 98.0f, 98.0f }; hit (r))   return make (FaceAction::generate, r);
    if (R r { 174.0f, 776.0f, 152.0f, 28.0f }; hit (r)) return make (FaceAction::reroll, r);
    if (R r { 174.0f, 810.0f, 152.0f, 28.0f }; hit (r)) return make (FaceAction::vary, r);
    if (R r { 174.0f, 844.0f, 152.0f, 28.0f }; hit (r)) return make (FaceAction::fillAll, r);

    for (int i = 0; i < 3; ++i)
        if (auto r = modeTabArea (i); hit (r))
            return make (FaceAction::editorMode, r, i);

    if (R r { 948.0f, 381.0f, 34.0f, 34.0f }; hit (r)) return make (FaceAction::play, r);
    if (R r { 990.0f, 383.0f, 86.0f, 30.0f }; hit (r)) return make (FaceAction::solo, r);

    // This column starts at x 1268, beyond the narrow layout's 1248. The two arrows lie inside the
    // instrument box, so they must be tested before it.
    if (state.wide)
    {
        if (R r { 1268.0f, 134.0f, 32.0f, 84.0f }; hit (r))  return make (FaceAction::previousSound, r);
        if (R r { 1528.0f, 164.0f, 28.0f, 30.0f }; hit (r))  return make (FaceAction::nextSound, r);
        if (R r { 1268.0f, 134.0f, 288.0f, 84.0f }; hit (r)) return make (FaceAction::instrumentMenu, r);
    }

    // Follows the right edge: x 1270 to 1380 at 1600, and 918 to 1028 at 1248.
    if (auto r = masterArea (w); hit (r))            return make (FaceAction::masterDrag, r);
    if (R r { 24.0f, 940.0f, 40.0f, 40.0f }; hit (r)) return make (FaceAction::helpMenu, r);

    return {};
}
} // namespace qlui
