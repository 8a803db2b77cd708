#include "progress_bar/clsBitmap.h"

#include <vector>

clsBitmap::clsBitmap() {
    ScopedGetDC screen(nullptr);
    dcHandle_.reset(::CreateCompatibleDC(screen.get()));
}

clsBitmap::~clsBitmap() {
    Release();
}

bool clsBitmap::IsValid() const {
    return hOldBitmap_ != nullptr && hBitmap_ && dcHandle_.get() != nullptr && !loadFailed_;
}

void clsBitmap::Release() {
    if (hOldBitmap_ != nullptr) {
        // A bitmap still selected into a context cannot be deleted.
        ::SelectObject(dcHandle_.get(), hOldBitmap_);
        hOldBitmap_ = nullptr;
    }
    hBitmap_.reset();
    width_ = 0;
    height_ = 0;
}

void clsBitmap::Select(HBITMAP bitmap, int32_t width, int32_t height) {
    hBitmap_.reset(bitmap);
    if (!hBitmap_ || dcHandle_.get() == nullptr) {
        return;
    }
    const HGDIOBJ previous = ::SelectObject(dcHandle_.get(), hBitmap_.get());
    if (previous == nullptr || previous == HGDI_ERROR) {
        hBitmap_.reset();
        return;
    }
    hOldBitmap_ = static_cast<HBITMAP>(previous);
    width_ = width;
    height_ = height;
}

void clsBitmap::Create(int32_t lngWidth, int32_t lngHeight) {
    Release();
    if (lngWidth <= 0 || lngHeight <= 0) {
        return;
    }
    ScopedGetDC screen(nullptr);
    Select(::CreateCompatibleBitmap(screen.get(), lngWidth, lngHeight), lngWidth, lngHeight);
}

void clsBitmap::Load(const std::wstring& strPath) {
    Release();
    // The wide call takes the path as it is; an ANSI path would lose every
    // character outside the user's code page.
    const HANDLE image =
        ::LoadImageW(nullptr, strPath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    BITMAP description{};
    if (image == nullptr ||
        ::GetObjectW(image, sizeof(description), &description) != sizeof(description)) {
        if (image != nullptr) {
            ::DeleteObject(image);
        }
        loadFailed_ = true;
        return;
    }
    Select(static_cast<HBITMAP>(image), description.bmWidth, description.bmHeight);
}

void clsBitmap::Write(const std::vector<ColorValue>& pixels) {
    BITMAP description{};
    ::GetObjectW(hBitmap_.get(), sizeof(description), &description);
    if (description.bmBitsPixel >= 24) {
        // One call instead of one per pixel. At 24 and 32 bits a pixel keeps
        // every colour exactly, so the result is what SetPixelV would give.
        std::vector<uint32_t> bits(pixels.size());
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // A 32-bit DIB pixel holds blue in the low byte, a colour value red.
            const ColorValue c = pixels[i];
            bits[i] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -height_; // rows top down, as `pixels` holds them
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        if (::SetDIBitsToDevice(dcHandle_.get(), 0, 0, static_cast<DWORD>(width_),
                                static_cast<DWORD>(height_), 0, 0, 0, static_cast<UINT>(height_),
                                bits.data(), &info, DIB_RGB_COLORS) == height_) {
            return;
        }
    }
    // Fewer bits per pixel map colours to the device's own; SetPixelV decides
    // that mapping, as the fills are defined.
    std::size_t next = 0;
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            ::SetPixelV(dcHandle_.get(), x, y, pixels[next++]);
        }
    }
}

void clsBitmap::FillFade(ColorValue lngStartColor, ColorValue lngEndColor) {
    if (!hBitmap_ || width_ <= 0) {
        return;
    }
    const std::vector<ColorValue> columns = FadeColumns(lngStartColor, lngEndColor, width_);
    std::vector<ColorValue> pixels;
    pixels.reserve(columns.size() * static_cast<std::size_t>(height_));
    for (int32_t y = 0; y < height_; ++y) {
        pixels.insert(pixels.end(), columns.begin(), columns.end());
    }
    Write(pixels);
}

void clsBitmap::FillSolid(ColorValue lngColor) {
    if (!hBitmap_) {
        return;
    }
    Write(std::vector<ColorValue>(
        static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), lngColor));
}
