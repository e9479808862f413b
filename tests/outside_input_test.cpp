// Input from outside the game (deck files, replay files, option words, file names) and the
// places the game's output goes (standard output, the record), each as a hostile user or a
// broken disk would have them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/session_record.h"
#include "deck/deck.h"
#include "deck/record_transfer.h"
#include "game/game_loop.h"
#include "support/process.h"
#include "support/session.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const fs::path kCorpus = fs::path(VELLUMAR_SOURCE_DIR) / "tests/corpus/deck_files";

// Byte offsets of the deck-file image (card c from 1).
int NumberAt(int c) {
  return 4177 + 13 * (c - 1);
}
int AttributeAt(int c, int k) {
  return 269 + 39 * (c - 1) + k;
}
int TappedAt(int c) {
  return 6278 + (c - 1);
}
constexpr int kManaPoolAt = 4171;
constexpr int kLandPlayedAt = 6380;

// A record that breaks what play keeps between its steps is refused at the load with the first
// broken rule; before, these loaded and the checked game aborted at the first turn.
TEST(OutsideInput, LoadRefusesRecordsThatBreakWhatPlayKeeps) {
  const Bytes valid = ReadBytes(kCorpus / "valid_60.dec");
  ASSERT_EQ(valid.size(), static_cast<size_t>(kDeckFileSize));
  struct Case {
    std::vector<std::pair<int, uint8_t>> changes;
    const char* reason;
  } cases[] = {
      {{{NumberAt(1), 5}, {NumberAt(2), 5}}, "cards 1 and 2 both have display number 5."},
      {{{NumberAt(3), 61}}, "card 3 has display number 61, its deck numbers cards 1 to 60."},
      {{{NumberAt(3), 0x80}}, "card 3 has display number -128, its deck numbers cards 1 to 60."},
      {{{NumberAt(1), 0}}, "only some of its cards have display numbers, a deck numbers all."},
      {{{AttributeAt(4, 6), 9}},
       "card 4 has 9 in attribute element 6, which holds 0 or its own code."},
      {{{AttributeAt(100, 0), 0xFF}},
       "card 100 has 255 in attribute element 0, which holds 0 or its own code."},
      {{{TappedAt(5), 2}}, "card 5 has tapped flag 2, a flag is 0 or 1."},
      {{{kLandPlayedAt + 2, 7}}, "its turn flags hold 7, a flag is 0 or 1."},
      {{{kManaPoolAt + 2, 0xFF}}, "its mana pool holds -1, a pool holds 0 or more."},
  };
  for (const Case& c : cases) {
    Bytes image = valid;
    for (auto [offset, value] : c.changes) image[static_cast<size_t>(offset)] = value;
    char reason[640];
    EXPECT_FALSE(CheckDeckImage(image.data(), image.size(), "t.dec", reason, sizeof reason));
    EXPECT_EQ(std::string(reason), std::string("Cannot load deck file 't.dec': ") + c.reason);
  }
  // A slot saved before it held a deck has no numbers: no deck, and set-up could not deal it.
  Bytes unnumbered = valid;
  for (int c = 1; c <= 60; ++c) unnumbered[static_cast<size_t>(NumberAt(c))] = 0;
  char reason[640];
  EXPECT_FALSE(
      CheckDeckImage(unnumbered.data(), unnumbered.size(), "t.dec", reason, sizeof reason));
  EXPECT_STREQ(
      reason,
      "Cannot load deck file 't.dec': its cards have no display numbers, it holds no deck.");
}

// The project's own hostile files the loader accepted and the checked game could not play.
TEST(OutsideInput, CorpusFilesThatBrokePlayAreRefused) {
  for (const char* name :
       {"hostile_attributes_ff.dec", "hostile_numbers_equal.dec", "hostile_numbers_negative.dec",
        "hostile_shuffle_numbers.dec", "fuzz_found_1.dec", "fuzz_found_2.dec", "fuzz_found_4.dec",
        "fuzz_found_5.dec", "fuzz_found_6.dec", "fuzz_found_7.dec"}) {
    PlayerRecord record;
    char reason[640];
    EXPECT_FALSE(ReadDeckFile((kCorpus / name).c_str(), record, reason, sizeof reason)) << name;
  }
}

