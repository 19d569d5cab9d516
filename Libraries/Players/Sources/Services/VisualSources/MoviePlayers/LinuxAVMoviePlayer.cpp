#include "Services/VisualSources/MoviePlayers/LinuxAVMoviePlayer.h"

bool LinuxAVMoviePlayer::SetRenderer(GPU_OLD::Renderer* renderer)
{
    renderer_ = renderer;
    return true;
}

void LinuxAVMoviePlayer::SetSharedContext(GPU_OLD::GLContext* context)
{
    sharedContext_ = context;
}

void LinuxAVMoviePlayer::ClearRenderer()
{
    renderer_ = nullptr;
    sharedContext_ = nullptr;
}
