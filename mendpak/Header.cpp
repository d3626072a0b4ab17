// The installer's window: title, note, target path, progress and the apply command.
#include "mendpak/Header.h"

#include <cderr.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <vector>

#include "mendpak/HeaderData.h"
#include "mendpak/Patcher.h"

namespace mendpak {

namespace {

constexpr int kPathEditId = 101;
constexpr int kBrowseId = 102;
constexpr int kNotesId = 103;
constexpr int kApplyId = 104;
constexpr int kProgressId = 105;
// The path buffers: a longer path is refused, never cut short (the part that fits could name
// another file).
constexpr int kPathChars = 260;
// The window is pumped at most this often while records are written: often enough to
// repaint and take input, rarely enough not to slow a patch of many small records.
constexpr DWORD kPumpIntervalMs = 15;
constexpr UINT kMarqueeStepMs = 30;
// Shown on the system's end-of-session screen while an apply holds the session up.
constexpr wchar_t kApplyingReason[] = L"正在应用补丁，请等它完成。";
// The message by which the system carries a dropped file list's memory into the process
// that the files are dropped on; it has no name in the headers.
constexpr UINT kCopyGlobalData = 0x0049;

struct InstallerState {
  HINSTANCE instance = nullptr;
  std::unique_ptr<TFileStream> data;
  int64_t flags_position = 0;
  bool quit_seen = false;
  bool applying = false;
  bool session_ended = false;  // during an apply
  bool closing = false;        // closed during an apply: the window goes once it has ended
  bool default_dirs = false;   // the libraries loaded later come from the system folder only
  HFONT ui_font = nullptr;
  HWND main_window = nullptr;
  HWND path_edit = nullptr;
  HWND browse_button = nullptr;
  HWND notes_box = nullptr;
  HWND progress_bar = nullptr;
  HWND apply_button = nullptr;
  HWND restore_box = nullptr;
  const wchar_t* rich_edit_class = L"RichEdit20W";
  uint32_t bar_range = 0;
  bool bar_working = false;
  DWORD last_pump = 0;
};

InstallerState state;

// Users start the installer from their download folder, which the standard search order
// looks in first for a library loaded by a bare name: a file planted there under the name of
// a library that is not one of the system's known DLLs would run with the user's rights.
// That goes for the libraries the system loads for the program once it runs (the rich-edit
// control's own, those of common controls 6, the open dialog's) as much as for its own
// loads, so this comes first of all: every later load searches the system folder alone.
// SetDefaultDllDirectories came with Windows 8 and with an update of Windows 7, and is looked
// up at run time; without it, SetDllDirectoryW(L"") at least takes the current folder out
// of the search, and the program's own loads go by full path anyway (LoadSystemLibrary).
// (Wine's search order differs from Windows': it loads a library planted beside the program
// even when asked to search the system folder alone, so no test there can show this.)
void LimitLibrarySearch() {
  using SetDefault = BOOL(WINAPI*)(DWORD);
  auto set_default = reinterpret_cast<SetDefault>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories"));
  state.default_dirs = set_default && set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!state.default_dirs) SetDllDirectoryW(L"");
}

// Loads a library of the system folder by its full path. Neither rich-edit library is one
// of the system's known DLLs, which the system always takes from its own folder. The
// libraries that this one needs come from the system folder too: with the default search
// limited to it, by that search; otherwise by the altered search path, which starts in the
// library's own folder.
HMODULE LoadSystemLibrary(const wchar_t* file_name) {
  UINT length = GetSystemDirectoryW(nullptr, 0);
  if (length == 0) return nullptr;
  std::wstring path(length, L'\0');
  length = GetSystemDirectoryW(&path[0], length);
  if (length == 0 || length >= path.size()) return nullptr;
  path.resize(length);
  path += L'\\';
  path += file_name;
  return LoadLibraryExW(path.c_str(), nullptr,
                        state.default_dirs ? 0 : LOAD_WITH_ALTERED_SEARCH_PATH);
}

void InitControlLibraries(DWORD icc) {
  InitCommonControls();
  static bool rich_edit_loaded = false;
  if (!rich_edit_loaded) {
    rich_edit_loaded = true;
    if (LoadSystemLibrary(L"msftedit.dll")) {
      state.rich_edit_class = L"RichEdit50W";
    } else {
      LoadSystemLibrary(L"riched20.dll");
      state.rich_edit_class = L"RichEdit20W";
    }
  }
  // By name, unlike the rich-edit libraries: the manifest's dependency on the common controls
  // assembly decides which comctl32 a name gives (version 6); a path would bypass it.
  static bool common_controls_loaded = false;
  if (!common_controls_loaded) {
    common_controls_loaded = true;
    HMODULE library = LoadLibraryA("comctl32");
    if (library) {
      using InitEx = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
      auto init = reinterpret_cast<InitEx>(GetProcAddress(library, "InitCommonControlsEx"));
      if (init) {
        INITCOMMONCONTROLSEX controls = {sizeof controls, icc};
        init(&controls);
      }
      FreeLibrary(library);
    }
  }
}

HFONT CreateUiFont() {
  // The numeric fields and the start of the face name; the face is replaced.
  LOGFONTW stock = {};
  GetObjectW(GetStockObject(ANSI_VAR_FONT), 60, &stock);
  return CreateFontW(-12, 0, stock.lfEscapement, stock.lfOrientation, 0, stock.lfItalic,
                     stock.lfUnderline, stock.lfStrikeOut, stock.lfCharSet,
                     stock.lfOutPrecision, stock.lfClipPrecision, stock.lfQuality,
                     stock.lfPitchAndFamily, L"宋体");
}

HWND CreateControl(DWORD ex_style, const wchar_t* class_name, const wchar_t* text, DWORD style,
                   int x, int y, int width, int height, HWND parent, int id) {
  HWND window = CreateWindowExW(ex_style, class_name, text, style, x, y, width, height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                state.instance, nullptr);
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(state.ui_font), TRUE);
  return window;
}

