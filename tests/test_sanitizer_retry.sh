#!/usr/bin/env bash
# The sanitizer run reruns a test only where LeakSanitizer's tracer died after it passed, with no
# report: a report that shows in some runs only fails the run at once. Checked on a small CTest
# project whose tests print what the sanitizers print, and count their runs.
set -uo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
runner="$repo/scripts/sanitizers/run-tests.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

# toy <mode>: prints what one run of such a test prints, and fails or passes as it would.
# Run n of the test (counted in runs/<name>) decides for the intermittent ones.
cat >"$tmp/toy.sh" <<'EOF'
#!/usr/bin/env bash
mode=$1; counter=$2
n=$(( $(cat "$counter" 2>/dev/null || echo 0) + 1 )); echo "$n" >"$counter"
passed() { echo "[==========] 1 test from 1 test suite ran."; echo "[  PASSED  ] 1 test."; }
tracer() {
  echo "Tracer caught signal 11: addr=0x7f0000000000 pc=0x4a1b2c sp=0x7f0000001000"
  echo "==4242==LeakSanitizer has encountered a fatal error."
  echo "==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1"
  echo "==4242==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)"
}
useAfterFree() {
  echo "==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010 at pc 0x4a1b2c"
  echo "READ of size 4 at 0x602000000010 thread T1"
  echo "SUMMARY: AddressSanitizer: heap-use-after-free jobs.cpp:42 in run"
}
case "$mode" in
  pass) passed ;;
  # A report in two runs of three, beginning with the first.
  intermittent) [ $((n % 3)) -ne 0 ] && { useAfterFree; exit 1; }; passed ;;
  # The tracer dies after the first two runs, then the test passes.
  tracer) passed; [ "$n" -le 2 ] && { tracer; exit 1; }; : ;;
  always-tracer) passed; tracer; exit 1 ;;
  # The tracer's death before the test said it passed: not proven the tracer's alone.
  tracer-before-pass) [ "$n" -le 1 ] && { tracer; exit 1; }; passed ;;
  report-and-tracer) passed; useAfterFree; tracer; exit 1 ;;
  # Each kind of report beside the tracer's death, in the first run only.
  undefined) echo "jobs.cpp:42:7: runtime error: signed integer overflow"; passed; [ "$n" -le 1 ] && { tracer; exit 1; }; : ;;
  leak) passed; [ "$n" -le 1 ] && { echo "==4243==ERROR: LeakSanitizer: detected memory leaks"; echo "Direct leak of 8 byte(s) in 1 object(s)"; tracer; exit 1; }; : ;;
  failed-and-tracer) echo "[  FAILED  ] Jobs.Cancel"; [ "$n" -le 1 ] && { tracer; exit 1; }; passed ;;
  qt-failed-and-tracer) echo "FAIL!  : Dialog::accepts() 'accepted' returned FALSE."; [ "$n" -le 1 ] && { tracer; exit 1; }; : ;;
  crash) echo "Segmentation fault"; [ "$n" -le 1 ] && kill -SEGV $$; passed ;;
  # Output after the tracer's hints, or its fatal error not after its own words: not its alone.
  tracer-then-more) passed; [ "$n" -le 1 ] && { tracer; echo "double free or corruption (out)"; exit 1; }; : ;;
  fatal-alone) passed; [ "$n" -le 1 ] && { echo "Aborted"; tracer | sed 1d; exit 1; }; : ;;
esac
EOF

# The toy needs no display: an xvfb-run that runs the command alone, without its start-up wait.
mkdir -p "$tmp/bin"
cat >"$tmp/bin/xvfb-run" <<'EOF'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do case "$1" in -a) shift ;; -s) shift 2 ;; *) break ;; esac; done
exec "$@"
EOF
chmod +x "$tmp/bin/xvfb-run"
export PATH="$tmp/bin:$PATH"

modes="pass intermittent tracer always-tracer tracer-before-pass report-and-tracer undefined leak failed-and-tracer qt-failed-and-tracer crash tracer-then-more fatal-alone"
{
  echo "cmake_minimum_required(VERSION 3.20)"
  echo "project(toy NONE)"
  echo "enable_testing()"
  for mode in $modes; do
    echo "add_test(NAME toy.$mode COMMAND bash \"$tmp/toy.sh\" $mode \"$tmp/runs/$mode\")"
  done
} >"$tmp/CMakeLists.txt"
cmake -S "$tmp" -B "$tmp/build" >/dev/null || { echo "FAIL: the toy project does not configure"; exit 1; }

# expect <0|1> <runs> <what> <tests' regex> [<mode> ...]: the run's verdict, and how often each
# of the modes named ran.
expect() {
  local want=$1 runs=$2 what=$3 regex=$4
  shift 4
  rm -rf "$tmp/runs" "$tmp/build/Testing"
  mkdir -p "$tmp/runs"
  (cd "$tmp/build" && VTQ_TEST_TIMEOUT=60 bash "$runner" -R "$regex") >"$tmp/out" 2>&1
  local rc=$?
  local ok=1
  if { [ "$want" -eq 0 ] && [ $rc -ne 0 ]; } || { [ "$want" -ne 0 ] && [ $rc -eq 0 ]; }; then
    echo "FAIL: $what (exit $rc)"; ok=0
  fi
  for mode in "$@"; do
    local ran
    ran=$(cat "$tmp/runs/$mode" 2>/dev/null || echo 0)
    if [ "$ran" -ne "$runs" ]; then
      echo "FAIL: $what ($mode ran $ran times, not $runs)"; ok=0
    fi
  done
  if [ $ok -eq 1 ]; then
    echo "ok: $what"
  else
    cat "$tmp/out"; fail=1
  fi
}

expect 0 1 "passing tests run once" '^toy\.pass$' pass
expect 1 1 "a use after free in two runs of three fails the run at once" '^toy\.(pass|intermittent)$' intermittent
expect 0 3 "a test whose tracer died with no report runs again until it passes" '^toy\.(pass|tracer)$' tracer
expect 1 6 "a tracer that dies every time fails the run after five more runs" '^toy\.always-tracer$' always-tracer
expect 1 1 "a tracer's death before the test's own pass is not run again" '^toy\.tracer-before-pass$' \
  tracer-before-pass
expect 1 1 "a report beside the tracer's death is not run again" '^toy\.report-and-tracer$' report-and-tracer
expect 1 1 "an undefined behaviour report beside the tracer's death is not run again" '^toy\.undefined$' undefined
expect 1 1 "a leak report beside the tracer's death is not run again" '^toy\.leak$' leak
expect 1 1 "a test that failed before its tracer died is not run again" '^toy\.failed-and-tracer$' failed-and-tracer
expect 1 1 "a Qt test that failed before its tracer died is not run again" '^toy\.qt-failed-and-tracer$' \
  qt-failed-and-tracer
expect 1 1 "a crash is not run again" '^toy\.crash$' crash
expect 1 1 "output after the tracer's hints is not the tracer's: not run again" '^toy\.(tracer-then-more|fatal-alone)$' \
  tracer-then-more fatal-alone
# One fault among tracer deaths: nothing runs again.
expect 1 1 "a fault beside a tracer death fails the run at once" '^toy\.(tracer|intermittent)$' tracer intermittent

if grep -q "heap-use-after-free" <(cd "$tmp/build" && rm -rf "$tmp/runs" && mkdir -p "$tmp/runs" \
  && bash "$runner" -R '^toy\.intermittent$' 2>&1); then
  echo "ok: the report is in the run's output"
else
  echo "FAIL: the report is not in the run's output"; fail=1
fi
exit $fail
