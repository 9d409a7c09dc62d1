# The two commands of the README: `make run` and `make test`. Both install what is
# missing first, then configure and build with CMake and Ninja.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
# A panel's own client.json to build in (`make run PANEL_CONFIG=path/to/client.json`); empty: the
# development panel, which `make run` then starts beside the program.
PANEL_CONFIG ?=
# Clang 16 with libstdc++: GCC 12 destroys temporaries inside a co_await statement twice.
export CC := clang-16
export CXX := clang++-16
CTEST_FLAGS ?= --output-on-failure --timeout 300
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: deps configure build run test bench fuzz asan clean

deps:
	@scripts/install-deps

# The fuzz copies' optimisation is set each time, so a `make fuzz` before does not leave
# `make test` building the slower optimised copies.
configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DVELDRA_FUZZ_OPTIMIZE=OFF -DPANEL_CONFIG="$(if $(PANEL_CONFIG),$(abspath $(PANEL_CONFIG)))" >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# With the development panel: started first (or reused when one already serves on its port),
# stopped when the program exits if this run started it.
run: build
	@scripts/run-program $(BUILD)

test: build
	@cd $(BUILD) && ctest -j $(JOBS) $(CTEST_FLAGS)

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@set -e; for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done

# Every libFuzzer harness of fuzz/ for FUZZ_SECONDS each (Clang builds only), growing a
# scratch corpus in the build folder from the committed seeds. Crashes land in
# $(BUILD)/fuzz/artifacts/; add each one, once mended, to the harness's seeds. A harness's
# own options (a longer -max_len for nesting, say) are in its line `// fuzz-options: ...`.
# The harnesses are optimised for it (`make test` builds them unoptimised: it only replays).
FUZZ_SECONDS ?= 180
fuzz: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DVELDRA_FUZZ_OPTIMIZE=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@set -e; for name in $$(cat $(BUILD)/fuzz/harnesses.txt | tr ';' ' '); do \
	  echo "== $$name ($(FUZZ_SECONDS) s)"; mkdir -p $(BUILD)/fuzz/work/$$name; \
	  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
	  $(BUILD)/fuzz/$${name}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    $$(sed -n 's|^// fuzz-options:||p' fuzz/$${name}_fuzz.cpp) \
	    -artifact_prefix=$(BUILD)/fuzz/artifacts/$$name- $(BUILD)/fuzz/work/$$name fuzz/corpus/$$name; \
	done

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, in its own build folder
# (not part of `make test`: it takes several times as long). The Windows cross-build
# checks are left out. No precompiled headers here, so a header missing its own includes fails.
ASAN_BUILD ?= build-asan
asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELDRA_BUILD_BENCH=OFF -DVELDRA_FUZZ=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer" >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(CURDIR)/scripts/ubsan.supp ctest -j $(JOBS) $(CTEST_FLAGS) -E windows

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
