// Session records: a recorded session replays to the same bytes, on the memory console and in
// the real binary; a damaged replay file is refused; a record survives a signal.
#include "core/session_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "game/game_loop.h"
#include "support/process.h"
#include "support/session.h"
#include "support/soak_driver.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The recorded input of the replay file at path; fails the test when it is refused.
std::string RecordedInput(const std::string& path, Replay* replay) {
  char problem[kReplayProblemCapacity];
  EXPECT_TRUE(LoadReplay(path.c_str(), replay, problem)) << problem;
  return std::string(reinterpret_cast<const char*>(replay->input), replay->inputLength);
}

// Both set-ups with the kept plan in one colour, then the menus of one turn passed, and a
// name that needs escapes: UTF-8, a backslash, a carriage return, an Escape; player 1's name
// is longer than a name holds and than one keys line.
std::string SessionScript() {
  std::string script = "y";                // keep the terminal's size
  script += "Ann \\ \xce\xa9\r\x1b\n";     // player 0's name
  script += "x0\n1\n1\n";                  // a new deck from the kept plan, in colour 1
  script += "yyn";                         // keep it, shuffle, keep the hand
  script += std::string(300, 'b') + "\n";  // player 1's name
  script += "x0\n1\n2\nyyn";               // likewise, in colour 2
  script += "0000000000";                  // both pass the five menus of the first turn
  script += "\n";                          // Please enter to continued...
  return script;
}

TEST(SessionRecord, ReplayOnTheMemoryConsoleWritesTheRecordedBytes) {
  ScratchFolder folder;
  std::string script = SessionScript();
  const char* options[] = {"--color=never"};
  ASSERT_TRUE(RecordStart("game.replay", 77, options, 1));
  FreshGame(77);
  SessionResult played = RunOnConsole(script, [] { RunSession(); });
  EXPECT_FALSE(RecordActive()) << "Shutdown completes the record";
  ASSERT_EQ(played.exitCode, 1) << "the script runs out";
  ASSERT_NE(played.output.find("Please enter to continued..."), std::string::npos) << played.output;

  Replay replay;
  std::string input = RecordedInput("game.replay", &replay);
  EXPECT_EQ(input, script) << "every byte read, and nothing else";
  EXPECT_EQ(replay.seed, 77u);
  ASSERT_EQ(replay.optionCount, 1);
  EXPECT_STREQ(replay.options[0], "--color=never");

  FreshGame(replay.seed);
  SessionResult again = RunOnConsole(input, [] { RunSession(); });
  EXPECT_EQ(again.exitCode, played.exitCode);
  EXPECT_EQ(again.output, played.output);
}

// The real binary, its input from a pipe: one session ends with the quit key before its keys
// run out (the keys after it are never read, so never recorded), one at the end of its input.
TEST(SessionRecord, TheBinaryReplaysItsRecordByteForByte) {
  ScratchFolder folder;
  struct Case {
    std::string keys;
    size_t readLength;  // bytes of keys the game reads
    int status;
  };
  std::string setUp = StartAndSetUpBothPlayers({"", {COLOUR_WHITE}}, {"", {COLOUR_BLUE}});
  const Case cases[] = {
      {setUp + "00"
               "Q"
               "never read",
       setUp.size() + 3, 1},  // quit from the MAIN 1 menu
      {setUp + "00"
               "1",
       setUp.size() + 3, 1},  // input ends in the menu
  };
  for (const Case& c : cases) {
    std::remove("r.replay");  // a record is only ever written as a new file
    ProcessResult played =
        RunGame({"--seed", "21", "--color=never", "--record", "r.replay"}, c.keys);
    ASSERT_EQ(played.status, c.status) << played.errors;
    Replay replay;
    EXPECT_EQ(RecordedInput("r.replay", &replay), c.keys.substr(0, c.readLength));
    // The keyboard is not read during a replay: these keys would change the session.
    ProcessResult again = RunGame({"--replay", "r.replay"}, "Q\n\n");
    EXPECT_EQ(again.status, played.status) << again.errors;
    EXPECT_EQ(again.output, played.output);
    EXPECT_EQ(again.errors, "");
  }
  // A replay ends where its recording does, through the end of input.
  ProcessResult ended = RunGame({"--replay", "r.replay"}, "");
  EXPECT_EQ(ended.output.substr(ended.output.size() - 13), "Input ended.\n");
}

