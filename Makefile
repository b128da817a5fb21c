# The two commands of the README: `make run` and `make test`.
JOBS    ?= $(shell nproc)
BUILD   ?= build
TBUILD  ?= build-test

.PHONY: setup run test build build-test clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=$$(command -v ccache || true) -DCMAKE_C_COMPILER_LAUNCHER=$$(command -v ccache || true) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) -- --no-print-directory

run: build
	@mkdir -p out
	@if [ -x $(BUILD)/keys/KeypairGenerator ]; then \
	  cd out && ../$(BUILD)/keys/KeypairGenerator; \
	else \
	  echo "KeypairGenerator is not built yet: keys/ has no generator."; \
	fi

build-test: setup
	@cmake -S . -B $(TBUILD) -DCMAKE_BUILD_TYPE=Debug -DQUARVEL_SANITIZE=ON -DCMAKE_CXX_COMPILER_LAUNCHER=$$(command -v ccache || true) -DCMAKE_C_COMPILER_LAUNCHER=$$(command -v ccache || true) >/dev/null
	@cmake --build $(TBUILD) -j$(JOBS) -- --no-print-directory

test: build-test
	@rm -rf $(CURDIR)/$(TBUILD)/machine && mkdir -p $(CURDIR)/$(TBUILD)/machine
	@cd $(TBUILD) && WINPLAT_ROOT=$(CURDIR)/$(TBUILD)/machine/default ctest --output-on-failure -j$(JOBS)

clean:
	rm -rf $(BUILD) $(TBUILD) out
