#include "Application/XevVisualSizer.h"

VisualSizer* XevVisualSizer::GetSizer(int kind)
{
    switch (kind) {
    case 0:
        return &image_;
    case 1:
    case 2:
        return &movie_;
    case 3:
        return &flash_;
    case 4:
        return &generator_;
    default:
        return nullptr;
    }
}
