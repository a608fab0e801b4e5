# The two commands of the README: `make run` and `make test`. Both install
# whatever Debian packages are missing, then build with CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DTARVEX_WERROR=ON
DATA_DIR ?= $(CURDIR)/data
PORT ?= $(if $(filter 0,$(shell id -u)),21,2121)

.PHONY: all deps build run test clean

all: build

deps:
	@./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

run: build
	@./scripts/run.sh $(BUILD)/bin "$(DATA_DIR)" "$(PORT)"

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

clean:
	rm -rf $(BUILD)

# Tarvex against vsftpd and pure-ftpd on this machine (as root; see bench/README.md).
.PHONY: bench
bench: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target tarvexd -j$(JOBS)
	./bench/run.sh $(BUILD)/bin/tarvexd