// The computer's answers are in the record with the human's, and a replay gives them back as
// they were, in their places, without thinking again: the same bytes.
TEST(SessionRecord, AGameWithTheComputerReplaysItsAnswers) {
  ScratchFolder folder;
  // The title kept and Ann's set-up with a green deck; the computer sets up player 1.
  std::string keys = "y" + PlayerSetUpKeys({"Ann", {COLOUR_GREEN}});
  for (int turn = 0; turn < 4; ++turn) keys += std::string(12, '0') + "\n";  // Ann passes
  ProcessResult played = RunGame(
      {"--seed", "7", "--computer=1", "--think=4", "--color=never", "--record", "c.replay"}, keys);
  ASSERT_NE(played.output.find("Player 1's name is Computer"), std::string::npos) << played.output;
  Replay replay;
  std::string recorded = RecordedInput("c.replay", &replay);
  EXPECT_GT(recorded.size(), keys.size()) << "the computer's answers are recorded too";
  ProcessResult again = RunGame({"--replay", "c.replay"}, "");
  EXPECT_EQ(again.status, played.status) << again.errors;
  EXPECT_EQ(again.output, played.output);
}

// A game ended by a signal while it waits leaves a complete record of what it read.
TEST(SessionRecord, ASignalLeavesTheRecordComplete) {
  ScratchFolder folder;
  GameProcess game = StartGame({"--seed", "4", "--color=never", "--record", "cut.replay"});
  ASSERT_GT(game.pid, 0);
  std::string keys = "yAnn\n";  // the title key, then the name
  ASSERT_TRUE(Send(game, keys));
  // Wait for the deck question that follows the name: every key is read by then.
  EXPECT_TRUE(ReadUntil(game, "new Deck ok?"));
  kill(game.pid, SIGTERM);
  EXPECT_EQ(WaitForGame(game), 128 + SIGTERM);
  Replay replay;
  EXPECT_EQ(RecordedInput("cut.replay", &replay), keys);
}

long Count(const std::string& text, const std::string& marker) {
  long count = 0;
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
    ++count;
  return count;
}

// The soak's findings are replay files: a soak session's keys, saved as its driver saves them,
// play the same session in the binary (each run in a folder of its own, for the deck files).
TEST(SessionRecord, ASoakSessionReplaysInTheBinary) {
  SoakSession soak;
  std::string file;
  {
    ScratchFolder folder;
    soak = PlaySoakSession(38, 0);
    const char* options[] = {"--color=never"};
    ASSERT_TRUE(WriteReplayFile("soak.replay", 38, options, 1,
                                reinterpret_cast<const uint8_t*>(soak.keys.data()),
                                soak.keys.size()));
    file = ReadFile("soak.replay");
  }
  ASSERT_GT(soak.turns, 0) << "the session plays turns";
  ScratchFolder folder;
  WriteFile("soak.replay", file);
  ProcessResult replayed = RunGame({"--replay", "soak.replay"}, "");
  EXPECT_EQ(replayed.status, soak.exitCode);
  EXPECT_EQ(Count(replayed.output, "Please enter to continued..."), soak.turns);
  EXPECT_EQ(Count(replayed.output, "[Stack resolve]="), soak.pushes);
}

// A good file to damage: two options, and keys that need escapes.
std::string GoodFile(const std::string& input = "y\nAnn\n\x1b\\") {
  ScratchFolder folder;
  const char* options[] = {"--color=never", "--x=a b\\"};
  EXPECT_TRUE(WriteReplayFile("good.replay", 42, options, 2,
                              reinterpret_cast<const uint8_t*>(input.data()), input.size()));
  return ReadFile("good.replay");
}

// Bytes parsed from a buffer of exactly their size, so that a read past them is caught; the
// replay points into text.
struct Parsed {
  std::vector<char> text;
  Replay replay{};
  bool ok = false;
  std::string problem;
};
Parsed Parse(const std::string& bytes) {
  Parsed parsed;
  parsed.text.assign(bytes.begin(), bytes.end());
  char reason[kReplayProblemCapacity];
  parsed.ok = ParseReplay(parsed.text.data(), parsed.text.size(), &parsed.replay, reason);
  parsed.problem = reason;
  return parsed;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(SessionRecord, EveryByteValueSurvivesTheFile) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  all += "\n\\n\\\\x41";  // text that looks like escapes
  Parsed parsed = Parse(GoodFile(all));
  ASSERT_TRUE(parsed.ok) << parsed.problem;
  const Replay& replay = parsed.replay;
  EXPECT_EQ(replay.seed, 42u);
  ASSERT_EQ(replay.optionCount, 2);
  EXPECT_STREQ(replay.options[0], "--color=never");
  EXPECT_STREQ(replay.options[1], "--x=a b\\");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(replay.input), replay.inputLength), all);
}

