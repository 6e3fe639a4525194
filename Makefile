# The two commands a newcomer needs:
#   make run    install what building and running need, build, and start Sorvi (the
#               window, or with no display the loopback door, printing the address to open)
#   make test   install what is missing, tests' tools too, build, and run every test suite
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Most tests wait on a program, a browser or a file more than they compute: on two cores
# two at a time left the processors idle a third of the run.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) + 2 )))

# make run leaves the test suites and the tools only they use out, so someone who only
# runs Sorvi downloads no second compiler and no browser; every other goal has them. A
# build folder that has the suites keeps them.
TESTS = ON
run: TESTS = OFF
run: BUILD_TARGET = --target sorvi

.PHONY: run test build configure setup clean bench-browser

setup:
	@scripts/setup $(if $(filter OFF,$(TESTS)),--no-tests)

# Only a new build folder, or one without the suites a goal needs, is configured here;
# after that the build notices changed CMake files itself.
configure: setup
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || { [ $(TESTS) = ON ] && \
		! grep -qx 'SORVI_BUILD_TESTS:BOOL=ON' $(BUILD_DIR)/CMakeCache.txt; }; then \
		cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVI_WERROR=ON \
			-DSORVI_BUILD_TESTS=$(TESTS) -DSORVI_BUILD_BENCH=$(TESTS) --log-level=WARNING; \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) $(BUILD_TARGET)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --timeout 900 -j $(TEST_JOBS)

# The browser benchmarks (bench/browser; run on demand, never by make test): every screen
# on the kept shaped libraries, and the browser suite's flows on catalogues of 100,000 and
# 1,000,000 rows, printing their timings beside the sqlite3 shell's. BENCH=grids runs one
# file; SORVI_BENCH_ROWS=N (or N,M) the sizes.
bench-browser: build
	@cd ui && SORVI_BIN=$(abspath $(BUILD_DIR))/sorvi SORVI_BUILD_DIR=$(abspath $(BUILD_DIR)) \
		SORVI_E2E_ARTIFACTS=$(abspath $(BUILD_DIR))/bench-artifacts \
		npx vitest run --config ../bench/browser/vitest.config.mjs $(BENCH)

# The desktop window where there is a display; else the loopback door, which prints the
# address to open in a browser.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then exec $(BUILD_DIR)/sorvi; else exec $(BUILD_DIR)/sorvi serve; fi

clean:
	@rm -rf $(BUILD_DIR)
