# Quillmere: set-up, build, run, test and benchmark entry points.
#
#   make run     install what building and running need, build the program, start it
#                (headless under Xvfb, driven by scripts/headless-demo.sh and with a
#                screenshot, when there is no display)
#   make build   install what building needs, build the program (no test, no benchmark)
#   make test    install everything, build every tree and every target, then run the tests,
#                the Windows tests, and the sanitizer suites (two suites at a time)
#   make windows install, cross-build the Windows tree (MinGW-w64) in WIN_DIR
#   make windows-package  the Windows zip and per-user installer (NSIS) in WIN_DIR
#                (quillmere-<version>-win64.zip, quillmere-<version>-win64-setup.exe)
#   make test-windows  the Windows tests, under Wine (a prefix in WIN_DIR/wineprefix)
#   make bench   install, build the program and the benchmarks, run them (with the Windows
#                build's rows under Wine when WINDOWS=1)
#   make install install, build the program, then install it under PREFIX
#                (DESTDIR=dir puts it under dir/PREFIX instead, for staging)
#   make package install, build, then the Debian package in BUILD_DIR
#                (quillmere_<version>_<arch>.deb)
#   make release the .deb, quillmere.exe, the zip and the installer, each tree built from
#                scratch, in RELEASE_DIR with their SHA256SUMS (scripts/release.sh)
#   make format  format the C++ sources by .clang-format (make test fails when one differs)
#   make clean   remove the build trees and out/
#
# Variables (make VAR=value ...):
#   BUILD_DIR    main Release tree (default build)
#   JOBS         parallel build jobs for the main tree (default: nproc)
#   TEST_JOBS    tests CTest runs side by side in each tree (default: JOBS); tests that
#                cannot share a display, a prefix or a file say so to CTest
#   CMAKE_FLAGS  extra configure flags for every tree; CI passes -DQM_WERROR=ON
#   SANITIZERS   1 (default) runs the ASan+UBSan and TSan suites after the tests;
#                0 skips them: make test SANITIZERS=0
#   SAN_JOBS     parallel build jobs for the sanitizer trees (default: JOBS)
#   TSAN_TESTS   regex of the CTest names run under TSan (default: the Concurrency suites)
#   WINDOWS      1 (default) runs the Windows tests under Wine after the others in make test,
#                and the Windows rows of make bench; 0 skips them: make test WINDOWS=0
#   WIN_DIR      the Windows tree (default build-windows)
#   WIN_JOBS     parallel build jobs for the Windows tree (default: JOBS)
#   WIN_TARGETS  targets make windows builds in the Windows tree (default: all)
#   BENCH_ARGS   arguments for the benchmark binary, e.g. --benchmark_filter=Md5
#   QM_DEPS_LOCK_WAIT  seconds the set-up waits for another package manager (default 600)
#   PREFIX       where make install puts the program (default /usr/local)
#   DESTDIR      staging folder prepended to PREFIX by make install (default none)
#   RELEASE_DIR  where make release puts its files (default out/release; its trees beside it)
#   SOURCE_DATE_EPOCH  the time every package and program carries (default: the last commit's)

SHELL := /bin/bash
.SHELLFLAGS := -eu -o pipefail -c
.DEFAULT_GOAL := build

BUILD_DIR   ?= build
ASAN_DIR    ?= build-asan
TSAN_DIR    ?= build-tsan
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
SAN_JOBS    ?= $(JOBS)
TEST_JOBS   ?= $(JOBS)
CMAKE_FLAGS ?=
GENERATOR   ?= Ninja
BUILD_TYPE  ?= Release
# The sanitizer trees keep assertions on (Debug) and skip the benchmarks. Warnings
# are already errors in the main tree under CI; GCC's extra warnings under the
# sanitizers are not made errors (SAN_WERROR=ON to change that).
SAN_BUILD_TYPE ?= Debug
SAN_WERROR     ?= OFF
SANITIZERS  ?= 1
WINDOWS     ?= 1
WIN_DIR     ?= build-windows
WIN_JOBS    ?= $(JOBS)
WIN_TARGETS ?=
WIN_TOOLCHAIN := $(CURDIR)/cmake/toolchains/mingw-w64-x86_64.cmake
TSAN_TESTS  ?= Concurrency
CTEST_FLAGS ?= --output-on-failure --timeout 900
CTEST       := ctest --parallel $(TEST_JOBS)
BENCH_ARGS  ?=
PREFIX      ?= /usr/local
DESTDIR     ?=
RELEASE_DIR ?= out/release

