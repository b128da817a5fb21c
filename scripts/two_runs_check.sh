#!/bin/bash
# Two `make run` at once in one up-to-date checkout, ROUNDS times (3): both end 0 with
# nothing on standard error; one run's eight keys are in out/, the other's in the folder
# the later run moved them aside to, each set whole (its public keys are the ones its run
# printed). Runs in the checkout it belongs to and moves out/'s keys aside as make run
# does. Not in ctest: make run builds build/ first (the cheaper part, a configure that
# writes nothing, is the reconfigure_writes_nothing test).
set -u
cd "$(dirname "$0")/.." || exit 1
rounds=${ROUNDS:-3}
make run JOBS="${JOBS:-2}" >/dev/null || {
  echo "two_runs_check: make run failed before the rounds" >&2
  exit 1
}

# The MD5 fingerprints a run printed, "A B".
printed() { grep '^MD5: ' "$1" | sed 's/^MD5: *//' | tr '\n' ' '; }
# The MD5 fingerprints of a folder's SSH2 public keys, "A B"; its eight files must be there.
held() {
  local name
  for name in A_HalvernKeypair A_TrevalaneKeypair A_HcfgHexPublicKey A_SSH2PublicKey \
    B_HalvernKeypair B_TrevalaneKeypair B_HcfgHexPublicKey B_SSH2PublicKey; do
    [ -s "$1/$name" ] || { echo "missing $1/$name"; return; }
  done
  for name in A B; do
    ssh-keygen -i -f "$1/${name}_SSH2PublicKey" | ssh-keygen -l -E md5 -f - | awk '{print $2}' | sed 's/^MD5://'
  done | tr '\n' ' '
}

failures=0
for round in $(seq "$rounds"); do
  logs=$(mktemp -d)
  make run >"$logs/1.out" 2>"$logs/1.err" &
  first=$!
  make run >"$logs/2.out" 2>"$logs/2.err" &
  second=$!
  wait "$first"
  status1=$?
  wait "$second"
  status2=$?
  problems=()
  [ "$status1" = 0 ] && [ "$status2" = 0 ] || problems+=("exit codes $status1 and $status2")
  for run in 1 2; do
    [ -s "$logs/$run.err" ] && problems+=("run $run said: $(head -c 2000 "$logs/$run.err")")
  done
  # The later run moved the earlier run's keys aside: out/ holds its own.
  now=$(held out)
  later=
  for run in 1 2; do [ "$(printed "$logs/$run.out")" = "$now" ] && later=$run; done
  if [ -z "$later" ]; then
    problems+=("out/ holds keys of neither run: $now")
  else
    earlier=$((3 - later))
    aside=$(sed -n 's|^make run: the keys of the earlier run are now in \(.*\)/$|\1|p' "$logs/$later.out")
    if [ -z "$aside" ]; then
      problems+=("run $later moved no keys aside")
    elif [ "$(held "$aside")" != "$(printed "$logs/$earlier.out")" ]; then
      problems+=("$aside/ does not hold run $earlier's keys: $(held "$aside")")
    fi
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "round $round: both runs ended 0, each set of eight whole"
  else
    failures=$((failures + 1))
    echo "round $round:"
    printf '  %s\n' "${problems[@]}"
  fi
  rm -rf "$logs"
done
[ "$failures" = 0 ] || {
  echo "two_runs_check: $failures of $rounds rounds failed" >&2
  exit 1
}
echo "two_runs_check: $rounds rounds passed"
