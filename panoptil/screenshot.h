// Screenshots of the magnifier window: the picture folder, the numbered file names, the
// screen capture and the BMP file.
#pragma once

#include <windows.h>

#include <string>

namespace panoptil {

// The value `value_name` under HKEY_CURRENT_USER "Software\Microsoft\Windows\CurrentVersion
// \Explorer\Shell Folders" followed by "\"; a missing value reads as empty (giving "\").
// When the key cannot be opened (it is never created): an empty string.
std::wstring GetShellFolder(const wchar_t* value_name);

// The first "<folder>N.bmp", N = 0, 1, 2, ..., for which nothing exists yet.
std::wstring FirstFreeShotName(const std::wstring& folder);

// The calls that give a window's rectangle in physical pixels, the screen's own, which a
// capture from the display reads. The magnifier is not DPI-aware: at a display scaling of
// 125 % and more Windows gives it, GetWindowRect included, coordinates scaled down to its
// 96 dots per inch, and a capture of those would hold a smaller area above and left of
// the window. Each call is null where the system lacks it.
struct DpiFunctions {
  BOOL(WINAPI* get_window_rect)(HWND window, RECT* rect);
  // Windows 10 version 1607 and later: the thread's DPI context; in a per-monitor aware
  // one, window rectangles are in physical pixels.
  DPI_AWARENESS_CONTEXT(WINAPI* set_thread_dpi_awareness_context)(DPI_AWARENESS_CONTEXT context);
  // Windows 8.1 and later: a point of the window, logical to physical on its monitor.
  BOOL(WINAPI* logical_to_physical_point_for_per_monitor_dpi)(HWND window, POINT* point);
  // Windows Vista and later: the same for the system's one scaling (on Windows 8.1 and
  // later it maps nothing).
  BOOL(WINAPI* logical_to_physical_point)(HWND window, POINT* point);
};
// This system's calls; SetThreadDpiAwarenessContext and
// LogicalToPhysicalPointForPerMonitorDPI are looked up at run time.
const DpiFunctions& SystemDpiFunctions();

// The rectangle `window` covers on the screen in physical pixels, at any display scaling
// and on any monitor, through the first of `functions` that the system offers; without
// any, its rectangle as GetWindowRect gives it.
RECT PhysicalWindowRect(HWND window, const DpiFunctions& functions = SystemDpiFunctions());

// Copies the screen rectangle (left, top, width, height) as it is shown, whatever lies on
// top, into a bitmap and saves it as a BMP file in the screen's colour format. The file is
// created new: an existing file is never overwritten, and a failed save leaves no file.
// Returns whether the file was written.
bool CaptureScreenToBmp(int left, int top, int width, int height, const std::wstring& name);

// The middle-click screenshot: does nothing within a second of the last saved shot
// (`last_shot_tick`, GetTickCount); else saves `window_rect` (the window's rectangle in
// physical pixels, PhysicalWindowRect) as the first free numbered file of `folder` and sets
// `last_shot_tick`. Returns the name written, or empty.
std::wstring TakeScreenshot(const RECT& window_rect, const std::wstring& folder,
                            DWORD& last_shot_tick);

}  // namespace panoptil
