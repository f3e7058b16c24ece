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
    if (request.key.isEmpty())
        return;
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (rendering == request.key || (done.has_value() && done->request.key == request.key))
            return;
        if (rendering.isNotEmpty())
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
    done.reset();
    return taken;
}

std::shared_ptr<ql::ClipRender> RenderAhead::joinIfRendering (const juce::String& key)
{
    std::unique_lock<std::mutex> hold (lock);
    if (pending.has_value() && pending->key == key)
        pending.reset();
    if (rendering != key || key.isEmpty())
        return {};
    finished.wait (hold, [&] { return rendering != key; });
    if (done.has_value() && done->request.key == key)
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
    finished.wait (hold, [&] { return ! pending.has_value() && rendering.isEmpty(); });
}

bool RenderAhead::holds (const juce::String& key)
{
    const std::lock_guard<std::mutex> hold (lock);
    return done.has_value() && done->request.key == key;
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
        rendering = request.key;
        abandon = false;
        done.reset(); // nobody took it: only one render is kept here

        hold.unlock();
        auto render = ql::makeClipRender (request, &abandon);
        hold.lock();

        rendering = {};
        if (render != nullptr)
        {
            done = Finished { std::move (request), std::move (render) };
            done->request.job = {}; // its events are not needed any more
        }
        finished.notify_all();
    }
}
} // namespace qlui
