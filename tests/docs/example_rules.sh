#!/usr/bin/env bash
# example_rules.sh BIN: the README examples' test tells each case of examples_fixture.md as it
# should: the blocks that hold pass, each fault is named at its line, nothing is passed over
# without its reason. A test that passed everything would pass every README.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
report=$(bash "$here/readme_examples.sh" "$1" "$here" examples_fixture.md)
status=$?
[ "$status" -ne 77 ] || { echo "$report"; exit 77; }
expected='FAIL examples_fixture.md:51: a comment before the block that is no marker (<!-- not run: REASON --> or <!-- started only: REASON -->): <!-- not-run: a marker misspelt -->
FAIL examples_fixture.md:34: output line 2 differs from the README'"'"'s:
FAIL examples_fixture.md:36: output line 2 differs from the README'"'"'s:
FAIL examples_fixture.md:39: output line 1 differs from the README'"'"'s:
FAIL examples_fixture.md:41: status 1, the README says 0; it printed:
FAIL examples_fixture.md:42: status 3, the README says 2; it printed:
FAIL examples_fixture.md:48: ended by itself within 2 s, status 0; it printed:
FAIL examples_fixture.md:57: sudo is never run by the test: mark the block <!-- not run: REASON -->
FAIL examples_fixture.md:61: the block ends inside a command
7 blocks in examples_fixture.md: 4 run (16 commands, 8 outputs compared), 1 passed over
  passed over: examples_fixture.md:4: a reason of its own
9 failures'
told=$(grep -E '^(FAIL|[0-9]+ blocks|  passed over|[0-9]+ failures)' <<<"$report")
if [ "$status" -ne 1 ] || [ "$told" != "$expected" ]; then
    echo "FAIL: status $status; the test's report of the cases:"
    echo "$report"
    echo "FAIL: the lines that differ from those expected:"
    diff <(echo "$expected") <(echo "$told")
    exit 1
fi
echo "each rule of the README examples' test holds in examples_fixture.md"
