# The two commands a newcomer needs: `make run` and `make test`. Each installs what it needs first.
.PHONY: all deps build build-programs build-asan test test-release test-asan run run-editor run-headless clean

all: build

deps:
	@bash scripts/install-deps

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default

# Only what the run targets start: the programs and the demo, not the tests and benchmarks.
build-programs: deps
	cmake --preset default >/dev/null
	cmake --build --preset default --target Quarvo quarvo-headless kubboedit quarvo_demo

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan

test-release: build
	ctest --preset default

test-asan: build-asan
	ctest --preset asan

# A normal optimised build with every test, then the sanitizer build of the cores and the fuzzers.
test: test-release test-asan

# Quarvo with the project's demo cartridge, running. Without a display there is no window to show:
# the demo then runs headless and its screen after 120 frames becomes a PNG.
run: build-programs
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		./build/release/ui/Quarvo --go build/release/demo/quarvo-demo.sms; \
	else \
		echo "No display: running the demo headless instead (see README)"; \
		./build/release/tools/quarvo-headless/quarvo-headless build/release/demo/quarvo-demo.sms \
			--frames 120 --press 30:right --release 70:right --png build/demo-screen.png && \
		echo "The demo's screen after 120 frames: build/demo-screen.png"; \
	fi

run-headless: build-programs
	./build/release/tools/quarvo-headless/quarvo-headless build/release/demo/quarvo-demo.sms \
		--frames 120 --press 30:right --release 70:right --png build/demo-screen.png

# The build's Quarvo goes on the PATH, so Play in Quarvo finds it.
run-editor: build-programs
	PATH="$(CURDIR)/build/release/ui:$$PATH" ./build/release/editor/app/kubboedit

clean:
	rm -rf build
