# Sourced by the scripts that build before they run (make bench-*, make fuzz).
# build_showing_steps LOG COMMAND...: runs COMMAND (a configure and a build) with its
# whole output in LOG and shows each step of the build as it starts ("[ 42%] Building
# CXX object ..."); when it fails, prints LOG to standard error and returns 1.
build_showing_steps() {
  local log=$1
  shift
  if ! (
    set -o pipefail
    "$@" 2>&1 | tee "$log" | { grep --line-buffered -E '^\[ *[0-9]+%\] ' || true; }
  ); then
    cat "$log" >&2
    return 1
  fi
}
