// "tema.txt" and "ventana.txt" replaced in the user folder by things that are not regular files:
// the processor and the window still open at once with their defaults, and leave them alone.
#include "tests/TestSupport.h"
#include "editor/QueldEditor.h"
#include "engine/OwnSettingsFile.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
enum class Kind { pipe, zeroDevice, randomDevice, folder, unreadable };

const char* nameOf (Kind k)
{
    switch (k)
    {
        case Kind::pipe:         return "named pipe";
        case Kind::zeroDevice:   return "link to /dev/zero";
        case Kind::randomDevice: return "link to /dev/urandom";
        case Kind::folder:       return "folder";
        case Kind::unreadable:   return "unreadable file";
    }
    return "?";
}

std::vector<Kind> kindsOfThisSystem()
{
   #if JUCE_WINDOWS
    return { Kind::folder };
   #else
    return { Kind::pipe, Kind::zeroDevice, Kind::randomDevice, Kind::folder, Kind::unreadable };
   #endif
}

// Puts a `kind` at `file`; an unreadable file holds settings that differ from the defaults.
bool makeInPlace (const juce::File& file, Kind kind, const char* unreadableText)
{
    const auto path = file.getFullPathName();
    switch (kind)
    {
       #if ! JUCE_WINDOWS
        case Kind::pipe:         return ::mkfifo (path.toRawUTF8(), 0644) == 0;
        case Kind::zeroDevice:   return ::symlink ("/dev/zero", path.toRawUTF8()) == 0;
        case Kind::randomDevice: return ::symlink ("/dev/urandom", path.toRawUTF8()) == 0;
        case Kind::unreadable:
            return file.replaceWithText (unreadableText) && ::chmod (path.toRawUTF8(), 0) == 0;
       #else
        case Kind::pipe: case Kind::zeroDevice: case Kind::randomDevice: case Kind::unreadable:
            juce::ignoreUnused (unreadableText);
            return false;
       #endif
        case Kind::folder:       return file.createDirectory().wasOk();
    }
    return false;
}

// Whether `file` is still the `kind` it was made as.
bool stillInPlace (const juce::File& file, Kind kind)
{
   #if ! JUCE_WINDOWS
    struct stat info {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    switch (kind)
    {
        case Kind::pipe:         return S_ISFIFO (info.st_mode);
        case Kind::zeroDevice:   return S_ISLNK (info.st_mode) && file.getLinkedTarget() == juce::File ("/dev/zero");
        case Kind::randomDevice: return S_ISLNK (info.st_mode) && file.getLinkedTarget() == juce::File ("/dev/urandom");
        case Kind::folder:       return S_ISDIR (info.st_mode);
        case Kind::unreadable:   return S_ISREG (info.st_mode);
    }
    return false;
   #else
    return kind == Kind::folder && file.isDirectory();
   #endif
}

// As root an unreadable file is readable all the same: that case then shows nothing.
bool reallyUnreadable (const juce::File& file)
{
    return ! juce::FileInputStream (file).openedOk();
}

// Nothing beside the file was made out of it (the replace of a folder moved it to "*.tmp").
juce::StringArray strayNamesBeside (const juce::File& file)
{
    juce::StringArray stray;
    for (const auto& f : file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (f != file && (f.getFileName().containsIgnoreCase (file.getFileNameWithoutExtension())
                          || f.getFileName().endsWithIgnoreCase (".tmp")))
            stray.add (f.getFileName());
    return stray;
}

// Fails the work instead of hanging on it: when it has not finished in time, a writer opens and
// closes any pipe at `file`, which ends a read blocked on it (a blocked open sees the end).
class Watchdog
{
public:
    Watchdog (const juce::File& file, std::chrono::milliseconds limit)
        : thread ([this, path = file.getFullPathName(), limit]
          {
              std::unique_lock<std::mutex> lock (mutex);
              if (woken.wait_for (lock, limit, [this] { return finished; }))
                  return;
              timedOut = true;
             #if ! JUCE_WINDOWS
              while (! finished)
              {
                  const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0)
                      ::close (fd);
                  woken.wait_for (lock, std::chrono::milliseconds (50), [this] { return finished; });
              }
             #endif
          })
    {
    }

    // True when the work had to be freed.
    bool finish()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        woken.notify_all();
        thread.join();
        return timedOut;
    }

    ~Watchdog()
    {
        if (thread.joinable())
            finish();
    }

private:
    std::mutex mutex;
    std::condition_variable woken;
    bool finished = false;
    bool timedOut = false;
    std::thread thread;
};

