#pragma once

#include "processor/OfflineRenderJob.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace qlui
{
// Renders an idea for the audio view on a thread of its own, ahead of need: the view asks for
// the current idea's render when the idea changes and picks it up when it shows it. The job is a
// copy, so the session can change meanwhile. One job at a time: a newer request replaces one
// not yet started and stops one of another key underway (its idea has changed since), and a
// render nobody took is dropped when the next one starts, so at most one render is held here.
class RenderAhead
{
public:
    RenderAhead() = default;
    ~RenderAhead(); // stops a render underway and waits for its thread

    // Message thread: renders the request's job, unless that key is being rendered already.
    void start (ql::ClipRenderRequest request);

    // Message thread: the finished render of this idea nobody took yet, with its request (key,
    // track, idea); a render of another idea is left where it is.
    struct Finished
    {
        ql::ClipRenderRequest request;
        std::shared_ptr<ql::ClipRender> render;
    };
    std::optional<Finished> takeFinished (int track, int idea);

    // Message thread: the render of this key when it is underway now, waited for (which never
    // takes longer than making it again); null when it is not underway. A request for it not yet
    // started is withdrawn, so the caller makes it itself.
    std::shared_ptr<ql::ClipRender> joinIfRendering (const juce::String& key);

    // Waits until no request is waiting or rendering (for tests and benchmarks).
    void waitUntilIdle();
    // Whether a finished render of this key waits to be taken.
    bool holds (const juce::String& key);

private:
    void run();

    std::mutex lock;
    std::condition_variable wake, finished;
    std::optional<ql::ClipRenderRequest> pending;
    juce::String rendering;               // the key underway, empty when none
    std::atomic<bool> abandon { false };  // tells the render underway to stop
    std::optional<Finished> done;
    bool quit = false;
    std::thread worker;                   // started with the first request
};
} // namespace qlui
