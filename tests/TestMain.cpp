// Test entry point: a private HOME so nothing touches the real Documents folder,
// JUCE initialised for the message thread, and every JUCE assertion failing the test.
#include "tests/TestSupport.h"

#include <cstdlib>
#ifndef _WIN32
 #include <unistd.h>
#else
 #define NOMINMAX
 #define WIN32_LEAN_AND_MEAN
 #include <windows.h>
 #include <iostream>
#endif

namespace
{
class AssertionLogger : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (message.contains ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};
}

int main (int argc, char** argv)
{
#ifdef _WIN32
    // On Windows the user data folder is the shell's Documents folder, which a process cannot
    // redirect. The tests run under Wine with a prefix and a HOME private to the build tree
    // (scripts/wine-run.sh), so the Documents folder they write into is a throwaway there; on a
    // real Windows machine it would be the user's own, so refuse to run there.
    if (GetProcAddress (GetModuleHandleA ("ntdll.dll"), "wine_get_version") == nullptr)
    {
        std::cerr << "The tests write into the Documents folder: run them under Wine (scripts/wine-run.sh)." << std::endl;
        return 2;
    }
#else
    char pattern[] = "/tmp/queld-test-home-XXXXXX";
    if (const char* dir = mkdtemp (pattern))
        setenv ("HOME", dir, 1);
    unsetenv ("XDG_CONFIG_HOME");
#endif

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        AssertionLogger logger;
        juce::Logger::setCurrentLogger (&logger);
        result = RUN_ALL_TESTS();
        juce::Logger::setCurrentLogger (nullptr);
    }

#ifndef _WIN32
    juce::File (juce::String (pattern)).deleteRecursively();
#endif
    return result;
}
