#include "tools/systest/systest.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace systest {

namespace {

// Removes and dispatches every message already queued for this thread, so windows the test thread
// owns keep responding while it polls; it returns as soon as the queue is empty and never blocks.
void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

std::string Narrow(const std::wstring& text) {
  // The first call only measures: with length -1 the count includes the terminating null, so L"ab"
  // gives n = 3 and a 2-byte result; n of 0 (failure) or 1 (empty text) yields an empty string and
  // skips the second call.
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string result(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &result[0], n, nullptr, nullptr);
  return result;
}

void RemoveTree(const std::wstring& path) {
  // SHFileOperation wants a double-terminated list.
  std::wstring list = path;
  // c_str() adds one more null after this one, which gives the two terminators the list needs.
  list.push_back(L'\0');
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  // FOF_NO_UI keeps the delete from showing any dialog or confirmation while a test runs; the
  // result is ignored, so a folder that cannot be removed stays behind without any error.
  operation.fFlags = FOF_NO_UI;
  SHFileOperationW(&operation);
}

std::wstring QuoteArgument(const std::wstring& argument) {
  // Keeps a path with spaces together as one argument on a command line.
  return L"\"" + argument + L"\"";
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, DWORD timeout_ms) {
  // The elapsed time is an unsigned difference, so a tick count that wraps still measures
  // correctly: a start of 0xFFFFFF00 and a now of 0x10 give 0x110, that is 272 ms.
  DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    // One last check after the deadline, so a condition that came true during the final sleep
    // still counts as met.
    if (GetTickCount() - start >= timeout_ms) return condition();
    PumpMessages();
    Sleep(10);
  }
}

std::wstring BinaryDir() {
  wchar_t path[MAX_PATH];
  // n is the length without the null, so the string ends at the file name; a path that does not
  // fit in MAX_PATH comes back truncated.
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring result(path, n);
  size_t slash = result.find_last_of(L"\\/");
  // C:\b\t.exe gives C:\b; a result with no separator at all falls back to the current folder,
  // ".".
  return slash == std::wstring::npos ? L"." : result.substr(0, slash);
}

std::wstring ProgramPath(const std::wstring& file_name) { return BinaryDir() + L"\\" + file_name; }

namespace {

std::string WhyNoFolder(const std::wstring& path, DWORD error) {
  std::string why =
      "cannot create the folder " + Narrow(path) + " (error " + std::to_string(error) + ")";
  bool beyond_ascii = false;
  // Any character above 0x7F, in other words anything outside ASCII, triggers the added hint about
  // the locale.
  for (wchar_t c : path) beyond_ascii |= c > 0x7F;
  if (beyond_ascii) {
    why += ": Wine maps no file name beyond ASCII without the glibc locale zh_CN.UTF-8 it runs"
           " under (LOCPATH, compiled by scripts/setup.sh); is it missing?";
  }
  return why;
}

}  // namespace

std::string CreateFolder(const std::wstring& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return "";
  // Read straight after the failed call, before any other call can overwrite the last error.
  DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS ? "" : WhyNoFolder(path, error);
}

TempDir::TempDir(const std::wstring& name_end) {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  // Shared by every TempDir in the process and raised atomically, so two folders made at the same
  // time on different threads never get the same number.
  static LONG counter = 0;
  for (;;) {
    wchar_t name[64];
    // Gives names like systest-1234-1, systest-1234-2, where name_end is appended after the
    // number.
    swprintf(name, 64, L"systest-%lu-%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
    path_ = std::wstring(base) + name + name_end;
    if (CreateDirectoryW(path_.c_str(), nullptr)) return;
    // A name that is taken belongs to another run: the next number.
    DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      // error_ stays empty on success; here the loop gives up, and path_ keeps the name it could
      // not create.
      error_ = WhyNoFolder(path_, error);
      return;
    }
  }
}

// Removes the folder together with everything the test wrote into it.
TempDir::~TempDir() { RemoveTree(path_); }

bool CopyProgram(const std::wstring& program_file, const std::wstring& target_path) {
  return CopyFileW(ProgramPath(program_file).c_str(), target_path.c_str(), FALSE) != 0;
}