TEST(SessionRecord, ADamagedFileIsRefusedWithItsReason) {
  std::string good = GoodFile();
  ASSERT_EQ(good,
            "vellumar replay 1\nseed 42\noption --color=never\noption --x=a b\\\\\n"
            "keys y\\n\nkeys Ann\\n\nkeys \\x1b\\\\\nend 8 " +
                good.substr(good.size() - 17));
  struct Case {
    std::string text;
    const char* problem;  // part of the reason given
  };
  const Case cases[] = {
      {"", "empty"},
      {Replaced(good, "replay 1", "replay 4"), "format version this game does not know: 4"},
      {Replaced(good, "replay 1", "replays 1"), "not a replay file"},
      {Replaced(good, "seed 42", "seed 4x2"), "line 2: the second line must be"},
      {Replaced(good, "seed 42", "seed 18446744073709551616"), "line 2:"},
      {Replaced(good, "\\x1b", "\\x1g"), "line 7: a broken escape"},
      {Replaced(good, "\\x1b\\\\", "\\x1b\\"), "line 7: a broken escape"},
      {Replaced(good, "option --x", "option --\\q"), "line 4: a broken escape"},
      {Replaced(good, "Ann", "Anm"), "line 8: the keys do not match their checksum"},
      {Replaced(good, "Ann", "Annn"), "line 8: the keys are not as many"},
      {Replaced(good, "keys Ann", "key Ann"), "line 6: a line of a kind no replay file holds"},
      {Replaced(good, "keys Ann\\n\n", "keys Ann\\n\noption --late\n"), "line 7: an option after"},
      {Replaced(good, "Ann", "A\tn"), "line 6: a byte that is not printable text"},
      {Replaced(good, "option --x=a b\\\\", "option \\x00"), "line 4: an empty, overlong"},
      {good.substr(0, good.find("end ")), "cut short (no end line)"},
      {good + "more\n", "line 9: text after the end line"},
      {Replaced(good, "end 8 ", "end 8 0"), "line 8: the end line must give"},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(c.text);
    EXPECT_FALSE(parsed.ok) << c.text;
    EXPECT_NE(parsed.problem.find(c.problem), std::string::npos) << parsed.problem << " for\n"
                                                                 << c.text;
  }
  // However the file is cut short, it is refused.
  for (size_t length = 0; length < good.size(); ++length)
    EXPECT_FALSE(Parse(good.substr(0, length)).ok) << length;
  EXPECT_TRUE(Parse(good).ok);
}

// ---- A record cut short, or changed ----------------------------------------------------------

// A short session recorded on the memory console, with a deck file saved and one refused, as
// the file it leaves.
std::string ShortRecord() {
  ScratchFolder folder;
  std::string script = "yAnn\nx0\n1\n1\nS1deck.dec\nyn";  // Ann saves her deck
  script += "Bob\nL2none.dec\n";                          // Bob's load is refused
  script += "x0\n1\n2\nyyn0000";                          // a deck of his own; both pass
  const char* options[] = {"--color=never"};
  EXPECT_TRUE(RecordStart("short.replay", 5, options, 1));
  FreshGame(5);
  RunOnConsole(script, [] { RunSession(); });
  return ReadFile("short.replay");
}

// Where each line of text ends (one past its '\n').
std::vector<size_t> LineEnds(const std::string& text) {
  std::vector<size_t> ends;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    ends.push_back(at + 1);
  return ends;
}

