// The computer's legal answers and the prompts hold together on states nobody built by hand:
// seeded random games are played to a menu, and there every card prompt the menu opens is asked
// each number in turn. An answer the legal-answer list offers must be taken (the state ends up
// other than after answering 0), and an answer it leaves out must change nothing (the state
// ends up as after 0). The questions behind a card (a spell's target, a power skill's target,
// the attacker a blocker meets) are reached through each card the list offers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "combat/combat.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/random.h"
#include "game/game_loop.h"
#include "play/casting.h"
#include "play/mana.h"
#include "rules/rules.h"
#include "solo/answers.h"

namespace {

constexpr int kGames = 120;  // seeded games, each stopped at kStops menus
constexpr int kStops = 3;
constexpr int kMostQuestions = 150;  // a stop falls among a game's first menus
constexpr int kMostTurns = 400;      // a game that long is given up

// ---- The state a prompt can change, kept and put back whole --------------------------------
struct GameState {
  PlayerRecord records[2];
  DeckPlan plans[2];
  StackEntry stack[kStackCapacity];
  uint8_t phase;
  uint16_t turn;
  bool active;
};

GameState Keep() {
  GameState s;
  std::memcpy(s.records, players, sizeof players);
  std::memcpy(s.plans, deckPlans, sizeof deckPlans);
  std::memcpy(s.stack, SpellStack, sizeof SpellStack);
  s.phase = currentPhase;
  s.turn = turnCounter;
  s.active = activeIsPlayer0;
  return s;
}

void PutBack(const GameState& s) {
  std::memcpy(players, s.records, sizeof players);
  std::memcpy(deckPlans, s.plans, sizeof deckPlans);
  std::memcpy(SpellStack, s.stack, sizeof SpellStack);
  currentPhase = s.phase;
  turnCounter = s.turn;
  activeIsPlayer0 = s.active;
}

bool Same(const GameState& a, const GameState& b) {
  return std::memcmp(a.records, b.records, sizeof a.records) == 0 &&
         std::memcmp(a.stack, b.stack, sizeof a.stack) == 0 && a.phase == b.phase;
}

struct Ended {};
[[noreturn]] void ThrowEnded(int) {
  throw Ended{};
}

int CopyOut(const Answer& answer, uint8_t* out, int capacity) {
  int length = answer.length < capacity ? answer.length : capacity;
  std::memcpy(out, answer.text, static_cast<size_t>(length));
  return length;
}

// ---- Reaching a state: a random game, stopped at a menu ------------------------------------
struct Stop {};
std::mt19937 choices;
int questionsLeft;
Question stoppedAt;

int RandomPlayer(bool, uint8_t* out, int capacity) {
  Question q = question;
  question.kind = QUESTION_NONE;
  // The stop falls on a menu where cards can be played or combat declared.
  bool lively = currentPhase == PHASE_MAIN1 || currentPhase == PHASE_MAIN2 ||
                currentPhase == PHASE_ATTACK || currentPhase == PHASE_BLOCK;
  if (q.kind == QUESTION_MENU && --questionsLeft <= 0 && lively) {
    stoppedAt = q;
    throw Stop{};
  }
  AnswerList legal;
  LegalAnswers(q, legal);
  Answer answer = NumberAnswer(0);
  bool colours = q.kind == QUESTION_COLOUR_COUNT || q.kind == QUESTION_COLOUR_CODE;
  if (q.kind == QUESTION_MULLIGAN) {
    answer = KeyAnswer('N');
  } else if (q.kind < QUESTION_MENU && !colours && legal.count > 0) {
    answer = legal.items[0];  // the set-up as the default plan and a kept deck
  } else if (legal.count > 0) {
    answer = legal.items[choices() % static_cast<unsigned>(legal.count)];
  }
  return CopyOut(answer, out, capacity);
}

void Discard(const char*, size_t) {}

// Plays game seed until questions questions have been asked at menus; false when the game ended
// first.
bool PlayToAMenu(unsigned seed, int questions) {
  ResetGameState();
  SeedRandom(seed);
  choices.seed(seed);
  questionsLeft = questions;
  ConStartMemory("", 0, Discard, false);
  ConSetMuted(true);
  ConSetExitHook(ThrowEnded);
  ConSetAnswerSource(RandomPlayer);
  bool stopped = false;
  try {
    SetUpPlayer(0);
    SetUpPlayer(1);
    turnCounter = 2;
    for (int turn = 0; turn < kMostTurns && players[0].life > 0 && players[1].life > 0; ++turn)
      RunTurn();
  } catch (const Stop&) {
    stopped = true;
  } catch (const Ended&) {
  }
  return stopped && players[0].life > 0 && players[1].life > 0;
}

// ---- Asking a prompt -----------------------------------------------------------------------
// One run of a prompt's operation: at the first question of kind tested it gives answer and
// keeps the legal answers offered there. A question of kind route before it gets routeAnswer
// once. Afterwards both kinds are left with 0, and any other question takes its first legal
// answer other than 0 (a target, the attacker a blocker meets), so a taken answer goes through.
struct PromptRun {
  QuestionKind tested;
  Answer answer;
  QuestionKind route;
  Answer routeAnswer;
  bool seen;
  bool routed;
  AnswerList offered;
};
PromptRun* run;

int PromptPlayer(bool, uint8_t* out, int capacity) {
  Question q = question;
  question.kind = QUESTION_NONE;
  AnswerList legal;
  LegalAnswers(q, legal);
  Answer zero = NumberAnswer(0);
  if (!run->seen && q.kind == run->tested) {
    run->seen = true;
    run->offered = legal;
    return CopyOut(run->answer, out, capacity);
  }
  if (!run->seen && !run->routed && q.kind == run->route) {
    run->routed = true;
    return CopyOut(run->routeAnswer, out, capacity);
  }
  if (q.kind == run->tested || q.kind == run->route) return CopyOut(zero, out, capacity);
  for (int i = 0; i < legal.count; ++i) {
    if (!SameAnswer(legal.items[i], zero)) return CopyOut(legal.items[i], out, capacity);
  }
  return CopyOut(zero, out, capacity);
}

using Operation = void (*)(bool isPlayer0, int p);

// Runs operation from state at with r; returns the state it leaves.
GameState RunPrompt(const GameState& at, Operation operation, const Question& menu, PromptRun& r) {
  PutBack(at);
  run = &r;
  r.seen = r.routed = false;
  r.offered.count = 0;
  ConStartMemory("", 0, Discard, false);
  ConSetMuted(true);
  ConSetExitHook(ThrowEnded);
  ConSetAnswerSource(PromptPlayer);
  try {
    operation(menu.flag, menu.player);
  } catch (const Ended&) {
  }
  ConSetAnswerSource(nullptr);
  ConSetExitHook(nullptr);
  ConSetMuted(false);
  return Keep();
}

struct Tally {
  long checked = 0;  // answers judged
  long taken = 0;    // of them offered and taken
};

// Asks question tested (reached through route's answer) every number 0..the prompt's range + 1
// and holds each outcome against the offered list.
void CheckEveryNumber(const GameState& at, Operation operation, const Question& menu,
                      QuestionKind tested, QuestionKind route, const Answer& routeAnswer,
                      const std::string& where, Tally& tally) {
  PromptRun base{tested, NumberAnswer(0), route, routeAnswer, false, false, {}};
  GameState afterZero = RunPrompt(at, operation, menu, base);
  if (!base.seen) return;
  AnswerList offered = base.offered;
  int range = DeckSize(0) > DeckSize(1) ? DeckSize(0) : DeckSize(1);
  for (int n = 1; n <= range + 1; ++n) {
    PromptRun r{tested, NumberAnswer(n), route, routeAnswer, false, false, {}};
    GameState after = RunPrompt(at, operation, menu, r);
    bool isOffered = HasAnswer(offered, NumberAnswer(n));
    bool unchanged = Same(after, afterZero);
    ++tally.checked;
    tally.taken += isOffered;
    if (isOffered) {
      EXPECT_FALSE(unchanged) << where << ": offered " << n << " at question kind "
                              << static_cast<int>(tested) << " changed nothing";
    } else {
      EXPECT_TRUE(unchanged) << where << ": " << n << ", left out at question kind "
                             << static_cast<int>(tested) << ", changed the state";
    }
  }
}

struct PromptCase {
  Operation operation;
  QuestionKind prompt;  // the card prompt the operation asks first
  QuestionKind behind;  // a question asked about the card chosen, or QUESTION_NONE
};

const PromptCase kPrompts[] = {
    {PlayLand, QUESTION_PLAY_LAND, QUESTION_NONE},
    {TapLands, QUESTION_TAP_LAND, QUESTION_NONE},
    {CastCreature, QUESTION_CAST_CREATURE, QUESTION_NONE},
    {CastSpell, QUESTION_CAST_SPELL, QUESTION_SPELL_TARGET},
    {UseSkill, QUESTION_USE_SKILL, QUESTION_SKILL_TARGET},
    {DeclareAttackers, QUESTION_ATTACKER, QUESTION_NONE},
    {DeclareBlockers, QUESTION_BLOCKER, QUESTION_BLOCKED},
};

// Every prompt the menu opens, from state at, and the question behind each card it offers.
void CheckPrompts(const GameState& at, const Question& menu, const std::string& where,
                  Tally& tally) {
  for (const PromptCase& c : kPrompts) {
    CheckEveryNumber(at, c.operation, menu, c.prompt, QUESTION_NONE, Answer{}, where, tally);
    if (c.behind == QUESTION_NONE) continue;
    PromptRun list{c.prompt, NumberAnswer(0), QUESTION_NONE, Answer{}, false, false, {}};
    RunPrompt(at, c.operation, menu, list);
    AnswerList cards = list.offered;
    for (int i = 0; i < cards.count; ++i) {
      if (AnswerNumber(cards.items[i]) == 0) continue;
      std::string card(cards.items[i].text, cards.items[i].length);
      CheckEveryNumber(at, c.operation, menu, c.behind, c.prompt, cards.items[i],
                       where + " through " + card, tally);
    }
  }
}

// What key 4 does with every land of p: tapped into the pool, so that there is mana to cast with.
void TapEveryLand(int p) {
  for (int c = 1; c <= DeckSize(p); ++c) {
    if (!TappableLand(p, c)) continue;
    players[p].tapped[c] = 1;
    AddManaOf(p, c, 1);
  }
}

TEST(RulesAgreement, OfferedAnswersAreTakenAndTheOthersChangeNothing) {
  Tally tally;
  long states = 0;
  std::mt19937 stops(14);
  for (unsigned seed = 1; seed <= kGames; ++seed) {
    for (int stop = 0; stop < kStops; ++stop) {
      int questions = 1 + static_cast<int>(stops() % kMostQuestions);
      if (!PlayToAMenu(seed, questions)) continue;
      ++states;
      Question menu = stoppedAt;
      std::string where = "game " + std::to_string(seed) + " at menu " + std::to_string(questions);
      CheckPrompts(Keep(), menu, where, tally);
      TapEveryLand(menu.player);
      CheckPrompts(Keep(), menu, where + " with its lands tapped", tally);
    }
  }
  ConSetAnswerSource(nullptr);
  ConSetExitHook(nullptr);
  ConSetMuted(false);
  // The states must reach the prompts' interesting side: many answers, some of them taken.
  EXPECT_GE(states, kGames);
  EXPECT_GT(tally.taken, 200);
  RecordProperty("states", static_cast<int>(states));
  RecordProperty("answers_checked", static_cast<int>(tally.checked));
  RecordProperty("answers_taken", static_cast<int>(tally.taken));
}

}  // namespace