uint32_t ReadHeaderWord() {
  uint32_t value = 0;
  state.data->Read(&value, sizeof value);
  return value;
}

void RunBrowse();
void RunApply();

LRESULT CALLBACK InstallerWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void RegisterMainClass(HINSTANCE instance) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = InstallerWndProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = L"MendpakMaker";
  RegisterClassExW(&window_class);
}

int StartupShowCommand() {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
}

// Started with "Run as administrator" (for a target under Program Files), the window is
// above Explorer's integrity level, and Windows drops the messages of a drag from Explorer
// on their way to it: they are let through. ChangeWindowMessageFilterEx came with Windows 7
// and is looked up at run time. (Wine filters no messages: no test there can show it.)
void AcceptDropsFromLowerLevels(HWND window) {
  using ChangeFilter = BOOL(WINAPI*)(HWND, UINT, DWORD, PCHANGEFILTERSTRUCT);
  auto change = reinterpret_cast<ChangeFilter>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx"));
  if (!change) return;
  for (UINT message : {UINT(WM_DROPFILES), UINT(WM_COPYDATA), kCopyGlobalData}) {
    change(window, message, MSGFLT_ALLOW, nullptr);
  }
}

void BuildMainWindow() {
  RegisterMainClass(state.instance);
  const DWORD child = WS_CHILD | WS_VISIBLE;
  state.main_window = CreateControl(
      WS_EX_ACCEPTFILES, L"MendpakMaker", L"Mendpak Maker", WS_CAPTION | WS_SYSMENU,
      (GetSystemMetrics(SM_CXSCREEN) - 300) / 2, (GetSystemMetrics(SM_CYSCREEN) - 280) / 2, 300,
      280, nullptr, 0);
  AcceptDropsFromLowerLevels(state.main_window);
  RECT client;
  GetClientRect(state.main_window, &client);
  const int l = client.left, t = client.top, r = client.right, b = client.bottom;
  CreateControl(0, L"STATIC", L"目标文件:", child, l + 8, b - 50, 60, 16, state.main_window, 0);
  state.path_edit = CreateControl(WS_EX_CLIENTEDGE, L"EDIT", nullptr,
                                  child | ES_AUTOHSCROLL | ES_READONLY, l + 70, b - 53,
                                  r - l - 160, 20, state.main_window, kPathEditId);
  state.browse_button = CreateControl(0, L"BUTTON", L"浏览", child, r - l - 88, b - 53, 80, 20,
                                      state.main_window, kBrowseId);
  HWND frame = CreateControl(0, L"STATIC", nullptr, child | WS_BORDER, l + 8, t + 8, r - l - 16,
                             b - t - 65, state.main_window, 0);
  state.notes_box = CreateControl(
      WS_EX_TRANSPARENT, state.rich_edit_class, nullptr,
      child | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | ES_WANTRETURN, 1, 1,
      r - l - 18, b - t - 67, frame, kNotesId);

  HeaderTexts texts = ReadHeaderTexts(*state.data);
  SetWindowTextW(state.main_window, reinterpret_cast<const wchar_t*>(texts.title.data()));
  // The note is 8-bit RTF, handed over unconverted: the rich edit control recognises it.
  // Four zero bytes end it however the control reads the buffer.
  if (state.notes_box) {
    SetWindowTextW(state.notes_box, reinterpret_cast<const wchar_t*>(texts.note.data()));
  }

  state.flags_position = state.data->Position();
  uint32_t flags = ReadHeaderWord();
  if (flags & kFlagHasOldBytes) {
    state.progress_bar = CreateControl(0, PROGRESS_CLASSW, nullptr, child, l + 8, b - 28,
                                       r - l - 164, 20, state.main_window, kProgressId);
    state.restore_box = CreateControl(0, L"BUTTON", L"还原数据", child | BS_AUTOCHECKBOX,
                                      r - 154, b - 28, 64, 20, state.main_window, 0);
  } else {
    state.restore_box = nullptr;
    state.progress_bar = CreateControl(0, PROGRESS_CLASSW, nullptr, child, l + 8, b - 28,
                                       r - l - 98, 20, state.main_window, kProgressId);
  }
  state.apply_button = CreateControl(0, L"BUTTON", L"应用补丁!", child, r - 88, b - 28, 80, 20,
                                     state.main_window, kApplyId);
  EnableWindow(state.apply_button, FALSE);
  ShowWindow(state.main_window, StartupShowCommand());
  UpdateWindow(state.main_window);
}

