# The two commands of the README, and a few for everyday work.
BUILD ?= build
JOBS ?= $(shell nproc)
# The real-window and accessibility tests wait on a program and a desktop
# most of their time (a fraction of a core each): ctest runs two more tests
# than there are cores, so the long ones, started first, leave the cores to
# the rest.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) + 2 )))

# ccache keys objects by paths relative to the checkout, so a fresh clone of a
# commit built before (in any folder) reuses its objects.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE ?= 8G

.PHONY: deps test build bench run portal-demo clean

deps:
	bash scripts/install-deps.sh

# Installs what is missing, then builds with sanitizers and runs every test.
test: deps
	cmake -S . -B $(BUILD)/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLARKMOOR_SANITIZE=ON -DLARKMOOR_BENCH=OFF
	cmake --build $(BUILD)/debug -j $(JOBS)
	cd $(BUILD)/debug && QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(TEST_JOBS)

# An optimised build of everything, benchmarks included.
build: deps
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARKMOOR_TESTS=OFF
	cmake --build $(BUILD)/release -j $(JOBS)

# Installs what is missing, builds the program optimised (no test hooks),
# installs it with the stand-in core and the native library into
# build/install/bin and starts it on the embedded defaults.
run: deps
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARKMOOR_TESTS=OFF -DLARKMOOR_TEST_HOOKS=OFF
	cmake --build $(BUILD)/release -j $(JOBS) --target larkmoor BrannockCore tenlow larkmoor-networksetup
	cmake --install $(BUILD)/release --prefix $(abspath $(BUILD))/install
	$(BUILD)/install/bin/larkmoor

# The account portal's stand-in with one demo account and plan on
# 127.0.0.1, to try the sign-in, the simple home and the plan cards; it
# prints the address to set and the sign-in. PORTAL_DEMO_ARGS="--port 0"
# takes any free port.
portal-demo: deps
	cmake -S . -B $(BUILD)/portal-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARKMOOR_BENCH=OFF
	cmake --build $(BUILD)/portal-demo -j $(JOBS) --target larkmoor-portal-demo
	$(BUILD)/portal-demo/bin/larkmoor-portal-demo $(PORTAL_DEMO_ARGS)

bench: build
	for b in $(BUILD)/release/bench/*_bench; do $$b; done

clean:
	rm -rf $(BUILD)
