#include "progress_bar/ProgressBar.h"

#include "progress_bar/BarAccessible.h"
#include "progress_bar/core/BarValue.h"
#include "win32/WindowHelpers.h"

#include <algorithm>

const wchar_t kProgressBarClass[] = L"TolvaneDropProgressBar";

const ColorValue kBarFadeStart = MakeColor(0, 0, 0);
const ColorValue kBarFadeEnd = MakeColor(0, 120, 180);
const ColorValue kBarRemainingColor = MakeColor(200, 200, 210);

namespace {

// The control's extra bytes hold the ProgressBar that draws it, or 0.
constexpr int kBarSlot = 0;

} // namespace

bool RegisterProgressBarClass(HINSTANCE instance) {
    // No background brush: every pixel comes from the persistent image.
    return RegisterWindowClass(instance, kProgressBarClass, &ProgressBar::WindowProc, nullptr,
                               sizeof(LONG_PTR));
}

LRESULT CALLBACK ProgressBar::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* bar = reinterpret_cast<ProgressBar*>(::GetWindowLongPtrW(window, kBarSlot));
    switch (message) {
    case WM_ERASEBKGND:
        // WM_PAINT covers every pixel; erasing first would only flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        const HDC dc = ::BeginPaint(window, &paint);
        if (dc != nullptr) {
            if (bar != nullptr) {
                bar->Paint(dc, paint.rcPaint);
            } else {
                ::FillRect(dc, &paint.rcPaint, ::GetSysColorBrush(COLOR_BTNFACE));
            }
        }
        ::EndPaint(window, &paint);
        return 0;
    }
    case WM_PRINTCLIENT: {
        // Lets PrintWindow and WM_PRINT capture the bar.
        RECT client{};
        ::GetClientRect(window, &client);
        const HDC dc = reinterpret_cast<HDC>(wParam);
        if (bar != nullptr) {
            bar->Paint(dc, client);
        } else {
            ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
        }
        return 0;
    }
    case WM_GETOBJECT:
        if (const LRESULT object = AnswerBarObject(window, wParam, lParam)) {
            return object;
        }
        break;
    case WM_NCDESTROY:
        if (bar != nullptr) {
            bar->picture_ = nullptr;
            ::SetWindowLongPtrW(window, kBarSlot, 0);
        }
        break;
    default:
        break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void ProgressBar::Paint(HDC dc, const RECT& area) const {
    if (image_.IsValid()) {
        ::BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 image_.DCHandle(), area.left, area.top, SRCCOPY);
    }
    // A control grown since SetUp shows the dialog colour beyond the image.
    const int saved = ::SaveDC(dc);
    if (image_.IsValid()) {
        ::ExcludeClipRect(dc, 0, 0, image_.Width(), image_.Height());
    }
    ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_BTNFACE));
    ::RestoreDC(dc, saved);
}

ProgressBar::~ProgressBar() {
    Detach();
}

void ProgressBar::Detach() {
    if (picture_ != nullptr && ::IsWindow(picture_) &&
        ::GetWindowLongPtrW(picture_, kBarSlot) == reinterpret_cast<LONG_PTR>(this)) {
        ::SetWindowLongPtrW(picture_, kBarSlot, 0);
        ::InvalidateRect(picture_, nullptr, FALSE);
    }
    picture_ = nullptr;
}

void ProgressBar::SetUp(HWND picture) {
    if (picture != picture_) {
        Detach();
    }
    picture_ = picture;
    RECT client{};
    ::GetClientRect(picture, &client);
    barWidth_ = client.right - client.left;
    barHeight_ = client.bottom - client.top;

    barDone_.Create(barWidth_, barHeight_);
    barDone_.FillFade(kBarFadeStart, kBarFadeEnd);
    barRemaining_.Create(barWidth_, barHeight_);
    barRemaining_.FillSolid(kBarRemainingColor);
    image_.Create(barWidth_, barHeight_);
    imageDone_ = -1; // the new image holds nothing yet

    ::SetWindowLongPtrW(picture, kBarSlot, reinterpret_cast<LONG_PTR>(this));
    SetProgress(fraction_);
}

double ProgressBar::FractionShownBy(HWND picture) {
    const auto* bar = reinterpret_cast<const ProgressBar*>(::GetWindowLongPtrW(picture, kBarSlot));
    return bar != nullptr ? bar->fraction_ : 0.0;
}

void ProgressBar::Draw(double fraction, bool refreshNow) {
    const bool valueChanges = WholePercent(fraction) != WholePercent(fraction_);
    fraction_ = fraction;
    if (image_.IsValid() && barDone_.IsValid() && barRemaining_.IsValid()) {
        const int32_t done = DoneColumns(barWidth_, fraction);
        if (imageDone_ < 0) {
            ::BitBlt(image_.DCHandle(), 0, 0, done, barHeight_, barDone_.DCHandle(), 0, 0, SRCCOPY);
            ::BitBlt(image_.DCHandle(), done, 0, barWidth_ - done, barHeight_,
                     barRemaining_.DCHandle(), done, 0, SRCCOPY);
            Unshown(0, barWidth_);
        } else if (done != imageDone_) {
            // Only the columns between the old edge and the new one change:
            // under Wine a whole bar's copy and repaint costs several times more.
            const int32_t from = std::min(done, imageDone_);
            const int32_t to = std::max(done, imageDone_);
            const clsBitmap& part = done > imageDone_ ? barDone_ : barRemaining_;
            ::BitBlt(image_.DCHandle(), from, 0, to - from, barHeight_, part.DCHandle(), from, 0,
                     SRCCOPY);
            Unshown(from, to);
        }
        imageDone_ = done;
    }
    if (refreshNow && unshownTo_ > unshownFrom_ && picture_ != nullptr) {
        const RECT changed{unshownFrom_, 0, unshownTo_, barHeight_};
        unshownFrom_ = unshownTo_ = 0;
        ::InvalidateRect(picture_, &changed, FALSE);
        ::UpdateWindow(picture_);
    }
    if (valueChanges && picture_ != nullptr) {
        NotifyBarValueChanged(picture_);
    }
}

void ProgressBar::Unshown(int32_t from, int32_t to) {
    if (unshownTo_ <= unshownFrom_) {
        unshownFrom_ = from;
        unshownTo_ = to;
    } else {
        unshownFrom_ = std::min(unshownFrom_, from);
        unshownTo_ = std::max(unshownTo_, to);
    }
}

void ProgressBar::Refresh() {
    if (picture_ != nullptr) {
        unshownFrom_ = unshownTo_ = 0;
        ::InvalidateRect(picture_, nullptr, FALSE);
        ::UpdateWindow(picture_);
    }
}
