# The two commands of the README: `make run` and `make test`. Both install
# whatever Debian packages are missing, then build with CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DTARVEX_WERROR=ON
DATA_DIR ?= $(CURDIR)/data
PORT ?= $(if $(filter 0,$(shell id -u)),21,2121)

.PHONY: all deps build run test check clean package

all: build

deps:
	@./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

run: build
	@./scripts/run.sh $(BUILD)/bin "$(DATA_DIR)" "$(PORT)"

# Every test: the suite, the suite again under the sanitizers, then the
# bounded fuzzing. `make check` runs the suite alone.
test: check test-sanitize fuzz

check: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# Pictures of every page and dialog of the window in docs/screenshots, drawn
# off screen (the CJK fonts come from fonts-noto-cjk).
.PHONY: screenshots
screenshots: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/tests/gui_screenshots docs/screenshots

# The Debian package of both programs, the service unit and the manual in
# $(BUILD), its dependencies computed by dpkg-shlibdeps (from dpkg-dev).
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz

# Tarvex against vsftpd, pure-ftpd and ProFTPD on this machine (as root; see bench/README.md).
.PHONY: bench
bench: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target tarvexd -j$(JOBS)
	./bench/run.sh $(BUILD)/bin/tarvexd

# What the window costs the server under a flood of small downloads
# (any user; see bench/README.md).
.PHONY: bench-window
bench-window: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target tarvexd tarvex_window_probe -j$(JOBS)
	./bench/window.py --bin $(BUILD)/bin

# libFuzzer targets for the parsers of untrusted bytes (clang, build-fuzz/);
# FUZZ_SECONDS per target, 30 by default.
.PHONY: fuzz
fuzz: deps
	./scripts/fuzz.sh

# The tests under sanitizers, each build in a folder of its own: stores,
# parsers, protocol, the real clients and the network fuzzing under
# AddressSanitizer with UndefinedBehaviorSanitizer; the threaded engine,
# sessions, transfers and the stores used from many threads under
# ThreadSanitizer (only those are built there). A report aborts the test that
# raised it, so any report fails the run.
SANITIZE_FLAGS = $(CMAKE_FLAGS) -DTARVEX_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	"-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1"
TSAN_TESTS = $(patsubst tests/protocol/%.cpp,protocol_%,$(wildcard \
	$(addprefix tests/protocol/tst_,engine*.cpp session*.cpp transfer*.cpp site.cpp passiveaddress.cpp ipv6.cpp tls.cpp))) \
	$(addprefix unit_tst_,threadloop asyncsocket appsettings codepage eventactions \
	securitymanager usermanager tlschannel tracebacklog)
# Further runs of those targets (another environment), by CTest name.
TSAN_RUNS = $(TSAN_TESTS) unit_tst_threadloop_qtdispatcher
empty :=
space := $(empty) $(empty)
.PHONY: test-sanitize test-asan test-tsan
test-sanitize: test-asan test-tsan
test-asan: deps
	cmake -S . -B build-asan $(SANITIZE_FLAGS) -DTARVEX_SANITIZE=address,undefined
	cmake --build build-asan -j$(JOBS)
	cd build-asan && ctest --output-on-failure -j$(JOBS) -L '^(unit|protocol|clients)$$'
	cd build-asan && ctest --output-on-failure -L '^netfuzz$$'
test-tsan: deps
	cmake -S . -B build-tsan $(SANITIZE_FLAGS) -DTARVEX_SANITIZE=thread
	cmake --build build-tsan --target $(TSAN_TESTS) -j$(JOBS)
	cd build-tsan && ctest --output-on-failure -j$(JOBS) -R '^($(subst $(space),|,$(TSAN_RUNS)))$$'
