#pragma once
// A bitmap held in its own memory device context, filled with a horizontal
// colour fade or a solid colour and then copied onto the screen with BitBlt.

#include "progress_bar/core/Fade.h"
#include "win32/ScopedWin32.h"

#include <windows.h>

#include <cstdint>
#include <string>

class clsBitmap {
  public:
    // Makes the memory device context, compatible with the screen.
    clsBitmap();
    // Puts the context's own bitmap back, then deletes the bitmap and the context.
    ~clsBitmap();
    clsBitmap(const clsBitmap&) = delete;
    clsBitmap& operator=(const clsBitmap&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    HDC DCHandle() const { return dcHandle_.get(); }
    // A bitmap is selected into a context and no Load has ever failed.
    bool IsValid() const;

    // A bitmap compatible with the screen, selected into DCHandle. Replaces
    // any bitmap held before. Sizes of 0 or less make no bitmap.
    void Create(int32_t lngWidth, int32_t lngHeight);
    // Loads a .bmp file as a device-dependent bitmap at its own size. A failure
    // sets LoadFailed for good, so IsValid stays false for this object.
    void Load(const std::wstring& strPath);

    // Left to right: column i has the colour FadeColumns gives it.
    void FillFade(ColorValue lngStartColor, ColorValue lngEndColor);
    void FillSolid(ColorValue lngColor);

    HBITMAP hBitmap() const { return hBitmap_.get(); }
    // What DCHandle held before hBitmap was selected; 0 when nothing is selected.
    HBITMAP hOldBitmap() const { return hOldBitmap_; }
    bool LoadFailed() const { return loadFailed_; }

  private:
    // Selects `bitmap` (owned from now on) into the context, keeping what it replaces.
    void Select(HBITMAP bitmap, int32_t width, int32_t height);
    // Restores the context's previous bitmap, then deletes ours.
    void Release();
    // Writes one colour value per pixel, rows top down, into the bitmap.
    void Write(const std::vector<ColorValue>& pixels);

    ScopedMemoryDC dcHandle_;
    ScopedBitmap hBitmap_;
    HBITMAP hOldBitmap_ = nullptr;
    bool loadFailed_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
};