// A record cut at any byte is read up to its last whole keys line (its input a prefix of the
// whole record's, never shrinking as the cut moves on), or refused with one line when the cut
// leaves no game (before its option lines are all there); the file whole is finished.
TEST(SessionRecord, ARecordCutAnywhereIsReadUpToItsLastWholeKeysLine) {
  std::string file = ShortRecord();
  Parsed whole = Parse(file);
  ASSERT_TRUE(whole.ok) << whole.problem;
  EXPECT_EQ(whole.replay.ending, ENDING_STOPPED) << "the script ran out";
  ASSERT_GT(whole.replay.fileCount, 1) << "the save and the load are in it";
  std::string input(reinterpret_cast<const char*>(whole.replay.input), whole.replay.inputLength);
  std::vector<size_t> ends = LineEnds(file);
  size_t header = ends[3];  // the magic, seed, game and one option line
  size_t lastKeys = 0;      // the end of the last whole keys line before the cut
  size_t taken = 0;
  for (size_t length = 0; length < file.size(); ++length) {
    Parsed cut = Parse(file.substr(0, length));
    if (length < header) {
      EXPECT_FALSE(cut.ok) << length;
      EXPECT_FALSE(cut.problem.empty()) << length;
      EXPECT_EQ(cut.problem.find('\n'), std::string::npos) << length;
      continue;
    }
    ASSERT_TRUE(cut.ok) << length << ": " << cut.problem;
    EXPECT_EQ(cut.replay.ending, ENDING_NONE) << length;
    std::string got(reinterpret_cast<const char*>(cut.replay.input), cut.replay.inputLength);
    EXPECT_EQ(input.rfind(got, 0), 0u) << length << ": a prefix of the input";
    EXPECT_GE(got.size(), taken) << length;
    taken = got.size();
    // It stops where the last whole keys line ends; a game taken up writes on from there.
    size_t lineStart = 0;
    for (size_t end : ends) {
      if (end > length) break;
      if (file.compare(lineStart, 5, "keys ") == 0) lastKeys = end;
      lineStart = end;
    }
    EXPECT_EQ(cut.replay.resumeOffset, std::max(lastKeys, header)) << length;
  }
  EXPECT_EQ(taken, input.size()) << "cut before its end line, it holds every key";
}

// Any byte of a record changed (two bits of each byte in turn flipped) is refused, unless the
// change cuts the last line (its line end gone): the record is then only unfinished, read up to
// the keys before it, never past the changed byte.
TEST(SessionRecord, AChangedByteIsRefused) {
  std::string file = ShortRecord();
  ASSERT_TRUE(Parse(file).ok);
  size_t lastLine = file.rfind('\n', file.size() - 2) + 1;
  for (size_t at = 0; at < file.size(); ++at) {
    for (int bit : {0, 5}) {
      std::string changed = file;
      changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
      Parsed parsed = Parse(changed);
      if (!parsed.ok) {
        EXPECT_EQ(parsed.problem.find('\n'), std::string::npos);
        continue;
      }
      EXPECT_EQ(at, file.size() - 1) << "a change at " << at << " read as " << parsed.problem;
      EXPECT_GE(at, lastLine);
      EXPECT_EQ(parsed.replay.ending, ENDING_NONE) << at;
    }
  }
}

// ---- A record at a replay file's limits ------------------------------------------------------

// What work writes on standard error.
std::string StandardErrorOf(const std::function<void()>& work) {
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  FILE* caught = std::tmpfile();
  dup2(fileno(caught), STDERR_FILENO);
  work();
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  std::rewind(caught);
  for (int c = std::fgetc(caught); c != EOF; c = std::fgetc(caught)) text += static_cast<char>(c);
  std::fclose(caught);
  return text;
}

std::string FullLine(const std::string& name, const std::string& limit) {
  return "vellumar: the session record " + name + " is full (a replay file holds at most " + limit +
         "): the rest of the session was not recorded\n";
}

void Keys(const std::string& keys) {
  RecordInput(reinterpret_cast<const uint8_t*>(keys.data()), static_cast<int>(keys.size()));
}

