#!/usr/bin/env bash
# Runs CTest in the current build folder like run-ctest.sh, for a build with the sanitizers.
# Any failure fails the run on its first occurrence, but one: LeakSanitizer's own tracer dying at
# the leak check after the test passed ("LeakSanitizer has encountered a fatal error", most often
# after "Tracer caught signal"), which fails a test that made no fault. A test whose output holds
# that death and nothing else wrong runs again, up to VTQ_TRACER_RETRIES (5) more times. Anything
# else in its output keeps it from a rerun: a sanitizer report of any kind, or the test's own
# failure. A race or a use after free that shows in one run of three must fail the run, and a
# rerun would pass over it.
# Arguments go to CTest, as for run-ctest.sh.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
retries=${VTQ_TRACER_RETRIES:-5}
log=Testing/Temporary/LastTest.log
failedList=Testing/Temporary/LastTestsFailed.log

# One line per test that did not pass in the last run: "tracer <name>" when its output holds the
# test's own pass (gtest's "[  PASSED  ]", Qt Test's totals with none failed), then the tracer's
# death in its own words and nothing after it but LeakSanitizer's hints: "Tracer caught signal
# N: addr=… pc=… sp=…" or a line of the process's own "==PID==", then "==PID==LeakSanitizer has
# encountered a fatal error.", then "==PID==HINT: …" lines; "fault <name>" otherwise: a death
# before the test said it passed may hide a fault of its own, and output after the death is not
# the tracer's. CTest cuts a long output's end, where the death is written: such an output is a
# fault.
classify() {
  awk '
    function verdict() {
      if (name == "" || passed) return
      print ((ownPass && tracer && !after && !report && !failed) ? "tracer " : "fault ") name
    }
    /^[0-9]+\/[0-9]+ Test: / {
      verdict()
      name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name)
      inOutput = ownPass = tracer = after = report = failed = passed = 0
      previous = pid = ""
      next
    }
    name != "" && !inOutput && /^Output:$/ { inOutput = 1; getline; next }
    inOutput && /^<end of output>$/ { inOutput = 0; next }
    inOutput {
      if (/^\[  PASSED  \] [0-9]+ test|^Totals: [0-9]+ passed, 0 failed/) ownPass = 1
      if (tracer) {
        if ($0 != "" && index($0, pid "HINT: ") != 1) after = 1
      } else if (/^==[0-9]+==LeakSanitizer has encountered a fatal error\.$/) {
        pid = substr($0, 1, index(substr($0, 3), "==") + 3)
        if (ownPass && (previous ~ /^Tracer caught signal [0-9]+: addr=0x[0-9a-f]+ pc=0x[0-9a-f]+ sp=0x[0-9a-f]+$/ \
                        || index(previous, pid) == 1)) tracer = 1
        else after = 1
      }
      if (/ERROR: [A-Za-z]*Sanitizer|SUMMARY: [A-Za-z]*Sanitizer|runtime error:|detected memory leaks/) report = 1
      if (/^\[  FAILED  \]|^FAIL!  :/) failed = 1
      previous = $0
      next
    }
    name != "" && /^Test Passed\.$/ { passed = 1 }
    END { verdict() }
  ' "$log"
}

rm -f "$log" "$failedList"
bash "$here/../run-ctest.sh" --test-output-size-failed $((16 << 20)) "$@"
status=$?
run=1
while [ "$status" -ne 0 ]; do
  verdicts=$( [ -f "$log" ] && classify)
  failed=$( [ -f "$failedList" ] && grep -c . "$failedList")
  spared=$(grep -c '^tracer ' <<<"$verdicts")
  echo
  if [ -z "$failed" ] || [ "$failed" -eq 0 ] || [ "$spared" -ne "$failed" ]; then
    echo "==== Failed on the first occurrence, not run again: ===="
    if [ -z "$failed" ] || [ "$failed" -eq 0 ]; then
      echo "  (no failed test named: CTest itself failed)"
    else
      # Those of CTest's list that are not the tracer's alone, a test with no output too.
      cut -d: -f2- "$failedList" | grep -vxF -f <(sed -n 's/^tracer //p' <<<"$verdicts") | sed 's/^/  /'
    fi
    exit "$status"
  fi
  if [ "$run" -gt "$retries" ]; then
    echo "==== LeakSanitizer's tracer died $run times in a row in: ===="
    sed -n 's/^tracer /  /p' <<<"$verdicts"
    exit "$status"
  fi
  echo "==== LeakSanitizer's tracer died after these passed, with no report: run again ($run of $retries) ===="
  sed -n 's/^tracer /  /p' <<<"$verdicts"
  run=$((run + 1))
  bash "$here/../run-ctest.sh" --test-output-size-failed $((16 << 20)) "$@" --rerun-failed
  status=$?
done
exit 0
