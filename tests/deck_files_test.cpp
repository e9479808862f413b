// Deck files: saving, loading, auto-saving and the deck inspector, against real files in a
// fresh temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "deck/deck.h"
#include "support/session.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The tests join these texts in the order the game prints them and compare whole outputs, so an
// additional or missing line fails too.
const std::string kSavePrompt = "Player 1 or 2 to save deck? or (Q)uit \n";
const std::string kLoadPrompt = "Player 1 or 2 load deck? or (Q)uit \n";
const std::string kSaveName = "filename to save deck:\n";
const std::string kLoadName = "filename to load deck:\n";

// Turns a record into the bytes its deck file would hold. Records are compared in this form, which
// is also what the files on disk are checked against.
Bytes Image(const PlayerRecord& record) {
  Bytes image(kDeckFileSize);
  EncodePlayerRecord(record, image.data());
  return image;
}

// A file that cannot be opened gives an empty vector, so comparing with a full image also catches
// a missing file.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Compares every byte of the two plans, including the entries that MakeDeck leaves at 0.
bool SamePlan(const DeckPlan& a, const DeckPlan& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A small hand-made deck for player p: lands and creatures numbered in a shuffled order, a
// name with bytes left after its length, a life total and a plan that matches the deck.
void MakeDeck(int p, const char* name, int size, int life) {
  // The second entry equals the number of creatures made below and the third the number of lands.
  // With 25 cards the even ones give 12 creatures and the odd ones 13 lands.
  deckPlans[p] = DeckPlan{{static_cast<int8_t>(size), static_cast<int8_t>(size / 2),
                           static_cast<int8_t>(size - size / 2), 0, 0, 0, 0, 0}};
  for (int c = 1; c <= size; ++c) {
    // For 40 cards, card 1 gets number 8, card 6 gets 42 % 40 + 1 = 3 and card 40 gets 1. Each
    // number from 1 to size is used once, but not in card order.
    int number = (c * 7) % size + 1;  // 7 and the sizes used here share no factor
    bool land = c % 2 == 1;
    PutCard(p, c, number, c <= 5 ? ZONE_HAND : ZONE_LIBRARY,
            land ? std::initializer_list<int>{ATTR_LAND, ATTR_FOREST}
                 : std::initializer_list<int>{ATTR_CREATURE, ATTR_FOREST, ATTR_TRAMPLE});
    if (!land) {
      // Power runs from 0 to 4 and toughness from 1 to 4, so the creatures differ from each other.
      // Card 10 gets power 0 and toughness 3. The total cost of 2 is the sum of the two mana
      // entries below.
      players[p].stats[c].power = static_cast<int8_t>(c % 5);
      players[p].stats[c].toughness = static_cast<int8_t>(c % 4 + 1);
      players[p].stats[c].totalCost = 2;
      players[p].costs[c].mana[MANA_GENERIC] = 1;
      players[p].costs[c].mana[MANA_GREEN] = 1;
    }
  }
  // The fill must come before StrSet, or it would wipe out the name. The z bytes behind a short
  // name then let the byte comparisons show whether a save and load carry the unused part of the
  // field too.
  std::memset(players[p].name.chars, 'z', sizeof players[p].name.chars);
  StrSet(players[p].name, name);
  StrSet(players[p].version, kVersionTag);
  players[p].life = static_cast<int16_t>(life);
  players[p].reserved = 0xA5;  // kept exactly, though the game never reads it
  players[p].manaPool[MANA_RED] = 3;
}

// Every global a load or save may touch, to tell that a refused one changed nothing.
struct Snapshot {
  // The plans are kept beside the records because deckPlans is a separate global: a load could
  // change one and leave the other as it was.
  Bytes records[2];
  DeckPlan plans[2];
  static Snapshot Take() {
    return Snapshot{{Image(players[0]), Image(players[1])}, {deckPlans[0], deckPlans[1]}};
  }
  bool operator==(const Snapshot& other) const {
    return records[0] == other.records[0] && records[1] == other.records[1] &&
           SamePlan(plans[0], other.plans[0]) && SamePlan(plans[1], other.plans[1]);
  }
};

class DeckFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen folder name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/vellumar-deck-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    FreshGame(7);
    // The two decks differ in name, size and life, so a save or load that picked the wrong player
    // shows up in the comparisons.
    MakeDeck(0, "Mirela", 40, 17);
    MakeDeck(1, "Osk", 25, 20);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string Path(const char* name) const { return (folder / name).string(); }

  // The keys of a save or load: the player key, then the file name as a typed line.
  static std::string PlayerAndFile(const std::string& key, const std::string& file) {
    return key             // player key: 1 or 2 (other keys before it are passed over)
           + file + "\n";  // the file name
  }

  // Runs SaveDeck with the keys as its input and returns everything it printed, prompts included.
  std::string Save(const std::string& keys) {
    return RunOnConsole(keys, [] { SaveDeck(); }).output;
  }
  // The result of LoadDeck goes out through loaded: the character '1' or '2' for the player that
  // received a deck, or 0 when the load was cancelled or refused. Callers set it to -1 first, so a
  // 0 must have come from the call.
  std::string Load(const std::string& keys, int* loaded) {
    return RunOnConsole(keys, [loaded] { *loaded = LoadDeck(); }).output;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename());
    // A directory iterator promises no order, so the names are sorted before tests compare them
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder;
};

