// The solo players at the question seam: each question asked of a player the computer plays is
// answered here, from the player's script when a plan is under way, else by its kind.
#include <time.h>

#include <cstring>

#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/random.h"
#include "core/session_record.h"
#include "game/action_menu.h"
#include "game/game_loop.h"
#include "solo/answers.h"
#include "solo/computer_deck.h"
#include "solo/continuation.h"
#include "solo/inference.h"
#include "solo/plans.h"
#include "solo/policies.h"
#include "solo/search.h"
#include "solo/solo.h"

namespace {

constexpr int kMenuPatience = 60;  // menus of one player in one phase before it passes
constexpr int kDeckColours = 2;    // colours of every deck the solo players make

struct SoloPlayer {
  PlayerKind kind;
  Script script;  // the rest of the plan under way
  int8_t colours[kDeckColours];
  DrawnPlan plan;     // the plan of this game's deck, when it is drawn anew
  int8_t nextCount;   // the plan count the dialogue asks next
  bool loadTried;     // the deck file was asked for in this set-up
  int menus;          // menus in a row in this phase
  uint16_t menuTurn;  // the turn and phase those menus were in
  uint8_t menuPhase;
  long decisions;
  long thinkMicros;
  char committedKey;  // '8' or '9' when the plan just followed opened the attack or the block
  uint16_t boldTurn;  // the turn whose boldness was drawn
  bool bold;          // in that turn it weighs attacks that a creature could block
};

SoloPlayer solo[2];
SoloPlayer soloAtDecision[2];  // the players as the decision searched found them
bool watching;
int watchPauseMs = kDefaultWatchPause;  // a watched turn stays on screen this long
ComputerLevel levels[2] = {kNormalLevel, kNormalLevel};
int wildPercent = kNormalLevel.wildPercent;  // of the continuation under way: its owner's
RandomStream stream;
uint64_t sessionSeed;
long searches;  // decisions searched in this session, which seeds each search

// Scratch of one decision; a decision never nests in another within one process.
AnswerList legal;
PlanList plans;
Script candidates[kMaxPlans > kMaxAnswers ? kMaxPlans : kMaxAnswers];

long NowMicros() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000L + now.tv_nsec / 1000;
}

RandomStream& Draws() {
  return InPlayout() ? PlayoutStream() : stream;
}

bool SetUpQuestion(QuestionKind kind) {
  switch (kind) {
    case QUESTION_NAME:
    case QUESTION_NEW_DECK:
    case QUESTION_PLAN_SIZE:
    case QUESTION_PLAN_COUNT:
    case QUESTION_COLOUR_COUNT:
    case QUESTION_COLOUR_CODE:
    case QUESTION_KEEP_DECK:
    case QUESTION_DECK_PLAYER:
    case QUESTION_FILE_NAME:
    case QUESTION_DECK_PAUSE:
    case QUESTION_SHUFFLE:
    case QUESTION_LISTING_PAUSE:
      return true;
    default:
      return false;
  }
}

// A solo player makes its deck from the kept plan in two different colours drawn when the name
// is asked, and keeps the deck and the shuffle; in front of a person, from a plan drawn anew
// at the name, or from the deck file given (a new deck when it cannot be loaded).
Answer SetUpAnswer(const Question& q) {
  SoloPlayer& me = solo[q.player];
  // Most set-up questions have one fixed answer; the rest take the first legal one.
  auto firstLegal = [&] {
    LegalAnswers(q, legal);
    return legal.count > 0 ? legal.items[0] : TextAnswer("");
  };
  bool varied = ComputerDeck() == COMPUTER_DECK_VARIED;
  switch (q.kind) {
    case QUESTION_NAME: {
      me.loadTried = false;
      if (varied) {
        me.plan = DrawPlan(Draws());
        return firstLegal();
      }
      me.colours[0] = static_cast<int8_t>(1 + StreamRandom(Draws(), COLOUR_GREEN));
      int other = 1 + StreamRandom(Draws(), COLOUR_GREEN - 1);
      me.colours[1] = static_cast<int8_t>(other >= me.colours[0] ? other + 1 : other);
      return firstLegal();
    }
    case QUESTION_NEW_DECK:
      if (ComputerDeck() == COMPUTER_DECK_FILE && !me.loadTried) {
        me.loadTried = true;
        return KeyAnswer('L');
      }
      return KeyAnswer('Y');
    case QUESTION_DECK_PLAYER:
      // Only a load of its own deck file asks the computer which record: its own.
      return KeyAnswer(me.loadTried ? static_cast<char>('1' + q.player) : 'Q');
    case QUESTION_PLAN_SIZE:
      me.nextCount = 0;
      return NumberAnswer(varied ? me.plan.size : 0);
    case QUESTION_PLAN_COUNT: {
      if (!varied || me.nextCount >= kAskedCounts) return NumberAnswer(0);
      int count = me.plan.counts[me.nextCount++];
      return NumberAnswer(count <= q.number ? count : q.number);
    }
    case QUESTION_COLOUR_COUNT:
      return NumberAnswer(varied ? me.plan.colourCount : kDeckColours);
    case QUESTION_COLOUR_CODE: {
      int k = q.number >= 0 ? q.number : 0;
      if (varied) return NumberAnswer(me.plan.colours[k < me.plan.colourCount ? k : 0]);
      return NumberAnswer(me.colours[k < kDeckColours ? k : 0]);
    }
    case QUESTION_KEEP_DECK:
    case QUESTION_SHUFFLE:
      return KeyAnswer('Y');
    default:
      return firstLegal();
  }
}

