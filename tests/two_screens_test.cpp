// Two screens: a game hosted on a Unix socket and joined from another terminal. Each screen
// shows its own player's hidden cards and none of the other's; wrong codes and malformed
// messages are refused while the game goes on; a joined terminal that goes comes back to the
// question it was asked; the host's record replays the whole game on one screen.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/game_state.h"
#include "support/process.h"
#include "support/session.h"

namespace {

constexpr char kMenu[] = "Choose Q,E,S,T,C, ,0..9 ->";
constexpr char kWaiting[] = "Waiting for player 1 to join...";
constexpr char kJoined[] = "Player 1 has joined.";
constexpr char kGone[] = "Player 1's terminal has gone; the game waits for it to join again.";
constexpr char kWrongCodeNote[] =
    "Someone tried to join with a wrong code; the connection was closed.";
constexpr int kSeconds = 10;        // the longest wait for any one thing a screen should show
constexpr int kSettleMs = 200;      // see PlayScriptedGame
constexpr int kPartitionMs = 3000;  // a partition the game outlasts without noticing

// A game process that is killed and waited for on every way out of a test.
struct Running : GameProcess {
  Running() = default;
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    WaitForGame(*this);
  }
};

bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Reads what the game still writes until it ends by itself, for up to seconds; a game still
// running then is killed. Its exit status (128 + SIGKILL when it had to be killed).
int Finish(Running& game, int seconds = kSeconds) {
  if (game.pid <= 0) return -1;
  ReadToEnd(game, seconds);
  for (int tick = 0; tick < 100 && !HasEnded(game.pid); ++tick) usleep(20 * 1000);
  if (!HasEnded(game.pid)) kill(game.pid, SIGKILL);
  int status = WaitForGame(game);
  game.pid = -1;
  return status;
}

// The screen as plain lines: no carriage returns, no escape sequences (the terminal's clear).
std::string Plain(const std::string& screen) {
  std::string text;
  for (size_t i = 0; i < screen.size(); ++i) {
    if (screen[i] == '\r') continue;
    if (screen[i] == '\x1b' && i + 1 < screen.size() && screen[i + 1] == '[') {
      i += 2;
      while (i < screen.size() && !(screen[i] >= '@' && screen[i] <= '~')) ++i;
      continue;
    }
    text += screen[i];
  }
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Blank(const std::string& line) {
  return line.find_first_not_of(' ') == std::string::npos;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The lines of every hand listing on a screen: those between a "[Hand]" heading and the
// "[N]" count that closes it. A hidden hand's lines are blank.
std::vector<std::string> HandLines(const std::string& text) {
  std::vector<std::string> cards;
  bool inHand = false;
  for (const std::string& line : Lines(text)) {
    size_t first = line.find_first_not_of(' ');
    std::string trimmed = first == std::string::npos ? "" : line.substr(first);
    if (trimmed == "[Hand]") {
      inHand = true;
    } else if (inHand && trimmed.size() > 2 && trimmed.front() == '[' && trimmed.back() == ']' &&
               trimmed.find_first_not_of("0123456789", 1) == trimmed.size() - 1) {
      inHand = false;
    } else if (inHand) {
      cards.push_back(line);
    }
  }
  return cards;
}

// What a screen shows of its own player's hidden cards: his hand's card lines and his deck
// listing.
std::vector<std::string> SecretLines(const std::string& text) {
  std::vector<std::string> secrets;
  for (const std::string& line : HandLines(text)) {
    if (!Blank(line)) secrets.push_back(line);
  }
  for (const std::string& line : Lines(text)) {
    if (line.rfind(" No#", 0) == 0) secrets.push_back(line);
  }
  return secrets;
}

// The "draw=" lines of the DRAW phases of the player called name: the card number he drew.
std::vector<std::string> DrawLines(const std::string& text, const std::string& name) {
  std::vector<std::string> lines = Lines(text), draws;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    bool phase = EndsWith(lines[i], " " + name + "-[DRAW]");
    if (phase && lines[i + 1].rfind("draw=", 0) == 0) draws.push_back(lines[i + 1]);
  }
  return draws;
}

// The answers a screen shows at each menu whose heading names marker, in order: the key
// written right after the menu's prompt.
std::string AnswersAt(const std::string& text, const std::string& marker) {
  std::string answers;
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
    size_t prompt = text.find(kMenu, at);
    size_t key = prompt + std::strlen(kMenu);
    if (prompt != std::string::npos && key < text.size()) answers += text[key];
  }
  return answers;
}

// The join code a host shows, "" when it shows none.
std::string JoinCodeOn(const std::string& screen) {
  static const std::string kLabel = "Join code: ";
  size_t at = screen.find(kLabel);
  if (at == std::string::npos) return "";
  size_t from = at + kLabel.size();
  size_t end = screen.find_first_of("\r\n", from);
  return end == std::string::npos ? "" : screen.substr(from, end - from);
}

// In the child: the descriptors of the test and of the other games it runs are not the
// game's (a pipe's write end held by another game would keep the end of input from coming).
// The network namespace the next game started runs in ("" for the test's own), entered in the
// child before the descriptors close.
std::string childNamespace;

void CloseInheritedDescriptors() {
  if (!childNamespace.empty()) {
    int space = open(("/run/netns/" + childNamespace).c_str(), O_RDONLY | O_CLOEXEC);
    if (space < 0 || setns(space, CLONE_NEWNET) != 0) _exit(126);
  }
  for (int fd = 3; fd < 1024; ++fd) close(fd);
}

// Starts the host of a game at socket with options beside --host; the join code it shows,
// once it says it waits, or "" when it does not.
std::string StartHost(Running& host, const std::string& socket,
                      const std::vector<std::string>& options, bool onTerminal) {
  std::vector<std::string> args = {"--host=" + socket};
  args.insert(args.end(), options.begin(), options.end());
  GameSetUp setUp;
  setUp.onTerminal = onTerminal;
  setUp.inTheChild = CloseInheritedDescriptors;
  static_cast<GameProcess&>(host) = StartGame(args, setUp);
  if (host.pid <= 0 || !ReadUntil(host, kWaiting, kSeconds)) return "";
  return JoinCodeOn(host.screen);
}

