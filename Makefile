# Everyday entry points. `make run` and `make test` work on a fresh Debian 12 machine:
# both install what is missing first (scripts/setup), then configure and build.

BUILD     ?= build
BUILD_TYPE ?= Release
JOBS      ?= $(shell nproc)

# ccache keys on paths relative to the project, so separate checkouts and CI share hits.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_SLOPPINESS := time_macros,include_file_mtime,include_file_ctime

STANDALONE := $(BUILD)/Tarvix_artefacts/$(BUILD_TYPE)/Standalone/Tarvix

.PHONY: setup configure build run test bench accuracy tsan fuzz soak clean format screenshot windows test-windows

setup:
	bash scripts/setup

configure: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(STANDALONE)

# ctest shows no output of passing tests, so the accuracy figures beside their floors are listed
# after the run (tests/support/MeasuredFloor.h).
test: build
	rm -rf $(BUILD)/artefacts/floors
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900 --output-log ctest-output.log; status=$$?; \
	    if [ -d artefacts/floors ]; then echo "Measured against floors:"; cat artefacts/floors/*.txt; fi; \
	    grep -E '^[0-9]+% tests passed' ctest-output.log | tail -n 1; \
	    exit $$status

# The benchmarks, then the app's idle CPU use with the editor open (on a virtual display).
bench: build
	$(BUILD)/bench/tarvix_bench --benchmark_min_time=0.5
	TARVIX_APP=$(STANDALONE) TARVIX_PROBE=$(BUILD)/tests/app/tarvix_app_probe \
	TARVIX_ARTEFACTS=$(CURDIR)/$(BUILD)/artefacts TARVIX_TEST_ROOT=$(CURDIR)/$(BUILD)/bench-runs \
	    bash bench/editor_idle_cpu.sh

# Key, note and tempo detection measured on the whole rendered corpus (sampled instruments through
# fluidsynth; the audio is rendered once into $(BUILD)/accuracy-corpus). Per-clip answers go to
# $(BUILD)/accuracy-details.tsv. Batch work on a shared machine, so it runs niced.
accuracy: configure
	cmake --build $(BUILD) -j $(JOBS) --target tarvix_accuracy
	nice $(BUILD)/tests/accuracy/tarvix_accuracy --cache $(BUILD)/accuracy-corpus --details $(BUILD)/accuracy-details.tsv

# The one tolerated overlap (tests/tsan.supp) is matched on the reader's stack; the longest access
# history keeps that stack restorable when a long test has moved on since the read.
tsan: setup
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIX_TSAN=ON \
	      -DTARVIX_BUILD_PLUGIN=OFF -DTARVIX_BUILD_HOST_TESTS=OFF
	cmake --build build-tsan -j $(JOBS) --target tarvix_tests_detect tarvix_tests_dsp tarvix_tests_engine
	cd build-tsan && TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1 history_size=7" \
	    ctest --output-on-failure -L "detect|dsp|engine" --timeout 900

# The soak: every processor configuration at once under random automation, state restores,
# MotionRec files and detection jobs, checking every block. `make soak SOAK_SECONDS=600`.
SOAK_SECONDS ?= 600
soak: configure
	cmake --build $(BUILD) -j $(JOBS) --target tarvix_soak
	nice -n 10 $(BUILD)/tests/soak/tarvix_soak --seconds $(SOAK_SECONDS)

# Fuzzers: `make fuzz FUZZER=StateFuzzer SECONDS=600` runs one for a while on its corpus. An input
# that takes longer than 10 s counts as a hang and is written to build-fuzz/ like a crash.
FUZZER  ?= StateFuzzer
SECONDS ?= 60
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIX_FUZZ=ON \
	      -DTARVIX_BUILD_PLUGIN=OFF -DTARVIX_BUILD_HOST_TESTS=OFF -DBUILD_TESTING=ON
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZER)
	mkdir -p build-fuzz/corpus-$(FUZZER)
	build-fuzz/tests/fuzz/$(FUZZER) -max_total_time=$(SECONDS) -timeout=10 -artifact_prefix=build-fuzz/ \
	    build-fuzz/corpus-$(FUZZER) \
	    tests/fuzz/corpus/$(shell echo $(FUZZER) | sed 's/Fuzzer//' | tr A-Z a-z)

# The README's picture of the window: the real app under a virtual display, at its default size.
screenshot: build
	TARVIX_APP=$(STANDALONE) TARVIX_PROBE=$(BUILD)/tests/app/tarvix_app_probe \
	TARVIX_ARTEFACTS=$(CURDIR)/$(BUILD)/artefacts TARVIX_TEST_ROOT=$(CURDIR)/$(BUILD)/screenshot \
	    bash tests/app/app_tests.sh editor_screens
	mkdir -p docs
	cp $(BUILD)/artefacts/app-editor-default.png docs/tarvix-window.png

# Windows x64: tarvix-cli.exe, Tarvix.exe and Tarvix.vst3 cross-compiled with MinGW-w64 into
# build-windows, and checked there under Wine (see the README). Batch work on a shared machine,
# so the compiler runs niced.
WINDOWS_BUILD ?= build-windows
windows:
	bash scripts/setup-windows
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	      -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake
	nice -n 15 cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test-windows: windows build
	cd $(WINDOWS_BUILD) && TARVIX_LINUX_BUILD=$(CURDIR)/$(BUILD) ctest --output-on-failure --timeout 900

format:
	find src tests cli bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-tsan build-fuzz $(WINDOWS_BUILD)
