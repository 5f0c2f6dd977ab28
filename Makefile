# The two commands that do everything: `make run` and `make test`. Both
# first install the Debian packages that are missing (scripts/install-deps).
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
PACKAGE_BUILD ?= build-package
FUZZ_SECONDS ?= 30
CMAKE_GEN  := -G Ninja
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
DEPS       := scripts/install-deps

.PHONY: all deps run test test-release test-asan test-shuffled build configure bench demo fuzz format clean \
        install uninstall package golden

all: build

deps:
	@$(DEPS)

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD)

run: build
	./$(BUILD)/qor

test: test-release test-asan

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQOR_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The test binary once more, its tests in a shuffled order with a fixed seed
# that the log shows (SHUFFLE_SEED): a test that leans on what another left
# behind fails here. CI runs it after `make test`.
SHUFFLE_SEED ?= 2026
test-shuffled: build
	@echo "qor_tests in a shuffled order, seed $(SHUFFLE_SEED)"
	cd $(BUILD) && ./tests/qor_tests --gtest_shuffle --gtest_random_seed=$(SHUFFLE_SEED)

# Rewrites the golden screens and the image folder's expected reports and
# dumps from what the program does now: for a change to a screen or a
# format that is wanted, reviewed as one diff.
golden: build
	QOR_GOLDEN_UPDATE=1 ./$(BUILD)/tests/qor_tests --gtest_filter='screens/golden_screens.*:images/image_files.*'
	@git status --short tests/screens tests/encoding/images

bench:
	@$(DEPS) bench
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_BENCH=ON >/dev/null
	@cmake --build $(BUILD)
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# Fuzzes every parser of outside input for FUZZ_SECONDS each, one after
# the other, under ASan and UBSan, each from a seed corpus made from the
# test fixtures (the image reader's: valid images). Needs clang.
# FUZZ_TARGETS picks some (`make fuzz FUZZ_TARGETS=plan_json`); what each
# run finds is kept in $(FUZZ_BUILD)/corpus/TARGET, the input of a crash in
# $(FUZZ_BUILD)/crash-*.
FUZZ_TARGETS ?= image_read plan_csv plan_json clone_csv units_csv link_records lock_file
# The longest input of each: a data file, small plans (a plan's cost grows
# with its length), the radio's whole memory as records, a lock file.
FUZZ_MAX_LEN_image_read   := 2048
FUZZ_MAX_LEN_plan_csv     := 1024
FUZZ_MAX_LEN_plan_json    := 4096
FUZZ_MAX_LEN_clone_csv    := 1024
FUZZ_MAX_LEN_units_csv    := 1024
FUZZ_MAX_LEN_link_records := 16384
FUZZ_MAX_LEN_lock_file    := 64
fuzz:
	@$(DEPS) fuzz
	@cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQOR_SANITIZE=ON -DQOR_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) --target $(addprefix fuzz_,$(FUZZ_TARGETS)) make_image_seeds make_fuzz_seeds
	@rm -rf $(FUZZ_BUILD)/corpus && mkdir -p $(FUZZ_BUILD)/corpus/image_read
	@$(FUZZ_BUILD)/tests/fuzz/make_image_seeds $(FUZZ_BUILD)/corpus/image_read 24
	@$(FUZZ_BUILD)/tests/fuzz/make_fuzz_seeds $(FUZZ_BUILD)/corpus tests
	@set -e; $(foreach t,$(FUZZ_TARGETS), \
	    echo "fuzz_$(t): $(FUZZ_SECONDS) s"; \
	    ASAN_OPTIONS=detect_leaks=0 $(FUZZ_BUILD)/tests/fuzz/fuzz_$(t) -max_total_time=$(FUZZ_SECONDS) \
	        -max_len=$(FUZZ_MAX_LEN_$(t)) -timeout=20 -print_final_stats=1 \
	        -artifact_prefix=$(abspath $(FUZZ_BUILD))/ $(abspath $(FUZZ_BUILD))/corpus/$(t);)

# Programming without a radio: the simulated radio on a pseudo-terminal
# linked at $(BUILD)/radio-com1, the program on COM1 pointing at it (run in
# $(BUILD), where its dump file lands); the radio's memory is kept in
# $(BUILD)/radio-sim.rad after each programming. The simulator stops when
# the program ends.
demo: build
	@cd $(BUILD) && { ./qor-radio-sim --link radio-com1 --save radio-sim.rad >radio-sim.log & sim=$$!; \
	    for i in $$(seq 50); do [ -e radio-com1 ] && break; sleep 0.1; done; \
	    QOR_COM1=$$PWD/radio-com1 ./qor; status=$$?; \
	    kill $$sim; wait $$sim 2>/dev/null; exit $$status; }

format:
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' 'bench/*.cpp')

# The programs (stripped), their man pages, the shells' completion and the
# documentation under PREFIX, below DESTDIR when it is set (a staging
# directory for packaging). What went where is kept in
# $(BUILD)/install_manifest.txt, the DESTDIR and the directories it made in
# $(BUILD)/install_record.txt. INSTALL_COMPONENT installs one CMake
# component alone, with records of its own (install_manifest_NAME.txt): the
# tests install that way, leaving the records of `make install` alone.
install: build
	DESTDIR="$(if $(DESTDIR),$(abspath $(DESTDIR)))" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip \
	    $(if $(INSTALL_COMPONENT),--component "$(INSTALL_COMPONENT)")

# Removes what the last `make install` from $(BUILD) put there (below the
# DESTDIR it was given), and the directories it made once they are empty.
uninstall:
	@scripts/uninstall $(BUILD)/install_manifest$(if $(INSTALL_COMPONENT),_$(INSTALL_COMPONENT)).txt \
	    $(if $(DESTDIR),"$(abspath $(DESTDIR))")

# A Debian package of the same files under /usr, built in a directory of its
# own ($(PACKAGE_BUILD), without the tests) so that it never touches the
# record of `make install`; its dependencies come from dpkg-shlibdeps.
# Install it with `sudo apt install ./$(PACKAGE_BUILD)/qor_*.deb`.
package: deps
	@cmake -S . -B $(PACKAGE_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_TESTS=OFF >/dev/null
	@cmake --build $(PACKAGE_BUILD) --target package

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