TEST_F(DeckFilesTest, SaveWritesTheRecordAndLoadBringsItBackWhole) {
  std::string path = Path("mirela.dec");
  deckPlans[0].entry[7] = 0;  // the plan in memory differs from the record's saved one
  // A saved plan that disagrees with deckPlans in its entries. The file can only come out right if
  // the save copies the current plan into the record before encoding it.
  players[0].savedPlan = DeckPlan{{60, 1, 2, 3, 4, 5, 6, 7}};
  EXPECT_EQ(Save(PlayerAndFile("1", path)), kSavePrompt + kSaveName);

  // The save refreshed the plan inside the record and wrote the record byte for byte.
  EXPECT_TRUE(SamePlan(players[0].savedPlan, deckPlans[0]));
  Bytes saved = Image(players[0]);
  EXPECT_EQ(ReadBytes(path), saved);
  EXPECT_EQ(Entries(), std::vector<std::string>{"mirela.dec"});  // no temporary file left

  DeckPlan plan = deckPlans[0];
  // Overwrites the record, and the next line resets the plan, so whatever matches after the load
  // must have come from the file.
  std::memset(&players[0], 0x11, sizeof players[0]);
  deckPlans[0] = kInitialDeckPlan;
  int loaded = -1;
  EXPECT_EQ(Load(PlayerAndFile("1", path), &loaded), kLoadPrompt + kLoadName);
  EXPECT_EQ(loaded, '1');
  EXPECT_EQ(Image(players[0]), saved);
  EXPECT_TRUE(SamePlan(deckPlans[0], plan));
}

// The file does not tie a deck to a slot: the key pressed at the load decides where it goes. Key 2
// means index 1, and that player's own name, life and plan are all replaced.
TEST_F(DeckFilesTest, LoadIntoTheOtherSlotGivesThatPlayerTheWholeDeck) {
  std::string path = Path("shared.dec");
  Save(PlayerAndFile("1", path));
  int loaded = -1;
  Load(PlayerAndFile("2", path), &loaded);
  EXPECT_EQ(loaded, '2');
  EXPECT_EQ(Image(players[1]), Image(players[0]));
  EXPECT_TRUE(StrEquals(players[1].name, "Mirela"));
  EXPECT_EQ(players[1].life, 17);
  EXPECT_EQ(deckPlans[1].entry[PLAN_DECK_SIZE], 40);
  EXPECT_TRUE(SamePlan(deckPlans[1], deckPlans[0]));
  EXPECT_TRUE(HoldsDeck(1));
}

TEST_F(DeckFilesTest, SaveReplacesAnOlderFileAndKeepsItsPermissions) {
  std::string path = Path("deck.dec");
  // Longer than the 6391 bytes of a deck file, so a save that wrote over the start without
  // dropping the rest would leave a tail and fail the comparison.
  WriteBytes(path, Bytes(9000, 0x42));
  // Narrower than the mode a new file gets under the usual umask, so a replacement that did not
  // take over the old permissions would be noticed.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(Save(PlayerAndFile("2", path)), kSavePrompt + kSaveName);
  EXPECT_EQ(ReadBytes(path), Image(players[1]));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Entries(), std::vector<std::string>{"deck.dec"});
}

