/*
 * Builds the face's panels, prompt editor and knobs, ties them to the processor's session, and
 * takes them down again. The panels share one UiContext, whose change callback leads to refresh(),
 * while the knobs and the prompt call back into the face. The theme is copied from the processor
 * into that context before child colours are taken from it. The processor pointer is used
 * unchecked, so it must not be null.
 */
#include "editor/face/Content.h"
#include "editor/face/paint/Logo.h"
#include "editor/look/Look.h"
#include "processor/QueldProcessor.h"

namespace qlui
{
namespace
{
// A row's place in its table is the index handed to the knob's get, set and text callbacks, so
// moving a row binds its label and default to another parameter.
struct KnobRow
{
    const char* name; // UTF-8
    float defaultValue;
};

// The first name is split in two literals because a hex escape takes every hex digit after it:
// unsplit, the A would join \x8d.
const KnobRow mainKnobRows[4] = {
    { "ENERG\xc3\x8d" "A", 0.7f }, { "COMPLEJ.", 0.45f }, { "HUMANO", 0.3f }, { "CREATIV.", 0.6f },
};

const KnobRow trackKnobRows[12] = {
    { "CORTE", 1.0f }, { "ATTACK", 0.0f }, { "RELEASE", 0.35f }, { "DRIVE", 0.0f },
    { "SWING", 0.0f }, { "CUANT.", 0.0f }, { "VEL \xc2\xb1", 0.0f }, { "TIMING", 0.0f },
    { "REVERB", 0.18f }, { "DELAY", 0.0f }, { "WIDTH", 0.5f }, { "CHORUS", 0.0f },
};

UiContext contextOn (QueldProcessor* p)
{
    UiContext context;
    context.processor = p;
    return context;
}
} // namespace

void PromptLook::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) {}
void PromptLook::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

Content::Content (QueldProcessor* p)
    : ui (contextOn (p)), // the panels below may reach the processor from their constructors
      trackGrid (&ui), editorView (&ui), tileBar (&ui), moodPad (&ui), noteCells (&ui)
{
    editorView.setWantsKeyboardFocus (true);

    ui.onChange = [this] { onUiChanged(); };
    ui.alert = [this] (const juce::String& title, const juce::String& message) { showAlert (title, message); };

    // Has to precede the prompt colours below, which read the accents from ui.theme.
    applyTheme();

    logo = logoImage();

    addAndMakeVisible (trackGrid);
    addAndMakeVisible (editorView);
    addAndMakeVisible (tileBar);
    addAndMakeVisible (moodPad);
    addAndMakeVisible (noteCells);

    if (&prompt.getLookAndFeel() != &promptLook)
        prompt.setLookAndFeel (&promptLook);
    prompt.setMultiLine (true, true);
    prompt.setReturnKeyStartsNewLine (false);
    prompt.setScrollbarsShown (false);
    prompt.setFont (zep::withSymbolFallback (zep::font (15.0f, 0))); // a pasted symbol still draws
    prompt.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    prompt.setColour (juce::TextEditor::highlightColourId, ui.theme.accent1.withAlpha ((juce::uint8) 0x66));
    prompt.setColour (juce::CaretComponent::caretColourId, ui.theme.accent3);
    prompt.setTextToShowWhenEmpty (juce::String::fromUTF8 ("Ej: guitarra ac\xc3\xbastica triste, arpegio lento con eco"),
                                   juce::Colour (0x59ffffff));
    prompt.setIndents (0, 0);
    // Comes after the font and text colour, which JUCE gives only to text added later. The false
    // keeps loading the stored prompt from counting as typing.
    prompt.setText (p->session.prompt, false);
    prompt.onTextChange = [this] { onPromptChanged(); };
    prompt.onReturnKey = [this] { onPromptReturn(); };
    addAndMakeVisible (prompt);

    for (int i = 0; i < 4; ++i)
    {
        auto knob = std::make_unique<Knob> (&ui, juce::String::fromUTF8 (mainKnobRows[i].name), 56);
        knob->getValue = [this, i] { return getSessionKnob (i); };
        knob->setValue = [this, i] (float v) { setSessionKnob (i, v); };
        knob->getText = [this, i] { return sessionKnobText (i); };
        knob->onGestureStart = [this] { onKnobGestureStart(); };
        knob->defaultValue = mainKnobRows[i].defaultValue;
        addAndMakeVisible (*knob);
        mainKnobs.push_back (std::move (knob));
    }

    for (int i = 0; i < 12; ++i)
    {
        auto knob = std::make_unique<Knob> (&ui, juce::String::fromUTF8 (trackKnobRows[i].name), 48);
        knob->getValue = [this, i] { return getTrackKnob (i); };
        knob->setValue = [this, i] (float v) { setTrackKnob (i, v); };
        knob->getText = [this, i] { return trackKnobText (i); };
        knob->onGestureStart = [this] { onKnobGestureStart(); };
        // Only these knobs refresh the whole face when a gesture ends; the main knobs set no end
        // callback.
        knob->onGestureEnd = [this] { onUiChanged(); };
        knob->defaultValue = trackKnobRows[i].defaultValue;
        addAndMakeVisible (*knob);
        trackKnobs.push_back (std::move (knob));
    }

    // Left until the children exist, because a change of size calls resized() at once.
    setBounds (getX(), getY(), 1600, 1000);

    lastChangeCount = p->changeCounter.load();
}

Content::~Content()
{
    // promptLook is declared after prompt and so is destroyed first; the editor must let go of it
    // here.
    if (&prompt.getLookAndFeel() == &promptLook)
        prompt.setLookAndFeel (nullptr);
    background = {};
    logo = {};
    fileChooser.reset();
    trackKnobs.clear();
    mainKnobs.clear();
}

void Content::applyTheme()
{
    auto* p = ui.processor;
    applyThemePreset (ui.theme, p->themeIndex.load(), p->invertChassis.load());
    prompt.setColour (juce::CaretComponent::caretColourId, ui.theme.accent3);
    // The cast picks the byte overload of withAlpha: 0x66 is 102 of 255, or 40% opacity.
    prompt.setColour (juce::TextEditor::highlightColourId, ui.theme.accent1.withAlpha ((juce::uint8) 0x66));
}

void Content::refresh()
{
    const auto& sessionPrompt = ui.processor->session.prompt;
    if (prompt.getText() != sessionPrompt)
    {
        // Focus may lie in a child of the editor, so the parents are walked too. While the user is
        // in the prompt its text stays, even if the session's differs.
        bool focused = false;
        for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
            if (c == &prompt)
                focused = true;

        if (! focused)
            prompt.setText (sessionPrompt, false);
    }

    repaint();
    for (auto* child : getChildren())
        child->repaint();
}

void Content::onUiChanged()
{
    refresh();
}
} // namespace qlui
