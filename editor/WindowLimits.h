#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qlui
{
// JUCE's standalone window around the editor: a 26-pixel title bar and a 4-pixel resizing
// border on every side.
inline const juce::BorderSize<int> standaloneFrame { 30, 4, 4, 4 };

// The largest window scale, within 0.5..1.3 and in steps of 0.001, at which the editor of this
// design width (by 1000), sized by the size rule and with the frame around it, fits the user
// area. An empty user area sets no limit (1.3); one too small even for 0.5 gives 0.5.
float largestFittingScale (juce::Rectangle<int> userArea, int designWidth, juce::BorderSize<int> frame);

// How the face of design width by 1000 sits in a window of another size: scaled to fit both
// ways and centred. A window of the layout's own shape, to the size rule's rounding, keeps
// the scale of its height and no offset.
struct FacePlacement
{
    float scale = 1.0f;
    int x = 0, y = 0;
};

FacePlacement placeFace (int windowWidth, int windowHeight, int designWidth);

// The editor's size limits. JUCE's standalone window checks its new bounds by handing the
// editor's rectangle on the screen, with the display's user area as the limit, to the editor's
// constrainer: there the frame around the editor has to fit inside the display too. When the
// editor constrains its own bounds (it starts from them), its limit is its parent and the frame
// lies outside that.
class EditorConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit EditorConstrainer (juce::Component& editorToConstrain) : editor (editorToConstrain) {}

    juce::BorderSize<int> frameAround;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    juce::Component& editor;
};

// The user area of the display that the screen rectangle is on (empty without a display).
// Tests put a display of their own here.
std::function<juce::Rectangle<int> (juce::Rectangle<int> screenBounds)>& displayUserArea();
} // namespace qlui
