# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing first.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

PACKAGES := cmake make g++ googletest python3 gawk time util-linux \
            g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 \
            wine wine64 xvfb imagemagick fonts-wine locales clang libclang-rt-14-dev \
            dpkg-dev man-db groff-base unzip lintian acl fuse2fs xfsprogs e2fsprogs bindfs ntfs-3g
FUZZ_SECONDS ?= 60

.PHONY: all deps build linux win32 win64 fuzz-build fuzz i386-wine test run bench dist deb clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:" $$missing; \
		apt-get update -qq && \
		DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 $$missing; \
	fi

# Every build waits for deps, also under make -j.
build: linux win32 win64 fuzz-build

# The native build takes Debian's hardening flags (stack protector, _FORTIFY_SOURCE=2, full RELRO, bind now):
# the package ships this very amconv, the one the tests run. No -g: the package strips it anyway.
BUILDFLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --get
linux: deps
	cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_CXX_FLAGS="$$($(BUILDFLAGS) CPPFLAGS) $$($(BUILDFLAGS) CXXFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$($(BUILDFLAGS) LDFLAGS)" >/dev/null
	cmake --build build/linux -j $(JOBS)

# The shipping build, with its tests: make test runs them under 32-bit Wine.
win32: deps
	cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
	cmake --build build/win32 -j $(JOBS)

# The same programs for x86_64 Windows and bench/window's driver. Their tests are the 32-bit build's; built
# (cmake --build build/win64), they run under wine64 with ctest --test-dir build/win64.
win64: deps
	cmake -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake >/dev/null
	cmake --build build/win64 -j $(JOBS) --target JaroKonv amconv ui_window_bench

# The fuzz target: built with every build so that it cannot rot; `make fuzz` runs it for FUZZ_SECONDS.
fuzz-build: deps
	cmake -S tests/fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	cmake --build build/fuzz -j $(JOBS)

fuzz: fuzz-build
	mkdir -p build/fuzz/corpus
	build/fuzz/convert_lines_fuzzer -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 build/fuzz/corpus tests/fuzz/seeds

# Debian's i386 Wine and qemu-user, fetched once into .cache/ (nothing is installed on the machine).
i386-wine: deps
	tests/wine/make-i386-wine >/dev/null

test: build i386-wine
	tests/run-all

run: build
	scripts/run

bench: deps linux
	bench/run

# The releases, from the builds that `make test` tests: the Windows zip and the Debian package of amconv.
dist: deps win32
	packaging/make-zip build/win32 dist

deb: deps linux
	packaging/make-deb build/linux dist

clean:
	rm -rf build dist
