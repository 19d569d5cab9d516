#pragma once

#include <condition_variable>
#include <mutex>
#include <utility>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "GPU/Renderer/Texture.h"

namespace GPU {

// The render target a view shows. The renderer replaces it while the
// user-interface thread may be drawing the view: a replacement waits for the
// draw under way, and a draw never sees a target being replaced.
class ViewRenderTarget {
public:
    void Set(boost::intrusive_ptr<RenderTarget2D> target)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        drawn_.wait(lock, [this] { return !drawing_; });
        // The previous target is released outside the lock.
        std::swap(target_, target);
        lock.unlock();
    }

    // Runs draw with the current target (null when none) held for the whole draw.
    template <typename Drawing>
    void Draw(Drawing&& draw)
    {
        boost::intrusive_ptr<RenderTarget2D> target;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            drawing_ = true;
            target = target_;
        }
        draw(target.get());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            drawing_ = false;
        }
        drawn_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable drawn_;
    bool drawing_ = false;
    boost::intrusive_ptr<RenderTarget2D> target_;
};

} // namespace GPU