# The packages and the programs carry the last commit's time, not the build's, so that a build
# of a commit gives the same bytes whenever it runs (cmake/ReproduciblePackages.cmake).
SOURCE_DATE_EPOCH ?= $(shell git -C "$(CURDIR)" log -1 --format=%ct 2>/dev/null)
ifneq ($(SOURCE_DATE_EPOCH),)
export SOURCE_DATE_EPOCH
endif

# Sanitizer runtimes: fail on the first UB report, keep leak checks on, and
# suppress only leaks inside system libraries (scripts/sanitizers/lsan.supp).
# TSan waits 1 s at exit for late races by default; a program that ends normally has no
# job left by then, so 100 ms keeps a closed program's exit within a second under TSan too.
SAN_ENV := ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 \
           UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
           LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitizers/lsan.supp:print_suppressions=0 \
           TSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitizers/tsan.supp:second_deadlock_stack=1:atexit_sleep_ms=100
# Programs that the build itself runs (icon and layout generators) are built with
# the sanitizers too; they are not under test, so leaks and races reported inside
# them (TSan's, in uninstrumented Qt threads) do not stop the build. Memory errors still do.
SAN_BUILD_ENV := ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0
# GCC 12's TSan (and at times ASan) cannot map its shadow memory when the kernel randomises
# more than 28 bits of mmap addresses; without ASLR they run everywhere.
SAN_WRAP := $(shell if [ "$$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ] \
              && setarch "$$(uname -m)" -R true 2>/dev/null; then echo "setarch $$(uname -m) -R"; fi)

# By purpose: what a target installs (scripts/install-deps.sh's groups), the targets it builds
# in the main tree, and whether that tree must have the tests and benchmarks (AUTO: when what
# they need is installed). A target's own values reach its prerequisites (deps, configure,
# build), so `make run` installs and builds only what running needs.
NO_DISPLAY    := $(if $(strip $(DISPLAY)$(WAYLAND_DISPLAY)),,1)
DEPS_GROUPS   := build
BUILD_TARGETS := quillmere
TREE_FLAGS    := -DQM_BUILD_TESTS=AUTO -DQM_BUILD_BENCH=AUTO

run: DEPS_GROUPS += $(if $(NO_DISPLAY),headless)
run: BUILD_TARGETS += $(if $(NO_DISPLAY),qm_dragsource)
test: DEPS_GROUPS = all
test: BUILD_TARGETS = all
test: TREE_FLAGS = -DQM_BUILD_TESTS=ON -DQM_BUILD_BENCH=ON
asan-tree tsan-tree: DEPS_GROUPS += headless test
asan-tree tsan-tree: TREE_FLAGS = -DQM_BUILD_TESTS=ON
bench: DEPS_GROUPS += bench $(if $(filter 1,$(WINDOWS)),windows wine)
bench: BUILD_TARGETS += quillmere_bench
bench: TREE_FLAGS = -DQM_BUILD_TESTS=AUTO -DQM_BUILD_BENCH=ON
package: DEPS_GROUPS += package
windows: DEPS_GROUPS += windows
windows-package: DEPS_GROUPS += package
test-windows: DEPS_GROUPS += headless wine package
release: DEPS_GROUPS += windows package
format format-check: DEPS_GROUPS = format

# configure(dir, build type, extra flags): the generator is only chosen for a new
# tree. QM_WERROR is set on every configure so that a tree once configured by CI
# (CMAKE_FLAGS=-DQM_WERROR=ON) does not keep -Werror for a later local build.
define configure
	cmake -S . -B $(1) $(if $(wildcard $(1)/CMakeCache.txt),,-G "$(GENERATOR)") \
	  -DCMAKE_BUILD_TYPE=$(2) -DQM_WERROR=OFF $(TREE_FLAGS) $(CMAKE_FLAGS) $(3)
endef

.PHONY: all deps configure build run test test-main test-asan test-tsan bench fuzz clean \
        install package release format format-check windows windows-package test-windows \
        asan-tree tsan-tree test-asan-only test-tsan-only test-windows-only

all: build

deps:
	@bash scripts/install-deps.sh $(DEPS_GROUPS)

configure: deps
	$(call configure,$(BUILD_DIR),$(BUILD_TYPE),)

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target $(BUILD_TARGETS)

run: build
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  exec "$(abspath $(BUILD_DIR))/quillmere"; \
	else \
	  echo "No display: running headless (scripts/run-headless.sh)"; \
	  QM_BIN="$(abspath $(BUILD_DIR))/quillmere" bash scripts/run-headless.sh; \
	fi

# Every tree is built first, each with all the cores; then the suites run in two waves of two,
# the main one beside the Windows one (whose tests mostly take turns on one Wine prefix), then
# ASan beside TSan. Each suite's output is shown whole when it ends (--output-sync).
TEST_TREES   := $(if $(filter 1,$(SANITIZERS)),asan-tree tsan-tree) $(if $(filter 1,$(WINDOWS)),windows)
TEST_WAVE_1  := test-main $(if $(filter 1,$(WINDOWS)),test-windows-only)
TEST_WAVE_2  := $(if $(filter 1,$(SANITIZERS)),test-asan-only test-tsan-only)
test: build
	@$(MAKE) --no-print-directory format-check
	@$(if $(strip $(TEST_TREES)),$(MAKE) --no-print-directory $(TEST_TREES),true)
	@$(MAKE) --no-print-directory -j2 --output-sync=recurse $(TEST_WAVE_1)
ifeq ($(SANITIZERS),1)
	@$(MAKE) --no-print-directory -j2 --output-sync=recurse $(TEST_WAVE_2)
else
	@echo "Sanitizer suites skipped (SANITIZERS=$(SANITIZERS))"
endif
ifneq ($(WINDOWS),1)
	@echo "Windows tests skipped (WINDOWS=$(WINDOWS))"
endif

# The reproducibility test builds its trees with JOBS too.
test-main:
	QM_REPRO_JOBS=$(JOBS) $(CTEST) --test-dir $(BUILD_DIR) $(CTEST_FLAGS)

asan-tree: deps
	$(call configure,$(ASAN_DIR),$(SAN_BUILD_TYPE),-DQM_SANITIZE=address$(,)undefined -DQM_BUILD_BENCH=OFF -DQM_WERROR=$(SAN_WERROR))
	$(SAN_BUILD_ENV) cmake --build $(ASAN_DIR) --parallel $(SAN_JOBS)

tsan-tree: deps
	$(call configure,$(TSAN_DIR),$(SAN_BUILD_TYPE),-DQM_SANITIZE=thread -DQM_BUILD_BENCH=OFF -DQM_WERROR=$(SAN_WERROR))
	$(SAN_BUILD_ENV) cmake --build $(TSAN_DIR) --parallel $(SAN_JOBS)

# The *-only targets run a suite in a tree already built.
test-asan: asan-tree
	@$(MAKE) --no-print-directory test-asan-only
test-asan-only:
	$(SAN_ENV) $(SAN_WRAP) $(CTEST) --test-dir $(ASAN_DIR) $(CTEST_FLAGS)

test-tsan: tsan-tree
	@$(MAKE) --no-print-directory test-tsan-only
test-tsan-only:
	$(SAN_ENV) $(SAN_WRAP) $(CTEST) --test-dir $(TSAN_DIR) -R '$(TSAN_TESTS)' $(CTEST_FLAGS)

format: deps
	@bash scripts/format.sh

format-check: deps
	@bash scripts/format.sh --check

# The Windows tree: the toolchain is only given to a new tree, whose generator it fixes too.
windows: deps
	@cmake -S . -B $(WIN_DIR) $(if $(wildcard $(WIN_DIR)/CMakeCache.txt),,-G "$(GENERATOR)" \
	  -DCMAKE_TOOLCHAIN_FILE=$(WIN_TOOLCHAIN)) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQM_WERROR=OFF \
	  $(CMAKE_FLAGS) >/dev/null
	cmake --build $(WIN_DIR) --parallel $(WIN_JOBS) $(if $(WIN_TARGETS),--target $(WIN_TARGETS))

# cmake/WindowsPackaging.cmake; the tests make the packages again (win32_package).
windows-package: windows
	cmake --build $(WIN_DIR) --target package

test-windows: windows
	@$(MAKE) --no-print-directory test-windows-only
test-windows-only:
	$(CTEST) --test-dir $(WIN_DIR) $(CTEST_FLAGS)

# The Windows rows need only the Windows bench binary of the Windows tree.
WIN_BENCH := $(abspath $(WIN_DIR))/bench/windows/quillmere_win32_bench.exe
bench: build
ifeq ($(WINDOWS),1)
	@$(MAKE) --no-print-directory windows WIN_TARGETS=quillmere_win32_bench
	"$(BUILD_DIR)/bench/quillmere_bench" --win32-bench="$(WIN_BENCH)" $(BENCH_ARGS)
else
	"$(BUILD_DIR)/bench/quillmere_bench" --win32-skip="WINDOWS=$(WINDOWS)" $(BENCH_ARGS)
endif

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The package always installs under /usr (cmake/Packaging.cmake), whatever PREFIX says.
package: build
	cmake --build $(BUILD_DIR) --target package

release: deps
	JOBS=$(JOBS) GENERATOR="$(GENERATOR)" bash scripts/release.sh "$(RELEASE_DIR)"

# make fuzz: each libFuzzer target for FUZZ_SECONDS in turn (clang tree in FUZZ_DIR). New
# inputs that reach new code are added to FUZZ_CORPUS/<target>/; a crash is saved in
# FUZZ_DIR/artifacts/<target>/ and fails the run once every target has had its turn.
# make test replays the corpora (test_FuzzRegressions) with the normal compiler.
FUZZ_DIR     ?= build-fuzz
FUZZ_CXX     ?= clang++-14
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= md5 layout drop_names
FUZZ_CORPUS  ?= tests/fuzz/corpus

fuzz:
	@QM_EXTRA_PACKAGES="clang-14 libclang-rt-14-dev llvm libssl-dev" bash scripts/install-deps.sh build
	cmake -S tests/fuzz -B $(FUZZ_DIR) $(if $(wildcard $(FUZZ_DIR)/CMakeCache.txt),,-G "$(GENERATOR)") \
	  -DCMAKE_CXX_COMPILER=$(FUZZ_CXX)
	cmake --build $(FUZZ_DIR) --parallel $(SAN_JOBS)
	@status=0; \
	for t in $(FUZZ_TARGETS); do \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  mkdir -p "$(FUZZ_DIR)/run/$$t" "$(FUZZ_DIR)/artifacts/$$t"; \
	  dict=; [ -f "tests/fuzz/$$t.dict" ] && dict="-dict=$(CURDIR)/tests/fuzz/$$t.dict"; \
	  ( cd "$(FUZZ_DIR)/run/$$t" && \
      LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitizers/lsan.supp:print_suppressions=0 \
      $(SAN_WRAP) "$(abspath $(FUZZ_DIR))/fuzz_$$t" \
	      -max_total_time=$(FUZZ_SECONDS) -timeout=10 -workers=1 -jobs=1 $$dict \
	      -artifact_prefix="$(abspath $(FUZZ_DIR))/artifacts/$$t/" \
	      "$(abspath $(FUZZ_CORPUS))/$$t" ) || status=1; \
	done; \
	exit $$status

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(FUZZ_DIR) $(WIN_DIR) out $(RELEASE_DIR) $(RELEASE_DIR)-build

# A literal comma for use inside $(call ...).
, := ,
