# The two commands of the README: `make run` and `make test`.
JOBS    ?= $(shell nproc)
# The build folders: build/ and build-test/ of the checkout, or others named on make's
# command line (make run BUILD=DIR); never a BUILD or TBUILD of the environment.
BUILD   := build
TBUILD  := build-test
# The compile cache serves every clone of the same sources: paths are taken relative
# to the clone's root and the working folder is left out of the hash. ccache reads "$"
# in its settings as a variable's start and has no escape for it, so the root's path
# (which may hold one) reaches it through a variable of its own.
export QUARVEL_CCACHE_ROOT := $(CURDIR)
export CCACHE_BASEDIR   := $${QUARVEL_CCACHE_ROOT}
export CCACHE_NOHASHDIR := 1
LAUNCH  := -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
# A word for the shell, whatever it holds (blanks, apostrophes, any letter): every path
# a recipe hands to the shell goes through it.
quote    = '$(subst ','\'',$(1))'
KEYS    := A_HalvernKeypair A_TrevalaneKeypair A_HcfgHexPublicKey A_SSH2PublicKey \
           B_HalvernKeypair B_TrevalaneKeypair B_HcfgHexPublicKey B_SSH2PublicKey

.PHONY: setup run run-halvern run-trevalane test build build-halvern build-trevalane build-test bench-ssh bench-archive bench-keygen bench-fsdb bench-hive bench-opens bench-profile fuzz clean

setup:
	@bash scripts/setup.sh

# The programs only: no test program, no test tool.
build: setup
	@cmake -S . -B $(call quote,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF $(LAUNCH) >/dev/null
	@cmake --build $(call quote,$(BUILD)) -j$(JOBS) --target KeypairGenerator -- --no-print-directory

# Keys of an earlier run are moved aside into out-<date>/, never overwritten. Runs at
# once in one checkout take turns (a lock on out/): each moves the earlier keys aside,
# then makes its own eight.
run: build
	@mkdir -p out
	@generator=$$(cd $(call quote,$(BUILD)) && pwd)/keys/main/KeypairGenerator && \
	exec 9<out && flock 9 && \
	earlier=$$(cd out && ls -d $(KEYS) 2>/dev/null); \
	if [ -n "$$earlier" ]; then \
	  stamp=out-$$(date +%Y-%m-%d-%H%M%S); aside=$$stamp; n=1; \
	  while ! mkdir $$aside 2>/dev/null; do \
	    [ -e $$aside ] || { mkdir $$aside; exit 1; }; \
	    n=$$((n + 1)); aside=$$stamp-$$n; \
	  done; \
	  for key in $$earlier; do [ ! -e out/$$key ] || mv out/$$key $$aside/ || exit 1; done; \
	  echo "make run: the keys of the earlier run are now in $$aside/"; \
	fi; \
	cd out && "$$generator" 9<&-

# The server installer in the machine of WINPLAT_ROOT (else the default one), then
# what it did there. ARGS replaces the installer's arguments, written as on a Windows
# command line: double quotes group words, backslashes stay as written (see
# scripts/run_installer.sh); the recipe hands it over in single quotes, untouched.
HALVERN_ARGS := "-installDir=C:\Program Files\Quarvel Halvern" -acceptEULA
RUN_ARGS = $(call quote,$(if $(filter command line environment,$(origin ARGS)),$(value ARGS),$(1)))
run-halvern: setup build-halvern
	@BUILD=$(call quote,$(BUILD)) INSTALLER=installer/main/HalvernInstaller \
	  KEYS='HKLM\SOFTWARE\Quarvel|HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall|HKLM\SOFTWARE\Classes\.hsf|HKLM\SOFTWARE\Classes\Quarvel.Halvern.4.28.Settings|HKLM\SOFTWARE\Classes\CLSID\{6F1C2B4E-93A7-4D8E-B5F0-2C7A9E41D3B8}' \
	  ARGS_TEXT=$(call RUN_ARGS,$(HALVERN_ARGS)) bash scripts/run_installer.sh

# The client installer in the machine of WINPLAT_ROOT (else the default one), then what
# it did there. ARGS replaces the installer's arguments, as for run-halvern.
TREVALANE_ARGS := "-installDir=C:\Program Files\Quarvel Trevalane" -acceptEULA
run-trevalane: setup build-trevalane
	@BUILD=$(call quote,$(BUILD)) INSTALLER=installer/client/main/TrevalaneInstaller \
	  KEYS='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Trevalane|HKLM\SOFTWARE\Classes\.kpf|HKLM\SOFTWARE\Classes\.hsf|HKLM\SOFTWARE\Classes\Quarvel.Trevalane.4.29.Profile|HKLM\SOFTWARE\Classes\Quarvel.Trevalane.4.29.Settings' \
	  ARGS_TEXT=$(call RUN_ARGS,$(TREVALANE_ARGS)) bash scripts/run_installer.sh

# The installers and the machine tool for make run-*.
build-halvern build-trevalane: setup
	@cmake -S . -B $(call quote,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF $(LAUNCH) >/dev/null
	@cmake --build $(call quote,$(BUILD)) -j$(JOBS) --target $(if $(filter build-halvern,$@),HalvernInstaller,TrevalaneInstaller) \
	  winplat-machine -- --no-print-directory

build-test: setup
	@cmake -S . -B $(call quote,$(TBUILD)) -DCMAKE_BUILD_TYPE=Debug -DQUARVEL_SANITIZE=ON $(LAUNCH) >/dev/null
	@cmake --build $(call quote,$(TBUILD)) -j$(JOBS) -- --no-print-directory

# TESTS='regex' runs only the test programs whose ctest names match (ctest -R).
test: build-test
	@cd $(call quote,$(TBUILD)) && rm -rf machine && mkdir -p machine && \
	  WINPLAT_ROOT="$$PWD/machine/default" ctest --output-on-failure -j$(JOBS) \
	  $(if $(TESTS),-R $(call quote,$(TESTS)))

# The SSH engine against OpenSSH, timed (a Release build in build-bench/; not in ctest).
bench-ssh: setup
	@JOBS=$(JOBS) bash scripts/bench_ssh.sh

# The installer's archive writer against xz -d, timed (build-bench/; not in ctest).
bench-archive: setup
	@JOBS=$(JOBS) bash scripts/bench_archive.sh

# The keypair generator against two ssh-keygen runs, timed (build-bench/; not in ctest).
bench-keygen: setup
	@JOBS=$(JOBS) bash scripts/bench_keygen.sh

# The keypair generator on large file-security stores against the bare store, timed
# (build-bench/; not in ctest).
bench-fsdb: setup
	@JOBS=$(JOBS) bash scripts/bench_fsdb.sh

# A program's registry writes on large hives against the bare hive, timed
# (build-bench/; not in ctest).
bench-hive: setup
	@JOBS=$(JOBS) bash scripts/bench_hive.sh

# Files opened, written and closed by one process and by several, with handles held
# elsewhere and by the process itself, timed (build-bench/; not in ctest).
bench-opens: setup
	@JOBS=$(JOBS) bash scripts/bench_opens.sh

# An INI file written beside processes that read it, timed (build-bench/; not in ctest).
bench-profile: setup
	@JOBS=$(JOBS) bash scripts/bench_profile.sh

# One fuzz target on one core for a while (a clang build in build-fuzz/; not in ctest).
fuzz: setup
	@FUZZ=$(FUZZ) FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash scripts/fuzz.sh

# What the builds made. The keys of make run (out/, out-*/) are the user's: they stay.
clean:
	rm -rf $(call quote,$(BUILD)) $(call quote,$(TBUILD)) build-bench build-fuzz
