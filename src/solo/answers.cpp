// The legal answers of every kind of question, worked out from the state by asking the rules
// the operation that asks will judge them by.
#include "solo/answers.h"

#include <cstring>

#include "core/decimal.h"
#include "core/game_state.h"
#include "rules/rules.h"

namespace {

void Add(AnswerList& out, const Answer& answer) {
  if (out.count < kMaxAnswers) out.items[out.count++] = answer;
}

// The highest number a prompt of this flag accepts: the deck size of the flag's player.
int PromptNumbers(bool flag) {
  return DeckSize(flag ? 0 : 1);
}

// The flag the numbers of side's cards are looked up with at a prompt of p with flag.
bool SideFlag(int side, int p, bool flag) {
  return side == p ? flag : !flag;
}

// Whether some card that a number 1..the prompt's range finds passes test(c). The cards are
// met in any order, which does not change the answer, so no number table is needed.
template <typename Test>
bool AnyPromptCard(bool flag, Test test) {
  bool any = false;
  ForEachFoundCard(flag, PromptNumbers(flag), [&](int, int c) { any = any || test(c); });
  return any;
}

bool SomeTarget(int side, bool sideFlag, uint8_t zones, int filter) {
  // As CardByPromptNumber: the card must also lie within side's deck.
  return AnyPromptCard(sideFlag, [&](int c) {
    return c <= DeckSize(side) && TargetFits(side, c, zones, filter);
  });
}

// The tests of the menu's card prompts take the card a typed number names (0 for none) and
// ask the rules the prompt asks, in an order that turns most cards away at once.

bool PlaysLand(int p, int c) {
  return PlayableLand(p, c) && LandPlayAllowed(p);
}

// Card c answers "Cast Creature No#" with a cast.
bool CastsCreature(bool flag, int p, int c) {
  return CastableCreature(p, c) && CreatureTimingAllows(flag, p, c);
}

// A sorcery or instant of p is cast when its numbers fit a row and, with a target, one of the
// offered sides has one.
bool SpellCanBeCast(bool flag, int p, int c) {
  SpellCasting casting = DescribeSpellCasting(p, c);
  if (!casting.fits) return false;
  if (casting.offers == 0) return true;
  for (int i = 0; i < casting.offers; ++i) {
    const SpellOffer& o = casting.offer[i];
    if (SomeTarget(o.side, SideFlag(o.side, p, flag), o.zones, o.filter)) return true;
  }
  return false;
}

// Card c answers "Cast Spell No#" with a cast: an artifact, or a sorcery or instant that finds
// its target.
bool CastsSpell(bool flag, int p, int c) {
  if (CastableArtifact(p, c)) return SpellTimingAllows(flag, p, c);
  return CastableSorceryOrInstant(p, c) && SpellTimingAllows(flag, p, c) &&
         SpellCanBeCast(flag, p, c);
}

// Card c answers "use skill No#" with a use that does something: mana, a skill on the
// stack, or a land tapped.
bool UsesSkill(bool flag, int p, int c) {
  if (!SkillReady(p, c)) return LandTapsAsSkill(p, c);
  TapCode tap = TapSkillOf(p, c);
  switch (tap.skill) {
    case TAP_NOTHING:
      return false;
    case TAP_MANA:
      return true;
    case TAP_FREE: {
      if (HasAttribute(p, c, ATTR_DRAW_AND_DISCARD)) return true;
      if (!HasAttribute(p, c, ATTR_POWER)) return false;
      int side = PowerSkillSide(p, c);
      return side >= 0 && SomeTarget(side, SideFlag(side, p, flag), TARGET_IN_PLAY, ATTR_CREATURE);
    }
    case TAP_PAID:
      return PaidSkillPayable(p, tap);
  }
  return false;
}

// The numbers 1..127 a walk over the cards has marked, as two words of bits.
struct NumberSet {
  uint64_t bits[2];
};

void Mark(NumberSet& set, int n) {
  set.bits[n >> 6] |= uint64_t{1} << (n & 63);
}

// The numbers 1..the prompt's range whose card passes test(c), in one walk over the cards the
// numbers find: a number that finds no card would be tested with no card, which every test
// turns away.
template <typename Test>
NumberSet NumbersPassing(bool flag, Test test) {
  NumberSet set{};
  ForEachFoundCard(flag, PromptNumbers(flag), [&](int n, int c) {
    if (test(c)) Mark(set, n);
  });
  return set;
}

// Adds the numbers of set in increasing order.
void AddNumbers(AnswerList& out, const NumberSet& set) {
  for (int word = 0; word < 2; ++word) {
    for (uint64_t rest = set.bits[word]; rest != 0; rest &= rest - 1)
      Add(out, NumberAnswer(word * 64 + __builtin_ctzll(rest)));
  }
}

// The card test sees at a prompt that takes only cards within p's deck (as CardByPromptNumber).
inline int WithinDeck(int p, int c) {
  return c <= DeckSize(p) ? c : 0;
}

// Every number 1..the prompt's range whose card passes test, then 0 when zeroToo.
template <typename Test>
void NumbersThat(AnswerList& out, bool flag, Test test, bool zeroToo) {
  AddNumbers(out, NumbersPassing(flag, test));
  if (zeroToo) Add(out, NumberAnswer(0));
}

// Blocker k of b may block one of the other player's attackers.
bool BlockerHasAttacker(int b, int k) {
  int a = Opponent(b);
  for (int x = 1; x <= DeckSize(a); ++x) {
    if (MayBeBlockedBy(a, x, b, k)) return true;
  }
  return false;
}

// The menu of flag and p offers an attack from UPKEEP to ATTACK only: the rules would also take
// a first attack later in the turn, but no combat follows it then.
bool AttackAllowed(bool flag, int p) {
  return currentPhase <= PHASE_ATTACK && AttackDeclarable(flag, p);
}

// The menu of b offers a block in BLOCK, the one phase of the defence that opens a menu.
bool BlockAllowed(int b) {
  return currentPhase == PHASE_BLOCK && BlockDeclarable(b);
}

// ---- One function for each kind of question --------------------------------------------------

void YesOrNo(const Question&, AnswerList& out) {
  Add(out, KeyAnswer('Y'));
  Add(out, KeyAnswer('N'));
}

void NewDeckAnswers(const Question&, AnswerList& out) {
  Add(out, KeyAnswer('Y'));  // anything but L makes a new deck
}

void DeckPlayerAnswers(const Question&, AnswerList& out) {
  Add(out, KeyAnswer('1'));
  Add(out, KeyAnswer('2'));
  Add(out, KeyAnswer('Q'));
}

void PauseAnswers(const Question&, AnswerList& out) {
  Add(out, KeyAnswer('n'));  // any key but Y goes on
}

void NameAnswers(const Question& q, AnswerList& out) {
  Add(out, TextAnswer(q.player == 0 ? "Automaton" : "Computer"));
}

void ContinueAnswers(const Question&, AnswerList& out) {
  Add(out, TextAnswer(""));
}

void PlanSizeAnswers(const Question&, AnswerList& out) {
  Add(out, NumberAnswer(0));
  Add(out, NumberAnswer(25));
  for (int size = 40; size <= kMaxCards; ++size) Add(out, NumberAnswer(size));
}

void PlanCountAnswers(const Question& q, AnswerList& out) {
  for (int count = 0; count <= q.number && count < kMaxAnswers; ++count)
    Add(out, NumberAnswer(count));
}

void ColourAnswers(const Question&, AnswerList& out) {
  for (int n = 1; n <= COLOUR_GREEN; ++n) Add(out, NumberAnswer(n));
}

void MenuAnswers(const Question& q, AnswerList& out) {
  bool f = q.flag;
  int p = q.player;
  Add(out, KeyAnswer('0'));
  // Keys 3 to 9 in one walk over the cards the prompt's numbers find.
  bool mayAttack = AttackAllowed(f, p), mayBlock = BlockAllowed(p);
  bool land = false, tap = false, creature = false, spell = false, skill = false;
  bool attack = false, block = false;
  ForEachFoundCard(f, PromptNumbers(f), [&](int, int c) {
    uint8_t zone = players[p].zone[c];
    if (InPlay(zone)) {
      // The attack and block prompts take any card found (as PromptCard), the others only
      // those within p's deck (as CardByPromptNumber).
      attack = attack || (mayAttack && MayAttack(p, c));
      block = block || (mayBlock && MayBlock(p, c) && BlockerHasAttacker(p, c));
      if (c > DeckSize(p)) return;
      tap = tap || TappableLand(p, c);
      skill = skill || UsesSkill(f, p, c);
    } else if (zone == ZONE_HAND && c <= DeckSize(p)) {
      land = land || PlaysLand(p, c);
      creature = creature || CastsCreature(f, p, c);
      spell = spell || CastsSpell(f, p, c);
    }
  });
  if (land) Add(out, KeyAnswer('3'));
  if (tap) Add(out, KeyAnswer('4'));
  if (creature) Add(out, KeyAnswer('5'));
  if (spell) Add(out, KeyAnswer('6'));
  if (skill) Add(out, KeyAnswer('7'));
  if (attack) Add(out, KeyAnswer('8'));
  if (block) Add(out, KeyAnswer('9'));
  if (currentPhase >= PHASE_MAIN1 && currentPhase <= PHASE_MAIN2) Add(out, KeyAnswer('E'));
  if (SpellStack[0].cardNumber > 0) {
    Add(out, KeyAnswer('S'));
    Add(out, KeyAnswer('T'));
  }
}

void PlayLandAnswers(const Question& q, AnswerList& out) {
  NumbersThat(out, q.flag, [&](int c) { return PlaysLand(q.player, WithinDeck(q.player, c)); },
              false);
}

void TapLandAnswers(const Question& q, AnswerList& out) {
  NumbersThat(out, q.flag, [&](int c) { return TappableLand(q.player, WithinDeck(q.player, c)); },
              true);
}

void CastCreatureAnswers(const Question& q, AnswerList& out) {
  int p = q.player;
  NumbersThat(out, q.flag, [&](int c) { return CastsCreature(q.flag, p, WithinDeck(p, c)); },
              true);
}

void CastSpellAnswers(const Question& q, AnswerList& out) {
  int p = q.player;
  NumbersThat(out, q.flag, [&](int c) { return CastsSpell(q.flag, p, WithinDeck(p, c)); }, true);
}

void UseSkillAnswers(const Question& q, AnswerList& out) {
  int p = q.player;
  NumbersThat(out, q.flag, [&](int c) { return UsesSkill(q.flag, p, WithinDeck(p, c)); }, true);
}

void SpellTargetAnswers(const Question& q, AnswerList& out) {
  int16_t numbers[kMaxAnswers];
  int count = TargetNumbers(q.side, q.sideFlag, q.zones, q.filter, numbers, kMaxAnswers);
  for (int i = 0; i < count; ++i) Add(out, NumberAnswer(numbers[i]));
  // 0 is refused here, which moves on to the next side when there is one to move on to.
  bool nextHasTarget =
      q.nextSide >= 0 &&
      SomeTarget(q.nextSide, SideFlag(q.nextSide, q.player, q.flag), q.zones, q.nextFilter);
  if (count == 0 || nextHasTarget) Add(out, NumberAnswer(0));
}

void SkillTargetAnswers(const Question& q, AnswerList& out) {
  NumbersThat(
      out, q.sideFlag, [&](int c) { return SkillTargetFits(q.side, WithinDeck(q.side, c)); },
      false);
}

void AttackerAnswers(const Question& q, AnswerList& out) {
  NumbersThat(out, q.flag, [&](int c) { return MayAttack(q.player, c); }, true);
}

void BlockerAnswers(const Question& q, AnswerList& out) {
  int b = q.player;
  NumbersThat(out, q.flag, [&](int k) { return MayBlock(b, k) && BlockerHasAttacker(b, k); },
              true);
}

void BlockedAnswers(const Question& q, AnswerList& out) {
  NumbersThat(out, q.sideFlag, [&](int x) { return MayBeBlockedBy(q.side, x, q.player, q.card); },
              false);
}

void FirstBlockerAnswers(const Question& q, AnswerList& out) {
  NumbersThat(out, q.sideFlag, [&](int y) { return FirstBlockerFits(q.side, y, q.number); },
              false);
}

void DiscardAnswers(const Question& q, AnswerList& out) {
  int p = q.player;
  NumbersThat(out, q.flag, [&](int c) { return c != 0 && players[p].zone[c] == ZONE_HAND; },
              false);
}

// How each kind of question is answered. A card prompt that may find every answer refused
// (cardPrompt) is then left with 0.
struct AnswerKind {
  void (*answers)(const Question& q, AnswerList& out);  // null: no answers
  bool cardPrompt;
};

constexpr AnswerKind kAnswerKinds[QUESTION_KINDS] = {
    /* NONE */ {nullptr, false},
    /* TITLE */ {YesOrNo, false},
    /* NAME */ {NameAnswers, false},
    /* NEW_DECK */ {NewDeckAnswers, false},
    /* PLAN_SIZE */ {PlanSizeAnswers, false},
    /* PLAN_COUNT */ {PlanCountAnswers, false},
    /* COLOUR_COUNT */ {ColourAnswers, false},
    /* COLOUR_CODE */ {ColourAnswers, false},
    /* KEEP_DECK */ {YesOrNo, false},
    /* DECK_PLAYER */ {DeckPlayerAnswers, false},
    /* FILE_NAME */ {nullptr, false},
    /* DECK_PAUSE */ {PauseAnswers, false},
    /* SHUFFLE */ {YesOrNo, false},
    /* MULLIGAN */ {YesOrNo, false},
    /* MENU */ {MenuAnswers, false},
    /* PLAY_LAND */ {PlayLandAnswers, true},
    /* TAP_LAND */ {TapLandAnswers, false},
    /* CAST_CREATURE */ {CastCreatureAnswers, false},
    /* CAST_SPELL */ {CastSpellAnswers, false},
    /* SPELL_TARGET */ {SpellTargetAnswers, false},
    /* USE_SKILL */ {UseSkillAnswers, false},
    /* SKILL_TARGET */ {SkillTargetAnswers, true},
    /* ATTACKER */ {AttackerAnswers, false},
    /* BLOCKER */ {BlockerAnswers, false},
    /* BLOCKED */ {BlockedAnswers, true},
    /* FIRST_BLOCKER */ {FirstBlockerAnswers, true},
    /* DISCARD */ {DiscardAnswers, true},
    /* LISTING_PAUSE */ {PauseAnswers, false},
    /* CONTINUE */ {ContinueAnswers, false},
    /* PLAY_AGAIN */ {YesOrNo, false},
};

}  // namespace

