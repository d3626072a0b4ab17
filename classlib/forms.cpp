/*
 * Implements the form and application classes of the class library on the Win32 API. A TForm
 * creates its window in its constructor from a style spec it rebuilds whenever its border style or
 * icons change, handles keys, closing, minimising, edge snapping and context menus in its WndProc,
 * and runs a modal dialog by pumping the application's messages itself. TApplication keeps the
 * forms, a hidden window that can stand as the task-bar button and owner, and the message loop,
 * which calls OnIdle whenever the queue is empty. Minimising hides the visible forms and remembers
 * them and the active window; leaving the minimised state posts a private message that shows them
 * again.
 */
#include "classlib/forms.h"

#include <windowsx.h>

#include <cstdlib>

#include "classlib/menus.h"
#include "classlib/sysutils.h"
#include "classlib/timer.h"

namespace classlib {

namespace {

TApplication g_application;

// Module path without directory and last extension: "C:\x\viewer.exe" gives "viewer"; it becomes
// the default Title.
std::wstring ProgramBaseName() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name = path;
  size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
}

// Children take the form's font, except those with a font of their own.
BOOL CALLBACK SetFontOfChild(HWND child, LPARAM font) {
  // A child that FromHandle knows as a TControl is sent its own Font(); any other child gets the
  // form's new font. Returning TRUE keeps the enumeration going.
  const TControl* control = TControl::FromHandle(child);
  SendMessageW(child, WM_SETFONT, control ? WPARAM(control->Font()) : WPARAM(font), TRUE);
  return TRUE;
}

// Posted to the application's window when it has left the minimised state.
constexpr UINT CM_SHOWMINIMIZEDFORMS = WM_APP + 0x100;

// Only visible, enabled windows are collected, so ShowModal later re-enables just the ones it
// disabled itself.
BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM list) {
  if (IsWindowVisible(window) && IsWindowEnabled(window))
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

TApplication* const Application = &g_application;

void HandleCurrentException() { Application->HandleException(); }

// ---- TForm ----

TForm::TForm(const std::wstring& class_name, int left, int top, int width, int height)
    : TControl(nullptr) {
  // Asked before the window exists, because being the main form decides the task-bar style and the
  // owner that UpdateStyleSpec puts into the spec.
  main_form_ = Application->CreatingMainForm();
  spec_.class_name = class_name;
  // COLOR_BTNFACE + 1 is the Win32 way to give a system colour as a class brush.
  spec_.background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  bounds_ = {left, top, left + width, top + height};
  UpdateStyleSpec();
  CreateHandle();
}

TForm::~TForm() {
  // The derived form and its handlers are gone: the last messages get default handling.
  WindowProc = [this](TMessage& message) { DefaultHandler(message); };
  // DestroyWindow still sends WM_DESTROY and more through WindowProc, now reduced to
  // DefaultHandler; the font is deleted only after the window that used it is gone.
  if (handle_) DestroyWindow(handle_);
  if (font_) DeleteObject(font_);
}

void TForm::DoCreate() {
  LoadChildren();
  if (OnCreate) OnCreate(this);
}

void TForm::UpdateStyleSpec() {
  DWORD style = WS_CLIPCHILDREN;
  // WS_EX_APPWINDOW gives the main form a task-bar button of its own only when MainFormOnTaskBar
  // is set.
  DWORD ex_style = main_form_ && Application->MainFormOnTaskBar ? WS_EX_APPWINDOW : 0;
  DWORD icons = 0;
  // Minimise and maximise boxes need the system menu, so without biSystemMenu none of the three is
  // added; a dialog border keeps only the system menu.
  if (border_icons_ & biSystemMenu) {
    icons |= WS_SYSMENU;
    if (border_icons_ & biMinimize) icons |= WS_MINIMIZEBOX;
    if (border_icons_ & biMaximize) icons |= WS_MAXIMIZEBOX;
  }
  switch (border_style_) {
    case TFormBorderStyle::bsNone: style |= WS_POPUP; break;
    case TFormBorderStyle::bsSingle: style |= WS_CAPTION | WS_BORDER | icons; break;
    case TFormBorderStyle::bsSizeable: style |= WS_CAPTION | WS_THICKFRAME | icons; break;
    case TFormBorderStyle::bsDialog:
      style |= WS_POPUP | WS_CAPTION | DS_MODALFRAME | (icons & WS_SYSMENU);
      ex_style |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
  }
  spec_.style = style;
  spec_.ex_style = ex_style;
  spec_.owner = Application->FormOwner(main_form_);
}

std::wstring TForm::Caption() const { return spec_.text; }

void TForm::SetCaption(const std::wstring& caption) {
  spec_.text = caption;
  if (handle_) SetWindowTextW(handle_, caption.c_str());
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == border_style_) return;
  border_style_ = style;
  UpdateStyleSpec();
  // The window is made anew so the new style takes effect; SetBorderStyleInPlace keeps the same
  // window.
  RecreateWnd();
}

