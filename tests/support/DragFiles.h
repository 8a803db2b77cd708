#pragma once
// A real X drag and drop onto the screen, made by drag_files.py: a small GTK
// window offers the files as text/uri-list (or only plain text) and xdotool
// drags them to the point. Wine starts the Unix script for us; it does not
// hand back a Unix program's exit code, so the script writes its outcome to a
// file, which is waited for here.

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

enum class DragOutcome {
    Accepted, // the window under the point took the drop
    Refused,  // a drop-aware window was there but did not take it
    NoTarget, // nothing under the point takes drops
    Error,    // the drag could not be made; Note says why
};

// Names the outcome in test failures.
std::ostream& operator<<(std::ostream& out, DragOutcome outcome);

struct DragResult {
    DragOutcome Outcome = DragOutcome::Error;
    std::string Note;
    std::string Describe() const;
};

// How long the drag waits over the target for it to take the drop before it
// lets go anyway. A drop that should be taken is let go as soon as the target
// takes it; one that should be refused waits the short time, and a target too
// slow to answer in it only makes the refusal easier to pass.
constexpr DWORD kHoverForAcceptMs = 15000;
constexpr DWORD kHoverForRefusalMs = 1500;

// Drags the files (Windows paths) to the screen point. The helper's result
// and log files go into `workFolder`.
DragResult DragFilesTo(POINT target, const std::vector<std::wstring>& files,
                       const std::wstring& workFolder, DWORD hoverMs = kHoverForAcceptMs);
// Drags a text that offers no file list, only text/plain.
DragResult DragTextTo(POINT target, const std::string& text, const std::wstring& workFolder,
                      DWORD hoverMs = kHoverForAcceptMs);