// The next step of p's script when it fits question q; the script is dropped when it does not.
bool ScriptedAnswer(int p, const Question& q, Answer* answer) {
  Script& script = solo[p].script;
  if (script.next >= script.count) return false;
  const ScriptStep& step = script.steps[script.next];
  if (step.kind != q.kind || !AnswerOffered(q, step.answer)) {
    script.count = script.next = 0;
    return false;
  }
  ++script.next;
  *answer = step.answer;
  return true;
}

// Starts the plan whose script is given and answers with its first step.
Answer Follow(int p, const Script& script) {
  // Only the steps below a script's count are ever read, so only those are copied.
  const ScriptStep& last = script.steps[script.count - 1];
  bool opens = last.kind == QUESTION_MENU && last.answer.length == 1 &&
               (last.answer.text[0] == '8' || last.answer.text[0] == '9');
  solo[p].committedKey = opens ? static_cast<char>(last.answer.text[0]) : '\0';
  Script& kept = solo[p].script;
  kept.count = script.count;
  kept.next = 1;
  for (int i = 0; i < script.count; ++i) kept.steps[i] = script.steps[i];
  return script.steps[0].answer;
}

bool SearchedKind(QuestionKind kind) {
  switch (kind) {
    case QUESTION_ATTACKER:
    case QUESTION_BLOCKER:
    case QUESTION_BLOCKED:
    case QUESTION_FIRST_BLOCKER:
    case QUESTION_DISCARD:
    case QUESTION_SPELL_TARGET:
    case QUESTION_SKILL_TARGET:
      return true;
    default:
      return false;
  }
}

char committedNow;  // the committed key of the plan before the question being answered

// The answer 0 (nothing) when it is offered, else the first offered.
Answer NothingOr(const AnswerList& offered) {
  for (int i = 0; i < offered.count; ++i)
    if (AnswerNumber(offered.items[i]) == 0 && offered.items[i].text[0] == '0')
      return offered.items[i];
  return offered.items[0];
}

// Whether the computer weighs answer a to q. A creature already blocking is not offered again
// as a blocker: moving it to another attacker is rarely worth a search, and offering it lets
// the blocking loop run on with the same answer. An attacker that a ready blocker would
// survive and kill is not sent, by the rule its continuations keep. Right after the plan that
// opened an attack or a block, 0 (nothing) is not weighed: the plan was chosen for what it
// does, and a key pressed for nothing is no move (the caller keeps 0 when it is all there is).
bool Worth(const Question& q, const Answer& a, char committed) {
  int number = AnswerNumber(a);
  if (number == 0) {
    return !((q.kind == QUESTION_ATTACKER && committed == '8') ||
             (q.kind == QUESTION_BLOCKER && committed == '9'));
  }
  int c = PromptCard(q.flag, number);
  if (q.kind == QUESTION_ATTACKER) return c == 0 || !BadAttack(q.player, c);
  if (q.kind != QUESTION_BLOCKER) return true;
  return c == 0 || players[q.flag ? 0 : 1].zone[c] != ZONE_BLOCK;
}

// Whether p's opponent has a creature that could block now.
bool BlockerStands(int p) {
  int b = Opponent(p);
  for (int k = 1; k <= DeckSize(b); ++k)
    if (players[b].zone[k] == ZONE_PLAY && BlockerReady(b, k)) return true;
  return false;
}

// Whether p, at its level, weighs an attack this turn: always against an open board, else in
// the turns its temperament makes it bold (drawn once a turn from its own stream).
bool Bold(int p) {
  SoloPlayer& me = solo[p];
  if (levels[p].attackPercent >= kAlwaysAttacks) return true;
  if (me.boldTurn != turnCounter) {
    me.boldTurn = turnCounter;
    me.bold = StreamRandom(stream, kAlwaysAttacks) < levels[p].attackPercent;
  }
  return me.bold || !BlockerStands(p);
}

