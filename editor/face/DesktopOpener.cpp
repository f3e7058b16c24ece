#include "editor/face/DesktopOpener.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <string>
 #include <vector>

 #include <fcntl.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace qlui
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// Starts the program with these arguments and does not wait for it. The program runs in a
// grandchild whose parent exits at once, so it never lingers as a zombie of the instrument
// while the file manager stays open. Everything the children need is made before the fork:
// between fork and exec nothing may allocate.
bool startDetached (const juce::StringArray& arguments)
{
    std::vector<std::string> args;
    for (const auto& a : arguments)
        args.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        if (::fork() == 0)
        {
            const int null = ::open ("/dev/null", O_RDWR);
            if (null >= 0)
            {
                ::dup2 (null, STDIN_FILENO);
                ::dup2 (null, STDOUT_FILENO);
                ::dup2 (null, STDERR_FILENO);
            }
            ::execvp (argv[0], argv.data());
        }
        ::_exit (0);
    }

    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    return true;
}
} // namespace
#endif

bool revealInFileManager (const juce::File& fileOrFolder)
{
    if (fileOrFolder == juce::File())
        return false;

   #if JUCE_LINUX || JUCE_BSD
    const auto folder = fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();
    if (! folder.isDirectory())
        return false;
    return startDetached ({ "xdg-open", folder.getFullPathName() });
   #else
    // Windows selects the item through the shell's item list, from the path itself: no command
    // line is built, so nothing in a name can reach a command.
    if (! fileOrFolder.exists())
        return false;
    fileOrFolder.revealToUser();
    return true;
   #endif
}
} // namespace qlui
