#include "support/soak_driver.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "core/console.h"
#include "core/game_state.h"
#include "core/random.h"
#include "core/session_record.h"
#include "game/game_loop.h"
#include "support/memory_console.h"
#include "support/soak_record.h"

namespace {

constexpr size_t kTailKeep = 8192;   // bytes of output the driver remembers
constexpr int kSessionSeconds = 60;  // a session silent for this long has hung
constexpr size_t kDefaultKeyBytes = 20000;
constexpr int kReportFigures = 6;  // what a session's child reports at its end

// ---- One session's driver state (a session runs alone in its process) -------------------------
std::mt19937_64 choices;
SoakSession* session;
size_t keyLimit;
std::string tail;         // the end of what the game wrote
std::string sinceAnswer;  // what it wrote since the last answer: the listings of this question
std::string answer;       // the bytes handed to the game, alive until it has read them
int keyPipe = -1;         // in a child: every answer is sent to the parent as it is given
size_t menuAnswersInRow;  // menu keys since the last pass, so a menu always passes in time

long Count(const std::string& text, const char* marker) {
  long count = 0;
  size_t length = std::strlen(marker);
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + length))
    ++count;
  return count;
}

// Markers are counted over the new bytes plus the end of the old, so one cut by a flush counts.
void Sink(const char* bytes, size_t length) {
  constexpr size_t kOverlap = 31;
  size_t old = tail.size() > kOverlap ? kOverlap : tail.size();
  std::string window = tail.substr(tail.size() - old) + std::string(bytes, length);
  auto counted = [&](const char* marker) {
    return Count(window, marker) - Count(window.substr(0, old), marker);
  };
  session->turns += counted("Please enter to continued...");
  session->pushes += counted("[Stack resolve]=");
  session->combats += counted("[RESOLVE DAMAGE]");
  session->games += counted(" winner!!!") + counted(" winnner!!!");
  session->screen = SoakScreenHash(session->screen, bytes, length);
  tail.append(bytes, length);
  if (tail.size() > kTailKeep) tail.erase(0, tail.size() - kTailKeep);
  sinceAnswer.append(bytes, length);
}

int Pick(int count) {
  return static_cast<int>(choices() % static_cast<uint64_t>(count));
}
bool Chance(int percent) {
  return Pick(100) < percent;
}

// The line the game is asking on: the unfinished last line, or the last whole line when the
// question ended its line.
std::string QuestionLine() {
  size_t end = tail.size();
  if (end > 0 && tail[end - 1] == '\n') --end;
  size_t start = tail.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  return tail.substr(start, end - start);
}

bool EndsWith(const std::string& text, const char* end) {
  size_t length = std::strlen(end);
  return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}