// The computer: candidates are the menu's plans or the legal answers; each is played out. The
// answer greedy would give goes first, so it is kept when the continuations cannot tell the
// candidates apart (where all of them win, it is the one that gets on with the game). A land
// greedy would play now is played without a search: the continuations play it later in the
// turn anyway, so they cannot tell playing it from waiting, and waiting only loses the land.
Answer ComputerAnswer(const Question& q, bool menu) {
  int p = q.player;
  int count;
  int greedy = 0;
  if (menu) {
    int greedyPlan = GreedyPlan(q, plans);
    const Plan& greedyChoice = plans.items[greedyPlan];
    if (greedyChoice.kind == PLAN_LAND) return Follow(p, greedyChoice.script);
    // A plain player develops at once: the creature or artifact greedy would cast is cast.
    bool ownTurn = (p == 0) == activeIsPlayer0;
    if (levels[p].plain && ownTurn && greedyChoice.kind == PLAN_CAST &&
        (HasAttribute(p, greedyChoice.card, ATTR_CREATURE) ||
         HasAttribute(p, greedyChoice.card, ATTR_ARTIFACT)))
      return Follow(p, greedyChoice.script);
    // An attack is weighed only with an attacker worth sending, and by the level's temperament;
    // a block only with a creature free to block (one already blocking is not moved, so the
    // block would name nobody); a plain player keeps its spells and skills for its own turn.
    bool attackers = GoodAttacker(q.flag, p) != 0 && Bold(p);
    bool blockers = FreeBlocker(q.flag, p) != 0;
    count = 0;
    for (int i = 0; i < plans.count; ++i) {
      if (plans.items[i].kind == PLAN_ATTACK && !attackers) continue;
      if (plans.items[i].kind == PLAN_BLOCK && !blockers) continue;
      if (levels[p].plain && !ownTurn &&
          (plans.items[i].kind == PLAN_CAST || plans.items[i].kind == PLAN_SKILL))
        continue;
      if (i == greedyPlan) greedy = count;
      candidates[count++] = plans.items[i].script;
    }
    if (count == 1) return Follow(p, candidates[0]);
  } else {
    count = 0;
    Answer g = GreedyAnswer(q, legal);
    for (int i = 0; i < legal.count; ++i) {
      if (!Worth(q, legal.items[i], committedNow)) continue;
      if (SameAnswer(legal.items[i], g)) greedy = count;
      OneStepScript(candidates[count++], q.kind, legal.items[i]);
    }
    if (count == 0) return NothingOr(legal);
    if (count == 1) return candidates[0].steps[0].answer;
  }
  if (greedy != 0) {
    Script first = candidates[0];
    candidates[0] = candidates[greedy];
    candidates[greedy] = first;
  }
  long started = NowMicros();
  ++searches;
  soloAtDecision[0] = solo[0];
  soloAtDecision[1] = solo[1];
  // A game taken up again plays the choices its record holds: the search would make them again.
  int choice = 0;
  if (!TakeRecordedChoice(&choice)) {
    choice =
        SearchCandidates(q, count, levels[p],
                         sessionSeed ^ (0x9E3779B97F4A7C15ULL * static_cast<uint64_t>(searches)));
    RecordChoice(choice);
  }
  solo[p].thinkMicros += NowMicros() - started;
  if (choice >= 0) return Follow(p, candidates[choice]);
  // It cannot think here: it answers as greedy would.
  if (menu) return Follow(p, plans.items[GreedyPlan(q, plans)].script);
  return GreedyAnswer(q, legal);
}

// A continuation at the decision's question: the players are put back as the decision found
// them, then every one is played by the continuation's mix, the owner starting with the
// continuation's candidate.
Answer ContinuationAnswer(const Question& q) {
  int choice = EnterDecision(q);
  wildPercent = levels[q.player].wildPercent;
  for (int i = 0; i < 2; ++i) {
    solo[i] = soloAtDecision[i];
    solo[i].kind = KIND_ROLLOUT;
    solo[i].script.count = solo[i].script.next = 0;
  }
  return Follow(q.player, candidates[choice]);
}