constexpr std::chrono::milliseconds kLimit { 5000 };
} // namespace

TEST (OwnSettingsFiles, ThemeFileThatIsNoFileGivesTheDefaultAndStays)
{
    for (const auto kind : kindsOfThisSystem())
    {
        SCOPED_TRACE (nameOf (kind));
        const auto file = qltest::freshUserData().getChildFile ("tema.txt");
        ASSERT_TRUE (makeInPlace (file, kind, "4,1"));
        if (kind == Kind::unreadable && ! reallyUnreadable (file))
            continue;

        Watchdog watchdog (file, kLimit);
        auto p = std::make_unique<QueldProcessor>();
        EXPECT_FALSE (watchdog.finish()) << "the processor's constructor hung";
        EXPECT_EQ (p->themeIndex.load(), 0);
        EXPECT_FALSE (p->invertChassis.load());

        // A choice still takes effect for this run; only a regular file is written.
        p->setTheme (3, true);
        EXPECT_EQ (p->themeIndex.load(), 3);
        EXPECT_TRUE (p->invertChassis.load());
        EXPECT_TRUE (stillInPlace (file, kind));
        EXPECT_TRUE (strayNamesBeside (file).isEmpty()) << strayNamesBeside (file).joinIntoString (", ");
    }
}

TEST (OwnSettingsFiles, WindowSizeFileThatIsNoFileGivesTheDefaultAndStays)
{
    for (const auto kind : kindsOfThisSystem())
    {
        SCOPED_TRACE (nameOf (kind));
        qltest::freshUserData();
        QueldProcessor processor;
        const auto file = QueldEditor::windowSizeFile();
        ASSERT_TRUE (makeInPlace (file, kind, "1.200,0"));
        if (kind == Kind::unreadable && ! reallyUnreadable (file))
            continue;

        Watchdog watchdog (file, kLimit);
        auto editor = std::make_unique<QueldEditor> (processor);
        EXPECT_FALSE (watchdog.finish()) << "the editor's constructor hung";
        EXPECT_FLOAT_EQ (editor->getScale(), 0.8f);
        EXPECT_TRUE (editor->isWide());

        // A new size lasts for this run; closing the window writes only a regular file.
        editor->setWindowScale (1.0f);
        EXPECT_FLOAT_EQ (editor->getScale(), 1.0f);
        editor.reset();
        EXPECT_TRUE (stillInPlace (file, kind));
        EXPECT_TRUE (strayNamesBeside (file).isEmpty()) << strayNamesBeside (file).joinIntoString (", ");
    }
}

TEST (OwnSettingsFiles, ReadsAtMostTheLimitOfARegularFile)
{
    const auto file = qltest::freshUserData().getChildFile ("big.txt");
    ASSERT_TRUE (file.replaceWithText (juce::String ("2,1") + juce::String::repeatedString ("x", 10000)));
    const auto text = ql::readOwnSettingsFile (file, 100);
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (text->length(), 100);
    EXPECT_TRUE (text->startsWith ("2,1x"));

    EXPECT_FALSE (ql::readOwnSettingsFile (file.getSiblingFile ("missing.txt")).has_value());
    EXPECT_TRUE (ql::mayReplaceOwnSettingsFile (file.getSiblingFile ("missing.txt")));
    EXPECT_TRUE (ql::mayReplaceOwnSettingsFile (file));
}