// Starts a joiner of the game at socket with code in its environment; with no code it asks for
// one at its terminal.
void StartJoiner(Running& joiner, const std::string& socket, const std::string& code,
                 bool onTerminal) {
  GameSetUp setUp;
  setUp.onTerminal = onTerminal;
  setUp.inTheChild = CloseInheritedDescriptors;
  setUp.environment = {code.empty() ? "VELLUMAR_JOIN_CODE" : "VELLUMAR_JOIN_CODE=" + code};
  static_cast<GameProcess&>(joiner) = StartGame({"--join=" + socket, "--color=never"}, setUp);
}

// ---- One scripted game ----------------------------------------------------------------------

const std::vector<std::string> kGameOptions = {"--seed", "3", "--color=never"};
constexpr char kHostName[] = "Ana";
constexpr char kJoinerName[] = "Bo";
constexpr char kEndOfTurn[] = "Please enter to continued...";
constexpr char kBoMenuInHisTurn[] = "[Bo]-MAIN [Bo]-MENU";

// The questions of the script, told apart by what the asked player's screen ends with.
enum Question { TITLE, NAME, DECK, MENU, END_OF_TURN };

// Whether text, what a screen showed since its player last answered, ends with the question
// put to the player called name.
bool IsAsked(const std::string& text, const std::string& name, Question question) {
  switch (question) {
    case TITLE:
      return Has(text, "V-E-L-L-U-M-A-R");
    case NAME:
      return EndsWith(text, "'s name is ");
    case DECK:
      return Has(text, "new Deck ok?");
    case END_OF_TURN:
      return EndsWith(text, std::string(kEndOfTurn) + "\n");
    case MENU: {
      // Both players' menus show on both screens: the last heading says whose it is.
      std::string heading = "[" + name + "]-MENU";
      size_t his = text.rfind(heading);
      return EndsWith(text, kMenu) && his != std::string::npos &&
             his + heading.size() == text.rfind("-MENU") + std::strlen("-MENU");
    }
  }
  return false;
}

// One player's answers to a run of his questions, from the first of them on.
struct Step {
  bool joiner;  // the joined terminal answers, else the host's keyboard
  Question question;
  std::string keys;
};

// Ana hosts with a white deck, Bo joins with a black one: their lands, Plains and Swamps, tell
// whose card a line is. Both pass every menu; Ana quits at her second turn's MAIN 1.
std::vector<Step> ScriptedGame() {
  // Bo's name is a step of its own: his first question, the one that may drop keys.
  std::string boSetUp = PlayerSetUpKeys({kJoinerName, {COLOUR_BLACK}});
  size_t name = boSetUp.find('\n') + 1;
  std::vector<Step> steps = {
      {false, TITLE, "y" + PlayerSetUpKeys({kHostName, {COLOUR_WHITE}})},
      {true, NAME, boSetUp.substr(0, name)},
      {true, DECK, boSetUp.substr(name)},
  };
  // A turn opens five menus (UPKEEP, MAIN 1, ATTACK, MAIN 2, DISCARD), each passed first by
  // the player whose turn it is, then by the other; he ends it with Enter.
  for (bool bosTurn : {false, true}) {
    for (int phase = 0; phase < 5; ++phase) {
      steps.push_back({bosTurn, MENU, "0"});
      steps.push_back({!bosTurn, MENU, "0"});
    }
    steps.push_back({bosTurn, END_OF_TURN, "\n"});
  }
  steps.push_back({false, MENU, "0"});  // Ana's second turn: UPKEEP
  steps.push_back({true, MENU, "0"});
  steps.push_back({false, MENU, "Q"});  // MAIN 1: Ana quits
  return steps;
}
// The step at Bo's MAIN 1 menu of his own turn: after the three steps of the set-ups, the
// eleven of Ana's turn and the two UPKEEP menus of his.
constexpr size_t kBoMain1Step = 3 + 11 + 2;

// All the keys one side types in the scripted game, for input that is read in order.
std::string KeysOf(bool joiner) {
  std::string keys;
  for (const Step& step : ScriptedGame()) {
    if (step.joiner == joiner) keys += step.keys;
  }
  return keys;
}

// Whether the pseudo-terminal game reads a line now, within milliseconds: it sets the
// terminal to lines only once it has asked for one.
bool ReadsALine(const GameProcess& game, int milliseconds) {
  for (int waited = 0; waited <= milliseconds; waited += 20) {
    termios modes{};
    if (tcgetattr(game.input, &modes) == 0 && (modes.c_lflag & ICANON) != 0) return true;
    usleep(20 * 1000);
  }
  return false;
}

struct Played {
  std::string host, joiner;  // each whole screen, as plain text
  std::string watcher;       // the watcher's, when one watched
  int hostStatus = -1, joinerStatus = -1, watcherStatus = -1;
  std::string rejoined;     // the screen of the terminal that joined again, if one did
  bool askedAgain = false;  // it ended with Bo's MAIN 1 menu before it was given a key
};

// Plays the scripted game, host and joiner each on a pseudo-terminal. With dropJoiner, the
// joined terminal is killed at Bo's MAIN 1 menu of his turn and another joins in its place.
//
// A terminal drops what was typed while the other player was asked, so each run of keys is
// typed once its first question shows. The joined side shows a question a moment before it
// takes the request to answer it, which is when it drops: it is given that moment, and a line
// is typed only once the terminal reads lines. A menu key that was dropped all the same is
// typed again when the next question does not come; one typed twice is dropped in its turn.
// Over TCP (see NetworkGame), the game is hosted on the loopback and watched, and the joiner
// may go through a relay that changes a byte of what it sends at Bo's MAIN 1 menu.
struct NetworkGame;
Played PlayScriptedGame(bool dropJoiner, NetworkGame* network = nullptr);