Answer PlayAnswer(const Question& q, PlayerKind kind) {
  int p = q.player;
  bool menu = q.kind == QUESTION_MENU;
  // Only the first question after the plan that opened an attack or a block is committed.
  committedNow = menu ? '\0' : solo[p].committedKey;
  if (!menu) solo[p].committedKey = '\0';
  bool chooses = legal.count > 1;
  if (menu) {
    SoloPlayer& me = solo[p];
    if (me.menuTurn != turnCounter || me.menuPhase != currentPhase) me.menus = 0;
    me.menuTurn = turnCounter;
    me.menuPhase = currentPhase;
    // A plan that keeps coming back to the same menu without passing on gives up.
    if (++me.menus > kMenuPatience) return KeyAnswer('0');
    if (kind != KIND_RANDOM) {
      MenuPlans(q, legal, plans);
      chooses = plans.count > 1;
    }
  }
  if (chooses && !InPlayout()) ++solo[p].decisions;
  switch (kind) {
    case KIND_RANDOM:
      return legal.items[RandomPick(legal.count, Draws())];
    case KIND_GREEDY:
      if (menu) return Follow(p, plans.items[GreedyPlan(q, plans)].script);
      return GreedyAnswer(q, legal);
    case KIND_ROLLOUT: {
      bool wild = StreamRandom(Draws(), 100) < wildPercent;
      if (menu) {
        int pick = wild ? RandomPick(plans.count, Draws()) : RolloutPlan(q, plans);
        return Follow(p, plans.items[pick].script);
      }
      if (wild && q.kind != QUESTION_MULLIGAN) return legal.items[RandomPick(legal.count, Draws())];
      return RolloutAnswer(q, legal);
    }
    case KIND_COMPUTER:
      if (menu && plans.count > 1) return ComputerAnswer(q, true);
      if (menu) return Follow(p, plans.items[0].script);
      if (chooses && SearchedKind(q.kind)) return ComputerAnswer(q, false);
      return GreedyAnswer(q, legal);
    case KIND_HUMAN:
      break;
  }
  return legal.items[0];
}

// The answer of solo player p to q.
Answer SoloAnswer(const Question& q) {
  int p = q.player;
  bool setUp = SetUpQuestion(q.kind);
  // A plan's next step is checked alone: the whole list is made only when it is chosen from.
  Answer answer;
  if (!setUp && ScriptedAnswer(p, q, &answer)) return answer;
  if (setUp) return SetUpAnswer(q);
  LegalAnswers(q, legal);
  return PlayAnswer(q, solo[p].kind);
}

int CopyAnswer(const Answer& answer, uint8_t* out, int capacity) {
  int length = answer.length < capacity ? answer.length : capacity;
  std::memcpy(out, answer.text, static_cast<size_t>(length));
  return length;
}

int CopyText(const char* text, uint8_t* out, int capacity) {
  int length = static_cast<int>(std::strlen(text));
  if (length > capacity) length = capacity;
  std::memcpy(out, text, static_cast<size_t>(length));
  return length;
}

bool replaying;  // the answers come from a recording, as they were given
bool resuming;   // a game taken up again: its record is played first, then it goes on live
constexpr int kOwnAnswerCapacity = 256;  // an answer worked out again, to hold against the record

// The answer as a recording holds it: the next key, or the next line without its end; -1 at
// the end of the recording, which the keyboard's path then meets too.
int RecordedAnswer(bool line, uint8_t* out, int capacity) {
  int length = 0;
  for (;;) {
    int byte = ConReadInputByte();
    if (byte < 0) return length > 0 ? length : -1;
    if (!line) {
      out[0] = static_cast<uint8_t>(byte);
      return 1;
    }
    if (byte == '\n') return length;
    if (length < capacity) out[length++] = static_cast<uint8_t>(byte);
  }
}