bool Has(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Display number of a card line of a listing ("N/A", "-", the number in 3 columns, " ["),
// or -1 when the line is no card line.
int CardLineNumber(const std::string& line) {
  size_t at = 0;
  if (line.compare(0, 3, "N/A") == 0) at = 3;
  if (at < line.size() && line[at] == '-') ++at;
  if (line.size() < at + 5 || line.compare(at + 3, 2, " [") != 0) return -1;
  int number = 0;
  bool digits = false;
  for (size_t i = at; i < at + 3; ++i) {
    char ch = line[i];
    if (ch == ' ' && !digits) continue;
    if (ch < '0' || ch > '9') return -1;
    number = number * 10 + (ch - '0');
    digits = true;
  }
  return digits ? number : -1;
}

// The card numbers listed for the question being asked.
std::vector<int> ListedNumbers(bool payableOnly) {
  std::vector<int> numbers;
  size_t start = 0;
  while (start < sinceAnswer.size()) {
    size_t end = sinceAnswer.find('\n', start);
    if (end == std::string::npos) end = sinceAnswer.size();
    std::string line = sinceAnswer.substr(start, end - start);
    int number = CardLineNumber(line);
    if (number > 0 && !(payableOnly && line.compare(0, 3, "N/A") == 0)) numbers.push_back(number);
    start = end + 1;
  }
  return numbers;
}

// Something nobody should type, for a line.
std::string Garbage() {
  switch (Pick(7)) {
    case 0:
      return std::string(300 + Pick(400), static_cast<char>('a' + Pick(26)));
    case 1:
      return "99999999999999";
    case 2:
      return std::to_string(-1 - Pick(40000));
    case 3:
      return "\xff\xfe\xc3(\xed\xa0\x80";
    case 4:
      return "\x1b[31m\x1b[2J\x1b[?25l";
    case 5:
      return "12x";
    default: {
      std::string bytes;
      for (int i = Pick(20); i > 0; --i) bytes += static_cast<char>(1 + Pick(255));
      return bytes;
    }
  }
}

std::string Line(const std::string& text) {
  std::string line;
  for (char ch : text) {
    if (ch != '\n') line += ch;
  }
  return line + "\n";
}

std::string Number(int value) {
  return std::to_string(value) + "\n";
}

std::string AnswerNumberPrompt(const std::string& question) {
  if (Chance(3)) return Line(Garbage());
  // A negative answer here ends the program: a real path, but a rare one.
  if (Has(question, " Attack to block Creature No#") && Chance(2)) return Number(-1);
  // A card that cannot be paid for now is listed as N/A: a player picks the others.
  std::vector<int> listed = ListedNumbers(Chance(90));
  int roll = Pick(100);
  if (roll < (listed.empty() ? 35 : 10)) return Number(0);
  if (roll < 85 && !listed.empty())
    return Number(listed[static_cast<size_t>(Pick(static_cast<int>(listed.size())))]);
  return Number(Pick(110) - 5);
}

// The player whose menu is asking: the first life line after the last status block names
// him. Players of one name are told apart by their life and mana, else taken to be the active.
int MenuPlayer() {
  size_t at = tail.rfind("]-MENU");
  size_t life = at == std::string::npos ? std::string::npos : tail.find(" Life is ", at);
  if (life == std::string::npos) return activeIsPlayer0 ? 0 : 1;
  size_t start = tail.rfind('\n', life);
  start = start == std::string::npos ? 0 : start + 1;
  std::string name = tail.substr(start, life - start);
  name.erase(0, name.find_first_not_of(' '));
  int lifeShown = std::atoi(tail.c_str() + life + 9);
  int candidates = 0, found = activeIsPlayer0 ? 0 : 1;
  for (int p = 0; p < 2; ++p) {
    std::string own(reinterpret_cast<const char*>(players[p].name.chars), players[p].name.length);
    if (own == name && players[p].life == lifeShown) {
      ++candidates;
      found = p;
    }
  }
  return candidates == 1 ? found : (activeIsPlayer0 ? 0 : 1);
}

struct Holdings {
  bool landInHand = false;
  int untappedLands = 0;
  int cheapest = 1000;  // the cheapest creature, artifact or sorcery in the hand
  int cheapestInstant = 1000;
  bool affordable = false;  // some creature or artifact costs no more than the pool
  bool affordableSpell = false;
  bool readyCreature = false;  // untapped, without sickness, in play
  bool skill = false;          // a card in play with a tap skill
};

Holdings Look(int p) {
  Holdings h;
  const PlayerRecord& r = players[p];
  for (int c = 1; c <= DeckSize(p); ++c) {
    int cost = r.stats[c].totalCost;
    if (r.zone[c] == ZONE_HAND) {
      if (HasAttribute(p, c, ATTR_LAND)) h.landInHand = true;
      bool permanent = HasAttribute(p, c, ATTR_CREATURE) || HasAttribute(p, c, ATTR_ARTIFACT);
      if (HasAttribute(p, c, ATTR_INSTANT)) {
        if (cost < h.cheapestInstant) h.cheapestInstant = cost;
        if (cost <= r.manaTotal) h.affordableSpell = true;
      } else if (permanent || HasAttribute(p, c, ATTR_SORCERY)) {
        if (cost < h.cheapest) h.cheapest = cost;
        if (cost <= r.manaTotal) (permanent ? h.affordable : h.affordableSpell) = true;
      }
    } else if (r.zone[c] == ZONE_PLAY && r.tapped[c] == 0) {
      if (HasAttribute(p, c, ATTR_LAND)) ++h.untappedLands;
      if (HasAttribute(p, c, ATTR_CREATURE) && !HasAttribute(p, c, ATTR_SICKNESS))
        h.readyCreature = true;
      if (r.stats[c].tapAbilityCode != 0) h.skill = true;
    }
  }
  return h;
}

// A key as a player who means to play would press it, from what the player can see.
char PlayerKey(int p) {
  const Holdings h = Look(p);
  const PlayerRecord& r = players[p];
  bool active = (p == 0) == activeIsPlayer0;
  bool main = currentPhase == PHASE_MAIN1 || currentPhase == PHASE_MAIN2;
  if (active && main) {
    if (h.landInHand && r.landPlayed == 0 && Chance(80)) return '3';
    if (h.affordable && Chance(70)) return '5';
    if (h.affordableSpell && Chance(60)) return '6';
    if (h.untappedLands > 0 && r.manaTotal < h.cheapest &&
        h.cheapest <= r.manaTotal + h.untappedLands && Chance(85))
      return '4';
    if (currentPhase == PHASE_MAIN1 && h.readyCreature && r.attackDeclared == 0 && Chance(60))
      return '8';
  }
  if (active && currentPhase == PHASE_ATTACK && h.readyCreature && r.attackDeclared == 0 &&
      Chance(60))
    return '8';
  if (!active && currentPhase == PHASE_BLOCK && h.readyCreature && Chance(50)) return '9';
  if (h.affordableSpell && Chance(40)) return '6';
  if (h.untappedLands > 0 && r.manaTotal < h.cheapestInstant &&
      h.cheapestInstant <= r.manaTotal + h.untappedLands && Chance(30))
    return '4';
  if (h.skill && Chance(15)) return '7';
  if (!StackZoneEmpty() && Chance(30)) return Chance(50) ? 'T' : 'S';
  return 0;
}

std::string AnswerMenu() {
  // A pass at least every twenty keys keeps every exchange finite.
  ++menuAnswersInRow;
  if (menuAnswersInRow > 20) {
    menuAnswersInRow = 0;
    return "0";
  }
  if (Chance(75)) {
    char key = PlayerKey(MenuPlayer());
    if (key != 0) return std::string(1, key);
    if (Chance(80)) {
      menuAnswersInRow = 0;
      return "0";
    }
  }
  static const char kKeys[] = "3345556667788991234ESTCPxe\n ";
  if (Chance(1)) return std::string(1, static_cast<char>(Pick(256)));
  if (Chance(1) && Chance(2)) return "Q";
  return std::string(1, kKeys[Pick(static_cast<int>(sizeof kKeys) - 1)]);
}

std::string AnswerName() {
  static const char* const kNames[] = {"", "Ann", "Bo", "Tavrin Holbreck", "\xce\xa9mega"};
  if (Chance(10)) return Line(Garbage());
  return Line(kNames[Pick(5)]);
}

std::string lastQuestion;  // the question last answered, for a hint that asks it again

// The answer to the question the game is asking now.
std::string Answer() {
  std::string question = QuestionLine();
  // A number answer that was no number gets a hint (after the question, which echoes nothing
  // here), and the same question is read again.
  static const char kHint[] = "Please type a whole number from -32768 to 32767.";
  if (EndsWith(question, kHint)) question.resize(question.size() - (sizeof kHint - 1));
  if (question.empty())
    question = lastQuestion;
  else
    lastQuestion = question;
  if (EndsWith(question, "No#")) return AnswerNumberPrompt(question);
  if (Has(question, "Choose Q,E,S,T,C, ,0..9 ->")) return AnswerMenu();
  if (Has(question, "Please enter to continued...")) return Chance(97) ? "\n" : Line(Garbage());
  if (Has(question, "Play Again? (Y/n)")) return Chance(60) ? "y" : "n";
  // Before the name: the name prompt's line, whose typed name is not echoed here, goes on
  // into the deck question.
  if (Has(question, "new Deck ok? (Y/n) (L)oad")) return Chance(soakLoadPercent) ? "L" : "x";
  if (Has(question, "'s name is ")) return AnswerName();
  if (Has(question, " Deck ok? (Y/n) (S)ave")) {
    int roll = Pick(100);
    return roll < 12 ? "N" : (roll < 17 ? "S" : "y");
  }
  if (Has(question, "or (Q)uit")) return Chance(15) ? "q" : (Chance(50) ? "1" : "2");
  if (Has(question, "filename to")) {
    static const char* const kFiles[] = {"auto1.dec", "auto2.dec", "mine.dec",
                                         "",          "no/such/x", "."};
    return Line(kFiles[Pick(6)]);
  }
  if (Has(question, "[0-default]?")) {
    static const int kSizes[] = {0, 0, 25, 25, 40, 60, 100, 7};
    return Number(kSizes[Pick(8)]);
  }
  if (Has(question, "(Maximum=")) {
    int maximum = std::atoi(question.c_str() + question.find("(Maximum=") + 9);
    if (Chance(4)) return Number(maximum + 1 + Pick(200));
    return Number(maximum <= 0 ? 0 : Pick(maximum / 2 + 1) + (Chance(50) ? maximum / 3 : 0));
  }
  if (Has(question, "How many color you play?")) return Number(Chance(5) ? 9 : 1 + Pick(5));
  if (Has(question, "Deck color ")) return Number(Chance(5) ? 0 : 1 + Pick(5));
  if (Has(question, " Shuffle ok? (Y/n)")) return Chance(90) ? "y" : "n";
  if (Has(question, " muligan? (Y/n)")) return Chance(15) ? "y" : "n";
  if (CardLineNumber(question) > 0) return Chance(99) ? "n" : "Y";  // a listing's pause
  // Anything else is read as a key or a line: something harmless either way.
  return Chance(50) ? "\n" : "n";
}

size_t Refill(const char** input) {
  if (session->keys.size() >= keyLimit) return 0;
  answer = Answer();
  session->keys += answer;
  if (keyPipe >= 0) {
    const char* bytes = answer.data();
    size_t left = answer.size();
    while (left > 0) {
      ssize_t done = write(keyPipe, bytes, left);
      if (done <= 0) break;
      bytes += done;
      left -= static_cast<size_t>(done);
    }
  }
  sinceAnswer.clear();
  *input = answer.data();
  return answer.size();
}

// A finding as a replay file, soak-finding-SEED.replay: the seed, the colour mode of the memory
// console the session ran on, and every key the driver gave, so `vellumar --replay` plays it.
bool SaveFinding(const std::string& folder, uint64_t seed, const std::string& keys,
                 std::string* path) {
  *path = folder + "/soak-finding-" + std::to_string(seed) + ".replay";
  const char* options[] = {"--color=never"};
  return WriteReplayFile(path->c_str(), seed, options, 1,
                         reinterpret_cast<const uint8_t*>(keys.data()), keys.size());
}

std::string SessionFolder(uint64_t seed) {
  return "session-" + std::to_string(seed);
}

// One session running in a child process.
struct Running {
  pid_t pid = -1;
  uint64_t seed = 0;
  int keys = -1;    // the child's answers, as it gives them; closed when it ends
  int counts = -1;  // its figures, written once at its end
  std::string typed;
  std::chrono::steady_clock::time_point heard;  // when it last gave an answer
};

bool Start(Running& run, uint64_t seed) {
  int keys[2], counts[2];
  if (pipe(keys) != 0) return false;
  if (pipe(counts) != 0) {
    close(keys[0]);
    close(keys[1]);
    return false;
  }
  pid_t child = fork();
  if (child == 0) {
    close(keys[0]);
    close(counts[0]);
    // Each session saves and loads its deck files in an empty folder of its own, so what it
    // does depends on its seed alone, as it will when its keys are replayed.
    std::error_code error;
    std::filesystem::create_directory(SessionFolder(seed), error);
    std::filesystem::current_path(SessionFolder(seed), error);
    if (error) _exit(4);
    keyPipe = keys[1];
    // Some sessions with the computer; every one recorded, and its record replayed afterwards.
    SoakSetting setting = PrepareSoakSession(seed, AcceptedSoakDecks(""));
    SoakSession played = PlaySoakSession(seed, 0);
    SoakReplay replayed = ReplaySoakSession(setting, played.screen);
    if (!replayed.same) _exit(5);
    long report[kReportFigures] = {played.games,   played.turns,     played.pushes,
                                   played.combats, setting.computer, replayed.loads};
    ssize_t sent = write(counts[1], report, sizeof report);
    _exit(sent == static_cast<ssize_t>(sizeof report) ? 0 : 3);
  }
  close(keys[1]);
  close(counts[1]);
  if (child < 0) {
    close(keys[0]);
    close(counts[0]);
    return false;
  }
  run.pid = child;
  run.seed = seed;
  run.keys = keys[0];
  run.counts = counts[0];
  run.typed.clear();
  run.heard = std::chrono::steady_clock::now();
  return true;
}

// Collects an ended (or hung, then killed) session into the figures.
void Finish(Running& run, bool hung, const std::string& where, SoakFigures& figures) {
  if (hung) kill(run.pid, SIGKILL);
  int status = 0;
  waitpid(run.pid, &status, 0);
  long report[kReportFigures] = {};
  bool reported =
      !hung && read(run.counts, report, sizeof report) == static_cast<ssize_t>(sizeof report);
  close(run.keys);
  close(run.counts);
  run.pid = -1;
  std::error_code error;
  bool clean = reported && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // The session's own record, when it got that far, holds its deck files and its computer too.
  if (!clean)
    std::filesystem::copy_file(SessionFolder(run.seed) + "/session.replay",
                               where + "/soak-finding-" + std::to_string(run.seed) + ".record",
                               std::filesystem::copy_options::overwrite_existing, error);
  std::filesystem::remove_all(SessionFolder(run.seed), error);
  ++figures.sessions;
  if (!clean) {
    ++figures.findings;
    std::string path;
    if (SaveFinding(where, run.seed, run.typed, &path) && figures.firstFinding.empty())
      figures.firstFinding = path;
    return;
  }
  figures.games += report[0];
  figures.turns += report[1];
  figures.pushes += report[2];
  figures.combats += report[3];
  if (report[2] > 0) ++figures.sessionsWithStack;
  if (report[3] > 0) ++figures.sessionsWithCombat;
  figures.withComputer += report[4];
  figures.deckLoads += report[5];
  ++figures.replayed;
}

}  // namespace

