// The timer: ticks while enabled, none while disabled or at interval 0, the interval set,
// the timer itself as the sender, an error of its event shown by the application's default
// handler, no ticks queued behind a slow handler, ticks while a popup menu is open, and
// nothing left running once it is freed.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/systest/systest.h"
#include "classlib/forms.h"
#include "classlib/menus.h"
#include "classlib/sysutils.h"
#include "classlib/timer.h"
#include "tests/classlib/test_timers.h"

namespace {

using classlib::TObject;
using classlib::TTimer;

struct CountedTimer {
  TTimer timer;
  int ticks = 0;
  TObject* last_sender = nullptr;
  CountedTimer(UINT interval, bool enabled) {
    timer.SetEnabled(enabled);
    timer.SetInterval(interval);
    timer.OnTimer = [this](TObject* sender) {
      ++ticks;
      last_sender = sender;
    };
  }
};

TEST(Timer, DefaultsToEnabledAtOneSecond) {
  TTimer timer;
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000u);
}

TEST(Timer, TicksOnlyWhileEnabledAndAtItsInterval) {
  // A fast reference timer keeps the test waiting while the others could tick. The slow
  // timer is held to the clock rather than to the reference: a busy machine merges missed
  // timer ticks, so the reference may count far fewer than the time that passed.
  DWORD start = GetTickCount();
  CountedTimer reference(20, true);
  CountedTimer disabled(20, false);
  CountedTimer stopped(0, true);
  CountedTimer slow(400, true);
  ASSERT_TRUE(systest::WaitUntil([&] { return reference.ticks >= 40; }));
  DWORD elapsed = GetTickCount() - start;
  EXPECT_EQ(disabled.ticks, 0);
  EXPECT_EQ(stopped.ticks, 0);
  EXPECT_LE(DWORD(slow.ticks), elapsed / 400 + 1)
      << "slow " << slow.ticks << " in " << elapsed << " ms";
  EXPECT_EQ(reference.last_sender, &reference.timer);

  // Enabled later, the timer starts; disabled, it stops at once.
  disabled.timer.SetEnabled(true);
  ASSERT_TRUE(systest::WaitUntil([&] { return disabled.ticks >= 3; }));
  disabled.timer.SetEnabled(false);
  int ticks_when_stopped = disabled.ticks;
  int reference_then = reference.ticks;
  ASSERT_TRUE(systest::WaitUntil([&] { return reference.ticks >= reference_then + 20; }));
  EXPECT_EQ(disabled.ticks, ticks_when_stopped);

  // A new interval takes effect on a running timer.
  slow.timer.SetInterval(20);
  int slow_then = slow.ticks;
  EXPECT_TRUE(systest::WaitUntil([&] { return slow.ticks >= slow_then + 10; }));
}

TEST(Timer, AnErrorOfOnTimerIsShownAndTheTimerGoesOn) {
  classlib::Application->Title = L"classlib timer test";
  CountedTimer timer(20, true);
  timer.timer.OnTimer = [&](TObject*) {
    if (++timer.ticks == 1) throw classlib::EConvertError(L"'t' is not a valid integer value");
  };
  std::wstring shown;
  classlib_test::RepeatUntil([&] {
    HWND box = classlib_test::FindMessageBox(L"classlib timer test");
    if (!box) return false;
    shown = classlib_test::MessageBoxText(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  ASSERT_TRUE(systest::WaitUntil([&] { return !shown.empty() && timer.ticks >= 5; }))
      << timer.ticks << " ticks";
  EXPECT_EQ(shown, L"'t' is not a valid integer value");
}

// Milliseconds on the performance counter.
double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return double(count.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

TEST(Timer, ASlowHandlerLeavesNoTicksQueuedBehindItNorKeepsInputWaiting) {
  // The first two ticks take ten intervals each. Ticks queued meanwhile would then run
  // back to back; each tick comes only a while after the one before has ended. And a key
  // pressed during the first is taken before the second: a tick posted the moment the
  // first ended would be taken first, a posted message going before input.
  classlib::TForm form(L"TTimerKeyForm", 100, 100, 300, 200);
  form.Show();
  ASSERT_TRUE(systest::BringToFront(form.Handle()));
  std::vector<std::string> order;
  form.OnKeyDown = [&](TObject*, WORD&, classlib::TShiftState) { order.push_back("key"); };
  TTimer timer;
  timer.SetInterval(10);
  std::vector<double> starts, ends;
  timer.OnTimer = [&](TObject*) {
    starts.push_back(Now());
    order.push_back("tick");
    if (starts.size() == 1) systest::PressKey(VK_SPACE);
    if (starts.size() <= 2) Sleep(100);
    ends.push_back(Now());
  };
  ASSERT_TRUE(systest::WaitUntil([&] { return starts.size() >= 8; }));
  timer.SetEnabled(false);
  for (size_t tick = 1; tick < 8; ++tick)
    EXPECT_GE(starts[tick] - ends[tick - 1], 0.5) << "tick " << tick;
  order.resize(3);
  EXPECT_EQ(order, std::vector<std::string>({"tick", "key", "tick"}));
}

TEST(Timer, TicksWhileAPopupMenuIsOpen) {
  CountedTimer timer(20, true);
  classlib::TPopupMenu menu;
  menu.Items().Add(L"菜单");
  int at_open = -1, at_close = -1;
  const DWORD start = GetTickCount();
  classlib_test::RepeatUntil([&] {
    const bool open = classlib_test::FindOpenMenu() != nullptr;
    if (open && at_open < 0) at_open = timer.ticks;
    if (GetTickCount() - start < 5000 && (!open || timer.ticks < at_open + 3)) return false;
    at_close = timer.ticks;
    EndMenu();
    return true;
  });
  menu.Popup(100, 100);
  ASSERT_GE(at_open, 0) << "the menu did not open";
  EXPECT_GE(at_close - at_open, 3);
}

size_t ThreadsOfThisProcess() {
  size_t threads = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++threads;
  CloseHandle(snapshot);
  return threads;
}

TEST(Timer, AFreedTimerFiresNoMoreAndLeavesNothingRunning) {
  const size_t threads_before = ThreadsOfThisProcess();
  int ticks = 0;
  auto timer = std::make_unique<TTimer>();
  timer->SetInterval(10);
  timer->OnTimer = [&](TObject*) { ++ticks; };
  ASSERT_TRUE(systest::WaitUntil([&] { return ticks >= 2; }));
  // Freed with a tick waiting in the queue.
  Sleep(50);
  MSG waiting;
  ASSERT_TRUE(PeekMessageW(&waiting, timer->Handle(), 0, 0, PM_NOREMOVE));
  timer.reset();
  const int ticks_when_freed = ticks;
  EXPECT_EQ(ThreadsOfThisProcess(), threads_before);
  systest::WaitUntil([] { return false; }, 200);
  EXPECT_EQ(ticks, ticks_when_freed);
}

}  // namespace
