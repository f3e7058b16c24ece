// The audio device types the standalone program offers in its Options dialog.
#include <juce_audio_devices/juce_audio_devices.h>
#include <gtest/gtest.h>

TEST (AudioDeviceTypes, LinuxOffersJackBesideAlsa)
{
   #if JUCE_LINUX
    juce::OwnedArray<juce::AudioIODeviceType> types;
    juce::AudioDeviceManager().createAudioDeviceTypes (types);
    juce::StringArray names;
    for (auto* type : types)
        names.add (type->getTypeName());
    EXPECT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ");
   #else
    GTEST_SKIP() << "JACK is a Linux device type here";
   #endif
}