// A relay on the loopback between the joiner and a host on TCP, in a thread of the test: it
// passes every byte both ways, and once armed it flips one bit of the next bytes the joiner
// sends, which the host must refuse to open.
class Relay {
 public:
  explicit Relay(const std::string& hostAddress) : host_(hostAddress) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listen_, 4) != 0)
      return;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size);
    address_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    thread_ = std::thread([this] { Run(); });
  }
  ~Relay() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(listen_);
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;
  const std::string& address() const { return address_; }
  void ArmFlip() { armed_ = true; }
  int flipped() const { return flipped_; }
  int connections() const { return connections_; }

 private:
  // Connects to the host's "127.0.0.1:PORT".
  int ToHost() {
    size_t colon = host_.rfind(':');
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(host_.substr(colon + 1))));
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  void Run() {
    int joiner = -1, toHost = -1;
    while (!stop_) {
      pollfd fds[3] = {{listen_, POLLIN, 0}, {joiner, POLLIN, 0}, {toHost, POLLIN, 0}};
      if (poll(fds, 3, 50) <= 0) continue;
      if ((fds[0].revents & POLLIN) != 0) {
        if (joiner >= 0) close(joiner);
        if (toHost >= 0) close(toHost);
        joiner = accept(listen_, nullptr, nullptr);
        toHost = ToHost();
        ++connections_;
        continue;
      }
      for (int from = 1; from <= 2; ++from) {
        if (fds[from].revents == 0) continue;
        char bytes[4096];
        ssize_t got = recv(fds[from].fd, bytes, sizeof bytes, 0);
        if (got <= 0) {  // one side gone: so is the other
          close(joiner);
          close(toHost);
          joiner = toHost = -1;
          break;
        }
        if (from == 1 && armed_.exchange(false)) {
          bytes[got - 1] ^= 0x10;  // the last byte is a sealed frame's, never its length
          ++flipped_;
        }
        send(from == 1 ? toHost : joiner, bytes, static_cast<size_t>(got), MSG_NOSIGNAL);
      }
    }
    if (joiner >= 0) close(joiner);
    if (toHost >= 0) close(toHost);
  }
  std::string host_, address_;
  int listen_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false}, armed_{false};
  std::atomic<int> flipped_{0}, connections_{0};
};

// A game of two screens over TCP: the address the host shows, its watch code, and a relay for
// the joiner when the bytes it sends are to be tampered with.
struct NetworkGame {
  // The namespaces of the host and of the joiner and watcher, and the address the host listens
  // at; none: all on this namespace's loopback.
  std::string hostSpace, joinerSpace, listenAt;
  // Work done just before and just after Bo's key at his MAIN 1 menu (a partition, say).
  std::function<void()> beforeBoMain1, afterBoMain1;
  bool tamper = false;  // the joiner goes through a relay that flips a byte at Bo's MAIN 1
  std::string address;  // filled in: what the host showed
  int relayConnections = 0;
  int flipped = 0;
};

// What follows "label" on the host's screen, up to the line's end.
std::string ShownAfter(const std::string& screen, const std::string& label) {
  size_t at = screen.find(label);
  if (at == std::string::npos) return "";
  size_t from = at + label.size();
  size_t end = screen.find_first_of("\r\n", from);
  return end == std::string::npos ? "" : screen.substr(from, end - from);
}

Played PlayScriptedGame(bool dropJoiner, NetworkGame* network) {
  Played played;
  ScratchFolder folder;
  std::string socket = folder.path() + "/game.sock";
  if (network != nullptr) socket = network->listenAt.empty() ? ":0" : network->listenAt;
  Running host, joiner, again, watcher;
  if (network != nullptr) childNamespace = network->hostSpace;
  std::string code = StartHost(host, socket, kGameOptions, true);
  if (network != nullptr) childNamespace = network->joinerSpace;
  EXPECT_NE(code, "") << host.screen;
  if (code.empty()) return played;
  std::optional<Relay> relay;
  if (network != nullptr) {
    socket = network->address = ShownAfter(host.screen, "Join with: vellumar --join=");
    if (network->listenAt.empty()) {
      EXPECT_EQ(network->address.rfind("127.0.0.1:", 0), 0u) << host.screen;
    }
    // The watcher comes first, on pipes: it sees the whole game.
    GameSetUp setUp;
    setUp.inTheChild = CloseInheritedDescriptors;
    setUp.environment = {"VELLUMAR_WATCH_CODE=" + ShownAfter(host.screen, "Watch code: ")};
    static_cast<GameProcess&>(watcher) =
        StartGame({"--watch=" + network->address, "--color=never"}, setUp);
    EXPECT_TRUE(ReadUntil(host, "Watchers now: 1.")) << Plain(host.screen);
    if (network->tamper) {
      relay.emplace(network->address);
      socket = relay->address();
    }
  }
  StartJoiner(joiner, socket, code, true);
  EXPECT_TRUE(ReadUntil(host, kJoined)) << Plain(host.screen);
  size_t hostFrom = 0, joinerFrom = 0;
  Running* joined = &joiner;
  std::vector<Step> steps = ScriptedGame();
  for (size_t i = 0; i <= steps.size(); ++i) {
    bool atEnd = i == steps.size();
    const Step& step = steps[atEnd ? i - 1 : i];
    Running* player = step.joiner ? joined : &host;
    size_t& from = step.joiner ? joinerFrom : hostFrom;
    std::string name = step.joiner ? kJoinerName : kHostName;
    // Asked, or at the end, the host has ended.
    auto asked = [&](const std::string& screen) {
      return atEnd ? host.output < 0 : IsAsked(Plain(screen.substr(from)), name, step.question);
    };
    bool retype = i > 0 && steps[i - 1].question == MENU;
    bool shown = false;
    for (int tries = 0; tries < kSeconds && !shown; ++tries) {
      shown = ReadUntilScreen(atEnd ? host : *player, asked, 1000);
      if (!shown && retype) {
        const Step& before = steps[i - 1];
        Send(before.joiner ? *joined : host, before.keys);
      }
    }
    if (!shown) {
      ADD_FAILURE() << "step " << i << " is not asked:\n" << Plain(player->screen.substr(from));
      break;
    }
    if (atEnd) break;
    if (watcher.pid > 0)
      ReadUntilScreen(
          watcher, [](const std::string&) { return false; }, 20);
    if (relay.has_value() && i == kBoMain1Step) relay->ArmFlip();
    if (dropJoiner && i == kBoMain1Step) {
      kill(joiner.pid, SIGKILL);
      EXPECT_EQ(Finish(joiner), 128 + SIGKILL);
      EXPECT_TRUE(ReadUntil(host, kGone)) << Plain(host.screen);
      StartJoiner(again, socket, code, true);
      player = joined = &again;
      joinerFrom = 0;
      played.askedAgain = ReadUntilScreen(again, asked, kSeconds * 1000);
      size_t phase = again.screen.rfind("Bo[MAIN 1]");
      played.askedAgain = played.askedAgain && phase != std::string::npos &&
                          Has(again.screen.substr(phase), kBoMenuInHisTurn);
      EXPECT_TRUE(ReadUntilScreen(
          host, [](const std::string& screen) { return Count(screen, kJoined) == 2; },
          kSeconds * 1000))
          << Plain(host.screen);
    }
    if (step.joiner) usleep(kSettleMs * 1000);
    if (step.question == END_OF_TURN) {
      EXPECT_TRUE(ReadsALine(*player, kSeconds * 1000)) << "step " << i;
    }
    from = player->screen.size();
    bool boMain1 = network != nullptr && i == kBoMain1Step;
    if (boMain1 && network->beforeBoMain1) network->beforeBoMain1();
    EXPECT_TRUE(Send(*player, step.keys));
    if (boMain1 && network->afterBoMain1) network->afterBoMain1();
  }
  childNamespace.clear();
  played.hostStatus = Finish(host);
  played.joinerStatus = Finish(*joined);
  if (watcher.pid > 0) {
    played.watcherStatus = Finish(watcher);
    played.watcher = Plain(watcher.screen);
  }
  if (relay.has_value()) {
    network->relayConnections = relay->connections();
    network->flipped = relay->flipped();
  }
  played.host = Plain(host.screen);
  played.joiner = Plain(joiner.screen);
  played.rejoined = Plain(again.screen);
  return played;
}

