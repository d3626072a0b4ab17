// The emulator link against real windows: the 15-character caption test, enumeration at
// start-up, attaching under the pointer, hiding (off every monitor of a layout) and
// restoring the emulator window, and the frame rectangles of every offset and border trim
// checked in the copied pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "viewer/emulator.h"
#include "tools/systest/frame_pixels.h"
#include "classlib/sysutils.h"
#include "tools/systest/systest.h"

using namespace systest;
using viewer::EmulatorAttachment;

namespace {

LRESULT CALLBACK PlainProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, msg, wparam, lparam);
}

// A top-level window of this process with a caption, destroyed with the object.
class CaptionWindow {
 public:
  explicit CaptionWindow(const wchar_t* caption) {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = PlainProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"CaptionTestWindow";
    RegisterClassW(&window_class);
    window_ = CreateWindowExW(0, L"CaptionTestWindow", caption, WS_POPUP, 0, 0, 10, 10,
                              nullptr, nullptr, window_class.hInstance, nullptr);
  }
  ~CaptionWindow() { DestroyWindow(window_); }
  HWND handle() const { return window_; }

 private:
  HWND window_;
};

StandinOptions StandinAt(int x, int y) {
  StandinOptions options;
  options.x = x;
  options.y = y;
  return options;
}

// Pixels of a class-library bitmap, 0x00RRGGBB.
Pixels ReadBitmap(classlib::TBitmap& bitmap) {
  RECT whole = {0, 0, bitmap.Width(), bitmap.Height()};
  return CaptureDC(bitmap.Canvas().Handle(), whole);
}

}  // namespace

TEST(EmulatorCaption, MatchesTheFirstFifteenCharactersExactly) {
  struct Row { const wchar_t* caption; bool matches; };
  const Row rows[] = {
      {L"No$gba Emulator", true},          {L"No$gba Emulator - game.nds", true},
      {L"No$gba Emulator1234567890", true}, {L"No$gba Emulato", false},
      {L"", false},                         {L"no$gba Emulator", false},
      {L"No$gba  Emulator", false},         {L" No$gba Emulator", false},
      {L"No$gba Emulatorx", true},
  };
  EmulatorAttachment attachment;
  attachment.AllocateCaptionBuffer();
  for (const Row& row : rows) {
    CaptionWindow window(row.caption);
    ASSERT_TRUE(window.handle());
    EXPECT_EQ(attachment.MatchesEmulatorCaption(window.handle()), row.matches)
        << "caption \"" << classlib::WideToAnsi(row.caption) << "\"";
    EXPECT_LE(std::strlen(attachment.CaptionBuffer.get()), 15u);
  }
  HWND gone = CaptionWindow(L"No$gba Emulator").handle();
  EXPECT_FALSE(attachment.MatchesEmulatorCaption(gone)) << "a destroyed window reads as empty";
}

TEST(EmulatorAttachment, EnumerationAtStartUpTakesTheFirstMatchingWindow) {
  TempDir dir;
  CaptionWindow decoy(L"No$gba Emulato");
  Standin emulator = Standin::Start(dir, StandinAt(1100, 40));
  ASSERT_TRUE(emulator.window());
  EmulatorAttachment attachment;
  attachment.AllocateCaptionBuffer();
  attachment.FindRunningEmulator();
  EXPECT_EQ(attachment.EmulatorWindow, emulator.window());
  EXPECT_FALSE(attachment.Attached);
}

TEST(EmulatorAttachment, AttachesToTheMainWindowUnderThePointerOnly) {
  TempDir dir;
  Standin emulator = Standin::Start(dir, StandinAt(1100, 40));
  ASSERT_TRUE(emulator.window());
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(emulator.window()); }));
  RECT client = ClientScreenRect(emulator.window());
  EmulatorAttachment attachment;
  attachment.BindCanvasToScreen();
  attachment.AllocateCaptionBuffer();

  MovePointer(300, 900);  // the empty desktop
  attachment.AttachToEmulator(false);
  EXPECT_FALSE(attachment.Attached);
  MovePointer(client.left + 100, client.top + 300);  // the touch child
  attachment.AttachToEmulator(false);
  EXPECT_FALSE(attachment.Attached) << "a child window is not the emulator";
  EXPECT_EQ(GetParent(attachment.CandidateWindow), emulator.window());
  MovePointer(client.left + 100, client.top + 100);  // the main window itself
  attachment.AttachToEmulator(false);
  ASSERT_TRUE(attachment.Attached);
  EXPECT_EQ(attachment.EmulatorWindow, emulator.window());
  EXPECT_EQ(WindowClass(attachment.TouchWindow), L"No$touchClass");
  EXPECT_EQ(WindowClass(attachment.KeyWindow), L"Static");
  EXPECT_EQ(GetParent(attachment.KeyWindow), emulator.window());
  EXPECT_EQ(WindowFromDC(attachment.EmulatorCanvas->Handle()), emulator.window());
  EXPECT_FALSE(attachment.EmulatorHidden);
}

