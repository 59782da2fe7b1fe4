# Two commands for users: `make run` and `make test`. `make build` builds the release only.
BUILD      := build
TESTBUILD  := build-test
GENERATOR  := Ninja

.PHONY: all build run test deps clean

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

test: $(TESTBUILD)/build.ninja
	cmake --build $(TESTBUILD)
	cd $(TESTBUILD) && ctest --output-on-failure --no-tests=error -j$$(nproc)

clean:
	rm -rf $(BUILD) $(TESTBUILD)
