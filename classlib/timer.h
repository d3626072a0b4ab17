// A timer whose OnTimer runs in the thread that made it, from its message loop (and from
// the modal loops of popup menus and message boxes), every Interval milliseconds while
// Enabled. A window timer (SetTimer) would fire only on the system's clock ticks, every
// 15.6 ms on Windows 10 and 11 whatever resolution the program asked for: 16 ms would come
// every 31 ms and 10 ms every 15.6 ms. So each timer keeps a small thread that waits on a
// waitable timer of its own and posts one tick message to the timer's hidden message-only
// window when the time has come.
//
// Like a window timer, the ticks never queue up: the thread posts the next tick only once
// the previous one has been handled, so a slow OnTimer delays the next tick instead of
// leaving a row of them behind. The next tick also comes no sooner than a moment after the
// previous one was handled: a posted message is taken before keyboard and mouse input, and
// ticks posted back to back would keep the input waiting.
//
// An exception of OnTimer ends in the application's default handler, and the timer goes on.
#pragma once

#include <windows.h>

#include <memory>
#include <thread>

#include "classlib/controls.h"

namespace classlib {

// Asks for a timer resolution of 1 ms for as long as it lives. Since Windows 10 version
// 2004 the resolution is each process's own: one that has not asked for a finer one gets
// the default 15.6 ms, whatever other programs ask for, and a Sleep ends on those ticks
// only: a viewer's Sleep(15) that starts a few milliseconds after a tick lasts about 31 ms,
// halving the pace the user chose. Earlier Windows took the finest resolution any program
// asked for, so that the same programs kept their pace there by chance. (The window timers
// of Windows 10 and 11 keep the 15.6 ms ticks whatever is asked; TTimer does without them.)
// Wine sleeps and fires timers to the millisecond whatever is asked: no test there shows
// the difference; its relay trace shows the calls are made.
class TFineTimerResolution {
 public:
  TFineTimerResolution();
  ~TFineTimerResolution();
  TFineTimerResolution(const TFineTimerResolution&) = delete;
  TFineTimerResolution& operator=(const TFineTimerResolution&) = delete;

 private:
  bool granted_;
};

class TTimer : public TObject {
 public:
  TTimer();
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  // Milliseconds between ticks; 0 stops the ticks while keeping Enabled. As with a window
  // timer, an interval below 10 ms gives 10 ms. A new interval starts counting at once.
  UINT Interval() const { return interval_; }
  void SetInterval(UINT interval);
  // Turned off, no tick comes any more, not even one already on its way.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Called with the timer as sender.
  TNotifyEvent OnTimer;

  // The window that receives the timer's messages (for tests).
  HWND Handle() const { return window_; }

 private:
  // What the timer's thread and its window share.
  struct TTickState;
  // The timer's thread: waits for each tick's time and posts it.
  static void TickThread(std::shared_ptr<TTickState> state);
  LRESULT TimerMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // Tells the thread the new Interval and Enabled, starting it the first time it is needed.
  void UpdateTimer();

  HWND window_ = nullptr;
  UINT interval_ = 1000;
  bool enabled_ = true;
  std::shared_ptr<TTickState> state_;
  std::thread thread_;
};

}  // namespace classlib