// The console's answer source.
int AnswerQuestion(bool line, uint8_t* out, int capacity) {
  Question q = question;
  question.kind = QUESTION_NONE;  // a read nobody announces is nobody's
  bool playedAgain = replaying || (resuming && ConReplayInputLeft());
  if (playedAgain && !InPlayout()) {
    bool keyboard = q.player == kKeyboardPlayer;
    bool given =
        q.kind != QUESTION_NONE &&
        (keyboard ? watching : q.player >= 0 && q.player <= 1 && solo[q.player].kind != KIND_HUMAN);
    if (!given) return -1;
    if (replaying || keyboard) return RecordedAnswer(line, out, capacity);
    // Taken up again, the players answer as they did, their own state moving on with the
    // game's; the record holds their answers, which must be the ones they give.
    uint8_t own[kOwnAnswerCapacity];
    int ownLength = CopyAnswer(SoloAnswer(q), own, kOwnAnswerCapacity);
    int length = RecordedAnswer(line, out, capacity);
    if (length != ownLength || std::memcmp(out, own, static_cast<size_t>(length)) != 0)
      ConRefuseResume("the computer's answers in it are not this game's");
    return length;
  }
  if (InPlayout()) {
    if (ReplayingInput()) {
      int given = KeptAnswer(line, out, capacity);
      return given >= 0 ? given : CopyAnswer(ContinuationAnswer(q), out, capacity);
    }
    if (q.kind == QUESTION_CONTINUE) {
      PlayoutTurnEnded();
      return 0;
    }
    if (q.kind == QUESTION_NONE || q.player == kKeyboardPlayer) EndPlayout();
    return CopyAnswer(SoloAnswer(q), out, capacity);
  }
  if (q.kind == QUESTION_NONE) return -1;
  if (q.player == kKeyboardPlayer) {
    if (!watching) return -1;
    if (q.kind == QUESTION_CONTINUE) {
      ConDelay(watchPauseMs);
      return 0;
    }
    return CopyAnswer(KeyAnswer(q.kind == QUESTION_PLAY_AGAIN ? 'N' : 'Y'), out, capacity);
  }
  if (q.player < 0 || q.player > 1 || solo[q.player].kind == KIND_HUMAN) return -1;
  // The deck file's name is longer than an answer holds: it is typed as it was given.
  if (q.kind == QUESTION_FILE_NAME && solo[q.player].loadTried && ComputerDeckPath() != nullptr)
    return CopyText(ComputerDeckPath(), out, capacity);
  return CopyAnswer(SoloAnswer(q), out, capacity);
}

// Every turn is a point the computer's continuations can start from.
void PlayTurns() {
  for (;;) RunTurn();  // a continuation ends at a turn's end
}

void MarkTurnStart() {
  if (InPlayout()) return;  // a continuation's turns are not the game's
  ObserveTurnEnd();
  MarkRestartPoint(PlayTurns);
}

}  // namespace

bool ParsePlayerKind(const char* text, PlayerKind* kind) {
  const PlayerKind kinds[] = {KIND_COMPUTER, KIND_GREEDY, KIND_RANDOM};
  for (PlayerKind k : kinds) {
    if (std::strcmp(text, PlayerKindName(k)) == 0) {
      *kind = k;
      return true;
    }
  }
  return false;
}

const char* PlayerKindName(PlayerKind kind) {
  switch (kind) {
    case KIND_HUMAN:
      return "human";
    case KIND_RANDOM:
      return "random";
    case KIND_GREEDY:
      return "greedy";
    case KIND_COMPUTER:
      return "computer";
    case KIND_ROLLOUT:
      return "rollout";
  }
  return "";
}

namespace {

// The menu's help marks what the legal answers offer: the same rules the players choose by.
bool MenuOffersKey(const Question& q, char key) {
  return AnswerOffered(q, KeyAnswer(key));
}

}  // namespace

void StartSolo(PlayerKind kind0, PlayerKind kind1, bool watch, int think, uint64_t seed) {
  SetMenuKeyTest(MenuOffersKey);
  solo[0] = SoloPlayer{};
  solo[1] = SoloPlayer{};
  solo[0].kind = kind0;
  solo[1].kind = kind1;
  watching = watch;
  replaying = false;
  resuming = false;
  levels[0] = levels[1] = kNormalLevel;
  levels[0].think = levels[1].think = think < 1 ? 1 : think;
  sessionSeed = seed;
  searches = 0;
  // The players' own draws: a stream of their own, so the game's draws stay as they are.
  SeedStream(stream, seed ^ 0x5011D5011DULL);
  ConSetAnswerSource(kind0 == KIND_HUMAN && kind1 == KIND_HUMAN && !watch ? nullptr
                                                                          : AnswerQuestion);
  // The computer keeps the input of the turn under way, to play it again up to a decision.
  bool thinks = kind0 == KIND_COMPUTER || kind1 == KIND_COMPUTER;
  ForgetRestartPoint();
  if (thinks) PrepareThinkingCopies();
  ConSetInputWatcher(thinks ? KeepInputByte : nullptr);
  SetTurnStartWatcher(thinks ? MarkTurnStart : nullptr);
}

void SetLevelOf(int p, const ComputerLevel& level) {
  if (p < 0 || p > 1) return;
  levels[p] = level;
  if (levels[p].think < 1) levels[p].think = 1;
}

void SetWatchPause(int milliseconds) {
  watchPauseMs = milliseconds < 0 ? 0 : milliseconds;
}

void SoloReplaysAnswers() {
  replaying = true;
}

void SoloResumes() {
  resuming = true;
}

SoloFigures SoloFiguresOf(int p) {
  return SoloFigures{solo[p].decisions, solo[p].thinkMicros};
}
