// A viewer that ends exactly as its program does (viewer::EndViewerProcess), watched to the
// very end of the process.
//
// A process that takes its C runtime from msvcrt.dll and ends by ExitProcess has the exit
// functions it left (the destructors of the global objects among them) run by Windows'
// msvcrt in its DLL shutdown, under the loader lock and after the DLLs that depend on it
// (opengl32 and the GL driver) have shut down: no code of the viewer's may run there.
// Wine's msvcrt does not run them at all, so the probe plays that part: as the process
// ends, Wine calls the ending thread's fiber-local storage callback (an executable's TLS
// callbacks it calls at the start only), before any DLL shuts down, and the probe's
// callback runs the exit functions left with _cexit, which, as msvcrt does, runs none that
// have run already.
//
// The callback writes what it found to "end-probe.txt" in the working folder:
//   exit functions left to the process's end: no | yes
//   windows they destroyed: N
//   OpenGL calls they made: N
// An end that never reaches the callback leaves no file.
#include <windows.h>

#include <process.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "viewer/viewer_form.h"

#if END_PROBE_GL
#include "brisklens-gl/gl_library.h"
#include "brisklens-gl/program.h"
#else
#include "brisklens-soft/program.h"
#endif

namespace {

// Nothing here has a destructor of its own: the exit functions may run before the callback.
bool g_at_process_end = false;
bool g_exit_functions_left = false;
wchar_t g_report_path[MAX_PATH];

BOOL CALLBACK NoteWindow(HWND window, LPARAM windows) {
  reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
  return TRUE;
}

// A top-level window and everything inside it (EnumChildWindows goes all the way down).
BOOL CALLBACK NoteWindowAndChildren(HWND window, LPARAM windows) {
  NoteWindow(window, windows);
  EnumChildWindows(window, NoteWindow, windows);
  return TRUE;
}

// Every window of this thread, the children too, each once.
std::vector<HWND> ThreadWindows() {
  std::vector<HWND> windows;
  EnumThreadWindows(GetCurrentThreadId(), NoteWindowAndChildren,
                    reinterpret_cast<LPARAM>(&windows));
  return windows;
}

#if END_PROBE_GL
int g_gl_calls = 0;

// An entry point of the viewer's OpenGL table that only counts its calls.
template <class Entry>
struct CountingEntry;
template <class Result, class... Args>
struct CountingEntry<Result(APIENTRY*)(Args...)> {
  static Result APIENTRY Call(Args...) {
    ++g_gl_calls;
    return Result();
  }
};

template <class... Entries>
void CountEach(Entries&... entries) {
  ((entries = &CountingEntry<Entries>::Call), ...);
}

// Every entry of the table, in its order. The table is taken apart into exactly these, so
// a table with an entry point more (or less) does not compile here: none escapes the count.
#define END_PROBE_GL_ENTRY_POINTS                                                           \
  glBindTexture, glTexParameteri, glTexImage2D, glLoadIdentity, glTranslatef, glBegin,      \
      glTexCoord2f, glVertex3f, glEnd, glDisable, glEnable, glShadeModel, glClearColor,     \
      glMatrixMode, glViewport, glGetString, wglCreateContext, wglMakeCurrent,              \
      wglDeleteContext, gluPerspective, ChoosePixelFormat, SetPixelFormat, SwapBuffers

// From now on every call of the table is counted, and none reaches OpenGL.
void CountOpenGlCalls() {
  auto& [END_PROBE_GL_ENTRY_POINTS] = brisklens_gl::Gl();
  CountEach(END_PROBE_GL_ENTRY_POINTS);
}

int OpenGlCallsCounted() { return g_gl_calls; }

bool RunTheViewer() { return brisklens_gl::RunViewer(); }
#else
void CountOpenGlCalls() {}
int OpenGlCallsCounted() { return 0; }

bool RunTheViewer() {
  brisklens_soft::RunViewer();
  return true;
}
#endif

void WriteReport(const std::string& text) {
  HANDLE file = CreateFileW(g_report_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(file);
}

// An exit function like the viewer's (all of them run together, from one table): tells
// whether they ran at the process's end.
void NoteWhereTheExitFunctionsRun() {
  if (g_at_process_end) g_exit_functions_left = true;
}

// The fiber-local storage callback of the main thread, called as the process ends.
void WINAPI AtProcessEnd(void*) {
  g_at_process_end = true;
  const std::vector<HWND> windows = ThreadWindows();
  CountOpenGlCalls();
  _cexit();
  const auto destroyed =
      std::count_if(windows.begin(), windows.end(), [](HWND window) { return !IsWindow(window); });
  WriteReport(std::string("exit functions left to the process's end: ") +
              (g_exit_functions_left ? "yes" : "no") +
              "\r\nwindows they destroyed: " + std::to_string(destroyed) +
              "\r\nOpenGL calls they made: " + std::to_string(OpenGlCallsCounted()) + "\r\n");
}

bool WatchTheProcessEnd() {
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, g_report_path);
  if (length == 0 || length + 15 >= MAX_PATH) return false;
  lstrcatW(g_report_path, L"\\end-probe.txt");
  if (atexit(NoteWhereTheExitFunctionsRun) != 0) return false;
  const DWORD slot = FlsAlloc(AtProcessEnd);
  // The callback is called only for a thread whose value is set.
  return slot != FLS_OUT_OF_INDEXES && FlsSetValue(slot, g_report_path);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (!WatchTheProcessEnd() || !RunTheViewer()) return 1;
  viewer::EndViewerProcess();
}
