#pragma once

#include "processor/OfflineRenderJob.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace qlui
{
// Renders an idea for the audio view on a thread of its own, ahead of need: the view asks for
// the current idea's render when the idea changes and picks it up when it shows it. The job is a
// copy, so the session can change meanwhile; renders are told apart by their job's fingerprint.
// One job at a time: a newer request replaces one not yet started and stops another one
// underway (its idea has changed since), and a render nobody took is dropped when the next one
// starts, so at most one render is held here.
class RenderAhead
{
public:
    RenderAhead() = default;
    ~RenderAhead(); // stops a render underway and waits for its thread

    // Message thread: renders the request's job, unless the same job is underway or done.
    void start (ql::ClipRenderRequest request);

    // Message thread: the finished render of this idea nobody took yet, with its request (track,
    // idea, fingerprint); a render of another idea is left where it is.
    struct Finished
    {
        ql::ClipRenderRequest request;
        std::shared_ptr<ql::ClipRender> render;
    };
    std::optional<Finished> takeFinished (int track, int idea);

    // Message thread: the render of this job when it is underway now, waited for (which never
    // takes longer than making it again); null when it is not underway. A request for it not yet
    // started is withdrawn, so the caller makes it itself.
    std::shared_ptr<ql::ClipRender> joinIfRendering (juce::int64 fingerprint);

    // Waits until no request is waiting or rendering (for tests and benchmarks).
    void waitUntilIdle();
    // Whether a finished render of this job waits to be taken.
    bool holds (juce::int64 fingerprint);

private:
    void run();

    std::mutex lock;
    std::condition_variable wake, finished;
    std::optional<ql::ClipRenderRequest> pending;
    bool busy = false;                    // a job is underway
    juce::int64 rendering = 0;            // its fingerprint
    std::atomic<bool> abandon { false };  // tells the render underway to stop
    std::optional<Finished> done;
    bool quit = false;
    std::thread worker;                   // started with the first request
};
} // namespace qlui