// The player choice waits for 1, 2, Q or q; every other key is passed over without a word.
TEST_F(DeckFilesTest, CancelledSaveAndLoadChangeNothing) {
  // The third text puts ignored digits, a letter and an Escape byte before the q. The hex escape
  // ends at that q because q is not a hex digit.
  for (const std::string keys : {"q", "Q", "3456789x\x1bq"}) {
    SCOPED_TRACE(keys);
    Snapshot before = Snapshot::Take();
    EXPECT_EQ(Save(keys), kSavePrompt + "Cancel save deck.\n");
    int loaded = -1;
    EXPECT_EQ(Load(keys, &loaded), kLoadPrompt + "Cancel load deck.\n");
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(Snapshot::Take() == before);
  }
  // Digits 3 to 9 before a real choice are ignored too.
  std::string path = Path("late.dec");
  EXPECT_EQ(Save(PlayerAndFile("39"  // ignored digits
                               "1",  // player 1
                               path)),
            kSavePrompt + kSaveName);
  EXPECT_EQ(ReadBytes(path), Image(players[0]));
}

// One way a load can be refused. The label also serves as the file name in the test folder. make
// receives its own copy of a good image, so it can alter or cut the bytes without affecting later
// cases.
struct RefusedFile {
  const char* label;
  const char* reason;  // the line after "Cannot load deck file '<path>': "
  void (*make)(const std::string& path, Bytes good);
};

void PutFile(const std::string& path, const Bytes& bytes) {
  WriteBytes(path, bytes);
}