// Each screen shows its own player's cards and set-up and none of the other's, and both show
// what is public.
TEST(TwoScreens, NoScreenShowsTheOtherPlayersHiddenCards) {
  Played game = PlayScriptedGame(false);
  EXPECT_EQ(game.hostStatus, 1) << game.host;
  EXPECT_EQ(game.joinerStatus, 1) << game.joiner;
  EXPECT_TRUE(Has(game.joiner, "The host has ended the game.")) << game.joiner;

  // Whose screen shows what: a name with its set-up, the other's setting up, public events.
  struct Shown {
    std::string text;
    bool onHost, onJoiner;
  };
  const Shown shown[] = {
      {"Player 0's name is ", true, false},
      {"Are  Ana Deck ok?", true, false},
      {"Are  Ana muligan?", true, false},
      {"Player 1's name is ", false, true},
      {"Are  Bo Deck ok?", false, true},
      {"Are  Bo muligan?", false, true},
      {"Player 1 is setting up.", true, false},
      {"Bo is ready.", true, false},
      {"Player 0 is setting up.", false, true},
      {"Ana is ready.", false, true},
      {"[Plain  ]", true, false},
      {"[Swamp  ]", false, true},
      {"Ana-[DRAW]", true, true},
      {"Bo-[DRAW]", true, true},
      {"Bo-[ENDING]", true, true},
      {"Ana Life is 15. Mana is 0.", true, true},
      {"[Ana]-MAIN [Bo]-MENU", true, true},
      {"Please enter to continued...", true, true},
  };
  for (const Shown& s : shown) {
    EXPECT_EQ(Has(game.host, s.text), s.onHost) << "host: " << s.text;
    EXPECT_EQ(Has(game.joiner, s.text), s.onJoiner) << "joiner: " << s.text;
  }

  // No line of one player's hidden cards appears on the other's screen.
  struct Side {
    const char* name;
    const std::string& own;
    const std::string& other;
  };
  const Side sides[] = {{"Ana's", game.host, game.joiner}, {"Bo's", game.joiner, game.host}};
  std::set<size_t> hiddenWidths;
  for (const Side& side : sides) {
    std::vector<std::string> secrets = SecretLines(side.own);
    EXPECT_GT(secrets.size(), 30u) << side.name << " deck listing and hand";
    std::vector<std::string> otherLines = Lines(side.other);
    std::set<std::string> seen(otherLines.begin(), otherLines.end());
    for (const std::string& line : secrets) {
      EXPECT_EQ(seen.count(line), 0u) << "on both screens: " << line;
    }
    // The other's hand shows as blank lines, all of one width.
    int blanks = 0;
    for (const std::string& line : HandLines(side.own)) {
      if (!Blank(line)) continue;
      ++blanks;
      hiddenWidths.insert(line.size());
    }
    EXPECT_GT(blanks, 0) << side.name << " screen shows the other's hand";
  }
  EXPECT_EQ(hiddenWidths.size(), 1u);

  // The number a player draws shows on his screen only.
  struct Draw {
    const std::string& screen;
    const char* drawer;
    bool shown;
  };
  const Draw draws[] = {{game.host, kHostName, true},
                        {game.host, kJoinerName, false},
                        {game.joiner, kJoinerName, true},
                        {game.joiner, kHostName, false}};
  for (const Draw& draw : draws) {
    std::vector<std::string> lines = DrawLines(draw.screen, draw.drawer);
    EXPECT_EQ(lines.size(), 1u) << draw.drawer << " draws once";
    for (const std::string& line : lines) {
      bool number = line.find_first_of("0123456789") != std::string::npos;
      EXPECT_EQ(number, draw.shown) << draw.drawer << ": " << line;
    }
  }

  // Each screen shows the other player's answers at his menus, in order.
  EXPECT_EQ(AnswersAt(game.host, "[Bo]-MENU"), "00000000000");
  EXPECT_EQ(AnswersAt(game.joiner, "[Ana]-MENU"), "00000000000Q");
}

