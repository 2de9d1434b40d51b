# Front door of the build. Every target installs what is missing, then configures and builds
# incrementally with CMake and Ninja.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
FUZZBUILD ?= build-fuzz
OUT       ?= out
FUZZ_SECONDS ?= 60

CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build print test test-asan bench fuzz fuzz-deps style clean

all: build

deps:
	@.ci/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Prints the built-in sample job for the default model through the driver, then shows where the
# job went, its size, its page count and a short decoded summary.
print: build
	@mkdir -p $(OUT)
	$(BUILD)/bin/xlprint -o $(OUT)/sample.prn
	@echo "output: $(OUT)/sample.prn"
	@echo "size: $$(stat -c %s $(OUT)/sample.prn) bytes"
	@$(BUILD)/bin/xldump --summary $(OUT)/sample.prn > $(OUT)/sample.summary
	@grep -m1 '^pages:' $(OUT)/sample.summary || echo "pages: unknown"
	@grep -v '^pages:' $(OUT)/sample.summary
	@$(BUILD)/bin/xldump --check $(OUT)/sample.prn > /dev/null && echo "check: the stream decodes cleanly"

test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

$(ASAN)/build.ninja: | deps
	cmake -S . -B $(ASAN) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DXL_SANITIZE=ON -DXL_BENCH=OFF

test-asan: deps $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -j $(JOBS) --output-on-failure --timeout 900

# The image-page benchmark sets the driver beside another PCL XL writer when that is installed.
bench: build
	@.ci/install-deps ghostscript || echo "bench: without ghostscript the image pages are measured alone"
	@set -e; found=0; for b in $(BUILD)/bench-bin/*; do [ -x "$$b" ] || continue; found=1; \
	  echo "== $$(basename $$b)"; $$b --benchmark_min_time=0.2; done; \
	  [ $$found = 1 ] || echo "no benchmarks built"

$(FUZZBUILD)/build.ninja: | fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DXL_FUZZ=ON -DXL_TESTS=OFF -DXL_BENCH=OFF

# clang and its libFuzzer runtime, on top of what every build needs.
fuzz-deps:
	@.ci/install-deps clang libclang-rt-14-dev

# Builds every fuzz target and runs each for FUZZ_SECONDS over its seed corpus; every target runs
# even after another fails, and the run fails at the end naming each failed one.
fuzz: fuzz-deps $(FUZZBUILD)/build.ninja
	cmake --build $(FUZZBUILD) -j $(JOBS)
	@.ci/run-fuzz $(FUZZBUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZBUILD) $(OUT)

# The driver layers' house style: the layout .clang-format gives and no clang-tidy finding
# (.clang-tidy) beyond those .ci/style-baseline lists. It reads the build's compile commands.
style: build
	@.ci/install-deps clang-format clang-tidy
	@.ci/style-check $(BUILD)
