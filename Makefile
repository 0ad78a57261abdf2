# Two entry points on a fresh Debian machine: `make run` and `make test`.
JOBS   ?= $(shell nproc)
BUILD  ?= build
ASAN   ?= build-asan
TSAN   ?= build-tsan
FUZZ_SECONDS ?= 600
# The tests mostly wait (on programs, servers and timers), so twice as many run as there are cores;
# the suite is kept green at that load. At most 16: on a many-core machine more sanitized desktop
# sessions at once only crowd the memory and stretch every program's start.
TEST_JOBS ?= $(shell n=$$(( $(JOBS) * 2 )); echo $$(( n < 16 ? n : 16 )))
CTEST_FLAGS ?= --output-on-failure -j $(TEST_JOBS) --timeout 300
# Debug information of every build: full (-g) or lines (line tables only: file:line stacks, a
# fifth less compile work; CI's).
DEBUG_INFO ?= full
# Unity builds compile the sources of a target in batches of eight: half the work of a whole
# build. UNITY=OFF compiles one source at a time (quicker after a one-file change), as CI's GCC
# build does so that every source is seen to compile alone.
UNITY ?= ON
# The optimization of the main build (RelWithDebInfo). CI's one-source-at-a-time build takes -O1:
# a fifth less compile work, the warnings that need optimization still on.
OPT ?= -O2
# WERROR=ON makes a compiler warning in our sources fail the build, as in CI (off elsewhere: a
# newer compiler than CI's may warn of more).
WERROR ?= OFF
# A new build folder gets Ninja; one made before keeps the generator it has.
configure = cmake -S . -B $(1) $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja) -DTOLVANE_DEBUG_INFO=$(DEBUG_INFO) \
  -DCMAKE_UNITY_BUILD=$(UNITY) -DTOLVANE_WERROR=$(WERROR)
SUDO   := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# Build tools and tests run under the leak checker with one list of third-party suppressions.
LSAN_OPTIONS := suppressions=$(CURDIR)/cmake/lsan.supp:print_suppressions=0
# Races reported inside third-party libraries only; ours are fixed, never listed.
TSAN_OPTIONS := suppressions=$(CURDIR)/cmake/tsan.supp:second_deadlock_stack=1
PACKAGES := $(sort $(shell cat .ci/packages/*.txt))

.PHONY: deps configure build test test-asan test-tsan fuzz format-check bench run demo clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

$(BUILD)/CMakeCache.txt: | deps
	$(call configure,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(OPT) -g -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(OPT) -g -DNDEBUG"

# The build folder ready to build, as the run scripts ask for it on a fresh clone.
configure: deps $(BUILD)/CMakeCache.txt

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest $(CTEST_FLAGS)

# Clang with AddressSanitizer and UndefinedBehaviorSanitizer; the same build holds the libFuzzer
# targets under fuzz/ (coverage hooks everywhere, libFuzzer in the fuzz targets only).
asan-configure = $(call configure,$(ASAN)) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_SANITIZE=ON -DTOLVANE_FUZZ=ON -DTOLVANE_BENCH=OFF

test-asan: deps
	$(asan-configure)
	LSAN_OPTIONS=$(LSAN_OPTIONS) cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && LSAN_OPTIONS=$(LSAN_OPTIONS) ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest $(CTEST_FLAGS)

# Clang with ThreadSanitizer, where a broken lock rule (GUARDED_BY, REQUIRES...) is also a build error.
test-tsan: deps
	$(call configure,$(TSAN)) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_TSAN=ON -DTOLVANE_THREAD_SAFETY=ON -DTOLVANE_BENCH=OFF
	TSAN_OPTIONS=$(TSAN_OPTIONS) cmake --build $(TSAN) -j $(JOBS)
	cd $(TSAN) && TSAN_OPTIONS=$(TSAN_OPTIONS) ctest $(CTEST_FLAGS)

# The fuzz targets of the sanitizer build, only they and their libraries built (all of it after
# test-asan); each runs FUZZ_SECONDS from its seeds, JOBS of them at once.
fuzz: deps
	$(asan-configure)
	cmake --build $(ASAN) --target fuzz_targets -j $(JOBS)
	tools/run-fuzz.sh $(ASAN) $(FUZZ_SECONDS) $(JOBS)

format-check: deps
	git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror

bench: build
	@for b in $(BUILD)/bin/bench_*; do [ -x "$$b" ] && "$$b"; done

# Ctrl-C ends both with status 0: the script runs as a job of its own in the terminal's foreground
# (tools/foreground-job.sh), so the Ctrl-C reaches it and its programs, never make. The recipe's
# shell execs it, so that make's own signals reach it: SIGTERM or SIGHUP to make ends the run too.
# The script builds only the programs it starts, with their plug-ins and skin (the tests and benches
# wait for `make test` and `make bench`), once it holds the program folder's lock: a second start
# beside a running one is refused before it builds anything.
# The hub with the sample café database; the console logs on with the password 1234.
run: deps $(BUILD)/CMakeCache.txt
	JOBS=$(JOBS) exec tools/foreground-job.sh tools/run-hub.sh $(BUILD)

# The hub, the console and two seat clients on this desktop.
demo: deps $(BUILD)/CMakeCache.txt
	JOBS=$(JOBS) exec tools/foreground-job.sh tools/run-demo.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN) $(TSAN)