// ---- Answers -------------------------------------------------------------------------------

bool IsLineQuestion(QuestionKind kind) {
  switch (kind) {
    case QUESTION_NAME:
    case QUESTION_PLAN_SIZE:
    case QUESTION_PLAN_COUNT:
    case QUESTION_COLOUR_COUNT:
    case QUESTION_COLOUR_CODE:
    case QUESTION_FILE_NAME:
    case QUESTION_PLAY_LAND:
    case QUESTION_TAP_LAND:
    case QUESTION_CAST_CREATURE:
    case QUESTION_CAST_SPELL:
    case QUESTION_SPELL_TARGET:
    case QUESTION_USE_SKILL:
    case QUESTION_SKILL_TARGET:
    case QUESTION_ATTACKER:
    case QUESTION_BLOCKER:
    case QUESTION_BLOCKED:
    case QUESTION_FIRST_BLOCKER:
    case QUESTION_DISCARD:
    case QUESTION_CONTINUE:
      return true;
    default:
      return false;
  }
}

Answer TextAnswer(const char* text) {
  Answer answer{};
  size_t length = std::strlen(text);
  if (length > kAnswerTextCapacity) length = kAnswerTextCapacity;
  std::memcpy(answer.text, text, length);
  answer.length = static_cast<uint8_t>(length);
  return answer;
}

