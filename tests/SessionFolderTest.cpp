// What else can lie in the sessions folder: named pipes, and files that do not load.
#include "tests/TestSupport.h"
#include "engine/SessionFiles.h"

#include <atomic>
#include <chrono>
#include <thread>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
#if ! JUCE_WINDOWS
// Makes a named pipe, and frees whoever waits to read it after a few seconds (by opening it
// for writing and closing it again), so a test that blocks on it fails instead of hanging.
struct Pipe
{
    explicit Pipe (const juce::File& f) : file (f)
    {
        made = ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0;
        watchdog = std::thread ([this]
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (3);
            while (! done.load())
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
                if (std::chrono::steady_clock::now() < deadline)
                    continue;
                const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                {
                    ::close (fd);
                    freed.store (true);
                }
            }
        });
    }
    ~Pipe()
    {
        done.store (true);
        watchdog.join();
    }

    juce::File file;
    bool made = false;
    std::atomic<bool> done { false }, freed { false };
    std::thread watchdog;
};
#endif

double secondsFor (const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
}
}

#if ! JUCE_WINDOWS
TEST (SessionFolder, NamedPipesAreNeitherListedNorOpened)
{
    qltest::freshUserData();
    QueldProcessor p;
    ASSERT_TRUE (p.saveSession ("real"));
    const auto folder = ql::sessionsFolder();
    Pipe pipe (folder.getChildFile ("x.queld"));
    ASSERT_TRUE (pipe.made);

    const auto files = ql::listSessionFiles();
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), "real.queld");

    const auto before = p.undoStack.size();
    bool loaded = true;
    const double seconds = secondsFor ([&] { loaded = p.loadSessionFile (pipe.file); });
    EXPECT_FALSE (loaded);
    EXPECT_LT (seconds, 1.0);
    EXPECT_FALSE (pipe.freed.load()) << "the load waited for a writer";
    EXPECT_EQ (p.undoStack.size(), before);

    // A link to the pipe is no better.
    const auto link = folder.getChildFile ("y.queld");
    ASSERT_TRUE (pipe.file.createSymbolicLink (link, true));
    EXPECT_FALSE (p.loadSessionFile (link));
    EXPECT_EQ (ql::listSessionFiles().size(), 1);
    EXPECT_FALSE (pipe.freed.load());

    // Stepping from the last demo, with the pipe and its link beside the real file.
    p.applyEdit ([] (ql::Session& s) { s.name = "CORRIDO TUMBADO"; }, false);
    p.stepSession (+1);
    EXPECT_EQ (p.session.name, "REAL");
    EXPECT_FALSE (pipe.freed.load());
}
#endif

TEST (SessionFolder, SteppingPassesOverFilesThatDoNotLoad)
{
    qltest::freshUserData();
    QueldProcessor p;
    for (const char* name : { "a", "c" })
        ASSERT_TRUE (p.saveSession (name));
    const auto folder = ql::sessionsFolder();
    ASSERT_TRUE (folder.getChildFile ("b.queld").replaceWithText ("no es XML"));
    ASSERT_TRUE (folder.getChildFile ("b2.queld").replaceWithText ("<OTRA/>"));
   #if ! JUCE_WINDOWS
    Pipe pipe (folder.getChildFile ("b3.queld"));
    ASSERT_TRUE (pipe.made);
   #endif

    struct Step { const char* from; int direction; const char* to; };
    const Step steps[] = {
        { "A", +1, "C" },                  // over b, b2 (and the pipe b3)
        { "C", -1, "A" },
        { "C", +1, "PERREO TRISTE" },
        { "CORRIDO TUMBADO", +1, "A" },
        { "PERREO TRISTE", -1, "C" },
    };
    for (const auto& s : steps)
    {
        p.applyEdit ([&] (ql::Session& x) { x.name = s.from; }, false);
        const auto depth = p.undoStack.size();
        p.stepSession (s.direction);
        EXPECT_EQ (p.session.name, s.to) << s.from << " " << s.direction;
        EXPECT_EQ (p.undoStack.size(), juce::jmin<size_t> (depth + 1, 40)) << s.from; // one step, not one per try
    }

    // With only files that do not load, the arrows go round to the demos.
    for (const char* name : { "a.queld", "c.queld" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("roto"));
    p.applyEdit ([] (ql::Session& x) { x.name = "CORRIDO TUMBADO"; }, false);
    p.stepSession (+1);
    EXPECT_EQ (p.session.name, "PERREO TRISTE");
    p.applyEdit ([] (ql::Session& x) { x.name = "PERREO TRISTE"; }, false);
    p.stepSession (-1);
    EXPECT_EQ (p.session.name, "CORRIDO TUMBADO");
   #if ! JUCE_WINDOWS
    EXPECT_FALSE (pipe.freed.load());
   #endif
}