SoakSession PlaySoakSession(uint64_t seed, size_t maxKeyBytes) {
  SoakSession result;
  session = &result;
  keyLimit = maxKeyBytes == 0 ? kDefaultKeyBytes : maxKeyBytes;
  choices.seed(seed * 0x9E3779B97F4A7C15ull + 1);
  tail.clear();
  sinceAnswer.clear();
  menuAnswersInRow = 0;
  lastQuestion.clear();
  ResetGameState();
  SeedRandom(seed);
  ConsoleScript script;
  script.sink = Sink;
  script.refill = Refill;
  result.exitCode = RunOnMemoryConsole(script, [] { RunSession(); });
  session = nullptr;
  return result;
}

SoakFigures RunSoak(uint64_t firstSeed, long sessions, const std::string& folder, int jobs,
                    const std::string& deckFolder) {
  SoakFigures figures;
  AcceptedSoakDecks(deckFolder);  // read once, before the sessions' processes start
  std::error_code error;
  std::filesystem::path previous = std::filesystem::current_path(error);
  std::string where = std::filesystem::absolute(folder, error).string();
  std::filesystem::current_path(where, error);
  if (error) return figures;
  if (jobs < 1) jobs = 1;
  std::vector<Running> running(static_cast<size_t>(jobs));
  long started = 0;
  for (;;) {
    for (Running& run : running) {
      if (run.pid < 0 && started < sessions &&
          Start(run, firstSeed + static_cast<uint64_t>(started)))
        ++started;
    }
    std::vector<pollfd> waits;
    std::vector<Running*> owners;
    for (Running& run : running) {
      if (run.pid < 0) continue;
      waits.push_back({run.keys, POLLIN, 0});
      owners.push_back(&run);
    }
    if (waits.empty()) break;
    poll(waits.data(), waits.size(), 1000);
    auto now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < waits.size(); ++i) {
      Running& run = *owners[i];
      if (waits[i].revents != 0) {
        char buffer[4096];
        ssize_t got = read(run.keys, buffer, sizeof buffer);
        if (got > 0) {
          run.typed.append(buffer, static_cast<size_t>(got));
          run.heard = now;
          continue;
        }
        Finish(run, false, where, figures);
      } else if (now - run.heard > std::chrono::seconds(kSessionSeconds)) {
        Finish(run, true, where, figures);
      }
    }
  }
  std::filesystem::current_path(previous, error);
  return figures;
}