void TForm::SetBorderStyleInPlace(TFormBorderStyle style) {
  if (style == border_style_) return;
  border_style_ = style;
  UpdateStyleSpec();
  if (!handle_) return;
  // Only the frame bits change; visibility, the minimised state and the rest stay.
  const DWORD frame = WS_POPUP | WS_CAPTION | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME |
                      WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_MODALFRAME;
  const DWORD ex_frame = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  const DWORD style_bits = DWORD(GetWindowLongW(handle_, GWL_STYLE));
  const DWORD ex_bits = DWORD(GetWindowLongW(handle_, GWL_EXSTYLE));
  // Bits outside the masks come from the live window, not the spec; SWP_FRAMECHANGED makes the
  // system recompute the frame, and the bounds are read back because the outer size may change
  // with it.
  SetWindowLongW(handle_, GWL_STYLE, LONG((style_bits & ~frame) | (spec_.style & frame)));
  SetWindowLongW(handle_, GWL_EXSTYLE, LONG((ex_bits & ~ex_frame) | (spec_.ex_style & ex_frame)));
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  UpdateBoundsFromWindow();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  if (icons == border_icons_) return;
  border_icons_ = icons;
  UpdateStyleSpec();
  RecreateWnd();
}

void TForm::SetClientSize(int width, int height) {
  // Grows the client rectangle by the frame of the live styles (the spec's before a window
  // exists), no menu bar counted: with a 3-pixel border and a 23-pixel caption, 280 x 280 becomes
  // 286 x 309.
  RECT rect = {0, 0, width, height};
  DWORD style = handle_ ? DWORD(GetWindowLongW(handle_, GWL_STYLE)) : spec_.style;
  DWORD ex_style = handle_ ? DWORD(GetWindowLongW(handle_, GWL_EXSTYLE)) : spec_.ex_style;
  AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  SetBounds(Left(), Top(), rect.right - rect.left, rect.bottom - rect.top);
}

void TForm::SetFont(const std::wstring& name, int height) {
  // If the font cannot be made the current one stays; the old font is deleted only after every
  // child has been given the new one.
  HFONT font = CreatePlainFont(name, height);
  if (!font) return;
  HFONT previous = font_;
  font_ = font;
  EnumChildWindows(handle_, SetFontOfChild, LPARAM(font));
  if (previous) DeleteObject(previous);
}

void TForm::CenterOnScreen() {
  int screen_width = GetSystemMetrics(SM_CXSCREEN);
  int screen_height = GetSystemMetrics(SM_CYSCREEN);
  SetBounds((screen_width - Width()) / 2, (screen_height - Height()) / 2, Width(), Height());
}