// A joined terminal killed while it is asked comes back, joined again with the same code, to
// that question, and the game goes on as it would have.
TEST(TwoScreens, AJoinerKilledAtItsQuestionJoinsAgainAndTheGameGoesOn) {
  Played whole = PlayScriptedGame(false);
  Played cut = PlayScriptedGame(true);
  EXPECT_TRUE(cut.askedAgain) << cut.rejoined;
  EXPECT_EQ(cut.hostStatus, whole.hostStatus);
  EXPECT_EQ(cut.joinerStatus, whole.joinerStatus);
  EXPECT_EQ(Count(cut.host, kGone), 1) << cut.host;
  EXPECT_EQ(Count(cut.host, kJoined), 2) << cut.host;
  // The host's screen is the uninterrupted one with the two notes.
  ASSERT_TRUE(Has(whole.host, kWaiting) && Has(cut.host, kGone) && Has(cut.host, kJoined));
  std::string host = cut.host.substr(cut.host.find(kWaiting));
  size_t from = host.find(kGone);
  size_t to = host.find(kJoined, from) + std::strlen(kJoined);
  while (from > 0 && host[from - 1] == '\n') --from;
  while (to < host.size() && host[to] == '\n') ++to;
  EXPECT_EQ(host.erase(from, to - from), whole.host.substr(whole.host.find(kWaiting)));
  // The killed terminal showed what the uninterrupted one had shown by then; the one joined
  // again shows Bo's turn again from its start and then what the uninterrupted one went on to.
  EXPECT_TRUE(whole.joiner.rfind(cut.joiner, 0) == 0) << cut.joiner;
  EXPECT_TRUE(EndsWith(whole.joiner, cut.rejoined)) << cut.rejoined;
  EXPECT_TRUE(Has(cut.rejoined, "Bo-[DRAW]")) << cut.rejoined;
}

// ---- Joining ---------------------------------------------------------------------------------

// The join code with its first two groups swapped: of the right shape, and another code.
std::string AnotherCode(const std::string& code) {
  return code.substr(5, 4) + "-" + code.substr(0, 4) + code.substr(9);
}

// Waits until the pseudo-terminal game no longer echoes what is typed.
bool EchoIsOff(const GameProcess& game) {
  for (int tick = 0; tick < 200; ++tick) {
    termios modes{};
    if (tcgetattr(game.input, &modes) == 0 && (modes.c_lflag & ECHO) == 0) return true;
    usleep(25 * 1000);
  }
  return false;
}

// A wrong code, from the environment or typed, ends the joiner and is noted at the host,
// which goes on waiting; the right code typed at the terminal joins, and the seat is then
// taken for anyone else.
TEST(TwoScreens, AWrongCodeIsRefusedAndTheRightOneJoins) {
  ScratchFolder folder;
  std::string socket = folder.path() + "/game.sock";
  Running host;
  std::string code = StartHost(host, socket, kGameOptions, false);
  ASSERT_EQ(code.size(), 19u) << host.screen;
  std::string wrong = AnotherCode(code);
  ASSERT_NE(wrong, code);

  struct Attempt {
    const char* how;
    bool typed;  // at the terminal's "Join code: " question, else in the environment
  };
  const Attempt attempts[] = {{"from the environment", false}, {"typed", true}};
  int refused = 0;
  for (const Attempt& attempt : attempts) {
    Running joiner;
    StartJoiner(joiner, socket, attempt.typed ? "" : wrong, attempt.typed);
    if (attempt.typed) {
      EXPECT_TRUE(ReadUntil(joiner, "Join code: ")) << attempt.how;
      EXPECT_TRUE(EchoIsOff(joiner)) << attempt.how;
      EXPECT_TRUE(Send(joiner, wrong + "\n"));
    }
    EXPECT_EQ(Finish(joiner), 1) << attempt.how << joiner.screen;
    EXPECT_TRUE(Has(Plain(joiner.screen), "Wrong join code.\n")) << attempt.how << joiner.screen;
    ++refused;
    EXPECT_TRUE(ReadUntilScreen(
        host, [&](const std::string& screen) { return Count(screen, kWrongCodeNote) == refused; },
        kSeconds * 1000))
        << attempt.how << host.screen;
  }
  EXPECT_FALSE(Has(host.screen, kJoined)) << host.screen;

  Running joiner, late;
  StartJoiner(joiner, socket, "", true);
  EXPECT_TRUE(ReadUntil(joiner, "Join code: "));
  EXPECT_TRUE(EchoIsOff(joiner));
  EXPECT_TRUE(Send(joiner, code + "\n"));
  EXPECT_TRUE(ReadUntil(host, kJoined)) << host.screen;
  EXPECT_TRUE(ReadUntil(joiner, "V-E-L-L-U-M-A-R")) << joiner.screen;
  EXPECT_FALSE(Has(joiner.screen, code)) << "the typed code is not shown";
  StartJoiner(late, socket, code, false);
  EXPECT_EQ(Finish(late), 1);
  EXPECT_EQ(late.screen, "The seat is taken: player 1 is playing.\n");
  // The host's input ends at the title: both sides end.
  CloseInput(host);
  EXPECT_EQ(Finish(host), 1) << host.screen;
  EXPECT_EQ(Finish(joiner), 1) << joiner.screen;
  EXPECT_EQ(Count(host.screen, kWrongCodeNote), 2) << host.screen;
}

// ---- Across a network -----------------------------------------------------------------------

