// Screenshots of the magnifier window: the picture folder, the numbered file names, the
// screen capture and the BMP file.
#pragma once

#include <windows.h>

#include <functional>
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
  // Windows Vista and later, dwmapi's DwmGetWindowAttribute: with
  // DWMWA_EXTENDED_FRAME_BOUNDS, the rectangle the window is seen in, in physical pixels
  // whatever the thread's DPI context. Windows 10 and 11 give a sizeable window invisible
  // resize borders of about 7 pixels left, right and below, which GetWindowRect includes;
  // these bounds leave them out. It fails where desktop composition is off (Windows Vista
  // and 7 without it).
  HRESULT(WINAPI* dwm_get_window_attribute)(HWND window, DWORD attribute, void* value,
                                            DWORD size);
};
// This system's calls; SetThreadDpiAwarenessContext and
// LogicalToPhysicalPointForPerMonitorDPI are looked up at run time, DwmGetWindowAttribute
// in dwmapi.dll of the system folder.
const DpiFunctions& SystemDpiFunctions();

// Runs `capture` with the rectangle `window` is seen in on the screen, in physical pixels,
// at any display scaling and on any monitor: its extended frame bounds, or where the system
// gives none, its GetWindowRect rectangle through the first of `functions` that maps it.
// Where the system can, the thread is per-monitor aware from before the rectangle is read
// until `capture` returns, so that the rectangle, the display's device context and the
// copy are in the one space; its previous context is restored afterwards. Returns what
// `capture` returns; false, without running it, when the window has no rectangle.
bool CaptureWindowArea(HWND window, const std::function<bool(const RECT& area)>& capture,
                       const DpiFunctions& functions = SystemDpiFunctions());

// Copies the screen rectangle (left, top, width, height) as it is shown, whatever lies on
// top, into a bitmap and saves it as a BMP file in the screen's colour format. The file is
// created new: an existing file is never overwritten, and a failed save leaves no file.
// Returns whether the file was written.
bool CaptureScreenToBmp(int left, int top, int width, int height, const std::wstring& name);

// The middle-click screenshot: does nothing within a second of the last saved shot
// (`last_shot_tick`, GetTickCount); else saves the area of `window` (CaptureWindowArea) as
// the first free numbered file of `folder` and sets `last_shot_tick`. Returns the name
// written, or empty.
std::wstring TakeScreenshot(HWND window, const std::wstring& folder, DWORD& last_shot_tick,
                            const DpiFunctions& functions = SystemDpiFunctions());

}  // namespace panoptil
