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

# build_for_bench NAME TARGET...: a Release build, with the tests' tools, of the targets
# in $build, $jobs steps at once, for the benchmark NAME ("bench-hive"): says what it
# builds, keeps the whole log in $build/NAME-build.log and shows each step as it starts;
# returns 1 when it fails. The compile cache serves every clone ($root's relative paths).
build_for_bench() {
  local name=$1
  shift
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
  mkdir -p "$build"
  local log=$build/$name-build.log what=$1
  if [ $# -gt 1 ]; then what="$(printf '%s, ' "${@:1:$#-1}" | sed 's/, $//') and ${!#}"; fi
  echo "$name: building $what (Release) in $build; the whole log in $log"
  build_showing_steps "$log" configure_and_build_release "$@"
}

configure_and_build_release() {
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache &&
    cmake --build "$build" -j"$jobs" --target "$@" -- --no-print-directory
}
