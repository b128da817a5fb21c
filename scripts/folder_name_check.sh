#!/bin/bash
# README's commands in a clone of this checkout's commit whose folder name holds a
# blank, an apostrophe and a non-ASCII letter, beside a folder named like the part
# before the blank: make run, make test (the whole suite; TESTS, a ctest regex, picks
# fewer), make bench-fsdb with RUNS=1 and a small store, and make run-halvern.
# Each must end 0, and every file and folder outside the clone must be as it was, the
# temporary folder (named with a blank and a non-ASCII letter: an apostrophe in TMPDIR
# stops CMake's compiler check, whatever the project) left empty. The default machine
# is the clone's own (XDG_STATE_HOME inside it). Builds build/, build-test/ and
# build-bench/ in the clone (the compile cache serves them); not in ctest: it takes
# about as long as make test and the builds. COMMIT=rev checks another commit of this
# checkout; KEEP=1 keeps the folders for a look.
set -u
source=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-3}
commit=$(git -C "$source" rev-parse "${COMMIT:-HEAD}^{commit}") || exit 1

base=$(mktemp -d "${TMPDIR:-/tmp}/folder-name-check-XXXXXX") || exit 1
logs=$(mktemp -d "${TMPDIR:-/tmp}/folder-name-check-logs-XXXXXX") || exit 1
if [ "${KEEP:-}" = 1 ]; then
  echo "folder_name_check: the folders stay in $base, the logs in $logs"
else
  trap 'rm -rf "$base" "$logs"' EXIT
fi
clone="$base/Ærø copy's"
# What a path split at the blank, or cut at the apostrophe, would name.
mkdir -p "$base/Ærø/build-test/machine" "$base/Ærø copy/out" "$base/copy's" "$base/tmp Ærø"
echo 'a file of the folder beside the clone' > "$base/Ærø/notes.txt"
echo 'a file of the folder beside the clone' > "$base/Ærø/build-test/machine/kept"
echo 'another' > "$base/Ærø copy/out/kept"

# Every entry below the base but the clone: its type and mode; a file's size, time and
# digest too.
snapshot() {
  /usr/bin/python3 - "$base" "$clone" <<'EOF'
import hashlib, os, stat, sys
base, clone = sys.argv[1], sys.argv[2]
for top, folders, files in os.walk(base):
  folders[:] = sorted(f for f in folders if os.path.join(top, f) != clone)
  for name in folders + sorted(files):
    path = os.path.join(top, name)
    info = os.lstat(path)
    line = "%s %o" % (os.path.relpath(path, base), info.st_mode)
    # A folder's time tells only that something came and went (the temporary folder's).
    if not stat.S_ISDIR(info.st_mode):
      line += " %d %d" % (info.st_size, info.st_mtime_ns)
    if stat.S_ISREG(info.st_mode):
      with open(path, "rb") as f:
        line += " " + hashlib.sha256(f.read()).hexdigest()
    print(line)
EOF
}

git clone --quiet --no-checkout "$source" "$clone" && git -C "$clone" checkout --quiet "$commit" || exit 1
snapshot > "$logs/before.txt"

failures=()
step() {
  echo "== $*"
  # The clone's own machine and temporary folder; nothing of a make around this one.
  if ! (cd "$clone" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL XDG_STATE_HOME="$clone/state" \
    TMPDIR="$base/tmp Ærø" "$@" > "$logs/step.log" 2>&1); then
    tail -40 "$logs/step.log"
    failures+=("$* failed")
  fi
  grep -E '^(== exit code|bench-fsdb:|.*tests passed|make run:|MD5: )' "$logs/step.log"
}
step make run JOBS="$jobs"
[ -s "$clone/out/B_SSH2PublicKey" ] || failures+=("make run wrote no keys in out/")
step make test JOBS="$jobs" TESTS="${TESTS:-}"
step make bench-fsdb JOBS="$jobs" RUNS=1 SIZES=100
step make run-halvern JOBS="$jobs"
[ -f "$clone/state/winplat/default/drive_c/Program Files/Quarvel Halvern/uninst.exe" ] ||
  failures+=("make run-halvern installed nothing into the clone's default machine")

snapshot > "$logs/after.txt"
if ! changes=$(diff "$logs/before.txt" "$logs/after.txt"); then
  failures+=("outside the clone: $changes")
fi
if [ ${#failures[@]} -ne 0 ]; then
  printf 'folder_name_check: %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "folder_name_check: every command ended 0 in \"$clone\"; nothing outside it changed"
