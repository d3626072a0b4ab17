#!/usr/bin/env bash
# scripts/wine-run against a stand-in for the Wine loader: which endings get a second start
# (and never a third), what wine-run then shows where and returns, when it clears the
# desktop, and that its time limit holds for both starts together.
#   wine_run_test.sh WINE_RUN
set -euo pipefail
wine_run=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The stand-in loader. Its "program" lists what each start does, comma-separated (start n
# does the n-th, the last one again after that); every start but a silent one first writes
# "start n". ok | exit-K | silent-K: exit K without a word | segv: killed by SIGSEGV |
# late-segv: the same after 2 s | sleep: runs on | stubborn: runs on and ignores SIGTERM
# (so the sleep does too). Each start adds its number to $EVENTS.
# sh, not bash: bash warns about the locale below (as the real loader does not).
cat >"$dir/loader" <<'LOADER'
#!/bin/sh
ulimit -c 0  # a core dump would make timeout say so
n=$(($(tr -cd 0-9 <"$EVENTS" | wc -c) + 1))
printf %s "$n" >>"$EVENTS"
step=$(echo "$1" | cut -d, -f"$n")
[ -n "$step" ] || step=${1##*,}
[ "${step%%-*}" = silent ] || echo "start $n"
[ "$LC_ALL" = xx_XX.UTF-8 ] && [ -z "${PERL_BADLANG+set}" ] || echo "environment changed"
case $step in
  ok) exit 0 ;;
  exit-* | silent-*) exit "${step#*-}" ;;
  segv) kill -s SEGV $$ ;;
  late-segv) sleep 2; kill -s SEGV $$ ;;
  sleep) exec sleep 60 ;;
  stubborn) trap '' TERM; sleep 60 ;;
esac
LOADER
# Stands in for wineserver-stable, which wine-run ends the test's private desktop with:
# adds "k" to $EVENTS.
printf '#!/bin/sh\n[ "$*" = -k ] && printf k >>"$EVENTS"\n' >"$dir/wineserver"
chmod +x "$dir/loader" "$dir/wineserver"
mkdir "$dir/state"
# A locale that glibc lacks, as the desktops' zh_CN.UTF-8: nothing may warn about it.
cat >"$dir/state/desktop-0.env" <<ENV
export NOGBA_WINE=$dir/loader
export LC_ALL=xx_XX.UTF-8 2>/dev/null
ENV
export EVENTS=$dir/events WINESERVER=$dir/wineserver

