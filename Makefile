# Two commands a player or developer needs: `make play` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# `make install PREFIX=... DESTDIR=...`: where the program, its manual page and documents go.
PREFIX ?= /usr/local
DESTDIR ?=
# A relative PREFIX names a folder below this one, for install and uninstall alike.
PREFIX_PATH = $(abspath $(PREFIX))
# The soak, the fuzzers and the benchmarks keep the games they play in a scratch folder of the
# build, never in a home folder.
SCRATCH_STATE = XDG_STATE_HOME=$(abspath $(BUILD))/scratch-state

.PHONY: play build test install uninstall soak fuzz bench bench-solo bench-two-screens bench-network bench-keys bench-blunders bench-start bench-keep clean format

# The game as players get it: optimised and unchecked, even in a folder a checked build used.
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELLUMAR_CHECKED=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target vellumar

# The game's own statuses are no failure of the build: 0 (no other game) and 1 (quit, or the
# game ended early); anything else (a wrong option, a signal) is passed on.
play: build
	@./$(BUILD)/vellumar $(ARGS); status=$$?; [ $$status -le 1 ] || exit $$status

# The optimised game, bin/vellumar, with share/man/man6/vellumar.6 and share/doc/vellumar/
# (README.md, how-to-play.md) under $(DESTDIR)$(PREFIX), by the install rules of CMakeLists.txt.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX_PATH)"

# The same paths the install rules write, and the documents' folder once it is empty.
uninstall:
	rm -f "$(DESTDIR)$(PREFIX_PATH)/bin/vellumar" "$(DESTDIR)$(PREFIX_PATH)/share/man/man6/vellumar.6"
	rm -f "$(DESTDIR)$(PREFIX_PATH)/share/doc/vellumar/README.md" "$(DESTDIR)$(PREFIX_PATH)/share/doc/vellumar/how-to-play.md"
	rmdir "$(DESTDIR)$(PREFIX_PATH)/share/doc/vellumar" 2>/dev/null || true

# The tests link the checked, sanitized game; `make test CMAKE_FLAGS=-DVELLUMAR_CHECKED=ON`
# also checks the game binary the pseudo-terminal tests run.
test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELLUMAR_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Whole random sessions under the sanitizers, each checked after every step, recorded and
# replayed to the same screen, one in five with the computer: `SOAK_SESSIONS=100000 make soak`
# (SOAK_JOBS at a time; SOAK_DECKS=fuzz-out/deck lays accepted fuzzed decks in every session's
# folder). Findings are saved in soak-findings/ and fail the run.
soak:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELLUMAR_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target vellumar_soak
	mkdir -p soak-findings
	$(SCRATCH_STATE) SOAK_DIR=soak-findings ./$(BUILD)/vellumar_soak