void TForm::SetVisible(bool visible) {
  if (!visible) {
    visible_ = false;
    if (handle_) ShowWindow(handle_, SW_HIDE);
    return;
  }
  if (!visible_) {
    // Centres only before the first showing, so a window the user has moved keeps its place;
    // OnShow runs only on the change from hidden to visible, and an already visible form is only
    // raised.
    if (!shown_once_ && Position == TPosition::poScreenCenter) CenterOnScreen();
    shown_once_ = true;
    if (OnShow) OnShow(this);
    visible_ = true;
  }
  if (handle_) {
    ShowWindow(handle_, SW_SHOWNORMAL);
    SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

void TForm::Close() {
  // Inside ShowModal closing just sets mrCancel, which ends its loop; OnClose is asked there
  // instead.
  if (modal_) {
    modal_result_ = mrCancel;
    return;
  }
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  if (action == TCloseAction::caNone) return;
  // The main form ends the application for every action but caNone, caMinimize and caFree
  // included, by posting WM_QUIT.
  if (main_form_) {
    Application->Terminate();
  } else if (action == TCloseAction::caMinimize) {
    ShowWindow(handle_, SW_MINIMIZE);
  } else {
    Hide();  // caFree too: the application frees its forms at the end
  }
}

TModalResult TForm::ShowModal() {
  // The other windows of the application wait while the dialog is open.
  std::vector<HWND> disabled;
  // EnumThreadWindows lists only this thread's top-level windows.
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, LPARAM(&disabled));
  for (HWND window : disabled)
    if (window != handle_) EnableWindow(window, FALSE);
  modal_ = true;
  modal_result_ = mrNone;
  Show();
  while (modal_result_ == mrNone) {
    // Pumps one message or runs one idle pass; a WM_QUIT taken here also sets Terminated for the
    // main loop, and the dialog ends with mrCancel.
    Application->HandleMessage();
    if (Application->Terminated()) {
      modal_result_ = mrCancel;
    } else if (modal_result_ != mrNone) {
      TCloseAction action = TCloseAction::caHide;
      if (OnClose) OnClose(this, action);
      // OnClose may refuse with caNone, which resets the result and keeps the dialog open.
      if (action == TCloseAction::caNone) modal_result_ = mrNone;
    }
  }
  for (HWND window : disabled)
    if (window != handle_ && IsWindow(window)) EnableWindow(window, TRUE);
  Hide();
  modal_ = false;
  return modal_result_;
}

void TForm::SnapToWorkArea(WINDOWPOS& position) const {
  // Only a move is adjusted, never one of a minimised or maximised window; the size is the new one
  // unless SWP_NOSIZE keeps the current one.
  if ((position.flags & SWP_NOMOVE) || IsIconic(handle_) || IsZoomed(handle_)) return;
  int width = (position.flags & SWP_NOSIZE) ? Width() : position.cx;
  int height = (position.flags & SWP_NOSIZE) ? Height() : position.cy;
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(handle_, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& area = monitor.rcWork;
  // Each axis snaps to its near edge first, then its far edge, within SnapBuffer pixels: with
  // SnapBuffer 10, work area 0..1920 and width 400, x = 7 gives 0 and x = 1515 gives 1520.
  if (std::abs(area.left - position.x) <= SnapBuffer)
    position.x = area.left;
  else if (std::abs(position.x + width - area.right) <= SnapBuffer)
    position.x = area.right - width;
  if (std::abs(area.top - position.y) <= SnapBuffer)
    position.y = area.top;
  else if (std::abs(position.y + height - area.bottom) <= SnapBuffer)
    position.y = area.bottom - height;
}

void TForm::HandleKey(TMessage& message, const TKeyEvent& event) {
  WORD key = WORD(message.WParam);
  if (event) event(this, key, KeyboardShiftState());
  // A handler that sets the key to 0 has consumed it.
  if (key != 0) DefaultHandler(message);
}

void TForm::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      HandleKey(message, OnKeyDown);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      HandleKey(message, OnKeyUp);
      return;
    case WM_ACTIVATE:
      DefaultHandler(message);
      // Default handling comes first, so the window is already active when OnActivate runs.
      if (LOWORD(message.WParam) != WA_INACTIVE && OnActivate) OnActivate(this);
      return;
    case WM_CLOSE:
      // WM_CLOSE never reaches DefWindowProc, which would destroy the window; Close decides what
      // happens instead.
      Close();
      message.Result = 0;
      return;
    case WM_SYSCOMMAND:
      // Without a task-bar button of its own the main form goes with the whole application.
      if (main_form_ && !Application->MainFormOnTaskBar &&
          (message.WParam & 0xFFF0) == SC_MINIMIZE) {
        Application->Minimize();
        message.Result = 0;
        return;
      }
      break;
    case WM_WINDOWPOSCHANGING:
      if (ScreenSnap) SnapToWorkArea(*reinterpret_cast<WINDOWPOS*>(message.LParam));
      break;
    case WM_CONTEXTMENU:
      if (PopupMenu) {
        POINT at = {GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
        // An lParam of -1 means the menu key or Shift+F10, with no mouse position in the message.
        if (message.LParam == -1) GetCursorPos(&at);  // from the keyboard
        PopupMenu->Popup(at.x, at.y);
        message.Result = 0;
        return;
      }
      break;
    default:
      break;
  }
  TControl::WndProc(message);
}

// ---- TApplication ----

TApplication::TApplication() : Title(ProgramBaseName()) {}

TApplication::~TApplication() {
  DestroyForms();
  if (handle_) DestroyWindow(handle_);
}

HWND TApplication::Handle() {
  if (!handle_) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    window_class.lpszClassName = L"classlib.Application";
    RegisterClassExW(&window_class);
    // No size: shown, it is a task-bar button and a system menu, nothing on the screen.
    handle_ = CreateWindowExW(0, window_class.lpszClassName, Title.c_str(),
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                              GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2,
                              0, 0, nullptr, nullptr, instance, nullptr);
  }
  return handle_;
}