bool WriteTextFile(const std::wstring& path, const std::string& content) {
  // Binary mode, so the content is written byte for byte with no newline translation.
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file) return false;
  bool ok = fwrite(content.data(), 1, content.size(), file) == content.size();
  // The file is always closed, and both a short write and a failed close count as failure.
  return fclose(file) == 0 && ok;
}

std::string ReadTextFile(const std::wstring& path) {
  // Shared read access: the stand-in keeps its log open while it runs.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that is missing or cannot be opened reads as "", exactly like an empty file.
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string content;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  CloseHandle(file);
  return content;
}

bool FileExists(const std::wstring& path) {
  // Any attributes at all count, so a folder at this path also counts as existing.
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Process --------------------------------------------------------------------------------

Process::~Process() { Kill(); }

// The members are still null here, so the Kill inside the assignment does nothing.
Process::Process(Process&& other) noexcept { *this = std::move(other); }

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // Ends whatever this object held before it takes over the other's handles; the other is then
    // left empty, and its destructor's Kill does nothing.
    Kill();
    process_ = other.process_;
    job_ = other.job_;
    id_ = other.id_;
    other.process_ = nullptr;
    other.job_ = nullptr;
    other.id_ = 0;
  }
  return *this;
}

Process Process::Start(const std::wstring& program, const std::wstring& arguments,
                       const std::wstring& working_dir) {
  Process result;
  // CreateProcessW may write into the command line, which is why it is passed as &command_line[0],
  // a modifiable buffer, instead of a const pointer.
  std::wstring command_line = QuoteArgument(program);
  if (!arguments.empty()) command_line += L" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  // With this flag, closing the last handle to the job ends every process still in it, which is
  // what lets the destructor end the whole tree.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  // Under Wine on a loaded machine a start now and then fails at once; one that still fails
  // after a few tries says why, since the test only sees a program that never showed up.
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Three tries at most, with 250 ms between them, so a start that keeps failing costs about
    // half a second before it gives up.
    if (attempt > 0) Sleep(250);
    if (CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, FALSE,
                       CREATE_SUSPENDED, nullptr,
                       working_dir.empty() ? nullptr : working_dir.c_str(), &startup, &info)) {
      error = ERROR_SUCCESS;
      break;
    }
    error = GetLastError();
    fprintf(stderr, "systest: starting %ls failed (attempt %d, error %lu)\n", program.c_str(),
            attempt + 1, error);
  }
  if (error != ERROR_SUCCESS) {
    CloseHandle(job);
    // result still has no handles, so valid() is false for the caller.
    return result;
  }
  // In the job before it runs, so that whatever it starts is in the job too.
  AssignProcessToJobObject(job, info.hProcess);
  ResumeThread(info.hThread);
  // Only the process handle is kept; the main thread's handle is not needed once the thread is
  // resumed.
  CloseHandle(info.hThread);
  result.process_ = info.hProcess;
  result.job_ = job;
  result.id_ = info.dwProcessId;
  return result;
}

