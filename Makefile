# Two commands for users: `make run` and `make test`. `make build` builds the release only;
# `make install` and `make uninstall` (PREFIX, DESTDIR) and `make deb` (a Debian package).
# Robustness: `make fuzz` (libFuzzer, clang) and `make stress` (a thousand kill trials).
BUILD      := build
TESTBUILD  := build-test
FUZZBUILD  := build-fuzz
GENERATOR  := Ninja
PREFIX     ?= /usr/local
DESTDIR    ?=
# make fuzz: seconds per target, targets at once, which (default: all), and
# optionally executions per target (a target stops at whichever comes first).
FUZZ_TIME  ?= 180
FUZZ_JOBS  ?= 4
FUZZ_TARGETS ?=
FUZZ_RUNS  ?=
STRESS_TRIALS ?= 1000

.PHONY: all build run test deps clean install uninstall deb fuzz stress

all: build

deps:
	@./tools/check-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) --target qxmodell

run: build
	@mkdir -p katalog
	cd katalog && ../$(BUILD)/qxmodell

$(TESTBUILD)/build.ninja: | deps
	cmake -S . -B $(TESTBUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON -DQX_TESTS=ON

# The terminal checks run the release program too: it is built first.
test: build $(TESTBUILD)/build.ninja
	cmake --build $(TESTBUILD)
	cd $(TESTBUILD) && ctest --output-on-failure --no-tests=error -j$$(nproc)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DPREFIX="$(PREFIX)" -P cmake/uninstall.cmake

deb: build
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/*.deb

# The fuzz build: clang with libFuzzer, AddressSanitizer and UBSan; clang
# is installed here (and only here) when it is missing.
$(FUZZBUILD)/build.ninja:
	@./tools/check-deps.sh fuzz
	cmake -S . -B $(FUZZBUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DQX_FUZZ=ON

fuzz: $(FUZZBUILD)/build.ninja
	cmake --build $(FUZZBUILD) --target fuzz_targets
	FUZZ_RUNS=$(FUZZ_RUNS) ./fuzz/run.sh $(FUZZBUILD) $(FUZZ_TIME) $(FUZZ_JOBS) $(FUZZ_TARGETS)

stress: $(TESTBUILD)/build.ninja
	cmake --build $(TESTBUILD) --target reliability_test
	cd $(TESTBUILD) && QX_KILL_TRIALS=$(STRESS_TRIALS) ./tests/reliability_test --gtest_filter='KillTrial*'

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(FUZZBUILD)
