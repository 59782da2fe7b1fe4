# Two commands for users: `make run` and `make test`. `make build` builds the release only;
# `make install` and `make uninstall` (PREFIX, DESTDIR) and `make deb` (a Debian package).
BUILD      := build
TESTBUILD  := build-test
GENERATOR  := Ninja
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all build run test deps clean install uninstall deb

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

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DPREFIX="$(PREFIX)" -P cmake/uninstall.cmake

deb: build
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/*.deb

clean:
	rm -rf $(BUILD) $(TESTBUILD)
