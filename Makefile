# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing first.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

PACKAGES := cmake make g++ googletest python3 gawk time util-linux \
            g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 \
            wine wine64 xvfb imagemagick fonts-wine locales

.PHONY: all deps build linux win32 win64 test test-linux test-windows run bench clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:" $$missing; \
		apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

build: deps linux win32 win64

linux:
	cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build/linux -j $(JOBS)

win32:
	cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DJAROKONV_TESTS=OFF >/dev/null
	cmake --build build/win32 -j $(JOBS)

win64:
	cmake -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake >/dev/null
	cmake --build build/win64 -j $(JOBS)

test: build
	tests/run-all

run: build
	scripts/run

bench: deps linux
	bench/run

clean:
	rm -rf build
