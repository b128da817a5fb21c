#!/usr/bin/env bash
# make fuzz FUZZ=<target> [FUZZ_SECONDS=<n>]: one libFuzzer target on one core for a
# while, from the seed corpus its test writes. Builds in build-fuzz/ with clang,
# libFuzzer, AddressSanitizer and UBSan; the corpus grows in build-fuzz/corpus/<target>/,
# an input that breaks the target's property is kept in build-fuzz/findings/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/build_steps.sh"
build=$root/build-fuzz
target=${FUZZ:?"name the target: make fuzz FUZZ=key_import"}
seconds=${FUZZ_SECONDS:-240}
jobs=${JOBS:-2}

# Each target: the folder that builds it, the test program that writes its seeds, and
# the seed tests.
case "$target" in
  settings_decode) where='config config_tests SettingsSeedCorpus.*' ;;
  key_import) where='config config_tests FuzzSeedCorpora.KeyImport' ;;
  seal_open) where='config config_tests FuzzSeedCorpora.SealOpen' ;;
  keypair_file) where='config config_tests FuzzSeedCorpora.KeypairFile' ;;
  language) where='config config_tests FuzzSeedCorpora.Language' ;;
  hive_file) where='platform/core winplat_core_tests FuzzSeedCorpora.HiveFile' ;;
  fs_db) where='platform/core winplat_core_tests FuzzSeedCorpora.FsDb' ;;
  ini) where='platform/core winplat_core_tests FuzzSeedCorpora.Ini' ;;
  machine_ini) where='platform/core winplat_core_tests FuzzSeedCorpora.MachineIni' ;;
  rewrite_journal) where='platform/core winplat_core_tests FuzzSeedCorpora.RewriteJournal' ;;
  private_profile) where='platform/kernel winplat_kernel_tests FuzzSeedCorpora.PrivateProfile' ;;
  rtf) where='platform/richedit winplat_richedit_tests FuzzSeedCorpora.Rtf' ;;
  dialog_template) where='platform/user winplat_user_tests FuzzSeedCorpora.DialogTemplate' ;;
  archive) where='installer installer_tests FuzzSeedCorpora.Archive' ;;
  ssh_raw) where='SSH2/quassh quassh_tests FuzzSeedCorpora.SshRaw' ;;
  ssh_session) where='SSH2/quassh quassh_tests FuzzSeedCorpora.SshSession' ;;
  *) echo "fuzz: no target $target" >&2; exit 2 ;;
esac
read -r folder tests seeds <<< "$where"

export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
mkdir -p "$build"
log=$build/fuzz-build-$target.log
echo "fuzz: building ${target}_fuzz and $tests (clang, libFuzzer, sanitizers) in $build; the whole log in $log"
configure_and_build() {
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
    -DCMAKE_CXX_COMPILER=clang++-14 -DQUARVEL_FUZZ=ON -DQUARVEL_SANITIZE=ON -DBUILD_TESTING=ON \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache &&
    cmake --build "$build" -j"$jobs" --target "${target}_fuzz" "$tests" -- --no-print-directory
}
build_showing_steps "$log" configure_and_build || exit 1

corpus=$build/corpus/$target
findings=$build/findings
mkdir -p "$corpus" "$findings" "$build/machine"
export TMPDIR=$build/machine
# The tests write their seeds into the corpus folder.
QUARVEL_FUZZ_CORPUS=$build/corpus QUARVEL_BINARY_DIR=$build \
  "$build/$folder/$tests" --gtest_filter="$seeds" > "$build/seeds-$target.log" 2>&1 ||
  { cat "$build/seeds-$target.log" >&2; exit 1; }
echo "fuzz: $target from $(ls "$corpus" | wc -l) inputs for $seconds s"
cd "$findings"
"$build/$folder/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
  "$corpus" 2>&1 | tee "$build/fuzz-$target.log" | grep -E '^#[0-9]+ +(DONE|pulse)|^stat::|ERROR|property broken' | tail -12