// Over loopback TCP, with a watcher from the start and the joiner behind a relay that flips a
// bit of the answer Bo gives at his MAIN 1 menu: the host refuses to open it and drops that
// connection alone, the joiner joins again by itself and the answer it gave is taken once, the
// watcher sees the whole public game and no card of either hand.
TEST(TwoScreens, OverTcpAWatcherSeesNoHandAndAChangedByteEndsOnlyThatConnection) {
  NetworkGame network;
  network.tamper = true;
  Played game = PlayScriptedGame(false, &network);
  EXPECT_EQ(game.hostStatus, 1) << game.host;
  EXPECT_EQ(game.joinerStatus, 1) << game.joiner;
  EXPECT_EQ(network.flipped, 1);
  EXPECT_EQ(network.relayConnections, 2) << "the joiner did not join again";
  EXPECT_EQ(Count(game.host, kGone), 1) << game.host;
  EXPECT_EQ(Count(game.host, kJoined), 2) << game.host;
  EXPECT_TRUE(Has(game.joiner, "The connection to the host was lost; joining again...\n"))
      << game.joiner;
  // Each menu answered once, in order, as on a game nobody tampered with (the host's notes of
  // the drop and the rejoin put aside).
  std::string notes = "\n" + std::string(kGone) + "\n\n" + kJoined + "\n";
  std::string host = game.host;
  size_t note = host.find(notes);
  ASSERT_NE(note, std::string::npos) << host;
  host.erase(note, notes.size());
  EXPECT_EQ(AnswersAt(host, "[Bo]-MENU"), "00000000000");
  EXPECT_EQ(AnswersAt(game.watcher, "[Bo]-MENU"), "00000000000");
  EXPECT_EQ(AnswersAt(game.watcher, "[Ana]-MENU"), "00000000000Q");

  EXPECT_EQ(game.watcherStatus, 0) << game.watcher;
  EXPECT_TRUE(Has(game.watcher, "The host has ended the game.")) << game.watcher;
  EXPECT_FALSE(Has(game.watcher, "lost")) << "the watcher's connection was ended too";
  struct Shown {
    std::string text;
    bool onWatcher;
  };
  const Shown shown[] = {
      {"Ana-[DRAW]", true},
      {"Bo-[DRAW]", true},
      {"Bo-[ENDING]", true},
      {"[Ana]-MAIN [Bo]-MENU", true},
      {"Ana Life is 15. Mana is 0.", true},
      {"Please enter to continued...", true},
      {"Are  Ana Deck ok?", false},
      {"Are  Bo Deck ok?", false},
      {"[Plain  ]", false},
      {"[Swamp  ]", false},
  };
  for (const Shown& each : shown)
    EXPECT_EQ(Has(game.watcher, each.text), each.onWatcher) << "watcher: " << each.text;
  std::vector<std::string> watched = Lines(game.watcher);
  std::set<std::string> seen(watched.begin(), watched.end());
  for (const std::string* own : {&game.host, &game.joiner}) {
    std::vector<std::string> secrets = SecretLines(*own);
    EXPECT_GT(secrets.size(), 30u);
    for (const std::string& line : secrets) EXPECT_EQ(seen.count(line), 0u) << "watched: " << line;
  }
  int blanks = 0;
  for (const std::string& line : HandLines(game.watcher)) {
    EXPECT_TRUE(Blank(line)) << "a card of a hand: " << line;
    blanks += Blank(line) ? 1 : 0;
  }
  EXPECT_GT(blanks, 0) << "the watcher saw no hand at all";
  for (const char* drawer : {kHostName, kJoinerName}) {
    for (const std::string& line : DrawLines(game.watcher, drawer))
      EXPECT_EQ(line.find_first_of("0123456789"), std::string::npos) << line;
  }
}

// A wrong code over TCP is refused, and the address that tried must wait a second before the
// host even starts another handshake with it.
TEST(TwoScreens, OverTcpAWrongCodeIsRefusedAndItsAddressMustWait) {
  Running host, joiner;
  std::string code = StartHost(host, ":0", kGameOptions, false);
  ASSERT_EQ(code.size(), 19u) << host.screen;
  EXPECT_TRUE(Has(host.screen, "each address may try once a second")) << host.screen;
  std::string address = ShownAfter(host.screen, "Join with: vellumar --join=");
  StartJoiner(joiner, address, AnotherCode(code), false);
  EXPECT_EQ(Finish(joiner), 1) << joiner.screen;
  EXPECT_EQ(joiner.screen, "Wrong join code.\n");
  EXPECT_TRUE(ReadUntil(host, kWrongCodeNote)) << host.screen;
  // At once after it: no HELLO, a refusal.
  size_t colon = address.rfind(':');
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(colon + 1))));
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  char header[3] = {};
  pollfd ready = {fd, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, kSeconds * 1000), 1);
  ASSERT_EQ(recv(fd, header, 3, MSG_WAITALL), 3);
  EXPECT_EQ(header[0], 4) << "a HELLO: the address may try again at once";
  std::string line(static_cast<size_t>(static_cast<uint8_t>(header[2])), '\0');
  ASSERT_EQ(recv(fd, line.data(), line.size(), MSG_WAITALL), static_cast<ssize_t>(line.size()));
  EXPECT_EQ(line, "Too many tries from this address: wait a second, then try again.");
  close(fd);
  // The right code joins, trying again itself while the address still waits.
  Running player;
  StartJoiner(player, address, code, false);
  EXPECT_TRUE(ReadUntil(host, kJoined)) << host.screen;
  CloseInput(host);
  EXPECT_EQ(Finish(host), 1) << host.screen;
  EXPECT_EQ(Finish(player), 1) << player.screen;
}

