/*
 * Keeps in a thread-local pointer which context each thread has current, so that a repeated
 * MakeCurrent skips the platform call and the last Unlock releases the context.
 */
#include "Renderer/platform_specific/OGL/GLContext.h"

namespace GPU_OLD {

namespace {
thread_local GLContext* currentContext = nullptr;
}

void GLContext::Lock()
{
    mutex_.lock();
    ++depth_;
}

void GLContext::Unlock()
{
    // Released while the mutex is still held, because a context can be current on only one thread
    // and the next owner may bind it at once.
    if (--depth_ == 0 && currentContext == this) {
        DoReleaseCurrent();
        currentContext = nullptr;
    }
    mutex_.unlock();
}

bool GLContext::MakeCurrent()
{
    if (currentContext == this) {
        return true;
    }
    if (!DoMakeCurrent()) {
        return false;
    }
    currentContext = this;
    return true;
}

GLContext* GLContext::Current() noexcept
{
    return currentContext;
}

void GLContext::ReleaseCurrent()
{
    if (currentContext != nullptr) {
        currentContext->DoReleaseCurrent();
        currentContext = nullptr;
    }
}

ScopedCurrentContext::ScopedCurrentContext(GLContext* context)
    : context_(context)
    , previous_(GLContext::Current())
{
    if (context_ == nullptr) {
        return;
    }
    context_->Lock();
    current_ = context_->MakeCurrent();
}

ScopedCurrentContext::~ScopedCurrentContext()
{
    if (context_ == nullptr) {
        return;
    }
    // Must precede Unlock: the thread-local pointer then names the previous context, so Unlock
    // does not unbind it.
    if (previous_ != nullptr && previous_ != context_) {
        // The previous context is still locked by this thread.
        previous_->MakeCurrent();
    }
    context_->Unlock();
}

} // namespace GPU_OLD
