/*
 * Passes render requests to one worker thread, with a mutex guarding the waiting request, the busy
 * state and the finished render. start fills the single waiting slot and wakes run, which renders
 * with the mutex released and then stores the result for takeFinished or joinIfRendering to move
 * out. The atomic abandon flag is how start and the destructor reach a render while it runs.
 */
#include "editor/panels/RenderAhead.h"

namespace qlui
{
RenderAhead::~RenderAhead()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        quit = true;
        pending.reset();
        abandon = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

void RenderAhead::start (ql::ClipRenderRequest request)
{
    if (request.track < 0)
        return;
    {
        const std::lock_guard<std::mutex> hold (lock);
        const auto fingerprint = request.fingerprint;
        // A render already told to stop does not count as underway, so asking for its job again
        // queues it afresh.
        if ((busy && rendering == fingerprint && ! abandon) || (done.has_value() && done->request.fingerprint == fingerprint))
        {
            pending.reset(); // what was asked for since is older than this
            return;
        }
        if (busy)
            abandon = true;
        pending = std::move (request);
        if (! worker.joinable())
            worker = std::thread ([this] { run(); });
    }
    wake.notify_all();
}

std::optional<RenderAhead::Finished> RenderAhead::takeFinished (int track, int idea)
{
    const std::lock_guard<std::mutex> hold (lock);
    if (! done.has_value() || done->request.track != track || done->request.idea != idea)
        return std::nullopt;
    auto taken = std::move (done);
    // A moved-from optional still has a value, so without this reset holds would go on reporting a
    // render that has been taken.
    done.reset();
    return taken;
}

std::shared_ptr<ql::ClipRender> RenderAhead::joinIfRendering (juce::int64 fingerprint)
{
    std::unique_lock<std::mutex> hold (lock);
    if (pending.has_value() && pending->fingerprint == fingerprint)
        pending.reset();
    if (! busy || rendering != fingerprint || abandon)
        return {};
    // Waiting releases the mutex, which run needs to store its result. The render may still come
    // back null, hence the check of done afterwards.
    finished.wait (hold, [&] { return ! busy; });
    if (done.has_value() && done->request.fingerprint == fingerprint)
    {
        auto render = std::move (done->render);
        done.reset();
        return render;
    }
    return {};
}

void RenderAhead::waitUntilIdle()
{
    std::unique_lock<std::mutex> hold (lock);
    finished.wait (hold, [&] { return ! pending.has_value() && ! busy; });
}

bool RenderAhead::holds (juce::int64 fingerprint)
{
    const std::lock_guard<std::mutex> hold (lock);
    return done.has_value() && done->request.fingerprint == fingerprint;
}

void RenderAhead::run()
{
    std::unique_lock<std::mutex> hold (lock);
    for (;;)
    {
        wake.wait (hold, [&] { return quit || pending.has_value(); });
        if (quit)
            return;
        auto request = std::move (*pending);
        pending.reset();
        busy = true;
        rendering = request.fingerprint;
        // Cleared under the same hold that takes the request, so a stop meant for the previous job
        // cannot end this one.
        abandon = false;
        done.reset(); // nobody took it: only one render is kept here

        hold.unlock();
        auto render = ql::makeClipRender (request, &abandon);
        hold.lock();

        busy = false;
        if (render != nullptr)
        {
            request.job = {}; // its events are not needed any more
            done = Finished { std::move (request), std::move (render) };
        }
        finished.notify_all();
    }
}
} // namespace qlui
