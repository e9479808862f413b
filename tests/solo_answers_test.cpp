// The wiring of the legal-answer generator, on hand-built boards: at each kind of question it
// asks the predicates the operation that asks is judged by, so every answer it offers is accepted
// (no refusal line, and the state moves where an accepted answer moves it), and the answers the
// rules refuse are never offered. rules_agreement_test.cpp holds the two together on states
// reached by random games.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "combat/combat.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/turn_phases.h"
#include "game/action_menu.h"
#include "play/casting.h"
#include "play/mana.h"
#include "solo/answers.h"
#include "solo/policies.h"
#include "support/memory_console.h"
#include "support/play_fixtures.h"
#include "support/session.h"

namespace {

// ---- A source that answers one kind of question as told, the questions on the way to it as
// the case routes them, and every other question greedily ----
struct RouteStep {
  QuestionKind kind;
  int number;
};

QuestionKind testedKind;
bool testedSeen;
bool recording;
Answer givenAnswer;
AnswerList offered;
std::vector<RouteStep> route;
std::string screen;     // what the operation wrote
size_t answerAt;        // where the tested answer was given
size_t nextQuestionAt;  // where the question after it was asked

void ToScreen(const char* bytes, size_t length) {
  screen.append(bytes, length);
}

int TestSource(bool, uint8_t* out, int capacity) {
  Question q = question;
  question.kind = QUESTION_NONE;
  if (testedSeen && nextQuestionAt == std::string::npos) nextQuestionAt = screen.size();
  AnswerList legal;
  LegalAnswers(q, legal);
  Answer answer = NumberAnswer(0);
  bool routed = false;
  for (RouteStep& step : route) {
    if (step.kind != q.kind || testedSeen) continue;
    answer = NumberAnswer(step.number);
    step.kind = QUESTION_NONE;  // each step once
    routed = true;
    break;
  }
  if (routed) {
  } else if (q.kind == testedKind && !testedSeen) {
    testedSeen = true;
    answerAt = screen.size();
    offered = legal;
    answer = recording ? (legal.count > 0 ? legal.items[legal.count - 1] : answer) : givenAnswer;
  } else if (legal.count > 0) {
    answer = GreedyAnswer(q, legal);
  }
  int length = answer.length < capacity ? answer.length : capacity;
  std::memcpy(out, answer.text, static_cast<size_t>(length));
  return length;
}

struct Snapshot {
  PlayerRecord records[2];
  uint8_t phase;
};
Snapshot Take() {
  Snapshot s;
  std::memcpy(s.records, players, sizeof players);
  s.phase = currentPhase;
  return s;
}
bool Same(const Snapshot& a, const Snapshot& b) {
  return std::memcmp(a.records, b.records, sizeof a.records) == 0 && a.phase == b.phase;
}

// ---- Fixtures ------------------------------------------------------------------------------
// Ann (player 0) in her MAIN 1 with a bit of everything; Bob has a creature and a land out.
void MainPhaseTable() {
  PlayGame(25, PHASE_MAIN1);
  PutPlayCard(0, 1, ZONE_HAND, {ATTR_LAND, ATTR_FOREST});
  PutPlayCard(0, 2, ZONE_HAND, {ATTR_CREATURE, ATTR_FOREST}, {2, 2, 2}, {1, 0, 0, 0, 0, 1});
  PutPlayCard(0, 3, ZONE_HAND, {ATTR_CREATURE}, {9, 9, 9}, {9, 0, 0, 0, 0, 0});  // too dear
  PutPlayCard(0, 4, ZONE_HAND, {ATTR_SORCERY, ATTR_DAMAGE}, {0, 3, 1}, {0, 0, 0, 0, 0, 1});
  PutPlayCard(0, 5, ZONE_HAND, {ATTR_ARTIFACT}, {0, 0, 1}, {1, 0, 0, 0, 0, 0});
  PutPlayCard(0, 6, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
  PutPlayCard(0, 7, ZONE_PLAY, {ATTR_LAND, ATTR_FOREST});
  players[0].tapped[7] = 1;
  PutPlayCard(0, 8, ZONE_PLAY, {ATTR_CREATURE}, {3, 3, 3}, {2, 0, 0, 0, 0, 1});
  players[0].stats[8].curPower = 3;
  players[0].stats[8].curToughness = 3;
  PutPlayCard(0, 9, ZONE_PLAY, {ATTR_CREATURE, ATTR_SICKNESS}, {1, 1, 1}, {0, 0, 0, 0, 0, 1});
  // A power skill (green cost: own creatures) and a paid skill it cannot pay (-31: one B).
  PutPlayCard(0, 10, ZONE_PLAY, {ATTR_CREATURE, ATTR_POWER}, {1, 1, 1}, {0, 0, 0, 0, 0, 1});
  players[0].stats[10].hasTapAbility = 1;
  players[0].stats[10].tapAbilityCode = 1;
  PutPlayCard(0, 11, ZONE_PLAY, {ATTR_CREATURE, ATTR_LOSE_LIFE}, {1, 1, 1}, {0, 0, 0, 1, 0, 0});
  players[0].stats[11].hasTapAbility = 1;
  players[0].stats[11].tapAbilityCode = -31;
  players[0].manaTotal = 2;
  players[0].manaPool[MANA_GREEN] = 2;
  PutPlayCard(1, 1, ZONE_PLAY, {ATTR_CREATURE}, {2, 2, 2}, {1, 0, 0, 0, 0, 1});
  PutPlayCard(1, 2, ZONE_PLAY, {ATTR_LAND, ATTR_PLAIN});
}

// Bob (player 1) attacks Ann with a 2/2 and a flyer in his BLOCK phase.
void BlockPhaseTable() {
  PlayGame(25, PHASE_BLOCK);
  activeIsPlayer0 = false;
  players[1].attackDeclared = 1;
  players[0].attackDeclared = 1;
  PutPlayCard(1, 1, ZONE_ATTACK, {ATTR_CREATURE}, {2, 2, 2});
  PutPlayCard(1, 2, ZONE_ATTACK, {ATTR_CREATURE, ATTR_FLYING}, {1, 1, 1});
  PutPlayCard(0, 3, ZONE_PLAY, {ATTR_CREATURE}, {1, 3, 1});
  PutPlayCard(0, 4, ZONE_PLAY, {ATTR_CREATURE}, {1, 3, 1});
  PutPlayCard(0, 5, ZONE_PLAY, {ATTR_CREATURE}, {1, 3, 1});
  players[0].tapped[5] = 1;
  PutPlayCard(0, 6, ZONE_HAND, {ATTR_CREATURE}, {1, 1, 1});
  for (int p = 0; p < 2; ++p)
    for (int c = 1; c <= 6; ++c) {
      players[p].stats[c].curPower = players[p].stats[c].power;
      players[p].stats[c].curToughness = players[p].stats[c].toughness;
    }
}

// Ann with two blockers already on Bob's 2/2: the next blocker she puts there asks Bob which
// one it meets first.
void SecondBlockerTable() {
  BlockPhaseTable();
  players[0].zone[3] = ZONE_BLOCK;
  players[0].stats[3].target = 1;
  players[1].stats[1].target = 3;
}

struct Case {
  const char* name;
  QuestionKind kind;
  void (*table)();
  std::function<void()> run;
  std::vector<std::string> refusals;  // lines a refused answer writes
  std::vector<int> refused;           // numbers the rules refuse here: never offered
  bool moves;                         // an accepted answer other than 0 changes the state
  std::vector<RouteStep> route;       // the answers on the way to the question
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"PlayLand",
       QUESTION_PLAY_LAND,
       MainPhaseTable,
       [] { PlayLand(true, 0); },
       {" can't play land now", ",Land not in hands"},
       {2, 6, 0},
       true,
       {}},
      {"TapLand",
       QUESTION_TAP_LAND,
       MainPhaseTable,
       [] { TapLands(true, 0); },
       {" Can't play no land or tap."},
       {1, 7, 8},
       true,
       {}},
      {"CastCreature",
       QUESTION_CAST_CREATURE,
       MainPhaseTable,
       [] { CastCreature(true, 0); },
       {" can't play creature now", " can't play mana not enough."},
       {1, 3, 8},
       true,
       {}},
      {"CastSpell",
       QUESTION_CAST_SPELL,
       MainPhaseTable,
       [] { CastSpell(true, 0); },
       {" can't play now.", " can't play mana not enought."},
       {1, 2, 3},
       true,
       {}},
      {"SpellTarget",
       QUESTION_SPELL_TARGET,
       MainPhaseTable,
       [] {
         players[0].stats[4].target = 0;
         CastSpell(true, 0);
       },
       {},
       {2, 0},
       true,
       {{QUESTION_CAST_SPELL, 4}}},
      {"UseSkill",
       QUESTION_USE_SKILL,
       MainPhaseTable,
       [] { UseSkill(true, 0); },
       {"Can't play any skill."},
       {1, 7, 8, 9, 11},
       true,
       {}},
      {"SkillTarget",
       QUESTION_SKILL_TARGET,
       MainPhaseTable,
       [] { UseSkill(true, 0); },
       {},
       {1, 6, 0},
       true,
       {{QUESTION_USE_SKILL, 10}}},
      {"Attacker",
       QUESTION_ATTACKER,
       MainPhaseTable,
       [] { DeclareAttackers(true, 0); },
       {"Can't do that. Creature not in play"},
       {6, 9, 1},
       true,
       {}},
      {"Blocker",
       QUESTION_BLOCKER,
       BlockPhaseTable,
       [] { DeclareBlockers(true, 0); },
       {"Can't do that.", "Illegal Target!"},
       {5, 6, 1},
       true,
       {}},
      {"BlockedAttacker",
       QUESTION_BLOCKED,
       BlockPhaseTable,
       [] { DeclareBlockers(true, 0); },
       {"Illegal Target!"},
       {2, 3, 0},
       true,
       {{QUESTION_BLOCKER, 3}}},
      {"FirstBlocker",
       QUESTION_FIRST_BLOCKER,
       SecondBlockerTable,
       [] { DeclareBlockers(true, 0); },
       {},
       {5, 0},
       true,
       {{QUESTION_BLOCKER, 4}, {QUESTION_BLOCKED, 1}}},
      {"Discard",
       QUESTION_DISCARD,
       MainPhaseTable,
       [] { ChooseDiscard(true, 0); },
       {},
       {6, 8, 0},
       true,
       {}},
      {"MenuMainPhase",
       QUESTION_MENU,
       MainPhaseTable,
       [] { ActionMenu(true, 0); },
       {" can't play land now", "Can't block now.", "You have mana in mana pool.",
        "Can't play any skill.", " can't play mana not en"},
       {},
       false,
       {}},
      {"MenuDefending",
       QUESTION_MENU,
       BlockPhaseTable,
       [] {
         // Ann's menu in Bob's BLOCK phase: she is the defender.
         ActionMenu(true, 0);
       },
       {"Can't block now.", " can't play creature now", "Can't do that."},
       {},
       false,
       {}},
  };
  return cases;
}