bool Process::Running() const {
  // A zero wait returns WAIT_TIMEOUT only while the process object is unsignalled, that is while
  // the process has not ended.
  return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool Process::WaitForExit(DWORD timeout_ms) const {
  // A Process without a handle counts as already ended.
  if (!process_) return true;
  return WaitUntil([this] { return !Running(); }, timeout_ms);
}

DWORD Process::ExitCode() const {
  // Without a handle the result is STILL_ACTIVE, the same value a running process gives.
  DWORD code = STILL_ACTIVE;
  if (process_) GetExitCodeProcess(process_, &code);
  return code;
}

void Process::Kill() {
  if (job_) {
    // The job goes first, so children the process started end too, not only the process itself.
    TerminateJobObject(job_, 1);
    CloseHandle(job_);
    job_ = nullptr;
  }
  if (process_) {
    if (Running()) TerminateProcess(process_, 1);
    // Waits up to 5 s for the process to be fully gone before its handle is closed.
    WaitForSingleObject(process_, 5000);
    CloseHandle(process_);
    process_ = nullptr;
  }
  id_ = 0;
}

// Windows --------------------------------------------------------------------------------

std::wstring WindowClass(HWND window) {
  // Zero-filled, so a failed call yields an empty name.
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::wstring WindowCaption(HWND window) {
  wchar_t text[512] = {};
  // WM_GETTEXT fetches the text of another process's window too. Not SMTO_ABORTIFHUNG: on
  // a loaded machine a program that is still starting counts as hung.
  SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                      2000, nullptr);
  // On timeout or failure the buffer stays zero-filled and the caption comes back empty.
  return text;
}

namespace {
struct FindContext {
  const WindowQuery* query;
  HWND found;
};

// Returning TRUE skips a window and goes on; FALSE stops the enumeration at the first window that
// passes every filter. The filters are ordered from cheap checks to the caption, whose message can
// block for up to 2 s.
BOOL CALLBACK FindProc(HWND window, LPARAM lparam) {
  auto* context = reinterpret_cast<FindContext*>(lparam);
  const WindowQuery& query = *context->query;
  if (query.visible_only && !IsWindowVisible(window)) return TRUE;
  if (query.process_id) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != query.process_id) return TRUE;
  }
  if (!query.class_name.empty() && WindowClass(window) != query.class_name) return TRUE;
  // compare over the length of the prefix: a caption of "Ab" against the prefix "Abc" compares
  // "Ab" with "Abc", which is nonzero, so the window is skipped.
  if (!query.caption_prefix.empty() &&
      WindowCaption(window).compare(0, query.caption_prefix.size(), query.caption_prefix) != 0)
    return TRUE;
  context->found = window;
  return FALSE;
}
}  // namespace

HWND FindTopWindow(const WindowQuery& query) {
  FindContext context = {&query, nullptr};
  EnumWindows(FindProc, reinterpret_cast<LPARAM>(&context));
  return context.found;
}

namespace {
struct ProcessWindowSearch {
  DWORD process_id;
  const std::function<bool(HWND)>* keep;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectProcessWindow(HWND window, LPARAM lparam) {
  auto* search = reinterpret_cast<ProcessWindowSearch*>(lparam);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == search->process_id && IsWindowVisible(window) && (*search->keep)(window))
    search->found.push_back(window);
  // Always TRUE, so every top-level window is visited and all matches are collected.
  return TRUE;
}
}  // namespace

std::vector<HWND> VisibleWindowsOf(DWORD process_id, const std::function<bool(HWND)>& keep) {
  ProcessWindowSearch search = {process_id, &keep, {}};
  EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> TaskbarWindows(DWORD process_id) {
  return VisibleWindowsOf(process_id, [](HWND window) {
    const LONG ex_style = GetWindowLongW(window, GWL_EXSTYLE);
    const bool unowned = !GetWindow(window, GW_OWNER) && !(ex_style & WS_EX_TOOLWINDOW);
    return unowned || (ex_style & WS_EX_APPWINDOW) != 0;
  });
}

HWND WaitForWindow(const WindowQuery& query, DWORD timeout_ms) {
  HWND found = nullptr;
  // found is assigned inside the condition, so after a timeout it is still nullptr.
  WaitUntil([&] { return (found = FindTopWindow(query)) != nullptr; }, timeout_ms);
  return found;
}

RECT WindowRect(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect;
}

RECT ClientScreenRect(HWND window) {
  RECT rect = {};
  GetClientRect(window, &rect);
  // The RECT is read as two POINTs, top-left and bottom-right, and both are mapped into screen
  // coordinates.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Input ----------------------------------------------------------------------------------

void MovePointer(int screen_x, int screen_y) { SetCursorPos(screen_x, screen_y); }

void MouseButton(bool right, bool down) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                           : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  // Carries no position, so the button event lands wherever the pointer is at that moment.
  SendInput(1, &input, sizeof input);
}

void ClickAt(int screen_x, int screen_y, bool right) {
  MovePointer(screen_x, screen_y);
  MouseButton(right, true);
  MouseButton(right, false);
}

void MouseButtonAt(int screen_x, int screen_y, bool right, bool down) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  // Absolute places are in 0..65535 screen units, rounded up so that they come back as
  // exactly this pixel.
  const LONGLONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // For x = 100 on a screen 1920 wide this gives (6553600 + 1919) / 1920 = 3414, where plain
  // truncation would give 3413; 3414 maps back to about 100.02, but 3413 maps back to about 99.99.
  input.mi.dx = LONG((LONGLONG(screen_x) * 65536 + width - 1) / width);
  input.mi.dy = LONG((LONGLONG(screen_y) * 65536 + height - 1) / height);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE |
                     (right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                            : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP));
  SendInput(1, &input, sizeof input);
}