// Whether the emulator shows or was minimised (by the minimise button's way, the only one
// under Wine that hides what it owns too) when the viewer attaches and hides it, the
// restore gives it back on the screen, at its place before the minimise.
TEST(EmulatorAttachment, HideMovesTheEmulatorOffScreenAndRestorePutsItBack) {
  for (bool minimised : {false, true}) {
    SCOPED_TRACE(minimised ? "minimised before the attachment" : "shown");
    TempDir dir;
    Standin emulator = Standin::Start(dir, StandinAt(1100, 40));
    HWND window = emulator.window();
    ASSERT_TRUE(window);
    const LONG original_ex_style = GetWindowLongW(window, GWL_EXSTYLE);
    const RECT original = WindowRect(window);
    if (minimised) {
      ASSERT_TRUE(BringToFront(window));
      SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      ASSERT_TRUE(WaitUntil([&] { return IsIconic(window) != FALSE; }));
    }
    EmulatorAttachment attachment;
    attachment.AllocateCaptionBuffer();
    attachment.HideEmulatorWindow();
    EXPECT_FALSE(attachment.EmulatorHidden) << "nothing to hide before attaching";

    attachment.FindRunningEmulator();
    attachment.AttachToEmulator(true);  // the hide setting is on at attach
    ASSERT_TRUE(attachment.EmulatorHidden);
    EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE), WS_EX_LAYERED | WS_EX_TOOLWINDOW);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(window, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 255);
    EXPECT_TRUE(flags & LWA_ALPHA);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(IsIconic(window));
    RECT hidden = WindowRect(window);
    EXPECT_EQ(hidden.left, -288);
    EXPECT_EQ(hidden.top, 0);
    EXPECT_EQ(hidden.right - hidden.left, original.right - original.left);

    // Hiding again saves nothing new: the restore still puts back the first state.
    attachment.HideEmulatorWindow();
    attachment.RestoreEmulatorWindow();
    EXPECT_FALSE(attachment.EmulatorHidden);
    EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE), original_ex_style);
    RECT restored = WindowRect(window);
    EXPECT_EQ(std::vector<LONG>({restored.left, restored.top}),
              std::vector<LONG>({original.left, original.top}));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(IsIconic(window));

    // A second restore does nothing.
    SetWindowPos(window, nullptr, 1000, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    attachment.RestoreEmulatorWindow();
    EXPECT_EQ(WindowRect(window).left, 1000);
  }
}

namespace {

// What an emulator window of this process went through, in order: "hide" and "show" (its
// visibility changed), "style" (its extended style), "move" (its place), "activate".
std::vector<std::string> window_events;

LRESULT CALLBACK RecordingProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  const auto* position = reinterpret_cast<const WINDOWPOS*>(lparam);
  switch (msg) {
    case WM_SHOWWINDOW: window_events.push_back(wparam ? "show" : "hide"); break;
    case WM_STYLECHANGED:
      if (int(wparam) == GWL_EXSTYLE) window_events.push_back("style");
      break;
    case WM_WINDOWPOSCHANGED:
      if (!(position->flags & SWP_NOMOVE)) window_events.push_back("move");
      break;
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) window_events.push_back("activate");
      break;
    default: break;
  }
  return DefWindowProcW(window, msg, wparam, lparam);
}

}  // namespace

// The restore hides the emulator before it puts back its extended style and place, and
// shows it last, without the activation: Windows' task bar notices the style only on a
// window hidden and shown around the change (its button, which Wine's desktop does not
// show). The emulator is a window of this process here, so that every message it gets
// while the restore's calls run comes in order.
TEST(EmulatorAttachment, TheRestoreHidesTheEmulatorAroundItsStyleChange) {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = RecordingProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"RecordingEmulator";
  RegisterClassW(&window_class);
  const HWND window = CreateWindowExW(WS_EX_APPWINDOW, L"RecordingEmulator", L"No$gba Emulator",
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU, 900, 100, 300, 200,
                                      nullptr, nullptr, window_class.hInstance, nullptr);
  ASSERT_TRUE(window);
  ShowWindow(window, SW_SHOWNORMAL);
  const LONG original_ex_style = GetWindowLongW(window, GWL_EXSTYLE);
  CaptionWindow other(L"the viewer");
  ShowWindow(other.handle(), SW_SHOWNORMAL);
  EmulatorAttachment attachment;
  attachment.EmulatorWindow = window;
  attachment.Attached = true;
  attachment.HideEmulatorWindow();
  ASSERT_TRUE(attachment.EmulatorHidden);
  SetActiveWindow(other.handle());  // the viewer is active when it gives the emulator back
  window_events.clear();
  attachment.RestoreEmulatorWindow();
  EXPECT_EQ(window_events, std::vector<std::string>({"hide", "style", "move", "show"}));
  EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE), original_ex_style);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(WindowRect(window).left, 900);
  DestroyWindow(window);
}

