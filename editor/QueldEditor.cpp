#include "editor/QueldEditor.h"
#include "engine/OwnSettingsFile.h"

#include <algorithm>
#include <vector>

namespace
{
// The look-and-feels of the windows now open, oldest first (several instances in one host can
// each have a window). The newest is JUCE's default; when it closes, the next newest takes over.
// Never freed: a host may delete its last window after the program's static objects are gone.
std::vector<juce::LookAndFeel*>& openWindowLooks()
{
    static auto* const looks = new std::vector<juce::LookAndFeel*>();
    return *looks;
}
} // namespace

QueldEditor::QueldEditor (QueldProcessor& p)
    : AudioProcessorEditor (p), sizeLimits (*this), processor (p)
{
    readWindowSizeFile();
    // A stored scale too large for this display is reduced for this run; the file keeps it.
    scale = juce::jmin (scale, fittingScale());

    content = std::make_unique<qlui::Content> (&processor);

    content->themeChanged();
    lookAndFeel.refreshColours();
    setLookAndFeel (&lookAndFeel);
    // Desktop menus and alerts, and JUCE's typeface lookup, use the default look-and-feel.
    openWindowLooks().push_back (&lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    addAndMakeVisible (*content);
    content->setWideLayout (wide);

    setResizable (true, true);
    applyResizeLimits();
    resizeBySizeRule();

    initialised = true;
    startTimer (33);
}

QueldEditor::~QueldEditor()
{
    stopTimer();
    if (sizeDirty)
        writeWindowSizeFile();
    content.reset();
    setLookAndFeel (nullptr);
    auto& looks = openWindowLooks();
    looks.erase (std::remove (looks.begin(), looks.end(), &lookAndFeel), looks.end());
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (looks.empty() ? nullptr : looks.back());
}

void QueldEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0a0a0c));

    // A host size of another shape leaves bands beside the face: they take the chassis colour.
    if (content != nullptr && ! content->getBoundsInParent().contains (getLocalBounds()))
    {
        bandColour = content->ui.theme.backdropEdge;
        g.fillAll (bandColour);
    }
}

void QueldEditor::resized()
{
    if (content == nullptr)
        return;

    content->setBounds (0, 0, designWidth(), 1000);
    const auto place = qlui::placeFace (getWidth(), getHeight(), designWidth());
    content->setTransform (juce::AffineTransform::scale (place.scale).translated ((float) place.x, (float) place.y));

    if (! initialised)
        return;

    // The display may be another one now: its size bounds the next drag of the corner too.
    const float fit = fittingScale();
    limitSizes (fit);
    const float s = juce::jmin (place.scale, fit);
    if (std::abs (s - scale) > 0.001f)
    {
        scale = s;
        sizeDirty = true;
        saveCountdown = 30;
    }
}

void QueldEditor::timerCallback()
{
    tickContent();

    // The face repaints itself on a theme change; the bands beside it are the window's.
    if (content != nullptr && content->ui.theme.backdropEdge != bandColour)
    {
        const auto face = content->getBoundsInParent();
        if (! face.contains (getLocalBounds()))
        {
            juce::RectangleList<int> bands (getLocalBounds());
            bands.subtract (face);
            for (const auto& band : bands)
                repaint (band);
        }
    }

    if (sizeDirty && saveCountdown > 0)
    {
        if (--saveCountdown == 0)
        {
            writeWindowSizeFile();
            sizeDirty = false;
        }
    }
}

void QueldEditor::tickContent()
{
    if (content != nullptr)
        content->tick();
}

void QueldEditor::setWideLayout (bool w)
{
    if (w == wide)
        return;
    wide = w;
    if (content != nullptr)
        content->setWideLayout (w);
    applyResizeLimits();
    scale = juce::jmin (scale, fittingScale());
    resizeBySizeRule();
    sizeDirty = true;
    saveCountdown = 30;
}

void QueldEditor::setWindowScale (float s)
{
    scale = juce::jlimit (minScale, fittingScale(), s);
    resizeBySizeRule();
    sizeDirty = true;
    saveCountdown = 30;
}

void QueldEditor::applyResizeLimits()
{
    // JUCE fits the window into the new limits at once, still at the old aspect ratio: that
    // passing size is no resize of the user's, and the scale must not follow it.
    const float keep = scale;
    const float fit = fittingScale();
    sizeLimits.frameAround = frameAround();
    sizeLimits.setSizeLimits (wide ? 800 : 624, 500, juce::roundToInt ((float) designWidth() * fit), juce::roundToInt (1000.0f * fit));
    if (getConstrainer() != &sizeLimits)
        setConstrainer (&sizeLimits);
    setBoundsConstrained (getBounds());

    sizeLimits.setFixedAspectRatio ((double) designWidth() / 1000.0);
    scale = keep;
}

juce::BorderSize<int> QueldEditor::frameAround() const
{
    // The standalone's window adds its title bar and border; a host's frame is its own.
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone ? qlui::standaloneFrame
                                                                                 : juce::BorderSize<int>();
}

float QueldEditor::fittingScale() const
{
    const auto& userArea = qlui::displayUserArea();
    return qlui::largestFittingScale (userArea ? userArea (getScreenBounds()) : juce::Rectangle<int>(), designWidth(), frameAround());
}

void QueldEditor::limitSizes (float fit)
{
    // Only the limits: applying them here would resize the window from inside its own resize.
    const int maxWidth = juce::roundToInt ((float) designWidth() * fit), maxHeight = juce::roundToInt (1000.0f * fit);
    if (sizeLimits.getMaximumWidth() != maxWidth || sizeLimits.getMaximumHeight() != maxHeight)
        sizeLimits.setSizeLimits (sizeLimits.getMinimumWidth(), sizeLimits.getMinimumHeight(), maxWidth, maxHeight);
}

void QueldEditor::resizeBySizeRule()
{
    // The scale must survive the resize it causes: resized() would otherwise re-derive it from
    // a height rounded to whole pixels.
    const float keep = scale;
    setSize (juce::roundToInt ((float) designWidth() * scale), juce::roundToInt (1000.0f * scale));
    scale = keep;
}

juce::File QueldEditor::windowSizeFile()
{
    return ql::userDataFolder().getChildFile ("ventana.txt");
}

void QueldEditor::readWindowSizeFile()
{
    // Anything but a readable regular file counts as no file: the defaults stay.
    const auto stored = ql::readOwnSettingsFile (windowSizeFile());
    if (! stored.has_value())
        return;

    const auto text = stored->trim();
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "");

    const float first = tokens.size() > 0 ? tokens[0].getFloatValue() : 0.0f;
    scale = first > 0.0f ? juce::jlimit (minScale, maxScale, first) : 0.8f;

    if (tokens.size() >= 2)
        wide = tokens[1] != "0";
}

void QueldEditor::writeWindowSizeFile()
{
    // A folder or a pipe of that name is the user's: the size then lasts for this run only.
    const auto file = windowSizeFile();
    if (! ql::mayReplaceOwnSettingsFile (file))
        return;
    const auto text = juce::String (scale, 3) + "," + (wide ? "1" : "0");
    file.replaceWithText (text, false, false, "\r\n");
}

juce::AudioProcessorEditor* QueldProcessor::createEditor()
{
    return new QueldEditor (*this);
}