// Two test hosts of this test's own: network namespaces joined by a veth pair, the host's at
// 10.200.N.1 and the joiner's at 10.200.N.2, with an nftables table in the joiner's that can
// drop everything (a partition). Made with ip and nft as root; ok() is false, with the reason,
// where they cannot be made (no root, no namespaces, no nft), and they go with the object.
class TestHosts {
 public:
  TestHosts() {
    std::string id = std::to_string(getpid());
    int subnet = static_cast<int>(getpid() % 200) + 20;
    host_ = "vlm-h" + id;
    joiner_ = "vlm-j" + id;
    prefix_ = "10.200." + std::to_string(subnet) + ".";
    std::string hostLink = "vlh" + id, joinerLink = "vlj" + id;
    const std::string steps[] = {
        "ip netns add " + host_,
        "ip netns add " + joiner_,
        "ip link add " + hostLink + " netns " + host_ + " type veth peer name " + joinerLink +
            " netns " + joiner_,
        "ip -n " + host_ + " addr add " + prefix_ + "1/24 dev " + hostLink,
        "ip -n " + joiner_ + " addr add " + prefix_ + "2/24 dev " + joinerLink,
        "ip -n " + host_ + " link set " + hostLink + " up",
        "ip -n " + joiner_ + " link set " + joinerLink + " up",
        "ip -n " + host_ + " link set lo up",
        "ip -n " + joiner_ + " link set lo up",
        Nft("add table inet vellumar"),
        Nft("'add chain inet vellumar in { type filter hook input priority 0; policy accept; }'"),
        Nft("'add chain inet vellumar out { type filter hook output priority 0; policy accept; }'"),
    };
    for (const std::string& step : steps) {
      if (std::system((step + " >/dev/null 2>&1").c_str()) != 0) {
        reason_ = "cannot make the test hosts (" + step + ")";
        return;
      }
    }
    ok_ = true;
  }
  ~TestHosts() {
    std::system(("ip netns del " + host_ + " >/dev/null 2>&1").c_str());
    std::system(("ip netns del " + joiner_ + " >/dev/null 2>&1").c_str());
  }
  TestHosts(const TestHosts&) = delete;
  TestHosts& operator=(const TestHosts&) = delete;
  bool ok() const { return ok_; }
  const std::string& reason() const { return reason_; }
  const std::string& hostSpace() const { return host_; }
  const std::string& joinerSpace() const { return joiner_; }
  std::string hostAddress() const { return prefix_ + "1"; }
  // Drops every packet the joiner's host sends or receives, or passes them all again.
  bool Partition(bool cut) {
    for (const char* chain : {"in", "out"}) {
      std::string rule = cut ? "add rule inet vellumar " + std::string(chain) + " drop"
                             : "flush chain inet vellumar " + std::string(chain);
      if (std::system((Nft(rule) + " >/dev/null 2>&1").c_str()) != 0) return false;
    }
    return true;
  }

 private:
  std::string Nft(const std::string& command) const {
    return "ip netns exec " + joiner_ + " nft " + command;
  }
  std::string host_, joiner_, prefix_, reason_;
  bool ok_ = false;
};

// Between two test hosts, the joiner's cut off from the host for a while just as Bo answers at
// his MAIN 1 menu: his key waits in the network, nothing is lost, doubled or reordered, and the
// game goes on when the link comes back. (The long partitions that outlast the keep-alive, and
// loss and delay, are played in the benchmark.)
TEST(TwoScreens, APartitionHealsAndTheGameGoesOn) {
  TestHosts hosts;
  if (!hosts.ok()) GTEST_SKIP() << hosts.reason();
  NetworkGame network;
  network.hostSpace = hosts.hostSpace();
  network.joinerSpace = hosts.joinerSpace();
  network.listenAt = hosts.hostAddress() + ":0";
  bool cut = false, healed = false;
  network.beforeBoMain1 = [&] { cut = hosts.Partition(true); };
  network.afterBoMain1 = [&] {
    usleep(kPartitionMs * 1000);
    healed = hosts.Partition(false);
  };
  Played game = PlayScriptedGame(false, &network);
  EXPECT_TRUE(cut && healed);
  EXPECT_EQ(network.address.rfind(hosts.hostAddress() + ":", 0), 0u) << network.address;
  EXPECT_EQ(game.hostStatus, 1) << game.host;
  EXPECT_EQ(game.joinerStatus, 1) << game.joiner;
  EXPECT_EQ(game.watcherStatus, 0) << game.watcher;
  EXPECT_EQ(AnswersAt(game.host, "[Bo]-MENU"), "00000000000") << game.host;
  EXPECT_EQ(AnswersAt(game.watcher, "[Bo]-MENU"), "00000000000") << game.watcher;
  EXPECT_EQ(AnswersAt(game.watcher, "[Ana]-MENU"), "00000000000Q") << game.watcher;
  EXPECT_TRUE(Has(game.joiner, "The host has ended the game.")) << game.joiner;
}

// ---- Malformed messages ----------------------------------------------------------------------

constexpr int kHello = 1;
constexpr int kRefused = 4;
constexpr size_t kHelloSize = 97;  // the version, a 32-byte nonce and two 32-byte points

struct Frame {
  uint8_t type;
  std::string payload;
};

