#pragma once

#include <gtest/gtest.h>

#include "processor/QueldProcessor.h"
#include "processor/SampleLibrary.h"

namespace qltest
{
// The user data folder the processor sees, emptied so a test starts from a fresh install.
inline juce::File freshUserData()
{
    auto folder = ql::userDataFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// A path of this machine as the test program sees it: Wine maps the build machine's root to Z:.
inline juce::File hostPath (const juce::String& posixPath)
{
#ifdef _WIN32
    return juce::File ("Z:" + posixPath.replaceCharacter ('/', '\\'));
#else
    return juce::File (posixPath);
#endif
}

// A fresh install's processor with a plain session at a fixed 120 BPM, the host giving no tempo.
struct PlainSessionProcessor : ::testing::Test
{
    void SetUp() override
    {
        freshUserData();
        p = std::make_unique<QueldProcessor>();
        p->hostTempoValid = false;
        p->session = ql::Session();
        p->session.keyAuto = false;
        p->session.bpmAuto = false;
        p->session.bpm = 120.0;
    }
    std::unique_ptr<QueldProcessor> p;
};

// A fresh install whose sound library folder is empty (and gone again afterwards).
struct EmptyLibrary : ::testing::Test
{
    void SetUp() override
    {
        freshUserData();
        root = ql::libraryFolder();
        root.deleteRecursively();
    }
    void TearDown() override { root.deleteRecursively(); }
    juce::File root;
};
}