// 0: the queue is empty (or a WM_NULL was handled), 1: WM_QUIT taken, 2: a message handled.
int PumpOneMessage() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return 0;
  if (message.message == WM_QUIT) {
    state.quit_seen = true;
    return 1;
  }
  TranslateMessage(&message);
  DispatchMessageA(&message);
  return message.message == WM_NULL ? 0 : 2;
}

bool PumpMessages() {
  int outcome;
  do {
    outcome = PumpOneMessage();
  } while (outcome == 2);
  return outcome == 0;
}

// Before its start call an apply checks every block, and the bar cannot tell how far it has
// got: it runs as a marquee meanwhile, so that it shows work going on from the first moment.
void ShowWorking(bool working) {
  if (working == state.bar_working) return;
  state.bar_working = working;
  LONG style = GetWindowLongW(state.progress_bar, GWL_STYLE);
  if (working) SetWindowLongW(state.progress_bar, GWL_STYLE, style | PBS_MARQUEE);
  SendMessageW(state.progress_bar, PBM_SETMARQUEE, working, kMarqueeStepMs);
  if (!working) SetWindowLongW(state.progress_bar, GWL_STYLE, style & ~PBS_MARQUEE);
}

bool PatchProgress(int kind, uint64_t value) {
  uint32_t units = uint32_t(value / 256);
  DWORD now = GetTickCount();
  // A moved bar repaints at once, so during the records it is moved (and the window
  // pumped) only every few milliseconds, and always when it reaches its end; the window
  // is pumped as often while the blocks are decoded.
  bool due = now - state.last_pump >= kPumpIntervalMs;
  if (kind == kProgressStart) {
    ShowWorking(false);
    state.bar_range = units;
    SendMessageA(state.progress_bar, PBM_SETRANGE32, 0, LPARAM(units));
    SendMessageA(state.progress_bar, PBM_SETPOS, 0, 0);
  } else if (kind == kProgressPosition) {
    if (!due && units != state.bar_range) return true;
    SendMessageA(state.progress_bar, PBM_SETPOS, WPARAM(units), 0);
  } else if (!due) {
    return true;
  }
  state.last_pump = now;
  return PumpMessages() && !state.closing;
}

void EnableApplyWhenPathSet() {
  if (GetWindowTextLengthW(state.path_edit) > 0) EnableWindow(state.apply_button, TRUE);
}

// While an apply runs the window stays live, but nothing may start a second one or change
// the target under it.
void EnableCommands(bool enable) {
  EnableWindow(state.browse_button, enable);
  EnableWindow(state.apply_button, enable);
  if (state.restore_box) EnableWindow(state.restore_box, enable);
}

void ShowResult(bool ok) {
  if (ok) {
    MessageBoxW(state.main_window, L"补丁应用成功!", L"成功", MB_OK);
  } else {
    MessageBoxW(state.main_window, L"应用补丁失败!", L"错误", MB_OK);
  }
}

void RunBrowse() {
  wchar_t path[kPathChars] = {};
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = state.main_window;
  dialog.lpstrFilter = L"All files\0*.*\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = kPathChars;
  dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!GetOpenFileNameW(&dialog)) {
    // Cancelled, nothing changes; a path longer than the buffer is refused as a drop is.
    if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) ShowResult(false);
    return;
  }
  SetWindowTextW(state.path_edit, path);
  EnableApplyWhenPathSet();
}

// Takes the first file dropped. A path that does not fit the buffer would be cut short by
// DragQueryFileW, and what is left of it can name another file: it is refused instead, with
// the failure message, and the path shown stays.
void RunDrop(HDROP drop) {
  bool refused = false;
  if (!state.applying && !state.closing && DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
    if (DragQueryFileW(drop, 0, nullptr, 0) < UINT(kPathChars)) {
      wchar_t path[kPathChars] = {};
      DragQueryFileW(drop, 0, path, kPathChars);
      SetWindowTextW(state.path_edit, path);
      EnableApplyWhenPathSet();
    } else {
      refused = true;
    }
  }
  DragFinish(drop);
  if (refused) ShowResult(false);
}

