// brisklens-gl on an OpenGL that cannot take its 280 x 280 texture, as Windows' own OpenGL
// 1.1 is: this test runs with Mesa told to offer version 1.5 without the non-power-of-two
// extension (tests/brisklens-gl/CMakeLists.txt). Mesa reads that from the Unix environment
// of the Wine process, which the viewer inherits from the test's.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "tests/viewer/viewer_session.h"

using namespace systest;
using namespace brisklens_test;

namespace {

// GL_RENDERER and GL_VERSION of the OpenGL this process gets, under the same Mesa
// settings as the viewer: a context of the viewer's pixel format on a window of its own.
// (Mesa's texts are ASCII.)
std::pair<std::wstring, std::wstring> OwnOpenGl() {
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  HDC dc = GetDC(window);
  PIXELFORMATDESCRIPTOR format = {};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.cColorBits = 32;
  format.cDepthBits = 24;
  SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format);
  HGLRC context = wglCreateContext(dc);
  wglMakeCurrent(dc, context);
  auto text = [](GLenum name) {
    const auto* value = reinterpret_cast<const char*>(glGetString(name));
    const std::string named(value ? value : "");
    return std::wstring(named.begin(), named.end());
  };
  std::pair<std::wstring, std::wstring> named = {text(GL_RENDERER), text(GL_VERSION)};
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
  ReleaseDC(window, dc);
  DestroyWindow(window);
  return named;
}

}  // namespace

// The viewer names the OpenGL it got in a message box and ends as it does without an
// OpenGL library (exit code 1). It ends before its first pass: the emulator it found
// running is neither attached nor hidden, though the settings file asks to hide it, and
// the settings file is neither read nor written, however the box goes: its own button,
// the close of the task-bar button (the application's window) or of the main window,
// which are up behind it, or the end of the session while it stands (the process ended the
// moment WM_ENDSESSION returns, as the system does).
TEST(GlOnOldOpenGl, TheViewerNamesItAndEndsLeavingEmulatorAndSettingsAlone) {
  const auto [renderer, version] = OwnOpenGl();
  ASSERT_EQ(version.substr(0, 4), L"1.5 ") << "Mesa's version override is not in effect";
  enum class Way { kOkButton, kTaskBarClose, kMainWindowClose, kSessionEnd };
  struct Row { const char* what; Way way; };
  const Row rows[] = {{"the box's button", Way::kOkButton},
                      {"the task-bar button's close", Way::kTaskBarClose},
                      {"the main window's close", Way::kMainWindowClose},
                      {"the end of the session", Way::kSessionEnd}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ParkPointer();
    TempDir dir;
    const std::string settings =
        "0\r\n384\r\n0\r\n0\r\nsm\r\nddd\r\n1280800\r\nnormal\r\ncursor\r\n60\r\nhave\r\nhide\r\ntop\r\n";
    ASSERT_TRUE(WriteTextFile(dir.File(L"Set.conf"), settings));
    Standin emulator = Standin::Start(dir, EmulatorOptions());
    ASSERT_TRUE(emulator.window());
    const LONG emulator_ex_style = GetWindowLongW(emulator.window(), GWL_EXSTYLE);
    const RECT emulator_place = WindowRect(emulator.window());

    Process viewer = Process::Start(ProgramPath(L"brisklens-gl.exe"), L"", dir.path());
    ASSERT_TRUE(viewer.valid());
    WindowQuery query;
    query.class_name = L"#32770";
    query.process_id = viewer.id();
    const HWND box = WaitForWindow(query);
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(WindowCaption(box), L"Brisklens for No$gba");
    wchar_t text[512] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 512);  // WM_GETTEXT to the box's static text
    EXPECT_EQ(std::wstring(text),
              L"此 OpenGL 不支持 280x280 的纹理（需要 OpenGL 2.0 或 GL_ARB_texture_non_power_of_two "
              L"扩展），无法显示画面，程序将退出。\n\nGL_RENDERER: " +
                  renderer + L"\nGL_VERSION: " + version);
    query.class_name = L"TForm1";
    query.visible_only = false;
    const HWND main = FindTopWindow(query);
    ASSERT_TRUE(main);
    HWND button = nullptr;
    for (HWND window : TaskbarWindows(viewer.id()))
      if (window != box) button = window;
    ASSERT_TRUE(button) << "no task-bar button of the viewer's own";
    EXPECT_EQ(GetWindow(main, GW_OWNER), button);
    DWORD_PTR answer = FALSE;
    switch (row.way) {
      case Way::kOkButton: PostMessageW(box, WM_COMMAND, IDOK, 0); break;
      case Way::kTaskBarClose: PostMessageW(button, WM_SYSCOMMAND, SC_CLOSE, 0); break;
      case Way::kMainWindowClose: PostMessageW(main, WM_CLOSE, 0, 0); break;
      case Way::kSessionEnd:
        EXPECT_TRUE(SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                        SMTO_NORMAL, kDefaultTimeoutMs, &answer));
        EXPECT_EQ(answer, DWORD_PTR(TRUE));
        ASSERT_TRUE(SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF,
                                        SMTO_NORMAL, kDefaultTimeoutMs, &answer))
            << "WM_ENDSESSION does not return";
        TerminateProcess(viewer.handle(), 2);
        break;
    }
    ASSERT_TRUE(viewer.WaitForExit());
    EXPECT_EQ(viewer.ExitCode(), row.way == Way::kSessionEnd ? 2u : 1u);

    EXPECT_EQ(GetWindowLongW(emulator.window(), GWL_EXSTYLE), emulator_ex_style);
    const RECT place = WindowRect(emulator.window());
    EXPECT_EQ(std::vector<LONG>({place.left, place.top}),
              std::vector<LONG>({emulator_place.left, emulator_place.top}));
    EXPECT_TRUE(IsWindowVisible(emulator.window()));
    EXPECT_EQ(ReadTextFile(dir.File(L"Set.conf")), settings);
  }
}