// More loads and saves than a replay file holds: the record ends before the first one too
// many, whole, and replays all the others; nothing after it is recorded, and the end of the
// program says so once, the file's name shown as outside text.
TEST(SessionRecord, ARecordEndsBeforeTheLoadOrSaveOneTooMany) {
  ScratchFolder folder;
  const std::string name = "files\x1b.replay";
  const uint8_t image[] = {'d', 0, '\n', '\\'};
  ASSERT_TRUE(RecordStart(name.c_str(), 9, nullptr, 0));
  std::string keys;
  for (int i = 0; i < kReplayMaxFiles; ++i) {
    keys += static_cast<char>('a' + i % 26);
    Keys(keys.substr(keys.size() - 1));
    if (i % 3 == 0) RecordDeckLoad("in.dec", image, sizeof image, nullptr);
    if (i % 3 == 1) RecordDeckLoad("bad.dec", nullptr, 0, "Cannot load deck file 'bad.dec'.");
    if (i % 3 == 2) RecordDeckSave("out.dec", i % 2 == 0 ? nullptr : "Cannot save.");
  }
  EXPECT_FALSE(RecordFull());
  keys += "k";
  Keys("k");  // typed before the load too many: the record holds it
  RecordDeckLoad("over.dec", image, sizeof image, nullptr);
  EXPECT_TRUE(RecordFull());
  EXPECT_FALSE(RecordActive()) << "nothing more is recorded";
  Keys("after");
  RecordFlush();
  RecordDeckSave("late.dec", nullptr);
  std::string told = StandardErrorOf([] {
    RecordFinish();
    RecordFinish();
  });
  EXPECT_EQ(told, FullLine("files?.replay", "4096 deck-file loads and saves"));

  std::string file = ReadFile(name);
  Parsed parsed = Parse(file);
  ASSERT_TRUE(parsed.ok) << parsed.problem;
  const Replay& replay = parsed.replay;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(replay.input), replay.inputLength), keys);
  ASSERT_EQ(replay.fileCount, kReplayMaxFiles);
  // The last three: a refused load, a save, a load and its image.
  const ReplayFile* last = replay.files + kReplayMaxFiles - 3;
  EXPECT_STREQ(last[0].refusal, "Cannot load deck file 'bad.dec'.");
  EXPECT_TRUE(last[1].save);
  EXPECT_EQ(last[1].refusal, nullptr);
  EXPECT_STREQ(last[2].name, "in.dec");
  ASSERT_EQ(last[2].imageLength, sizeof image);
  EXPECT_EQ(std::memcmp(last[2].image, image, sizeof image), 0);
  for (const char* absent : {"over.dec", "after", "late.dec"})
    EXPECT_EQ(file.find(absent), std::string::npos) << absent;
}

long FileSize(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// Bytes a record at path has left for the lines before its end line, count input bytes in.
long Room(const char* path, size_t count) {
  // "end ", the count, " stopped ", the count again, the check and the line end
  long digits = static_cast<long>(std::to_string(count).size());
  long endLine = 4 + digits + 9 + digits + 17 + 1;
  return static_cast<long>(kReplayFileCapacity) - FileSize(path) - endLine;
}

// Keys in lines of 96 (each written in 119 bytes, with "keys " and the check) until exactly
// room bytes are left; keys gathers them.
void FillUntilRoom(const char* path, long room, std::string& keys) {
  constexpr long kLine = 119;
  constexpr long kAround = 23;  // "keys ", the check and the line end
  constexpr int kLinesAtOnce = 40;
  auto line = [&](size_t length) {
    std::string some(length, 'a');
    Keys(some);
    RecordFlush();
    keys += some;
  };
  while (Room(path, keys.size()) - room > (kLinesAtOnce + 2) * kLine) line(96 * kLinesAtOnce);
  while (Room(path, keys.size()) - room > 2 * kLine) line(96);
  long left = Room(path, keys.size()) - room;  // in two lines of 24 to 119 bytes
  ASSERT_GT(left, kLine);
  line(static_cast<size_t>(left / 2 - kAround));
  line(static_cast<size_t>(left - left / 2 - kAround));
  ASSERT_EQ(Room(path, keys.size()), room);
}

// A record that comes to the largest replay file a replay reads: an item that fits exactly is
// written and the file is then exactly that large; one byte more and the item is left out,
// the record ending with the end line it had room for. Either way it replays what it holds.
TEST(SessionRecord, ARecordEndsBeforeTheItemThatPassesTheLargestFile) {
  struct Case {
    const char* what;
    long room;                       // bytes left before the item
    std::string itemKeys;            // a keys item: its input bytes, one line
    std::function<void()> fileItem;  // else a load or a save
    bool fits;
  };
  const std::string refusal(300 - 50, 'r');  // "load n", "refused " and two checks around it
  const std::string longer = refusal + "r";
  const Case cases[] = {
      {"a keys line that fits exactly", 50, std::string(27, 'b'), nullptr, true},
      {"a keys line one byte over", 50, std::string(28, 'b'), nullptr, false},
      {"a load and its refusal that fit exactly", 300, "",
       [&] { RecordDeckLoad("n", nullptr, 0, refusal.c_str()); }, true},
      {"a load and its refusal one byte over", 300, "",
       [&] { RecordDeckLoad("n", nullptr, 0, longer.c_str()); }, false},
      {"a save that fits exactly", 100, "",
       [] { RecordDeckSave(std::string(77, 's').c_str(), nullptr); }, true},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    ASSERT_TRUE(RecordStart("big.replay", 3, nullptr, 0));
    RecordEndsAs(ENDING_STOPPED);  // the longest end line, which the room is kept for
    std::string keys;
    FillUntilRoom("big.replay", c.room, keys);
    if (c.fileItem) {
      c.fileItem();
    } else {
      Keys(c.itemKeys);
      RecordFlush();
    }
    EXPECT_EQ(RecordFull(), !c.fits) << c.what;
    Keys("z");  // the file has no room left for it either way
    RecordFlush();
    EXPECT_TRUE(RecordFull()) << c.what;
    EXPECT_EQ(StandardErrorOf(RecordFinish), FullLine("big.replay", "4194304 bytes")) << c.what;

    std::string file = ReadFile("big.replay");
    EXPECT_EQ(file.size(), kReplayFileCapacity - (c.fits ? 0 : c.room)) << c.what;
    Parsed parsed = Parse(file);
    ASSERT_TRUE(parsed.ok) << c.what << ": " << parsed.problem;
    const Replay& replay = parsed.replay;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(replay.input), replay.inputLength),
              keys + (c.fits ? c.itemKeys : ""))
        << c.what;
    EXPECT_EQ(replay.fileCount, c.fits && c.fileItem ? 1 : 0) << c.what;
  }
}

