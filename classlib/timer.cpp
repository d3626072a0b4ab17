#include "classlib/timer.h"

#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

#include "classlib/utilitywindow.h"

namespace classlib {
namespace {

using Clock = std::chrono::steady_clock;

// The tick message; its wParam is the generation of the settings it was posted under.
constexpr UINT kTickMessage = WM_APP;

// Windows 10 version 1803 and later: a waitable timer that keeps to its time within about
// half a millisecond whatever timer resolution the process has asked for.
constexpr DWORD kHighResolutionWaitableTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION

// The least time between a tick handled and the next one posted. Keyboard and mouse input
// waiting in the queue is taken in that moment, before the next tick, however slow OnTimer
// is.
constexpr auto kInputGap = std::chrono::milliseconds(1);

}  // namespace

TFineTimerResolution::TFineTimerResolution() : granted_(timeBeginPeriod(1) == TIMERR_NOERROR) {}

TFineTimerResolution::~TFineTimerResolution() {
  if (granted_) timeEndPeriod(1);
}

struct TTimer::TTickState {
  explicit TTickState(HWND tick_window) : window(tick_window) {
    wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The high-resolution timer is what makes the interval hold on Windows 10 and 11, where
    // anything else ends on the 15.6 ms clock ticks (window timers whatever is asked, other
    // waits unless the process asks for 1 ms). Windows before 10 version 1803 refuse the
    // flag: a plain waitable timer then keeps to the millisecond under a 1 ms request,
    // which those systems honour. Wine waits to the millisecond with either timer and
    // without any request, so no test under Wine shows what this is for.
    clock = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionWaitableTimer,
                                   TIMER_MODIFY_STATE | SYNCHRONIZE);
    high_resolution = clock != nullptr;
    if (!clock) clock = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  }
  ~TTickState() {
    if (clock) CloseHandle(clock);
    if (wake) CloseHandle(wake);
  }
  TTickState(const TTickState&) = delete;
  TTickState& operator=(const TTickState&) = delete;

  const HWND window;
  HANDLE wake = nullptr;   // set on every change below
  HANDLE clock = nullptr;  // waitable timer, or null when none can be made
  bool high_resolution = false;

  std::mutex lock;  // guards what follows
  UINT interval = 0;         // milliseconds; 0: no ticks
  unsigned generation = 0;   // changes with every new interval or Enabled
  bool posted = false;       // a tick message is on its way or being handled
  Clock::time_point handled;  // when the last tick was handled
  bool stop = false;          // the timer is being freed
};

TTimer::TTimer() {
  window_ = AllocateUtilityWindow(
      TUtilityWindowKind::MessageOnly,
      [this](UINT message, WPARAM wparam, LPARAM lparam) {
        return TimerMessage(message, wparam, lparam);
      });
  UpdateTimer();
}

TTimer::~TTimer() {
  // The thread ends before the window goes: it never posts to a window that is gone, and
  // a tick already posted goes with the window.
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(state_->lock);
      state_->stop = true;
    }
    SetEvent(state_->wake);
    thread_.join();
  }
  DeallocateUtilityWindow(window_);
}

void TTimer::SetInterval(UINT interval) {
  if (interval == interval_) return;
  interval_ = interval;
  UpdateTimer();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  const UINT interval =
      enabled_ && interval_ > 0 && window_ ? std::max<UINT>(interval_, USER_TIMER_MINIMUM) : 0;
  if (!thread_.joinable()) {
    if (interval == 0) return;
    state_ = std::make_shared<TTickState>(window_);
    thread_ = std::thread(TickThread, state_);
  }
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->interval = interval;
    ++state_->generation;
  }
  SetEvent(state_->wake);
}

void TTimer::TickThread(std::shared_ptr<TTickState> state) {
  std::unique_ptr<TFineTimerResolution> fine_resolution;
  bool armed = false;
  unsigned armed_generation = 0;
  Clock::time_point due;  // of the next tick, on the schedule of the interval
  for (;;) {
    // When to post the next tick, or nothing to post for now.
    std::optional<Clock::time_point> post_at;
    UINT interval = 0;
    {
      std::lock_guard<std::mutex> hold(state->lock);
      if (state->stop) return;
      interval = state->interval;
      if (interval == 0) {
        armed = false;
      } else if (!armed || state->generation != armed_generation) {
        // Started or changed: the first tick is a whole interval from now.
        armed = true;
        armed_generation = state->generation;
        due = Clock::now() + std::chrono::milliseconds(interval);
      }
      if (armed && !state->posted) post_at = std::max(due, state->handled + kInputGap);
    }
    if (!armed) fine_resolution.reset();
    else if (!state->high_resolution && !fine_resolution)
      fine_resolution = std::make_unique<TFineTimerResolution>();
    if (!post_at) {
      WaitForSingleObject(state->wake, INFINITE);
      continue;
    }

    const Clock::duration left = *post_at - Clock::now();
    if (left > Clock::duration::zero()) {
      // Negative: relative, in units of 100 ns.
      LARGE_INTEGER relative;
      relative.QuadPart = -std::max<LONGLONG>(
          1, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() / 100);
      if (state->clock && SetWaitableTimer(state->clock, &relative, 0, nullptr, nullptr, FALSE)) {
        const HANDLE handles[] = {state->wake, state->clock};
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) continue;
      } else {
        const auto milliseconds =
            std::chrono::ceil<std::chrono::milliseconds>(left).count();
        if (WaitForSingleObject(state->wake, DWORD(milliseconds)) != WAIT_TIMEOUT) continue;
      }
    }

    std::lock_guard<std::mutex> hold(state->lock);
    if (state->stop) return;
    if (state->interval == 0 || state->generation != armed_generation || state->posted) continue;
    if (PostMessageW(state->window, kTickMessage, WPARAM(armed_generation), 0))
      state->posted = true;
    // The next tick keeps to the schedule; after a late one (a whole interval or more
    // missed) the schedule starts again from now, so that no ticks come to catch up.
    const Clock::time_point now = Clock::now();
    due += std::chrono::milliseconds(interval);
    if (due <= now) due = now + std::chrono::milliseconds(interval);
  }
}

LRESULT TTimer::TimerMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kTickMessage) return DefWindowProcA(window_, message, wparam, lparam);
  // OnTimer may free the timer: from there on only this copy of the shared state is used.
  const std::shared_ptr<TTickState> state = state_;
  bool current = false;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    current = state->interval > 0 && wparam == WPARAM(state->generation);
  }
  // The thread posts the next tick only once this one is handled, also when OnTimer
  // fails (its error is shown by the caller, in a message box that the ticks go on under).
  struct Handled {
    const std::shared_ptr<TTickState>& state;
    ~Handled() {
      {
        std::lock_guard<std::mutex> hold(state->lock);
        state->posted = false;
        state->handled = Clock::now();
      }
      SetEvent(state->wake);
    }
  } handled{state};
  // A tick posted before the timer was turned off or given a new interval is dropped.
  if (current && OnTimer) OnTimer(this);
  return 0;
}

}  // namespace classlib