void KeyStroke(WORD virtual_key, bool down) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtual_key;
  // The scan code goes along with the virtual key, so receivers that read either one see a
  // consistent event.
  input.ki.wScan = WORD(MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

void PressKey(WORD virtual_key) {
  KeyStroke(virtual_key, true);
  KeyStroke(virtual_key, false);
}

bool BringToFront(HWND window) {
  SetForegroundWindow(window);
  // SetForegroundWindow's own result is ignored; only whether the window actually becomes the
  // foreground window within 5 s decides the return value.
  return WaitUntil([window] { return GetForegroundWindow() == window; }, 5000);
}

// Pixels ---------------------------------------------------------------------------------

Pixels CaptureDC(HDC source, const RECT& rect) {
  Pixels pixels;
  pixels.width = rect.right - rect.left;
  pixels.height = rect.bottom - rect.top;
  // An empty or inverted rectangle gives an empty Pixels, with width and height reset to 0.
  if (pixels.width <= 0 || pixels.height <= 0) return Pixels();
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = pixels.width;
  // A negative height makes the DIB top-down, so row 0 is the top row and the data is row-major
  // without any flipping.
  info.bmiHeader.biHeight = -pixels.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) return Pixels();
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, pixels.width, pixels.height, source, rect.left, rect.top, SRCCOPY);
  // Makes sure the BitBlt has finished before the bits are read through the pointer.
  GdiFlush();
  const uint32_t* copied = static_cast<const uint32_t*>(bits);
  pixels.data.resize(size_t(pixels.width) * pixels.height);
  // Masks off the top byte, leaving only 0x00RRGGBB.
  for (size_t i = 0; i < pixels.data.size(); ++i) pixels.data[i] = copied[i] & 0xFFFFFF;
  // The old bitmap is selected back into the DC before the DIB and the DC are deleted.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(dib);
  return pixels;
}

Pixels CaptureScreen(const RECT& rect) {
  HDC screen = GetDC(nullptr);
  Pixels pixels = CaptureDC(screen, rect);
  ReleaseDC(nullptr, screen);
  return pixels;
}

Pixels CaptureClient(HWND window) { return CaptureScreen(ClientScreenRect(window)); }

Pixels CaptureWhenPainted(HWND window, DWORD timeout_ms) {
  Pixels pixels;
  WaitUntil(
      [&] {
        // Every pixel of the stand-in's client is coded; a window seen while it is still
        // being painted shows some that are not.
        pixels = CaptureClient(window);
        // An empty client area never counts as painted, so the wait goes on; on timeout the last
        // capture is returned.
        if (pixels.data.empty()) return false;
        for (uint32_t colour : pixels.data)
          if (standin::Decode(colour).region == standin::Region::None) return false;
        return true;
      },
      timeout_ms);
  return pixels;
}

Pixels CaptureClientWhen(HWND window, const std::function<bool(const Pixels&)>& condition,
                         DWORD timeout_ms) {
  Pixels pixels;
  WaitUntil(
      [&] {
        pixels = CaptureClient(window);
        return condition(pixels);
      },
      timeout_ms);
  return pixels;
}

standin::Region CentreRegion(const Pixels& pixels) {
  if (pixels.width == 0 || pixels.height == 0) return standin::Region::None;
  // With a width of 5 and a height of 3, the centre pixel read is (2, 1).
  return standin::Decode(pixels.at(pixels.width / 2, pixels.height / 2)).region;
}

