#include "processor/QueldProcessor.h"
#include "processor/SampleLoader.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#endif

namespace
{
// A session names its sample by path; only a regular file is opened, so that a device or a
// pipe named there cannot block the message thread (which holds the session lock meanwhile).
bool isRegularFile (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return false;

   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    struct stat info;
    return stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #else
    return true;
   #endif
}
}

std::shared_ptr<ql::syn::Sample> QueldProcessor::getCachedSample (const ql::TrackSound& sound)
{
    if (sound.ssrc != 1 || sound.spath.isEmpty())
        return {};

    if (auto it = sampleCache.find (sound.spath); it != sampleCache.end())
        return it->second;

    std::shared_ptr<ql::syn::Sample> loaded;
    if (isRegularFile (sound.spath))
        loaded = ql::syn::loadSample (sound.spath);

    if (sampleCache.size() > 40)
    {
        for (auto& entry : sampleCache)
            if (entry.second != nullptr)
                retiredSamples.push_back (std::move (entry.second));
        sampleCache.clear();
    }

    sampleCache[sound.spath] = loaded;
    return loaded;
}

void QueldProcessor::releaseRetiredSamples()
{
    for (size_t i = 0; i < retiredSamples.size();)
    {
        if (retiredSamples[i].use_count() == 1)
        {
            // Pairs with the audio thread's release of its reference.
            std::atomic_thread_fence (std::memory_order_acquire);
            retiredSamples.erase (retiredSamples.begin() + (std::ptrdiff_t) i);
        }
        else
        {
            ++i;
        }
    }
}
