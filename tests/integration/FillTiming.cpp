// Prints how long the bar's set-up takes (both bitmaps made and filled, the
// image drawn and shown) on a 205 x 15 bar, and the fills on their own, next
// to a fill that sets one pixel at a time for comparison. Nothing is judged.

#include "BarTestWindow.h"
#include "progress_bar/core/Fade.h"
#include "progress_bar/ProgressBar.h"
#include "progress_bar/clsBitmap.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double Milliseconds(const std::function<void()>& work) {
    LARGE_INTEGER frequency, start, end;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    work();
    ::QueryPerformanceCounter(&end);
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

void Report(const char* what, const std::function<void()>& work, int runs) {
    const double first = Milliseconds(work);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(Milliseconds(work));
    }
    std::sort(times.begin(), times.end());
    std::printf("%-44s first %7.3f ms, median %7.3f ms, best %7.3f ms (%d runs)\n", what, first,
                times[times.size() / 2], times.front(), runs);
}

} // namespace

int main() {
    constexpr int32_t width = 205;
    constexpr int32_t height = 15;
    BarTestWindow window(width, height);
    ProgressBar bar;
    Report(
        "SetUp (two fills, image, refresh)", [&] { bar.SetUp(window.Picture()); }, 200);
    Report(
        "SetProgress(0.5) with refresh", [&] { bar.SetProgress(0.5); }, 200);

    clsBitmap bitmap;
    bitmap.Create(width, height);
    Report(
        "clsBitmap::FillFade", [&] { bitmap.FillFade(kBarFadeStart, kBarFadeEnd); }, 200);
    Report(
        "clsBitmap::FillSolid", [&] { bitmap.FillSolid(kBarRemainingColor); }, 200);
    Report(
        "fade by SetPixelV, one pixel at a time",
        [&] {
            const std::vector<ColorValue> columns = FadeColumns(kBarFadeStart, kBarFadeEnd, width);
            for (int32_t y = 0; y < height; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    ::SetPixelV(bitmap.DCHandle(), x, y, columns[static_cast<std::size_t>(x)]);
                }
            }
        },
        200);
    return 0;
}