// The cases built from a full image change a single byte or the length, so only one thing is wrong
// with each. A plain blocking open of the fifo would wait for a writer that never comes, so that
// case also shows that the load does not hang.
const RefusedFile kRefusedFiles[] = {
    {"missing", "it does not exist.", [](const std::string&, Bytes) {}},
    {"folder", "it is a folder, not a deck file.",
     [](const std::string& path, Bytes) { fs::create_directory(path); }},
    {"fifo", "it is not a regular file.",
     [](const std::string& path, Bytes) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    {"empty", "it is 0 bytes, a deck file is 6391.",
     [](const std::string& path, Bytes) { PutFile(path, {}); }},
    {"short", "it is 12 bytes, a deck file is 6391.",
     [](const std::string& path, Bytes good) {
       PutFile(path, Bytes(good.begin(), good.begin() + 12));
     }},
    {"long", "it is 6392 bytes, a deck file is 6391.",
     [](const std::string& path, Bytes good) {
       good.push_back(0);
       PutFile(path, good);
     }},
    {"plan size 0", "its deck size is 0, a deck holds 1 to 100 cards.",
     [](const std::string& path, Bytes good) {
       // The plan fills the last 8 bytes of the 6391, from 6383 on, and the deck size is its first
       // entry.
       good[6383] = 0;
       PutFile(path, good);
     }},
    {"plan size 101", "its deck size is 101, a deck holds 1 to 100 cards.",
     [](const std::string& path, Bytes good) {
       good[6383] = 101;
       PutFile(path, good);
     }},
    {"plan size -1", "its deck size is -1, a deck holds 1 to 100 cards.",
     [](const std::string& path, Bytes good) {
       // The deck size is read as a signed byte, so 0xFF is reported as -1, while the same byte in
       // a zone field further down is reported as 255.
       good[6383] = 0xFF;
       PutFile(path, good);
     }},
    {"zone 9", "card 17 has zone code 9, zone codes are 0 to 8.",
     [](const std::string& path, Bytes good) {
       // The zones are stored one byte per card with card 1 at 6078, which puts card 17 at offset
       // 16 from there. The previous zones follow 100 bytes later, so card 100 is at 6178 + 99.
       good[6078 + 16] = 9;
       PutFile(path, good);
     }},
    {"previous zone 255", "card 100 has previous zone code 255, zone codes are 0 to 8.",
     [](const std::string& path, Bytes good) {
       good[6178 + 99] = 255;
       PutFile(path, good);
     }},
};

// A refused file loads nothing, exactly like a cancelled load, and says why on one line.
TEST_F(DeckFilesTest, RefusedFilesLeaveBothPlayersAsTheyWere) {
  // MakeDeck fills deckPlans but not the plan inside the record. Without this line the image might
  // lack a valid deck size, and the zone cases could be refused for the wrong reason.
  players[0].savedPlan = deckPlans[0];
  Bytes good = Image(players[0]);
  for (const RefusedFile& refused : kRefusedFiles) {
    SCOPED_TRACE(refused.label);
    std::string path = Path(refused.label);
    refused.make(path, good);
    // Taken once for each file and compared after both keys, so a refusal must leave both slots
    // alone whichever player was chosen.
    Snapshot before = Snapshot::Take();
    for (const char* key : {"1", "2"}) {
      int loaded = -1;
      std::string out = Load(PlayerAndFile(key, path), &loaded);
      EXPECT_EQ(out, kLoadPrompt + kLoadName + "Cannot load deck file '" + path +
                         "': " + refused.reason + "\n");
      EXPECT_EQ(loaded, 0);
      EXPECT_TRUE(Snapshot::Take() == before);
    }
  }
}

TEST_F(DeckFilesTest, FileNamesAreShownWithoutTheirControlBytes) {
  // The Escape and the tab are each shown as one question mark, while the printable characters
  // between them stay. The load still looks for the real name, and only the message is changed.
  std::string path = Path("x\x1b[2J\ty");
  int loaded = -1;
  EXPECT_EQ(Load(PlayerAndFile("1", path), &loaded),
            kLoadPrompt + kLoadName + "Cannot load deck file '" + Path("x?[2J?y") +
                "': it does not exist.\n");
  // An empty line is a name of no length, which gets its own message without a quoted path.
  EXPECT_EQ(Load(PlayerAndFile("1", ""), &loaded),
            kLoadPrompt + kLoadName + "Cannot load deck file: no file name was given.\n");
  EXPECT_EQ(loaded, 0);
}

// Saves that cannot be made say so and leave whatever was under the name untouched.
TEST_F(DeckFilesTest, FailedSavesKeepTheOldFile) {
  Snapshot before = Snapshot::Take();
  std::string missing = Path("no-such-folder/deck.dec");
  EXPECT_EQ(Save(PlayerAndFile("1", missing)), kSavePrompt + kSaveName + "Cannot save deck file '" +
                                                   missing + "': its folder does not exist.\n");

  std::string taken = Path("taken");
  fs::create_directory(taken);
  // Something inside the folder makes it visible if a save were to remove or empty the folder to
  // make room for its file.
  WriteBytes(taken + "/inside", Bytes{1, 2, 3});
  EXPECT_EQ(Save(PlayerAndFile("1", taken)), kSavePrompt + kSaveName + "Cannot save deck file '" +
                                                 taken + "': it is a folder, not a deck file.\n");
  EXPECT_EQ(ReadBytes(taken + "/inside"), (Bytes{1, 2, 3}));

  EXPECT_EQ(Save(PlayerAndFile("2", "")),
            kSavePrompt + kSaveName + "Cannot save deck file: no file name was given.\n");
  // The encoded records include the saved plan, so a save that fails must not leave a refreshed
  // plan behind in memory either.
  EXPECT_TRUE(Snapshot::Take() == before);
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken"});
}

// A file size limit below one record makes the write itself fail half way.
TEST_F(DeckFilesTest, FailedWriteKeepsTheOldFileAndRemovesTheNewOne) {
  std::string path = Path("old.dec");
  // As long as a real deck file but filled with one value, so the content and not the size tells
  // whether the old file survived.
  Bytes old(kDeckFileSize, 0x5A);
  WriteBytes(path, old);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered, since a process may raise that again up to its hard limit. At
  // 1000 bytes the write of 6391 can begin but not finish.
  small.rlim_cur = 1000;
  // By default SIGXFSZ ends the process when the limit is passed. With the signal ignored the
  // write returns an error instead, which is the path under test.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string out = Save(PlayerAndFile("1", path));
  // The limit and the signal handler are put back before the checks, so that a failed check can
  // still write its report to a file of any size.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(out, kSavePrompt + kSaveName + "Cannot save deck file '" + path +
                     "': writing failed, the file would be too large.\n");
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.dec"});
}

// Changes the working folder for as long as the object lives. The old path is stored before the
// change, and the destructor restores it at the end of the test body, before TearDown deletes the
// folder. This matters because the working folder belongs to the whole process.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : before_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentFolder() { fs::current_path(before_); }

 private:
  fs::path before_;
};