// The stand-in's log ---------------------------------------------------------------------

std::vector<LogEntry> ReadInputLog(const std::wstring& path) {
  std::vector<LogEntry> entries;
  std::istringstream lines(ReadTextFile(path));
  std::string line;
  while (std::getline(lines, line)) {
    char window[16] = {};
    unsigned message = 0;
    unsigned long wparam = 0, lparam = 0, time = 0;
    // Lines that do not yield all five fields are skipped; %15s leaves room for the null in the
    // 16-byte buffer.
    if (sscanf(line.c_str(), "%15s %x %lx %lx %lu", window, &message, &wparam, &lparam, &time) !=
        5)
      continue;
    entries.push_back({window, message, uint32_t(wparam), uint32_t(lparam), uint32_t(time)});
  }
  return entries;
}

std::vector<LogEntry> LogEntriesFor(const std::wstring& path, const std::string& window,
                                    UINT message) {
  std::vector<LogEntry> result;
  // Reads and parses the whole file again on every call.
  for (const LogEntry& entry : ReadInputLog(path))
    if (entry.window == window && entry.message == message) result.push_back(entry);
  return result;
}

int StartCount(const std::wstring& path) {
  std::istringstream lines(ReadTextFile(path));
  std::string line;
  int count = 0;
  while (std::getline(lines, line))
    if (line.compare(0, 6, "start ") == 0) ++count;
  return count;
}

bool WaitForLogEntries(const std::wstring& path, const std::string& window, UINT message,
                       size_t count, DWORD timeout_ms) {
  // Rereads the whole log on each poll and succeeds once at least count entries exist, so extra
  // entries do not fail the wait.
  return WaitUntil([&] { return LogEntriesFor(path, window, message).size() >= count; },
                   timeout_ms);
}

// The stand-in ---------------------------------------------------------------------------

std::wstring Standin::OptionArguments(const StandinOptions& options, const std::wstring& log) {
  wchar_t numbers[64];
  // With x = 40, y = 40, fps = 60, a caption of T and a log at C:\t\l.log, the arguments are
  // --caption "T" --pos 40,40 --fps 60 --log "C:\t\l.log".
  swprintf(numbers, 64, L"--pos %d,%d --fps %d", options.x, options.y, options.fps);
  return L"--caption " + QuoteArgument(options.caption) + L" " + numbers + L" --log " +
         QuoteArgument(log);
}

Standin Standin::Start(const TempDir& dir, const StandinOptions& options) {
  Standin standin;
  standin.log_path_ = dir.File(L"standin-input.log");
  standin.process_ = Process::Start(ProgramPath(L"standin.exe"),
                                    OptionArguments(options, standin.log_path_), dir.path());
  // If the start failed, window_ stays null and no wait for a window happens.
  if (!standin.process_.valid()) return standin;
  WindowQuery query;
  query.class_name = L"No$dlgClass";
  query.process_id = standin.process_.id();
  standin.window_ = WaitForWindow(query);
  return standin;
}

bool Standin::Install(const TempDir& dir, const std::wstring& file_name,
                      const StandinOptions& options) {
  char numbers[96];
  // One option per line, followed by a --log line that names the same log file Start uses, so
  // log_path-style reads work in both cases.
  snprintf(numbers, sizeof numbers, "--pos %d,%d\n--fps %d\n", options.x, options.y, options.fps);
  std::string config = "--caption " + Narrow(options.caption) + "\n" + numbers + "--log " +
                       Narrow(dir.File(L"standin-input.log")) + "\n";
  return WriteTextFile(dir.File(L"standin.cfg"), config) &&
         CopyProgram(L"standin.exe", dir.File(file_name));
}

HWND Standin::WaitForStandinWindow(const std::wstring& caption_prefix, DWORD timeout_ms) {
  WindowQuery query;
  query.class_name = L"No$dlgClass";
  query.caption_prefix = caption_prefix;
  return WaitForWindow(query, timeout_ms);
}

}  // namespace systest
