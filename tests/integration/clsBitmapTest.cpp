#include "BarTestWindow.h"
#include "FileContent.h"
#include "LeakProbe.h"
#include "progress_bar/core/Fade.h"
#include "progress_bar/clsBitmap.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Writes a bottom-up 24-bit .bmp whose pixel (x, y) is Pattern(x, y).
COLORREF Pattern(int32_t x, int32_t y) {
    return RGB(x * 30, y * 80, 200 - x);
}

bool WriteBmp(const std::wstring& path, int32_t width, int32_t height) {
    const int32_t stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
    std::vector<BYTE> bytes(reinterpret_cast<BYTE*>(&file),
                            reinterpret_cast<BYTE*>(&file) + sizeof(file));
    bytes.insert(bytes.end(), reinterpret_cast<BYTE*>(&info),
                 reinterpret_cast<BYTE*>(&info) + sizeof(info));
    for (int32_t row = height - 1; row >= 0; --row) {
        for (int32_t x = 0; x < width; ++x) {
            const COLORREF c = Pattern(x, row);
            bytes.push_back(GetBValue(c));
            bytes.push_back(GetGValue(c));
            bytes.push_back(GetRValue(c));
        }
        bytes.resize(bytes.size() + static_cast<std::size_t>(stride - width * 3), 0);
    }
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

std::wstring TempPath(const std::wstring& name) {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

// The bitmap the context holds now.
HGDIOBJ Selected(const clsBitmap& bitmap) {
    return ::GetCurrentObject(bitmap.DCHandle(), OBJ_BITMAP);
}

TEST(clsBitmapTest, NewObjectHasAContextButNoBitmap) {
    clsBitmap bitmap;
    EXPECT_NE(bitmap.DCHandle(), nullptr);
    EXPECT_EQ(::GetObjectType(bitmap.DCHandle()), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_EQ(bitmap.hBitmap(), nullptr);
    EXPECT_EQ(bitmap.hOldBitmap(), nullptr);
    EXPECT_FALSE(bitmap.LoadFailed());
    EXPECT_FALSE(bitmap.IsValid());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
}

TEST(clsBitmapTest, CreateSelectsABitmapOfTheSizeAndFillSolidSetsEveryPixel) {
    const struct {
        int32_t Width, Height;
        COLORREF Color;
    } cases[] = {{1, 1, RGB(1, 2, 3)},
                 {3, 2, RGB(255, 0, 128)},
                 {205, 15, RGB(200, 200, 210)},
                 {64, 1, RGB(0, 0, 0)},
                 {1, 40, RGB(255, 255, 255)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
        clsBitmap bitmap;
        bitmap.Create(c.Width, c.Height);
        ASSERT_TRUE(bitmap.IsValid());
        EXPECT_EQ(bitmap.Width(), c.Width);
        EXPECT_EQ(bitmap.Height(), c.Height);
        EXPECT_EQ(Selected(bitmap), bitmap.hBitmap());
        BITMAP description{};
        ASSERT_EQ(::GetObjectW(bitmap.hBitmap(), sizeof(description), &description),
                  static_cast<int>(sizeof(description)));
        EXPECT_EQ(description.bmWidth, c.Width);
        EXPECT_EQ(description.bmHeight, c.Height);
        // Compatible with the screen, not with the memory context's 1 x 1 monochrome default.
        EXPECT_EQ(description.bmBitsPixel, ::GetDeviceCaps(ScopedGetDC(nullptr).get(), BITSPIXEL));

        bitmap.FillSolid(c.Color);
        EXPECT_EQ(FirstWrongPixel(bitmap.DCHandle(), c.Width, c.Height,
                                  [&](int32_t, int32_t) { return c.Color; }),
                  "");
    }
}

// The fill as defined pixel by pixel: SetPixelV of each column's colour into
// every row, drawn into a second bitmap of the same kind.
std::vector<COLORREF> FadeSetPixelByPixel(int32_t width, int32_t height, ColorValue start,
                                          ColorValue end) {
    clsBitmap reference;
    reference.Create(width, height);
    const std::vector<ColorValue> columns = FadeColumns(start, end, width);
    std::vector<COLORREF> pixels;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            ::SetPixelV(reference.DCHandle(), x, y, columns[static_cast<std::size_t>(x)]);
            pixels.push_back(::GetPixel(reference.DCHandle(), x, y));
        }
    }
    return pixels;
}

TEST(clsBitmapTest, FillFadeGivesEveryPixelItsColumnsColour) {
    const struct {
        int32_t Width, Height;
        ColorValue Start, End;
    } cases[] = {
        {205, 15, MakeColor(0, 0, 0), MakeColor(0, 120, 180)},
        {200, 3, MakeColor(0, 0, 0), MakeColor(0, 120, 180)},
        {1, 1, MakeColor(9, 8, 7), MakeColor(255, 255, 255)},
        {10, 2, MakeColor(0, 0, 0), MakeColor(45, 85, 165)},
        {256, 4, MakeColor(255, 255, 255), MakeColor(0, 0, 0)},
        {13, 7, MakeColor(250, 3, 128), MakeColor(3, 250, 129)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
        clsBitmap bitmap;
        bitmap.Create(c.Width, c.Height);
        bitmap.FillSolid(MakeColor(1, 2, 3)); // the fade must cover it all
        bitmap.FillFade(c.Start, c.End);
        const std::vector<ColorValue> columns = FadeColumns(c.Start, c.End, c.Width);
        EXPECT_EQ(FirstWrongPixel(
                      bitmap.DCHandle(), c.Width, c.Height,
                      [&](int32_t x, int32_t) { return columns[static_cast<std::size_t>(x)]; }),
                  "");
        const std::vector<COLORREF> reference =
            FadeSetPixelByPixel(c.Width, c.Height, c.Start, c.End);
        EXPECT_EQ(FirstWrongPixel(bitmap.DCHandle(), c.Width, c.Height,
                                  [&](int32_t x, int32_t y) {
                                      return reference[static_cast<std::size_t>(y * c.Width + x)];
                                  }),
                  "");
    }
}

TEST(clsBitmapTest, CreatingAgainReplacesTheBitmapAndKeepsTheContextsOwn) {
    clsBitmap bitmap;
    const HGDIOBJ original = Selected(bitmap);
    bitmap.Create(10, 10);
    const HBITMAP first = bitmap.hBitmap();
    EXPECT_EQ(bitmap.hOldBitmap(), original);

    bitmap.Create(20, 5);
    EXPECT_TRUE(bitmap.IsValid());
    EXPECT_EQ(bitmap.Width(), 20);
    EXPECT_EQ(bitmap.Height(), 5);
    EXPECT_EQ(bitmap.hOldBitmap(), original) << "the first bitmap was kept as the previous one";
    EXPECT_NE(bitmap.hBitmap(), first);
    EXPECT_EQ(Selected(bitmap), bitmap.hBitmap());
    EXPECT_EQ(::GetObjectType(first), 0u) << "the first bitmap still exists";

    // No size, no bitmap: the context gets its own back and nothing is valid.
    const HBITMAP second = bitmap.hBitmap();
    bitmap.Create(0, 5);
    EXPECT_FALSE(bitmap.IsValid());
    EXPECT_EQ(bitmap.hBitmap(), nullptr);
    EXPECT_EQ(bitmap.hOldBitmap(), nullptr);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(Selected(bitmap), original);
    EXPECT_EQ(::GetObjectType(second), 0u);
    bitmap.FillFade(MakeColor(0, 0, 0), MakeColor(255, 255, 255)); // draws nowhere, harmlessly
    bitmap.FillSolid(MakeColor(0, 0, 0));
}

TEST(clsBitmapTest, FailedLoadLeavesTheObjectInvalidForGood) {
    const std::wstring notABitmap = TempPath(L"tolvane bar not a bitmap.bmp");
    ASSERT_TRUE(WriteWholeFile(notABitmap, "hello, not a bitmap"));

    for (const std::wstring& path : {TempPath(L"tolvane bar missing\\nothing.bmp"), notABitmap}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        clsBitmap bitmap;
        bitmap.Load(path);
        EXPECT_TRUE(bitmap.LoadFailed());
        EXPECT_FALSE(bitmap.IsValid());
        EXPECT_EQ(bitmap.hBitmap(), nullptr);
        EXPECT_EQ(bitmap.hOldBitmap(), nullptr);

        // Nothing clears the failure, not even a bitmap made afterwards.
        bitmap.Create(4, 4);
        EXPECT_NE(bitmap.hBitmap(), nullptr);
        EXPECT_TRUE(bitmap.LoadFailed());
        EXPECT_FALSE(bitmap.IsValid());
    }
    ::DeleteFileW(notABitmap.c_str());
}

TEST(clsBitmapTest, LoadTakesSizeAndPixelsFromTheFile) {
    // The second name has characters that no ANSI code page holds.
    for (const std::wstring& name : {std::wstring(L"tolvane bar 7x3.bmp"),
                                     std::wstring(L"tolvane bar \u2764 \u4E2D\u6587 7x3.bmp")}) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        const std::wstring path = TempPath(name);
        ASSERT_TRUE(WriteBmp(path, 7, 3));
        clsBitmap bitmap;
        bitmap.Load(path);
        EXPECT_FALSE(bitmap.LoadFailed());
        ASSERT_TRUE(bitmap.IsValid());
        EXPECT_EQ(bitmap.Width(), 7);
        EXPECT_EQ(bitmap.Height(), 3);
        EXPECT_EQ(Selected(bitmap), bitmap.hBitmap());
        EXPECT_EQ(FirstWrongPixel(bitmap.DCHandle(), 7, 3, Pattern), "");
        ::DeleteFileW(path.c_str());
    }
}

TEST(clsBitmapTest, NoGdiObjectLeaksOverManyCycles) {
    const std::wstring path = TempPath(L"tolvane bar leak.bmp");
    ASSERT_TRUE(WriteBmp(path, 5, 4));
    const std::wstring missing = TempPath(L"tolvane bar missing.bmp");
    const auto cycle = [&](int i) {
        clsBitmap bitmap;
        bitmap.Create(205 + i % 3, 15);
        bitmap.FillFade(MakeColor(0, 0, 0), MakeColor(0, 120, 180));
        bitmap.FillSolid(MakeColor(200, 200, 210));
        bitmap.Create(17, 3); // replaces the first
        clsBitmap loaded;
        loaded.Load(i % 2 == 0 ? path : missing);
    };
    cycle(0); // lets GDI make whatever it keeps for good
    const int32_t before = FreeGdiSlots();
    for (int i = 0; i < 500; ++i) {
        cycle(i);
    }
    EXPECT_EQ(FreeGdiSlots(), before);

    // The probe does see a leak: one bitmap kept takes one slot.
    ScopedGetDC screen(nullptr);
    ScopedBitmap kept(::CreateCompatibleBitmap(screen.get(), 2, 2));
    EXPECT_EQ(FreeGdiSlots(), before - 1);
    ::DeleteFileW(path.c_str());
}

} // namespace