class LegalAnswersAgree : public testing::TestWithParam<Case> {};

// Runs the case's operation on its table; returns the text written from the tested answer up
// to the next question (or the end).
std::string RunCase(const Case& c, bool record, const Answer& answer) {
  c.table();
  testedKind = c.kind;
  testedSeen = false;
  recording = record;
  givenAnswer = answer;
  route = c.route;
  screen.clear();
  answerAt = 0;
  nextQuestionAt = std::string::npos;
  ConsoleScript script;
  script.sink = ToScreen;
  RunOnMemoryConsole(script, [&c] {
    ConSetAnswerSource(TestSource);
    c.run();
  });
  ConSetAnswerSource(nullptr);
  size_t end = nextQuestionAt == std::string::npos ? screen.size() : nextQuestionAt;
  return screen.substr(answerAt, end - answerAt);
}

TEST_P(LegalAnswersAgree, EveryOfferedAnswerIsAcceptedAndNoRefusalIsOffered) {
  const Case& c = GetParam();
  RunCase(c, true, Answer{});
  ASSERT_TRUE(testedSeen) << "the question was asked";
  AnswerList answers = offered;
  ASSERT_GT(answers.count, 0);
  for (int refused : c.refused) {
    EXPECT_FALSE(HasAnswer(answers, NumberAnswer(refused))) << "offers refused " << refused;
  }
  for (int i = 0; i < answers.count; ++i) {
    const Answer& answer = answers.items[i];
    std::string text(answer.text, answer.length);
    c.table();
    Snapshot before = Take();
    std::string after = RunCase(c, false, answer);
    EXPECT_TRUE(testedSeen);
    // 0 is how a blocker prompt is left, and the game writes its refusal line for it then.
    bool leaving = c.kind == QUESTION_BLOCKER && text == "0";
    for (const std::string& refusal : c.refusals) {
      if (leaving) break;
      EXPECT_EQ(after.find(refusal), std::string::npos) << "answer " << text << " was refused:\n"
                                                        << after;
    }
    if (c.moves && text != "0") {
      EXPECT_FALSE(Same(before, Take())) << "answer " << text;
    }
    EXPECT_TRUE(GameStateIsOk()) << GameStateFault();
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LegalAnswersAgree, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                           return param.param.name;
                         });

// The menu offers exactly the keys that do something here, and none the rules turn away.
TEST(LegalAnswers, MenuKeysFollowTheState) {
  struct Row {
    void (*table)();
    bool flag;
    int player;
    const char* keys;
  };
  const Row rows[] = {
      // Ann's MAIN 1: land, tapping, a creature, a spell, skills, attack, End Turn.
      {MainPhaseTable, true, 0, "0345678E"},
      // Bob in Ann's MAIN 1: no land, no sorcery speed, no attack; his land taps for mana.
      {MainPhaseTable, false, 1, "047E"},
      // Ann defending in BLOCK: blocks, and End Turn, which either player may press.
      {BlockPhaseTable, true, 0, "09E"},
  };
  for (const Row& row : rows) {
    row.table();
    AnswerList answers;
    LegalAnswers(Ask(QUESTION_MENU, row.player, row.flag), answers);
    std::string keys;
    for (int i = 0; i < answers.count; ++i) keys += answers.items[i].text[0];
    EXPECT_EQ(keys, row.keys) << "player " << row.player;
  }
}

}  // namespace