// Hidden means off every monitor: 288 pixels left of the leftmost one, at y 0, whatever
// the layout; the restore puts the emulator back. The test desktops show one monitor only,
// so each layout is given through the attachment's VirtualScreenLeft as Windows reports it
// (the left edge of the monitors' union); the first and the third keep today's x -288.
// In the last row a monitor is added left of the leftmost while the emulator is hidden (a
// laptop docked): the display change places the emulator again, off the new monitor too.
TEST(EmulatorAttachment, HiddenOffEveryMonitorOfTheLayoutAndBackAtTheRestore) {
  struct Row {
    const char* layout;
    std::vector<RECT> monitors;
    std::vector<RECT> added = {};  // while hidden, with a display change
  };
  const RECT primary = {0, 0, 1920, 1080};
  const Row rows[] = {{"one monitor", {primary}},
                      {"one left of the primary", {primary, {-1920, 0, 0, 1080}}},
                      {"one above it", {primary, {0, -1080, 1920, 0}}},
                      {"one left and lower", {primary, {-1280, 400, 0, 1424}}},
                      {"one added left while hidden", {primary}, {{-1920, 0, 0, 1080}}}};
  TempDir dir;
  Standin emulator = Standin::Start(dir, StandinAt(1100, 40));
  HWND window = emulator.window();
  ASSERT_TRUE(window);
  const RECT original = WindowRect(window);
  EmulatorAttachment attachment;
  attachment.AllocateCaptionBuffer();
  attachment.FindRunningEmulator();
  attachment.AttachToEmulator(false);
  ASSERT_TRUE(attachment.Attached);
  std::vector<RECT> monitors;
  attachment.VirtualScreenLeft = [&monitors] {
    LONG leftmost = 0;
    for (const RECT& monitor : monitors) leftmost = std::min(leftmost, monitor.left);
    return int(leftmost);
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.layout);
    monitors = row.monitors;
    attachment.HideEmulatorWindow();
    if (!row.added.empty()) {
      monitors.insert(monitors.end(), row.added.begin(), row.added.end());
      attachment.DisplayChanged();
    }
    const LONG leftmost = attachment.VirtualScreenLeft();
    const RECT hidden = WindowRect(window);
    EXPECT_EQ(std::vector<LONG>({hidden.left, hidden.top}), std::vector<LONG>({leftmost - 288, 0}));
    for (const RECT& monitor : monitors) {
      RECT shown;
      EXPECT_FALSE(IntersectRect(&shown, &hidden, &monitor))
          << "seen on the monitor at " << monitor.left << "," << monitor.top;
    }
    attachment.RestoreEmulatorWindow();
    const RECT restored = WindowRect(window);
    EXPECT_EQ(std::vector<LONG>({restored.left, restored.top}),
              std::vector<LONG>({original.left, original.top}));
  }
}

TEST(FrameRects, EveryOffsetAndBorderTrimSelectsItsEmulatorPixels) {
  TempDir dir;
  Standin emulator = Standin::Start(dir, StandinAt(1100, 40));
  ASSERT_TRUE(emulator.window());
  CaptureWhenPainted(emulator.window());
  EmulatorAttachment attachment;
  attachment.AllocateCaptionBuffer();
  attachment.FindRunningEmulator();
  attachment.AttachToEmulator(false);
  ASSERT_TRUE(attachment.Attached);
  struct Row { int offset; int trim; bool second; const char* what; };
  const Row rows[] = {{1, 0, false, "touch screen, start-up"}, {1, 7, false, "touch, trimmed"},
                      {0, 0, false, "touch after DoubleScr"},  {0, 7, false, "touch, trimmed"},
                      {-200, 0, false, "top screen"},          {-200, 7, false, "top, trimmed"},
                      {-202, 0, true, "second window"},        {-202, 7, true, "second, trimmed"}};
  for (const Row& row : rows) {
    RECT frame = row.second ? viewer::SecondFrameRect(row.offset, row.trim)
                            : viewer::MainFrameRect(row.offset, row.trim);
    classlib::TBitmap bitmap(512, 384);
    bitmap.Canvas().CopyRect({0, 0, 512, 384}, *attachment.EmulatorCanvas, frame);
    Pixels picture = ReadBitmap(bitmap);
    EXPECT_EQ(systest::CheckFramePixels(picture, frame), "") << row.what;
    // The screen's first pixel: column 7 of the client, row 208 (touch) or 7 (top); in
    // the frame at (7 - trim, that row - (offset + 200) - trim).
    int screen_row = (row.offset >= 0 ? 208 : 7) - (row.offset + 200) - row.trim;
    int x = (7 - row.trim) * 512 / (frame.right - frame.left) + 1;
    int y = screen_row * 384 / (frame.bottom - frame.top) + 1;
    standin::PixelInfo info = standin::Decode(picture.at(x, y));
    EXPECT_EQ(info.region, row.offset >= 0 ? standin::Region::Touch : standin::Region::Top)
        << row.what;
    EXPECT_LE(info.x, 1) << row.what;
    EXPECT_LE(info.y, 1) << row.what;
  }
  // With the trim the direct path stretches 256 x 194 pixels of the frame.
  RECT trimmed = viewer::MainFrameRect(1, 7);
  EXPECT_EQ(trimmed.right - trimmed.left, 256);
  EXPECT_EQ(trimmed.bottom - trimmed.top, 194);
}
