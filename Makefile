# The two set-up commands: `make test` and `make run`. Both install what is
# missing, build, and then test or start the program under Wine.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SMOKE_SECONDS ?= 5
FUZZ_SECONDS ?= 120

.PHONY: all deps build test run screenshot fuzz fuzz-smoke bench clean

all: build

deps:
	@scripts/install-deps.sh

# The suites and the stand-in go into the 32-bit tree only where Wine can run
# them; elsewhere they are built once, in the 64-bit tree the tests run from.
build: deps
	cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake \
	  -DVORLANE_TESTS=$$([ "$$(scripts/wine-arch.sh)" = i686 ] && echo ON || echo OFF) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

test: build fuzz-smoke
	scripts/run-tests.sh $(BUILD)

# The byte readers, natively under libFuzzer with ASan/UBSan (fuzz/README.md).
fuzz-smoke: deps
	scripts/fuzz.sh $(BUILD)/fuzz $(FUZZ_SMOKE_SECONDS)

fuzz: deps
	scripts/fuzz.sh $(BUILD)/fuzz $(FUZZ_SECONDS)

# Timings on stand-in installations, in a Wine prefix of their own (not a test).
# bench_filter times each keystroke of type to filter in the main window;
# bench_startup times whole starts of the program beside a bare program;
# bench_save splits OK's save into its parts; bench_ok times OK in the whole
# program beside a bare program making the same registry writes; bench_memory
# gives the bytes an entry costs the running program; last, the
# size of the shipped executable.
BENCHES = bench_plugins bench_filter bench_startup bench_save bench_ok bench_memory
bench: build
	tree=$$(scripts/wine-build.sh $(BUILD)) && \
	  cmake --build $$tree --target $(BENCHES) -j$(JOBS) && \
	  rm -f $$tree/bench/figures.txt && \
	  for bench in $(BENCHES); do \
	    scripts/wine-session.sh $$tree/benchprefix wine $$tree/bench/$$bench.exe || exit 1; \
	  done && \
	  printf '\nThe figures, timed on the %s build:\n' "$$([ "$$(basename $$tree)" = x64 ] && echo 64-bit || echo 32-bit)" && cat $$tree/bench/figures.txt
	@printf '  %-32s %s bytes\n' 'the shipped program:' "$$(stat -c %s $(BUILD)/Vorlane.exe)"

run: build
	scripts/run-demo.sh $(BUILD)

# The README's pictures (main window, Review Changes, Check Add-ins) on a
# stand-in installation, rendered under Xvfb to PNGs in docs/.
screenshot: build
	scripts/screenshot.sh $(BUILD) docs

clean:
	rm -rf $(BUILD)