int AnswerNumber(const Answer& answer) {
  bool negative = answer.length > 0 && answer.text[0] == '-';
  size_t sign = negative ? 1 : 0;
  uint64_t magnitude = 0;
  if (!ParseUnsigned(answer.text + sign, answer.length - sign, &magnitude)) return 0;
  return negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
}

// ---- Rules ---------------------------------------------------------------------------------

int PromptCard(bool flag, int number) {
  return FindChosenCard(flag, static_cast<int16_t>(number));
}

int CardByPromptNumber(bool flag, int p, int number) {
  // As ChosenCardOf: the card must also lie within p's deck.
  int c = PromptCard(flag, number);
  return c <= DeckSize(p) ? c : 0;
}

int TargetNumbers(int side, bool sideFlag, uint8_t zones, int filter, int16_t* out, int capacity) {
  NumberSet set = NumbersPassing(
      sideFlag, [&](int c) { return TargetFits(side, WithinDeck(side, c), zones, filter); });
  int count = 0;
  for (int word = 0; word < 2; ++word) {
    for (uint64_t rest = set.bits[word]; rest != 0 && count < capacity; rest &= rest - 1)
      out[count++] = static_cast<int16_t>(word * 64 + __builtin_ctzll(rest));
  }
  return count;
}

void LegalAnswers(const Question& q, AnswerList& out) {
  out.count = 0;
  if (q.kind >= QUESTION_KINDS) return;
  const AnswerKind& kind = kAnswerKinds[q.kind];
  if (kind.answers == nullptr) return;
  kind.answers(q, out);
  // Every answer here is refused: 0 leaves the question.
  if (kind.cardPrompt && out.count == 0) Add(out, NumberAnswer(0));
}
