#pragma once

#include <cstdlib>
#include <filesystem>

#include <QImage>
#include <gtest/gtest.h>

#include "ZelTest/WindowScreenshot.h"

// Keeps the window's picture under that name in the folder
// ZEL_MIROVANE_SCREENSHOTS names (the pictures in docs/ are made so).
inline void KeepScreenshot(const ZelTest::CapturedWindow& shot, const char* name)
{
    const char* folder = std::getenv("ZEL_MIROVANE_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') {
        return;
    }
    QImage image(shot.width, shot.height, QImage::Format_RGB32);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const ZelTest::Bgra& pixel = shot.At(x, y);
            image.setPixel(x, y, qRgb(pixel.r, pixel.g, pixel.b));
        }
    }
    EXPECT_TRUE(image.save(QString::fromStdString((std::filesystem::path(folder) / name).string()), "PNG"));
}
