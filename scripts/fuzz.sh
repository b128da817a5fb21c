#!/usr/bin/env bash
# make fuzz FUZZ=<target> [FUZZ_SECONDS=<n>]: one libFuzzer target of config/fuzz
# (settings_decode, key_import, seal_open, keypair_file, language) on one core for a
# while, from the seed corpus its test writes. Builds in build-fuzz/ with clang,
# libFuzzer, AddressSanitizer and UBSan; the corpus grows in build-fuzz/corpus/<target>/,
# an input that breaks the target's property is kept in build-fuzz/findings/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
target=${FUZZ:?"name the target: make fuzz FUZZ=key_import"}
seconds=${FUZZ_SECONDS:-240}
jobs=${JOBS:-2}

case "$target" in
  settings_decode) seeds='SettingsSeedCorpus.*' ;;
  key_import) seeds='FuzzSeedCorpora.KeyImport' ;;
  seal_open) seeds='FuzzSeedCorpora.SealOpen' ;;
  keypair_file) seeds='FuzzSeedCorpora.KeypairFile' ;;
  language) seeds='FuzzSeedCorpora.Language' ;;
  *) echo "fuzz: no target $target" >&2; exit 2 ;;
esac

export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
         -DCMAKE_CXX_COMPILER=clang++-14 -DQUARVEL_FUZZ=ON -DQUARVEL_SANITIZE=ON -DBUILD_TESTING=ON \
         -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache &&
       cmake --build "$build" -j"$jobs" --target "${target}_fuzz" config_tests -- --no-print-directory; } \
     > "$build/fuzz-build.log" 2>&1; then
  cat "$build/fuzz-build.log" >&2
  exit 1
fi

corpus=$build/corpus/$target
findings=$build/findings
mkdir -p "$corpus" "$findings" "$build/machine"
export TMPDIR=$build/machine
# The tests write their seeds into the corpus folder.
QUARVEL_FUZZ_CORPUS=$build/corpus QUARVEL_BINARY_DIR=$build \
  "$build/config/config_tests" --gtest_filter="$seeds" > "$build/seeds.log" 2>&1 ||
  { cat "$build/seeds.log" >&2; exit 1; }
echo "fuzz: $target from $(ls "$corpus" | wc -l) inputs for $seconds s"
cd "$findings"
"$build/config/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
  "$corpus" 2>&1 | tee "$build/fuzz-$target.log" | grep -E '^#[0-9]+ +(DONE|pulse)|^stat::|ERROR|property broken' | tail -12
