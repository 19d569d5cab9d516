/*
 * Frees and allocates FFmpeg frames and names the decoder thread, so that the header can do with
 * AVFrame merely declared.
 */
#include "Services/VisualSources/MoviePlayers/FFMPEGDecodeAhead.h"

#include <pthread.h>

extern "C" {
#include <libavutil/frame.h>
}

void FFMPEGFrameFree::operator()(AVFrame* frame) const noexcept
{
    av_frame_free(&frame);
}

FFMPEGFramePtr MakeFFMPEGFrame()
{
    return FFMPEGFramePtr(av_frame_alloc());
}

void FFMPEGDecodeAheadThread::Name()
{
    pthread_setname_np(pthread_self(), "Movie decoder");
}