# Coverage-guided fuzzing (needs clang with libFuzzer), on the checked, sanitized game: deck-file
# images loaded, dealt and played for a few turns, then replay files parsed and played.
# FUZZ_SECONDS per target (default 60), FUZZ_JOBS parallel jobs of each (default 1); corpora and
# logs in FUZZ_DIR (default fuzz-out).
FUZZ_JOBS ?= 1
FUZZ_DIR ?= fuzz-out
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVELLUMAR_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target deck_file_fuzzer replay_file_fuzzer
	mkdir -p $(FUZZ_DIR)/deck $(FUZZ_DIR)/replay $(FUZZ_DIR)/logs
	cp -n tests/corpus/deck_files/* $(FUZZ_DIR)/deck/ 2>/dev/null || true
	cp -n tests/corpus/replay_files/* $(FUZZ_DIR)/replay/ 2>/dev/null || true
	cd $(FUZZ_DIR)/logs && $(SCRATCH_STATE) $(CURDIR)/build-fuzz/deck_file_fuzzer -max_total_time=$${FUZZ_SECONDS:-60} \
	  -jobs=$(FUZZ_JOBS) -workers=$(FUZZ_JOBS) ../deck
	cd $(FUZZ_DIR)/logs && $(SCRATCH_STATE) $(CURDIR)/build-fuzz/replay_file_fuzzer -max_total_time=$${FUZZ_SECONDS:-60} \
	  -jobs=$(FUZZ_JOBS) -workers=$(FUZZ_JOBS) ../replay

bench:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELLUMAR_CHECKED=OFF -DVELLUMAR_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target vellumar_bench
	$(SCRATCH_STATE) ./$(BUILD)/vellumar_bench

# The solo players' figures: games per CPU-second and the computer's strength. SOLO_GAMES
# strength games per match (default 400), SOLO_THINK continuations per decision.
bench-solo:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELLUMAR_CHECKED=OFF -DVELLUMAR_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target vellumar_solo_bench
	$(SCRATCH_STATE) ./$(BUILD)/vellumar_solo_bench $${SOLO_GAMES:-400} $${SOLO_THINK:-256}

# Two screens measured with the real game: the echo's round trip, the CPU against hot-seat, the
# rejoin soak and hostile handshakes (TWO_SCREENS_ARGS, e.g. "--only soak --games 200").
bench-two-screens:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELLUMAR_CHECKED=OFF -DVELLUMAR_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target vellumar vellumar_two_screens_bench
	$(SCRATCH_STATE) ./$(BUILD)/vellumar_two_screens_bench $(abspath $(BUILD))/vellumar $(TWO_SCREENS_ARGS)

# Two screens across a network (as root: it makes network namespaces of its own): the echo over
# loopback TCP, the host's CPU with 8 watchers, and scripted games under loss, delay, partitions
# and killed joiners and watchers (NETWORK_ARGS, e.g. "--fault-games 50 --fault-seconds 1800").
bench-network:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELLUMAR_CHECKED=OFF -DVELLUMAR_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target vellumar vellumar_two_screens_bench
	$(SCRATCH_STATE) ./$(BUILD)/vellumar_two_screens_bench $(abspath $(BUILD))/vellumar --only echo-tcp,watchers,faults $(NETWORK_ARGS)
	$(SCRATCH_STATE) bench/dead_peer.sh $(abspath $(BUILD))/vellumar 20

# Watched games of the computer read as a person reads them: keys pressed for nothing and mana
# burns, forced by a payment or chosen (BLUNDER_GAMES from BLUNDER_SEED, 200 from 600001).
bench-blunders: build
	$(SCRATCH_STATE) python3 bench/watched_blunders.py ./$(BUILD)/vellumar $${BLUNDER_GAMES:-200} $${BLUNDER_SEED:-600001} $(BLUNDER_ARGS)

# Keys a person types in a whole game against the computer: KEYS_GAMES games (default 40).
bench-keys:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELLUMAR_CHECKED=OFF -DVELLUMAR_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target vellumar_keys_bench
	$(SCRATCH_STATE) ./$(BUILD)/vellumar_keys_bench $${KEYS_GAMES:-40}

# The kept games with the real game: KEEP_SESSIONS random sessions (default 200; KEEP_JOBS at
# a time, default 4) each played whole and again killed at a random moment (SIGKILL, SIGHUP,
# SIGTERM, the input closed) and taken up with --resume, which must end the same; every cut of
# four short records taken up; then how long --resume takes on a 300-turn game, and the CPU the
# record costs.
bench-keep:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELLUMAR_CHECKED=OFF -DVELLUMAR_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target vellumar vellumar_keep_bench
	$(SCRATCH_STATE) ./$(BUILD)/vellumar_keep_bench soak $${KEEP_SESSIONS:-200} $${KEEP_JOBS:-4}
	$(SCRATCH_STATE) ./$(BUILD)/vellumar_keep_bench cuts 4
	$(SCRATCH_STATE) ./$(BUILD)/vellumar_keep_bench resume 20
	$(SCRATCH_STATE) ./$(BUILD)/vellumar_keep_bench cost 10

# Start-up beside a C hello world: instructions and peak RSS of --version and of the title
# question (needs valgrind, or perf with readable counters). START_OTHERS: more programs to
# measure in the same run, such as the previous commit's build.
bench-start: build
	$(SCRATCH_STATE) bench/start_bench.sh ./$(BUILD)/vellumar $(START_OTHERS)

# Apply the checked-in .clang-format to every source file (make test fails on a file that deviates).
format:
	clang-format -i $$(find src tests bench -name '*.cpp' -o -name '*.h')

clean:
	rm -rf $(BUILD) build-fuzz