HWND TApplication::FormOwner(bool main_form) {
  // With MainFormOnTaskBar off, every form, the main one included, is owned by the application
  // window, whose button stands for all of them; with it on, the main form is unowned and the
  // others are owned by it, or by the application window while the main form has no window.
  if (!MainFormOnTaskBar) return Handle();
  if (main_form) return nullptr;
  return main_form_ && main_form_->Handle() ? main_form_->Handle() : Handle();
}

LRESULT CALLBACK TApplication::WindowProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_SYSCOMMAND:
      // The task-bar button's own minimise and restore.
      if ((wparam & 0xFFF0) == SC_MINIMIZE) {
        Application->Minimize();
        return 0;
      }
      if ((wparam & 0xFFF0) == SC_RESTORE) {
        Application->Restore();
        return 0;
      }
      break;
    case WM_WINDOWPOSCHANGED: {
      // However the window leaves the minimised state (this restore command, a program's
      // ShowWindow, the system's switch to it), the forms come back with it: once the
      // restore is over, since its last step gives this window the focus.
      const bool minimized = IsIconic(window) != FALSE;
      // minimized_ is the state seen at the last position change, so only a change from minimised
      // to not minimised posts the message.
      if (Application->minimized_ && !minimized)
        PostMessageW(window, CM_SHOWMINIMIZEDFORMS, 0, 0);
      Application->minimized_ = minimized;
      break;
    }
    case CM_SHOWMINIMIZEDFORMS:
      // Checked again because the window may have been minimised between posting and handling.
      if (!IsIconic(window)) Application->ShowMinimizedForms();
      return 0;
    case WM_CLOSE:
      // The button's close closes the program as its main form does.
      if (Application->main_form_) Application->main_form_->Close();
      return 0;
    case WM_ACTIVATE:
      // This window shows nothing: the form last active takes the activation on.
      if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam)) {
        HWND last = GetLastActivePopup(window);
        if (last != window && IsWindowVisible(last) && IsWindowEnabled(last)) {
          SetActiveWindow(last);
          return 0;
        }
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, msg, wparam, lparam);
}

