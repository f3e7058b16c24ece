// The instrument's window: construction, size rules, the window-size file and the tick.
#include "tests/TestSupport.h"
#include "editor/QueldEditor.h"

namespace
{
juce::Image paintWhole (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}
} // namespace

TEST (EditorWindow, OpensWithTheFaceAndPaints)
{
    qltest::freshUserData();
    QueldProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* queld = dynamic_cast<QueldEditor*> (editor.get());
    ASSERT_NE (queld, nullptr);
    EXPECT_EQ (editor->getWidth(), 1280);
    EXPECT_EQ (editor->getHeight(), 800);
    ASSERT_NE (queld->getContent(), nullptr);
    auto image = paintWhole (*editor);
    EXPECT_TRUE (image.isValid());
    queld->timerCallback();
}
