#pragma once
// Pixels read back from what GDI drew: a top-down 32-bit bitmap of our own,
// drawn into and read as COLORREF values. GetPixel on the screen answers 0
// under Wine 8, and a control's own drawing is best read off the screen.

#include "win32/ScopedWin32.h"

#include <windows.h>

#include <cstdint>
#include <vector>

// An image as COLORREF values row by row.
struct ScreenImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<COLORREF> Pixels;
    COLORREF At(int32_t x, int32_t y) const {
        return Pixels[static_cast<std::size_t>(y * Width + x)];
    }
};

// What `draw` paints into a bitmap of `width` × `height` compatible with
// `reference`, with (0, 0) at the top left.
template <typename Draw>
ScreenImage DrawnImage(HDC reference, int32_t width, int32_t height, Draw draw) {
    ScreenImage image;
    image.Width = width;
    image.Height = height;
    if (width <= 0 || height <= 0) {
        return image;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const ScopedMemoryDC memory(::CreateCompatibleDC(reference));
    void* bits = nullptr;
    const ScopedBitmap bitmap(
        ::CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const ScopedSelectObject selected(memory.get(), bitmap.get());
    draw(memory.get());
    ::GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    image.Pixels.reserve(static_cast<std::size_t>(width * height));
    for (int32_t i = 0; i < width * height; ++i) {
        const uint32_t bgra = pixels[i];
        image.Pixels.push_back(RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF));
    }
    return image;
}
