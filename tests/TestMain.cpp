// Test entry point: a private HOME so nothing touches the real Documents folder,
// JUCE initialised for the message thread, and every JUCE assertion failing the test.
#include "tests/TestSupport.h"

#include <cstdlib>
#ifndef _WIN32
 #include <unistd.h>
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
#ifndef _WIN32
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