// ---- Replays -----------------------------------------------------------------------------
const fs::path kReplays = fs::path(VELLUMAR_SOURCE_DIR) / "tests/corpus/replay_files";

std::string ReadText(const fs::path& path) {
  Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename());
  return names;
}

// A replay writes no file: the recorded save of a.dec and both automatic saves are played from
// the record, and its load of a.dec too, in a folder that holds neither. A first-version record
// of the same keys (no file lines) plays the same screen, still writing nothing.
TEST(OutsideInput, AReplayWritesNoFileAndNeedsNone) {
  ScratchFolder folder;
  ProcessResult recorded = RunGame({"--replay", (kReplays / "save_then_load.replay").string()}, "");
  EXPECT_EQ(recorded.status, 1) << recorded.errors;
  EXPECT_NE(recorded.output.find("Auto save two deck."), std::string::npos);
  EXPECT_EQ(recorded.output.find("Cannot"), std::string::npos) << recorded.output;
  ProcessResult first =
      RunGame({"--replay", (kReplays / "first_version_save_then_load.replay").string()}, "");
  EXPECT_EQ(first.output, recorded.output);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

// --record makes a new file or nothing: an existing file, a link to one and a link to nothing
// are refused with one line and status 2 before the game starts, and stay as they were.
TEST(OutsideInput, RecordNeverReplacesAFile) {
  ScratchFolder folder;
  WriteText("deck.dec", "precious");
  fs::create_symlink("deck.dec", "link");
  fs::create_symlink("nowhere.dec", "dangling");
  for (const char* name : {"deck.dec", "link", "dangling"}) {
    ProcessResult r = RunGame({"--seed", "1", "--record", name}, "y\n");
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.output, "") << name;
    EXPECT_EQ(r.errors,
              std::string("vellumar: cannot write the session record ") + name + ": File exists\n");
  }
  EXPECT_EQ(ReadText("deck.dec"), "precious");
  EXPECT_TRUE(fs::is_symlink("link"));
  EXPECT_FALSE(fs::exists("nowhere.dec"));
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The checksum covers the whole record: a changed seed digit, an added option, a changed byte of
// a deck image or of a refused line is refused, not played as another session.
TEST(OutsideInput, TheChecksumCoversTheWholeRecord) {
  ScratchFolder folder;
  std::string good = ReadText(kReplays / "refused_loads.replay");
  std::string imaged = ReadText(kReplays / "save_then_load.replay");
  size_t image = imaged.find("\nimage ") + 7;
  std::string changedImage = imaged;
  changedImage[image] = changedImage[image] == '!' ? '#' : '!';
  const std::string cases[] = {
      Replaced(good, "seed 9", "seed 8"),
      Replaced(good, "option --color=never\n", "option --color=never\noption --computer=1\n"),
      Replaced(good, "'none.dec': it does not", "'none.dec': it does"),
      changedImage,
  };
  for (const std::string& text : cases) {
    WriteText("damaged.replay", text);
    ProcessResult r = RunGame({"--replay", "damaged.replay"}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("the file does not match its checksum"), std::string::npos) << r.errors;
  }
  WriteText("good.replay", good);
  EXPECT_EQ(RunGame({"--replay", "good.replay"}, "").status, 1);
}

// The file lines of a record come in their order: a load brings its image or its refusal, an
// image or a refused line belongs to the load or save before it, and a first-version file
// holds none of them.
TEST(OutsideInput, FileLinesOutOfPlaceAreRefused) {
  std::string good = ReadText(kReplays / "refused_loads.replay");
  std::string refusal = "refused Cannot load deck file 'none.dec': it does not exist.\n";
  struct Case {
    std::string text;
    const char* problem;
  } cases[] = {
      {Replaced(good, refusal, ""), "a load that holds neither its image nor a refusal"},
      {Replaced(good, "save auto1.dec\n", "save auto1.dec\nimage 00\n"),
       "an image line that follows no load"},
      {Replaced(good, refusal, refusal + refusal), "a refused line that follows no load or save"},
      {Replaced(good, "save auto1.dec\n", "save auto1.dec\noption --color=never\n"),
       "an option after the keys"},
      {Replaced(good, "vellumar replay 2", "vellumar replay 1"),
       "a line of a kind no replay file holds"},
  };
  for (const Case& c : cases) {
    std::vector<char> text(c.text.begin(), c.text.end());
    Replay replay;
    char problem[kReplayProblemCapacity];
    EXPECT_FALSE(ParseReplay(text.data(), text.size(), &replay, problem));
    EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << problem;
  }
  std::vector<char> text(good.begin(), good.end());
  Replay replay;
  char problem[kReplayProblemCapacity];
  ASSERT_TRUE(ParseReplay(text.data(), text.size(), &replay, problem)) << problem;
  ASSERT_EQ(replay.fileCount, 4);
  EXPECT_STREQ(replay.files[1].name, "auto1.dec");
  EXPECT_STREQ(replay.files[1].refusal, "Cannot load deck file 'auto1.dec': it does not exist.");
  EXPECT_TRUE(replay.files[3].save);
  EXPECT_EQ(replay.files[3].refusal, nullptr);
}

// Words from outside reach standard error with their control bytes shown as '?': an option's
// value, a replay's option word and the replay's own name.
TEST(OutsideInput, OutsideWordsOnStandardErrorAreShownSafe) {
  ScratchFolder folder;
  const char* options[] = {"--color=\x1b]0;owned\x07"};
  ASSERT_TRUE(WriteReplayFile("esc\x1b[2J.replay", 1, options, 1, nullptr, 0));
  ProcessResult word = RunGame({"--computer=\x1b[2J"}, "");
  ProcessResult replayed = RunGame({"--replay", "esc\x1b[2J.replay"}, "");
  for (const ProcessResult& r : {word, replayed}) {
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors.find('\x1b'), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find('\x07'), std::string::npos) << r.errors;
  }
  EXPECT_EQ(word.errors.substr(0, word.errors.find('\n')),
            "vellumar: --computer takes 0, 1 or both, not: ?[2J");
  EXPECT_EQ(replayed.errors,
            "vellumar: replay file esc?[2J.replay refused: --color takes auto, always or never, "
            "not: ?]0;owned?\n");
}