TEST_F(DeckFilesTest, AutoSaveWritesBothRecordsIntoTheCurrentFolder) {
  CurrentFolder here(folder);
  WriteBytes("auto2.dec", Bytes(100, 1));  // replaced
  // No keys are supplied because auto-saving asks nothing: the file names are fixed and relative
  // to the working folder.
  EXPECT_EQ(RunOnConsole("", [] { AutoSaveDecks(); }).output, "Auto save two deck.\n");
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    EXPECT_TRUE(SamePlan(players[p].savedPlan, deckPlans[p]));
    Bytes bytes = ReadBytes(p == 0 ? "auto1.dec" : "auto2.dec");
    EXPECT_EQ(bytes.size(), static_cast<size_t>(kDeckFileSize));
    EXPECT_EQ(bytes, Image(players[p]));
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"auto1.dec", "auto2.dec"}));
}

TEST_F(DeckFilesTest, AutoSaveGoesOnAfterAFailedFile) {
  CurrentFolder here(folder);
  // A folder under the first file's name blocks that save, while the second player's deck must
  // still reach its own file.
  fs::create_directory("auto1.dec");
  EXPECT_EQ(RunOnConsole("", [] { AutoSaveDecks(); }).output,
            "Auto save two deck.\n"
            "Cannot save deck file 'auto1.dec': it is a folder, not a deck file.\n");
  EXPECT_TRUE(fs::is_directory("auto1.dec"));
  EXPECT_EQ(ReadBytes("auto2.dec"), Image(players[1]));
}

struct InspectorRun {
  int exitCode;
  std::string out;
  std::string err;
};

// Starts the built program through the shell, with its two output streams sent to separate files
// in the test folder. Input comes from /dev/null, so the program cannot wait for a key. The paths
// stand in single quotes and therefore must not contain one.
InspectorRun RunInspector(const fs::path& folder, const std::string& deckFile) {
  fs::path out = folder / "stdout.txt";
  fs::path err = folder / "stderr.txt";
  std::string command = std::string("'") + VELLUMAR_BINARY + "' --color=never --list-deck '" +
                        deckFile + "' >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
  int status = std::system(command.c_str());
  // std::system returns a wait status and not the exit code itself, so the code has to be
  // unpacked. A shell that did not exit normally gives -1, which no test expects.
  InspectorRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ""};
  Bytes outBytes = ReadBytes(out), errBytes = ReadBytes(err);
  run.out.assign(outBytes.begin(), outBytes.end());
  run.err.assign(errBytes.begin(), errBytes.end());
  return run;
}

TEST_F(DeckFilesTest, InspectorListsAGoodFileAsTheGameWould) {
  std::string path = Path("good.dec");
  players[0] = players[1];  // the inspector puts the file into player 0 whatever it held
  deckPlans[0] = deckPlans[1];
  // The name ends in a bell byte, which the inspector has to show as a question mark in its first
  // line.
  MakeDeck(1, "Ilse\x07", 30, 12);
  // The image is encoded from the record alone, so the plan must be copied in first or the file
  // would not carry the size of 30.
  players[1].savedPlan = deckPlans[1];
  WriteBytes(path, Image(players[1]));

  // The inspector runs as its own process and knows the deck only from the file. Slot 0 here is
  // filled afterwards, to produce the listing that its output is compared with.
  InspectorRun run = RunInspector(folder, path);
  // The same listing, made here from the same record in player 0's place.
  players[0] = players[1];
  deckPlans[0] = deckPlans[1];
  std::string listing = RunOnConsole("", [] { ListDeck(0, false); }).output;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "Ilse?\n" + listing);
  EXPECT_EQ(run.err, "");
}

// A refusal gives exit code 2 and the same message as a load in the game. Standard output stays
// empty, so a script reading the listing never receives the error text as cards.
TEST_F(DeckFilesTest, InspectorRefusesABadFileOnStandardError) {
  std::string path = Path("bad.dec");
  WriteBytes(path, Bytes(12, 0));
  InspectorRun run = RunInspector(folder, path);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "Cannot load deck file '" + path + "': it is 12 bytes, a deck file is 6391.\n");
}

}  // namespace