failures=0
# check DESKTOP LIMIT PROGRAM RC EVENTS LINES...: runs PROGRAM through wine-run on a private
# desktop (DESKTOP "private") or the shared one ("shared") with the time limit LIMIT
# (seconds; "" for none) and expects exit code RC, EVENTS (the starts' numbers and a "k" for
# each time the desktop was cleared, in order) and exactly LINES on standard output, and
# those of LINES that begin with "2>" on standard error. The run ends within the limit
# (with 1.8 s to spare for a loaded machine), or 10 s later when stopped by SIGKILL (137).
check() {
  local desktop=$1 limit=$2 program=$3 rc=$4 events=$5 got=0 began_ms took_ms bound_ms
  shift 5
  local line expected_out="" expected_err=""
  for line in "$@"; do
    if [ "${line:0:2}" = "2>" ]; then
      expected_err+="${line:2}"$'\n'
    else
      expected_out+="$line"$'\n'
    fi
  done
  : >"$EVENTS"
  began_ms=$(now_ms)
  local resource=""
  [ "$desktop" = private ] && resource=id:0,slots:1
  CTEST_RESOURCE_GROUP_0_DESKTOP=$resource NOGBA_TEST_TIMEOUT=$limit \
    "$wine_run" --state "$dir/state" "$program" >"$dir/out" 2>"$dir/err" || got=$?
  took_ms=$(($(now_ms) - began_ms))
  bound_ms=$(((${limit:-0} + (rc == 137 ? 10 : 0)) * 1000 + 1800))
  if [ "$got" != "$rc" ] || [ "$(cat "$EVENTS")" != "$events" ] ||
    [ "$(cat "$dir/out")" != "$(printf %s "$expected_out")" ] ||
    [ "$(cat "$dir/err")" != "$(printf %s "$expected_err")" ] ||
    { [ -n "$limit" ] && [ "$took_ms" -ge "$bound_ms" ]; }; then
    echo "FAILED: $program on the $desktop desktop, limit ${limit:-none}: exit code $got," \
      "events $(cat "$EVENTS"), $took_ms ms; expected $rc, $events${limit:+, below $bound_ms ms}."
    echo "--- standard output:"
    cat "$dir/out"
    echo "--- standard error:"
    cat "$dir/err"
    echo "--- expected on standard output:"
    printf %s "$expected_out"
    echo "--- expected on standard error:"
    printf %s "$expected_err"
    failures=$((failures + 1))
  fi
}
now_ms() { local now=$EPOCHREALTIME; echo $((${now/[.,]/} / 1000)); }
killed="wine-run: the Wine loader running"
segv="was killed by signal 11 (SIGSEGV)"
again="starting it again"
silent="ended with exit code 3 before writing anything; $again"
ended="ended with exit code"
stopped="and was stopped"
# When there is a second start, what the first wrote goes to standard error: only the start
# that counts reaches standard output, where gtest's test discovery reads its list of tests.
# On a private desktop the second start comes after everything there has ended.
#     desktop limit program       rc  events what it wrote
check private 20 ok               0   1    "start 1"
check private 20 segv,ok          0   1k2  "2>start 1" "2>$killed segv,ok $segv; $again" "start 2"
check private "" segv,ok          0   1k2  "2>start 1" "2>$killed segv,ok $segv; $again" "start 2"
check private 20 segv,segv,ok     139 1k2  "2>start 1" "2>$killed segv,segv,ok $segv; $again" \
  "start 2" "$killed segv,segv,ok $segv, exit code 139"
check private 20 silent-3,ok      0   1k2  "2>wine-run: silent-3,ok $silent" "start 2"
check private 20 silent-3,segv,ok 139 1k2  "2>wine-run: silent-3,segv,ok $silent" "start 2" \
  "$killed silent-3,segv,ok $segv, exit code 139"
# A Windows program's crash code reaches Unix as its low 8 bits: 0xC0000094 as 148.
check private 20 exit-148,ok      148 1    "start 1" "wine-run: exit-148,ok $ended 148"
check private "" exit-139,ok      139 1    "start 1" "wine-run: exit-139,ok $ended 139"
check private 20 exit-1,ok        1   1    "start 1" "wine-run: exit-1,ok $ended 1"
# Stopped at the time limit by SIGTERM (124), or by SIGKILL 10 s later (137), the private
# desktop then cleared. Both starts together get one limit: a second start that hangs
# after a first that died late is stopped when the limit is over, as a first start is.
check private 1 sleep,ok          124 1k   "start 1" \
  "wine-run: sleep,ok did not end within 1 s $stopped"
check private 1 stubborn,ok       137 1k   "start 1" \
  "wine-run: stubborn,ok did not end within 1 s $stopped"
check private 3 late-segv,sleep   124 1k2k "2>start 1" "2>$killed late-segv,sleep $segv; $again" \
  "start 2" "wine-run: late-segv,sleep did not end within 3 s $stopped"
# The shared desktop belongs to every test that shows nothing: it is never cleared.
check shared 3 late-segv,sleep    124 12   "2>start 1" "2>$killed late-segv,sleep $segv; $again" \
  "start 2" "wine-run: late-segv,sleep did not end within 3 s $stopped"
[ "$failures" -eq 0 ] || { echo "$failures cases failed"; exit 1; }
echo "all cases passed"