// ---- Output that cannot be written --------------------------------------------------------
enum class Screen { kFull, kClosed, kUnreadPipe, kNull };

// Runs the binary with args, its input from a file holding input, standard output as screen
// says, and a limit of fileLimit bytes on the files it writes (0: none). The status (128 + the
// signal when one ended it) and what it wrote on standard error.
ProcessResult RunWithScreen(const std::vector<std::string>& args, const std::string& input,
                            Screen screen, rlim_t fileLimit = 0) {
  WriteText("input.keys", input);
  int errors[2], unread[2];
  if (pipe(errors) != 0 || pipe(unread) != 0) return ProcessResult{"", "", -1};
  close(unread[0]);  // nobody reads this pipe
  pid_t child = fork();
  if (child == 0) {
    int in = open("input.keys", O_RDONLY);
    dup2(in, 0);
    dup2(errors[1], 2);
    if (screen == Screen::kFull) dup2(open("/dev/full", O_WRONLY), 1);
    if (screen == Screen::kClosed) close(1);
    if (screen == Screen::kUnreadPipe) dup2(unread[1], 1);
    if (screen == Screen::kNull) dup2(open("/dev/null", O_WRONLY), 1);
    if (fileLimit > 0) {
      rlimit limit = {fileLimit, fileLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    signal(SIGPIPE, SIG_DFL);
    std::vector<std::string> copies(args);
    std::vector<char*> argv{const_cast<char*>(VELLUMAR_BINARY)};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(VELLUMAR_BINARY, argv.data());
    _exit(127);
  }
  close(errors[1]);
  close(unread[1]);
  ProcessResult result{"", "", -1};
  char buffer[4096];
  for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;)
    result.errors.append(buffer, static_cast<size_t>(got));
  close(errors[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// A screen that takes no more ends the program with a line on standard error and status 1, in
// every mode; before, the game played on blind and the self-play table was lost with status 0.
TEST(OutsideInput, AFailedWriteOfTheScreenEndsTheProgram) {
  ScratchFolder folder;
  const std::string game = "y\nx0\n1\n1\nyyn\nx0\n1\n2\nyyn0000000000\n";
  struct Case {
    std::vector<std::string> args;
    Screen screen;
    const char* reason;
  } cases[] = {
      {{"--self-play=2", "--players=greedy,random"}, Screen::kFull, "No space left on device"},
      {{"--self-play=2", "--players=greedy,random"}, Screen::kUnreadPipe, "Broken pipe"},
      {{"--players=greedy,random", "--seed", "4"}, Screen::kClosed, "Bad file descriptor"},
      {{"--seed", "4"}, Screen::kUnreadPipe, "Broken pipe"},
      {{"--seed", "4"}, Screen::kFull, "No space left on device"},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunWithScreen(c.args, game, c.screen);
    EXPECT_EQ(r.status, 1) << c.args[0] << " " << r.errors;
    EXPECT_EQ(r.errors, std::string("vellumar: cannot write standard output: ") + c.reason + "\n");
  }
}

// A record that can no longer be written (here: past a limit on file sizes) ends the game at
// once, with its line, instead of playing on unrecorded.
TEST(OutsideInput, AFailedWriteOfTheRecordEndsTheGame) {
  ScratchFolder folder;
  std::string keys = "y\nx0\n1\n1\nyyn\nx0\n1\n2\nyyn" + std::string(4000, '0');
  ProcessResult r =
      RunWithScreen({"--seed", "4", "--record", "r.replay"}, keys, Screen::kNull, 2000);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "vellumar: cannot write the session record: File too large\n");
}

// ---- Saves ----------------------------------------------------------------------------------
// A save through a symbolic link writes the file the link names, and the link stays; a name
// with a control byte is refused with the save's line and makes no file.
TEST(OutsideInput, SavesFollowLinksAndRefuseControlBytes) {
  ScratchFolder folder;
  FreshGame(3);
  RunOnConsole(
      "\n"
      "x0\n1\n1\nyyn",
      [] { SetUpPlayer(0); });
  fs::create_directory("decks");
  WriteText("decks/mine.dec", "old");
  fs::create_symlink("decks/mine.dec", "link.dec");
  fs::create_symlink("mine.dec", "decks/relative.dec");
  fs::create_symlink("decks/relative.dec", "chain.dec");
  char reason[kReasonCapacity];
  for (const char* name : {"link.dec", "chain.dec"}) {
    ASSERT_TRUE(SaveRecordFile(name, 0, reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(name));
    EXPECT_EQ(fs::file_size("decks/mine.dec"), static_cast<uintmax_t>(kDeckFileSize));
  }
  fs::create_symlink("new.dec", "dangling.dec");
  ASSERT_TRUE(SaveRecordFile("dangling.dec", 0, reason)) << reason;
  EXPECT_EQ(fs::file_size("new.dec"), static_cast<uintmax_t>(kDeckFileSize));

  for (const char* name : {"a\rb.dec", "a\x1b[2Jb.dec", "a\x7f"}) {
    EXPECT_FALSE(SaveRecordFile(name, 0, reason)) << name;
    std::string shown = std::string(reason);
    EXPECT_EQ(shown.substr(shown.size() - 30), "the name holds a control byte.") << shown;
    EXPECT_EQ(shown.find_first_of("\r\x1b\x7f"), std::string::npos);
    EXPECT_FALSE(fs::exists(name));
  }
}

}  // namespace
