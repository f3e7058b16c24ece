// After a host sets a parameter to any value, restoring a state leaves every parameter at
// exactly the restored value, as the host and the audio thread read it.
#include "tests/TestSupport.h"


namespace
{
// Builds a state that names a single parameter and has no session in it. The child pointers belong
// to their parent elements, so they stay valid while root lives.
juce::MemoryBlock stateWith (const char* id, const char* value)
{
    juce::XmlElement root ("QUELDSTATE");
    auto* params = root.createNewChildElement ("QUELDPARAMS");
    auto* param = params->createNewChildElement ("PARAM");
    param->setAttribute ("id", id);
    // A null value leaves the attribute out altogether, which is not the same as an empty one.
    if (value != nullptr)
        param->setAttribute ("value", value);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    return blob;
}
}

TEST (ParameterRestore, EveryParameterReadsTheRestoredValue)
{
    struct Case
    {
        const char* what;
        const char* id;
        float hostValue;      // normalised, as a host sets it
        const char* restored; // nullptr: the state names the parameter without a value
        float plain;          // the value it must read afterwards
    };
    // The toggle rows aim at values between the two ends. 0.3 already rounds to off, so a restore
    // that skipped parameters which seem unchanged would leave 0.3 in place instead of 0. The mood
    // and master rows do the same with values between steps.
    const Case cases[] = {
        { "toggle left at 0.3, restored off", "midiout", 0.3f, "0", 0.0f },
        { "toggle left at 0.7, restored on", "midiout", 0.7f, "1", 1.0f },
        { "toggle left at 0.7, restored off", "midiout", 0.7f, "0", 0.0f },
        { "toggle left at 0.49, restored without a value", "midiout", 0.49f, nullptr, 0.0f },
        { "toggle left at 0.999, restored on", "midiout", 0.999f, "1", 1.0f },
        { "mood between steps, restored on the step", "moodx", 0.12345f, "0.123", 0.123f },
        { "mood restored where it was", "moody", 0.6f, "0.6", 0.6f },
        { "master between steps, restored", "master", 0.55555f, "-3.5", -3.5f },
        { "master set far up, restored at the default", "master", 1.0f, "0", 0.0f },
    };
    for (const auto& c : cases)
    {
        qltest::freshUserData();
        QueldProcessor p;
        // convertTo0to1 belongs to RangedAudioParameter, so the cast is needed; it also gives null
        // for an unknown id.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.parameters.getParameter (c.id));
        ASSERT_NE (param, nullptr);
        param->setValueNotifyingHost (c.hostValue);

        const auto blob = stateWith (c.id, c.restored);
        p.setStateInformation (blob.getData(), (int) blob.getSize());

        // The value is held twice: getValue returns the normalised one and the raw atomic below
        // holds the plain one. Checking both, exactly, catches a restore that updates only one of
        // them.
        EXPECT_EQ (param->getValue(), param->convertTo0to1 (c.plain)) << c.what;
        EXPECT_EQ (p.parameters.getRawParameterValue (c.id)->load(), c.plain) << c.what;

        // What the instrument saves next is that value too.
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        // A second processor reads the blob back, so the saved value is checked without relying on
        // the blob's layout.
        QueldProcessor other;
        other.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (other.parameters.getParameter (c.id)->getValue(), param->convertTo0to1 (c.plain)) << c.what;
    }
}

TEST (ParameterRestore, FullStateAfterEveryParameterWasMoved)
{
    qltest::freshUserData();
    // This processor is never touched, so its state holds the defaults that the loop at the end
    // expects.
    QueldProcessor source;
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    QueldProcessor p;
    // 0.3141 leaves a toggle strictly between off and on, the position a restore could mistake for
    // off.
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (0.3141f);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (param->getValue(), param->getDefaultValue()) << ranged->paramID;
        EXPECT_EQ (p.parameters.getRawParameterValue (ranged->paramID)->load(),
                   ranged->convertFrom0to1 (param->getDefaultValue())) << ranged->paramID;
    }
}
