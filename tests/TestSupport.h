#pragma once

#include <gtest/gtest.h>

#include "processor/QueldProcessor.h"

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
}
