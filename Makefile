# The two commands a newcomer needs:
#   make run    install what is missing, build, and start Sorvi (the window, or with no
#               display the loopback door, printing the address to open)
#   make test   install what is missing, build, and run every test suite
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build configure setup clean

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVI_WERROR=ON \
		--log-level=WARNING

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --timeout 900 -j $(JOBS)

# The desktop window where there is a display; else the loopback door, which prints the
# address to open in a browser.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then exec $(BUILD_DIR)/sorvi; else exec $(BUILD_DIR)/sorvi serve; fi

clean:
	@rm -rf $(BUILD_DIR)