// A raw connection to the host's socket, closed with the object.
class Peer {
 public:
  explicit Peer(const std::string& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Peer() {
    if (fd_ >= 0) close(fd_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  bool connected() const { return fd_ >= 0; }

  bool Write(const std::string& bytes) {
    return fd_ >= 0 && send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                           static_cast<ssize_t>(bytes.size());
  }
  // Up to count bytes within milliseconds: fewer when the host closes or the time runs out.
  std::string Read(size_t count, int milliseconds) {
    std::string bytes;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (fd_ >= 0 && bytes.size() < count) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready = {fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[256];
      ssize_t got = recv(fd_, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
      if (got <= 0) {  // the end, or a reset when the host closed on unread bytes
        closedByHost_ = true;
        break;
      }
      bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
  }
  // One whole frame within milliseconds.
  std::optional<Frame> ReadFrame(int milliseconds) {
    std::string header = Read(3, milliseconds);
    if (header.size() < 3) return std::nullopt;
    size_t length = (static_cast<uint8_t>(header[1]) << 8) | static_cast<uint8_t>(header[2]);
    std::string payload = Read(length, milliseconds);
    if (payload.size() < length) return std::nullopt;
    return Frame{static_cast<uint8_t>(header[0]), payload};
  }
  // Whether the host closes the connection within milliseconds (what it still sends is read
  // and dropped).
  bool ClosedWithin(int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!closedByHost_ && std::chrono::steady_clock::now() < deadline) Read(256, 50);
    return closedByHost_;
  }

 private:
  int fd_ = -1;
  bool closedByHost_ = false;
};

// Peers that do not answer HELLO with a well-formed PROOF are refused and let go, and one that
// says nothing is let go after the ten seconds a handshake may take; none of them keeps the
// real joiner out or stops the game.
TEST(TwoScreens, MalformedMessagesAreRefusedWhileTheGameGoesOn) {
  ScratchFolder folder;
  std::string socket = folder.path() + "/game.sock";
  Running host, joiner;
  std::string code = StartHost(host, socket, kGameOptions, false);
  ASSERT_NE(code, "") << host.screen;
  std::set<std::string> nonces;
  auto hello = [&](Peer& peer, const char* who) {
    std::optional<Frame> frame = peer.ReadFrame(kSeconds * 1000);
    ASSERT_TRUE(frame.has_value()) << who;
    EXPECT_EQ(frame->type, kHello) << who;
    ASSERT_EQ(frame->payload.size(), kHelloSize) << who;
    EXPECT_EQ(frame->payload[0], 2) << who << ": the version";
    nonces.insert(frame->payload.substr(1, 32));
  };

  Peer silent(socket);
  auto silentSince = std::chrono::steady_clock::now();
  ASSERT_TRUE(silent.connected());
  hello(silent, "a silent peer");

  struct Hostile {
    const char* what;
    std::string bytes;
  };
  const Hostile hostiles[] = {
      {"a frame of an unknown type", std::string("\x7f\x00\x00", 3)},
      {"a PROOF announcing 65535 bytes", std::string("\x02\xff\xff", 3) + std::string(65, 'p')},
      {"a PROOF one byte short", std::string("\x02\x00\x40", 3) + std::string(64, 'p')},
      {"a HELLO sent back", std::string("\x01\x00\x21", 3) + std::string(33, 'h')},
      {"bytes of another protocol", "GET / HTTP/1.0\r\n\r\n"},
  };
  for (const Hostile& hostile : hostiles) {
    Peer peer(socket);
    ASSERT_TRUE(peer.connected()) << hostile.what;
    hello(peer, hostile.what);
    ASSERT_TRUE(peer.Write(hostile.bytes)) << hostile.what;
    // Answered at once, well before the handshake's time runs out.
    std::optional<Frame> reply = peer.ReadFrame(3000);
    int replied = reply.has_value() ? reply->type : -1;  // -1: closed with no reply
    EXPECT_EQ(replied, kRefused) << hostile.what;
    EXPECT_TRUE(peer.ClosedWithin(3000)) << hostile.what;
  }
  EXPECT_EQ(nonces.size(), std::size(hostiles) + 1) << "each HELLO has a fresh nonce";

  // The real joiner plays the scripted game; Ana's last key, the quit, waits until the silent
  // peer has been let go.
  StartJoiner(joiner, socket, code, false);
  std::string hostKeys = KeysOf(false);
  ASSERT_EQ(hostKeys.back(), 'Q');
  EXPECT_TRUE(Send(host, hostKeys.substr(0, hostKeys.size() - 1)));
  EXPECT_TRUE(Send(joiner, KeysOf(true)));
  EXPECT_TRUE(ReadUntil(joiner, "Bo-[ENDING]")) << joiner.screen;
  EXPECT_TRUE(silent.ClosedWithin(13000));
  auto silentFor = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - silentSince);
  EXPECT_GE(silentFor.count(), 9000);
  EXPECT_LE(silentFor.count(), 13000);
  EXPECT_TRUE(Send(host, "Q"));
  EXPECT_EQ(Finish(host), 1) << host.screen;
  EXPECT_EQ(Finish(joiner), 1) << joiner.screen;
  EXPECT_TRUE(Has(joiner.screen, "The host has ended the game.")) << joiner.screen;
  EXPECT_EQ(Count(host.screen, kJoined), 1) << host.screen;
}

// ---- The record ------------------------------------------------------------------------------

struct Replayed {
  std::string output, errors;
  int status;
};

// Replays the record on pipes, its input closed: a replay reads no keys.
Replayed Replay(const std::string& record) {
  Running replay;
  GameSetUp setUp;
  setUp.inTheChild = CloseInheritedDescriptors;
  static_cast<GameProcess&>(replay) = StartGame({"--replay", record}, setUp);
  CloseInput(replay);
  int status = Finish(replay);
  return {replay.screen, replay.errors, status};
}

// The host's record of a game on two screens (here on pipes) replays on one screen that shows
// both players' hands, the same bytes each time.
TEST(TwoScreens, TheHostsRecordReplaysBothHandsOnOneScreen) {
  ScratchFolder folder;
  std::string socket = folder.path() + "/game.sock";
  std::string record = folder.path() + "/two.replay";
  Running host, joiner;
  std::vector<std::string> options = kGameOptions;
  options.insert(options.end(), {"--record", record});
  std::string code = StartHost(host, socket, options, false);
  ASSERT_NE(code, "") << host.screen;
  StartJoiner(joiner, socket, code, false);
  EXPECT_TRUE(Send(host, KeysOf(false)));
  EXPECT_TRUE(Send(joiner, KeysOf(true)));
  int hostStatus = Finish(host);
  EXPECT_EQ(hostStatus, 1) << host.screen;
  EXPECT_EQ(Finish(joiner), 1) << joiner.screen;

  Replayed first = Replay(record), second = Replay(record);
  EXPECT_EQ(first.status, hostStatus) << first.output;
  EXPECT_EQ(first.errors, "");
  EXPECT_EQ(first.output, second.output);
  EXPECT_FALSE(Has(first.output, code)) << "the join code is never recorded";
  std::vector<std::string> replayed = Lines(first.output);
  std::set<std::string> seen(replayed.begin(), replayed.end());
  for (const std::string* screen : {&host.screen, &joiner.screen}) {
    std::vector<std::string> cards = HandLines(*screen);
    size_t own = 0;
    for (const std::string& line : cards) {
      if (Blank(line)) continue;
      ++own;
      EXPECT_EQ(seen.count(line), 1u) << line;
    }
    EXPECT_GT(own, 0u);
  }
  for (const std::string& line : HandLines(first.output)) EXPECT_FALSE(Blank(line));
  EXPECT_TRUE(Has(first.output, "Player 0's name is ") && Has(first.output, "Player 1's name is "));
}

}  // namespace