void TApplication::Minimize() {
  // Does nothing when already minimised, so a second call cannot overwrite the saved list and
  // active window.
  if (IsIconic(Handle())) return;
  minimized_active_ = GetActiveWindow();
  for (const auto& form : forms_) {
    HWND window = form->Handle();
    // Only forms visible now are hidden and remembered, so forms hidden beforehand stay hidden on
    // restore.
    if (!window || !IsWindowVisible(window)) continue;
    minimized_forms_.push_back(window);
    ShowWindow(window, SW_HIDE);
  }
  ShowWindow(Handle(), SW_MINIMIZE);
}

void TApplication::Restore() {
  if (IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
}

void TApplication::ShowMinimizedForms() {
  std::vector<HWND> hidden;
  // Swapped out first, so the saved list is empty afterwards and the next Minimize starts from
  // nothing; SW_SHOWNA shows each form without activating it.
  hidden.swap(minimized_forms_);
  for (HWND window : hidden)
    if (IsWindow(window)) ShowWindow(window, SW_SHOWNA);
  // The form that was active before is again (hiding the forms passed the activation
  // from one to the next).
  const HWND active = minimized_active_;
  minimized_active_ = nullptr;
  if (IsWindow(active) && IsWindowVisible(active)) SetActiveWindow(active);
}

void TApplication::DestroyForms() {
  while (!forms_.empty()) {
    // Forms are destroyed from the last to the first; main_form_ is cleared before the main form's
    // destructor runs, so it never names a destroyed form.
    if (forms_.back().get() == main_form_) main_form_ = nullptr;
    forms_.pop_back();
  }
}

void TApplication::LeaveFormsToSystem() {
  // release() gives up ownership without destroying: no form destructor runs and no window is
  // destroyed here.
  for (auto& form : forms_) static_cast<void>(form.release());
  forms_.clear();
  main_form_ = nullptr;
  handle_ = nullptr;
  minimized_forms_.clear();
  minimized_active_ = nullptr;
}

void TApplication::Run() {
  // The viewers' pace is kept only while the main loop runs: they sleep nowhere else (a
  // TTimer makes its own request where it needs one). The request ends with the loop,
  // before a program ends its process; a process the system ends inside the loop (at the
  // end of a session) has its request dropped by the system with it.
  const TFineTimerResolution fine_timers;
  terminated_ = false;
  // Without a main-form button the application window is the task-bar button, so it is titled and
  // shown without taking the activation.
  if (!MainFormOnTaskBar) {
    SetWindowTextW(Handle(), Title.c_str());
    ShowWindow(Handle(), SW_SHOWNOACTIVATE);
  }
  if (main_form_) main_form_->Show();
  while (!terminated_) HandleMessage();
}

bool TApplication::ProcessMessage() {
  MSG message;
  // PM_REMOVE takes the message off the queue; false means the queue is empty, which HandleMessage
  // turns into an idle pass.
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  if (message.message == WM_QUIT) {
    terminated_ = true;
  } else {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

void TApplication::Idle() {
  // Unless OnIdle sets done to false, the loop then blocks in WaitMessage until a message arrives;
  // false makes HandleMessage call OnIdle again at once. An exception from OnIdle is shown, and
  // done keeps whatever value it had then.
  bool done = true;
  try {
    if (OnIdle) OnIdle(this, done);
  } catch (...) {
    HandleException();
  }
  if (done) WaitMessage();
}

void TApplication::HandleMessage() {
  if (!ProcessMessage()) Idle();
}

void TApplication::ProcessMessages() {
  while (ProcessMessage()) {
  }
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::HandleException() {
  try {
    // Rethrows the exception being handled, so this works only inside a catch block; with none
    // active, throw; calls std::terminate.
    throw;
  } catch (const Exception& error) {
    ShowException(error.Message());
  } catch (const std::exception& error) {
    ShowException(AnsiToWide(error.what()));
  } catch (...) {
    ShowException(L"Unknown error");
  }
}

void TApplication::ShowException(const std::wstring& message) {
  // Owned by the active window, so the box stays above the form in use.
  MessageBoxW(GetActiveWindow(), message.c_str(), Title.c_str(), MB_OK | MB_ICONSTOP);
}

}  // namespace classlib
