// Screenshot names, the picture folder value, saves that never overwrite, and the area of
// the window a shot takes.
#include <gtest/gtest.h>

#include <windows.h>
#include <dwmapi.h>

#include <string>
#include <utility>
#include <vector>

#include "panoptil/screenshot.h"
#include "tools/systest/systest.h"

namespace panoptil {
namespace {

using systest::TempDir;

TEST(ShotNames, FirstFreeNumber) {
  struct Row {
    std::vector<std::wstring> present;
    std::wstring expected;
  } rows[] = {
      {{}, L"0.bmp"},
      {{L"0.bmp", L"1.bmp"}, L"2.bmp"},
      {{L"1.bmp"}, L"0.bmp"},
      {{L"0.bmp", L"2.bmp"}, L"1.bmp"},
      {{L"0.BMP"}, L"1.bmp"},  // names are compared as the file system does, without case
  };
  for (const Row& row : rows) {
    TempDir dir;
    for (const std::wstring& name : row.present) systest::WriteTextFile(dir.File(name), "x");
    std::wstring folder = dir.path() + L"\\";
    EXPECT_EQ(FirstFreeShotName(folder), folder + row.expected)
        << row.present.size() << " files present";
  }
}

TEST(ShotNames, AFolderOfTheNameTakesItToo) {
  TempDir dir;
  ASSERT_TRUE(CreateDirectoryW(dir.File(L"0.bmp").c_str(), nullptr));
  std::wstring folder = dir.path() + L"\\";
  EXPECT_EQ(FirstFreeShotName(folder), folder + L"1.bmp");
  RemoveDirectoryW(dir.File(L"0.bmp").c_str());
}

TEST(ShellFolder, MissingValueGivesTheRootOfTheDrive) {
  EXPECT_EQ(GetShellFolder(L"No Such Folder Value 4e1f"), L"\\");
}

TEST(ShellFolder, ReadsTheValueAndAddsABackslash) {
  std::wstring value = GetShellFolder(L"My Pictures");
  ASSERT_FALSE(value.empty());
  EXPECT_EQ(value.back(), L'\\');
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                          L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  wchar_t stored[MAX_PATH] = {};
  DWORD size = sizeof stored;
  LSTATUS status = RegQueryValueExW(key, L"My Pictures", nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(stored), &size);
  RegCloseKey(key);
  if (status == ERROR_SUCCESS) EXPECT_EQ(value, std::wstring(stored) + L"\\");
  else EXPECT_EQ(value, L"\\");
}

TEST(ShotSave, NeverOverwritesAnExistingFile) {
  TempDir dir;
  std::wstring name = dir.File(L"0.bmp");
  ASSERT_TRUE(systest::WriteTextFile(name, "keep me"));
  EXPECT_FALSE(CaptureScreenToBmp(0, 0, 16, 16, name));
  EXPECT_EQ(systest::ReadTextFile(name), "keep me");
}

TEST(ShotSave, MissingFolderLeavesNoFile) {
  TempDir dir;
  std::wstring name = dir.File(L"missing\\0.bmp");
  EXPECT_FALSE(CaptureScreenToBmp(0, 0, 16, 16, name));
  EXPECT_FALSE(systest::FileExists(name));
}

BOOL WINAPI EightPixelSquare(HWND, RECT* rect) {
  *rect = {0, 0, 8, 8};
  return TRUE;
}

TEST(ShotSave, OneSecondGuard) {
  TempDir dir;
  std::wstring folder = dir.path() + L"\\";
  const DpiFunctions square = {EightPixelSquare, nullptr, nullptr, nullptr, nullptr};
  const HWND window = HWND(1);
  DWORD last_tick = 0;
  ASSERT_EQ(TakeScreenshot(window, folder, last_tick, square), folder + L"0.bmp");
  DWORD first_tick = last_tick;
  EXPECT_NE(first_tick, 0u);
  // Within the second the click does nothing, the tick included.
  if (GetTickCount() - first_tick < 900) {
    EXPECT_EQ(TakeScreenshot(window, folder, last_tick, square), L"");
    EXPECT_EQ(last_tick, first_tick);
    EXPECT_FALSE(systest::FileExists(folder + L"1.bmp"));
  }
  last_tick = GetTickCount() - 1000;
  EXPECT_EQ(TakeScreenshot(window, folder, last_tick, square), folder + L"1.bmp");
}

// The display as Windows shows it to a program that is not DPI-aware, with stand-ins for
// the calls of DpiFunctions (Wine scales nothing and draws no invisible borders): each
// monitor is scaled down about its own top-left corner, a per-monitor aware thread sees
// physical pixels, and the window's frame bounds leave out its invisible borders.
struct ScaledMonitor {
  RECT physical;
  int percent;
};
struct ScaledDisplay {
  std::vector<ScaledMonitor> monitors;
  RECT window;  // physical, the invisible borders included
  RECT frame;   // physical, as it is seen
  DPI_AWARENESS_CONTEXT context = DPI_AWARENESS_CONTEXT_UNAWARE;
};
ScaledDisplay* g_display = nullptr;

const ScaledMonitor& WindowMonitor() {
  for (const ScaledMonitor& monitor : g_display->monitors) {
    const POINT corner = {g_display->window.left, g_display->window.top};
    if (PtInRect(&monitor.physical, corner)) return monitor;
  }
  return g_display->monitors.front();
}
// Physical to logical (`to_logical`) or back, about the window's monitor's corner.
LONG Scale(LONG value, LONG origin, bool to_logical) {
  const int percent = WindowMonitor().percent;
  return origin + (to_logical ? (value - origin) * 100 / percent : (value - origin) * percent / 100);
}
POINT ScalePoint(POINT point, bool to_logical) {
  const RECT& monitor = WindowMonitor().physical;
  return {Scale(point.x, monitor.left, to_logical), Scale(point.y, monitor.top, to_logical)};
}

BOOL WINAPI StandInGetWindowRect(HWND, RECT* rect) {
  *rect = g_display->window;
  if (g_display->context == DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE) return TRUE;
  const POINT top_left = ScalePoint({rect->left, rect->top}, true);
  const POINT bottom_right = ScalePoint({rect->right, rect->bottom}, true);
  *rect = {top_left.x, top_left.y, bottom_right.x, bottom_right.y};
  return TRUE;
}
DPI_AWARENESS_CONTEXT WINAPI StandInSetContext(DPI_AWARENESS_CONTEXT context) {
  std::swap(context, g_display->context);
  return context;
}
BOOL WINAPI StandInToPhysical(HWND, POINT* point) {
  *point = ScalePoint(*point, false);
  return TRUE;
}
// Windows 8.1 and later: the system-wide mapping maps nothing.
BOOL WINAPI StandInNoMapping(HWND, POINT*) { return TRUE; }
// The frame bounds, in physical pixels whatever the context; and where the desktop
// composition is off.
HRESULT WINAPI StandInFrameBounds(HWND, DWORD attribute, void* value, DWORD size) {
  if (attribute != DWMWA_EXTENDED_FRAME_BOUNDS || size != sizeof(RECT)) return E_INVALIDARG;
  *static_cast<RECT*>(value) = g_display->frame;
  return S_OK;
}
HRESULT WINAPI StandInNoComposition(HWND, DWORD, void*, DWORD) {
  return HRESULT(0x80263001);  // DWM_E_COMPOSITIONDISABLED
}
BOOL WINAPI StandInNoRectangle(HWND, RECT*) { return FALSE; }

std::string Text(const RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + " - " +
         std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

TEST(ShotArea, TheWindowInPhysicalPixelsAtAnyScalingOnAnyMonitor) {
  const RECT full_hd = {0, 0, 1920, 1080};
  struct Row {
    const char* name;
    std::vector<ScaledMonitor> monitors;
    RECT window;
  } rows[] = {
      {"100 %", {{full_hd, 100}}, {100, 40, 612, 464}},
      {"125 %", {{full_hd, 125}}, {125, 250, 765, 730}},
      {"150 %", {{{0, 0, 2880, 1620}, 150}}, {150, 300, 918, 876}},
      {"200 %", {{{0, 0, 3840, 2160}, 200}}, {200, 400, 1224, 1168}},
      {"right of the primary at 150 %",
       {{full_hd, 100}, {{1920, 0, 4480, 1440}, 150}},
       {2220, 150, 2988, 726}},
      {"left of the primary at 175 %",
       {{{0, 0, 2560, 1440}, 125}, {{-3360, -210, 0, 1680}, 175}},
       {-2660, 140, -1792, 1400}},
  };
  // Windows 10 1607 and later offer every call; 8.1 and early 10 no thread context; Vista
  // to 8 only the system-wide mapping, for one monitor (then the same about the corner).
  // The frame bounds come from the desktop window manager, which is missing where dwmapi
  // cannot be loaded and refuses them where the desktop composition is off.
  struct System {
    const char* name;
    DpiFunctions functions;
    bool frame_bounds;
  } systems[] = {
      {"10",
       {StandInGetWindowRect, StandInSetContext, StandInToPhysical, StandInNoMapping,
        StandInFrameBounds},
       true},
      {"10 without dwmapi",
       {StandInGetWindowRect, StandInSetContext, StandInToPhysical, StandInNoMapping, nullptr},
       false},
      {"8.1",
       {StandInGetWindowRect, nullptr, StandInToPhysical, StandInNoMapping, StandInFrameBounds},
       true},
      {"7", {StandInGetWindowRect, nullptr, nullptr, StandInToPhysical, StandInFrameBounds},
       true},
      {"7 without composition",
       {StandInGetWindowRect, nullptr, nullptr, StandInToPhysical, StandInNoComposition},
       false},
  };
  const HWND window = HWND(1);
  for (const Row& row : rows) {
    for (const System& system : systems) {
      const bool one_scaling = !system.functions.logical_to_physical_point_for_per_monitor_dpi;
      if (one_scaling && !system.frame_bounds && row.monitors.size() > 1) continue;
      // Invisible borders of 7 pixels at 100 %, left, right and below.
      const int border = 7 * row.monitors.front().percent / 100;
      const RECT frame = {row.window.left + border, row.window.top, row.window.right - border,
                          row.window.bottom - border};
      ScaledDisplay display = {row.monitors, row.window, frame};
      g_display = &display;
      RECT got = {};
      DPI_AWARENESS_CONTEXT while_capturing = nullptr;
      const bool captured = CaptureWindowArea(
          window,
          [&](const RECT& area) {
            got = area;
            while_capturing = display.context;
            return true;
          },
          system.functions);
      g_display = nullptr;
      const std::string where = std::string(row.name) + ", Windows " + system.name;
      EXPECT_TRUE(captured) << where;
      EXPECT_EQ(Text(got), Text(system.frame_bounds ? frame : row.window)) << where;
      // The capture itself runs per-monitor aware where the thread can be, and the thread
      // is as it was afterwards.
      EXPECT_EQ(while_capturing, system.functions.set_thread_dpi_awareness_context
                                     ? DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE
                                     : DPI_AWARENESS_CONTEXT_UNAWARE)
          << where;
      EXPECT_EQ(display.context, DPI_AWARENESS_CONTEXT_UNAWARE) << where;
    }
  }

  // A window with no rectangle at all: nothing is captured.
  ScaledDisplay display = {{{full_hd, 100}}, {}, {}};
  g_display = &display;
  const DpiFunctions none = {StandInNoRectangle, StandInSetContext, StandInToPhysical,
                             StandInNoMapping, StandInNoComposition};
  bool ran = false;
  EXPECT_FALSE(CaptureWindowArea(window, [&](const RECT&) { return ran = true; }, none));
  g_display = nullptr;
  EXPECT_FALSE(ran);
  EXPECT_EQ(display.context, DPI_AWARENESS_CONTEXT_UNAWARE);
}

}  // namespace
}  // namespace panoptil