// While an apply runs, the window asks the system to let it finish before the session ends,
// with a reason for the end-of-session screen. The reason calls came with Windows Vista and
// are looked up at run time. (Wine keeps no reason and has no such screen: no test there
// can see it.)
void HoldSessionEnd(bool hold) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (hold) {
    using Create = BOOL(WINAPI*)(HWND, LPCWSTR);
    auto create = reinterpret_cast<Create>(GetProcAddress(user32, "ShutdownBlockReasonCreate"));
    if (create) create(state.main_window, kApplyingReason);
  } else {
    using Destroy = BOOL(WINAPI*)(HWND);
    auto destroy = reinterpret_cast<Destroy>(GetProcAddress(user32, "ShutdownBlockReasonDestroy"));
    if (destroy) destroy(state.main_window);
  }
}

// The session ends during an apply all the same (the user chose to end it, or the system
// forced it). The system ends the process as soon as this message's handler returns, without
// running anything more of it, so the target is put back here, before it returns; the
// apply, further up this thread's stack inside its progress callback, then stops, and the
// program ends as after a close. Under Wine nothing ends a session: a test sends the
// messages and ends the process itself.
void EndSessionDuringApply() {
  AbandonRunningApply();
  state.session_ended = true;
  PostQuitMessage(0);
}

// The messages that other threads have sent and wait on to be answered (a query whether the
// session may end among them) are answered; no posted message is taken.
void AnswerWaitingMessages() {
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

// Closed during an apply, the window stayed while the apply put the target back, holding off
// the end of the session: destroyed at once, the put-back would run without a window, and
// the session could end meanwhile without asking. Now that it is done, what was sent during
// it is answered (still holding the session), and the window goes.
void CloseAfterApply() {
  AnswerWaitingMessages();
  HoldSessionEnd(false);
  DestroyWindow(state.main_window);
}

void RunApply() {
  wchar_t path[kPathChars] = {};
  GetWindowTextW(state.path_edit, path, kPathChars);
  state.applying = true;
  HoldSessionEnd(true);
  EnableCommands(false);
  state.data->SetPosition(state.flags_position);
  bool restore =
      state.restore_box && SendMessageW(state.restore_box, BM_GETCHECK, 0, 0) == BST_CHECKED;
  ShowWorking(true);
  bool ok = ApplyPatch(path, *state.data, PatchProgress, restore);
  state.applying = false;
  if (state.closing && !state.quit_seen && !state.session_ended) {
    CloseAfterApply();
    return;
  }
  HoldSessionEnd(false);
  if (state.quit_seen || state.session_ended) return;
  if (state.bar_working) {
    // Refused before its start: the bar is emptied.
    ShowWorking(false);
    SendMessageA(state.progress_bar, PBM_SETPOS, 0, 0);
  }
  EnableCommands(true);
  ShowResult(ok);
}

LRESULT CALLBACK InstallerWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_CLOSE:
      // During an apply the close asks it to stop; the window goes once the target is back.
      if (state.applying || state.closing) {
        state.closing = true;
        return 0;
      }
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_COMMAND:
      if (HIWORD(wparam) == 0 && !state.applying && !state.closing) {
        if (LOWORD(wparam) == kBrowseId) RunBrowse();
        if (LOWORD(wparam) == kApplyId) RunApply();
      }
      return 0;
    case WM_DROPFILES:
      RunDrop(reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_QUERYENDSESSION:
      // An apply cut short by the end of the session would leave the target half patched;
      // after a close, the window holds the session until the put-back is done.
      return state.applying || state.closing ? FALSE : TRUE;
    case WM_ENDSESSION:
      if (wparam && state.applying) EndSessionDuringApply();
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void RunMessageLoop() {
  // There is no accelerator table; the loop asks for one all the same.
  HACCEL accelerators = LoadAcceleratorsW(state.instance, L"MendpakMakerAccel");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!TranslateAcceleratorW(message.hwnd, accelerators, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // The WM_QUIT that would end the loop was taken by the pump during an apply.
    if (state.quit_seen) break;
  }
}

}  // namespace

int RunInstaller(HINSTANCE instance) {
  LimitLibrarySearch();
  state.instance = instance;
  try {
    state.data = FindPatchData();
  } catch (const EStreamError&) {
    // The program cannot read its own file: there is nothing it can offer.
    return 1;
  }
  if (!state.data) return 0;
  InitControlLibraries(0xFFFF);
  state.ui_font = CreateUiFont();
  BuildMainWindow();
  RunMessageLoop();
  DeleteObject(state.ui_font);
  state.data.reset();
  return 0;
}

}  // namespace mendpak

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return mendpak::RunInstaller(instance);
}