// The binary, in a set-up that loads a missing deck file again and again: its record stops at
// the load one too many while the game plays on to its own end, and says so at the end. The
// replay plays the session up to that load, then ends there as at the end of its keys.
TEST(SessionRecord, TheBinaryRecordsUpToTheLimitAndItsReplayEndsThere) {
  ScratchFolder folder;
  std::string keys = "yAnn\n";
  for (int i = 0; i <= kReplayMaxFiles + 3; ++i) keys += "L1n\n";
  ProcessResult played = RunGame({"--seed", "5", "--color=never", "--record", "r.replay"}, keys);
  EXPECT_EQ(played.status, 1) << "the game ends at the end of its input, as it would unrecorded";
  EXPECT_EQ(played.output.substr(played.output.size() - 13), "Input ended.\n");
  EXPECT_EQ(played.errors, FullLine("r.replay", "4096 deck-file loads and saves"));

  ProcessResult again = RunGame({"--replay", "r.replay"}, "");
  EXPECT_EQ(again.status, 1) << again.errors;
  EXPECT_EQ(again.errors, "");
  const std::string ended = "Input ended.\n";
  ASSERT_GE(again.output.size(), ended.size());
  std::string before = again.output.substr(0, again.output.size() - ended.size());
  EXPECT_EQ(again.output.substr(before.size()), ended);
  EXPECT_EQ(played.output.rfind(before, 0), 0u) << "the replay plays the session as it went";
  const std::string lastLoad = "filename to load deck:\n";
  EXPECT_EQ(before.substr(before.size() - lastLoad.size()), lastLoad)
      << "it ends where the load that did not fit was typed";
  EXPECT_EQ(Count(before, lastLoad), kReplayMaxFiles + 1);
}

// The binary refuses what it cannot replay or record, before any game output.
TEST(SessionRecord, TheBinaryRefusesWhatItCannotReplayOrRecord) {
  ScratchFolder folder;
  WriteFile("damaged.replay", Replaced(GoodFile(), "Ann", "Anm"));
  const char* unknownOption[] = {"--frobnicate"};
  ASSERT_TRUE(WriteReplayFile("unknown.replay", 1, unknownOption, 1, nullptr, 0));
  WriteFile("big.replay", std::string(kReplayFileCapacity + 1, 'k'));
  struct Case {
    std::vector<std::string> args;
    const char* error;  // the start of the refusal
  };
  const Case cases[] = {
      {{"--replay", "damaged.replay"},
       "vellumar: replay file damaged.replay refused: line 8: the keys do not match"},
      {{"--replay=unknown.replay"},
       "vellumar: replay file unknown.replay refused: an option this game does not know: "
       "--frobnicate\n"},
      {{"--replay", "big.replay"}, "vellumar: replay file big.replay refused: larger than 4194304"},
      {{"--replay", "none.replay"}, "vellumar: replay file none.replay refused: cannot be opened"},
      {{"--replay", "."}, "vellumar: replay file . refused: not a regular file\n"},
      {{"--seed", "3", "--replay", "damaged.replay"},
       "vellumar: --replay takes the seed and the game options from its file\n"},
      {{"--record", "/dev/full"},
       "vellumar: cannot write the session record /dev/full: File exists\n"},
      {{"--record"}, "vellumar: --record needs a file name\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunGame(c.args, "y\n");
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.output, "") << c.args[0];
    EXPECT_EQ(r.errors.rfind(c.error, 0), 0u) << r.errors;
  }
}

}  // namespace
