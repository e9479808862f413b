// The legal answers of every kind of question, worked out from the state the way the operation
// that asks will judge them.
#include "solo/answers.h"

#include <cstring>

#include "core/decimal.h"
#include "core/game_state.h"
#include "play/casting.h"
#include "play/mana.h"

namespace {

constexpr int kManaSkillAbove = 10;  // tap codes above make mana; 1..9 free effects; <= 0 paid
constexpr int kNoSkillCode = 10;

// Which card each number names, for each player's numbers (each taken when first asked for),
// and whether the stack zone is empty.
int16_t cardOfNumber[2][kMaxNumber + 1];
bool numbersTaken[2];
bool stackZoneTaken;
bool stackZoneEmpty;

bool StackZoneIsEmpty() {
  if (!stackZoneTaken) {
    stackZoneEmpty = StackZoneEmpty();
    stackZoneTaken = true;
  }
  return stackZoneEmpty;
}

void Add(AnswerList& out, const Answer& answer) {
  if (out.count < kMaxAnswers) out.items[out.count++] = answer;
}

// The highest number a prompt of this flag accepts: the deck size of the flag's player.
int PromptNumbers(bool flag) {
  return DeckSize(flag ? 0 : 1);
}

bool MainPhase() {
  return currentPhase == PHASE_MAIN1 || currentPhase == PHASE_MAIN2;
}

bool Payable(int p, int c) {
  const PlayerRecord& r = players[p];
  return r.stats[c].totalCost <= r.manaTotal && CanPayCost(r.costs[c].mana, r.manaPool);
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
// look at its zone first, which turns most cards away at once.

// Card c answers "Cast Creature No#" with a cast.
bool CastsCreature(bool flag, int p, int c) {
  if (c == 0 || players[p].zone[c] != ZONE_HAND || !HasAttribute(p, c, ATTR_CREATURE))
    return false;
  if (!SorcerySpeed(flag) && !HasAttribute(p, c, ATTR_AS_INSTANT)) return false;
  return Payable(p, c);
}

// A sorcery or instant of p is cast when its numbers fit a row and, with a target, one of the
// offered sides has one.
bool SpellCanBeCast(bool flag, int p, int c) {
  SpellCasting casting = DescribeSpellCasting(p, c);
  if (!casting.fits) return false;
  if (casting.offers == 0) return true;
  for (int i = 0; i < casting.offers; ++i) {
    const SpellOffer& o = casting.offer[i];
    if (SomeTarget(o.side, o.side == p ? flag : !flag, o.zones, o.filter)) return true;
  }
  return false;
}

// Card c answers "Cast Spell No#" with a cast.
bool CastsSpell(bool flag, int p, int c) {
  if (c == 0 || players[p].zone[c] != ZONE_HAND) return false;
  bool artifact = HasAttribute(p, c, ATTR_ARTIFACT);
  if (!artifact && !HasAttribute(p, c, ATTR_SORCERY) && !HasAttribute(p, c, ATTR_INSTANT))
    return false;  // nothing this prompt casts
  bool anyTime = HasAttribute(p, c, ATTR_AS_INSTANT) || HasAttribute(p, c, ATTR_INSTANT);
  if (!SorcerySpeed(flag) && !anyTime) return false;
  if (!Payable(p, c)) return false;
  return artifact || SpellCanBeCast(flag, p, c);
}

// Card c answers "use skill No#" with a use that does something: mana, a skill on the
// stack, or a land tapped.
bool UsesSkill(bool flag, int p, int c) {
  const PlayerRecord& r = players[p];
  if (c == 0 || !InPlay(r.zone[c]) || r.tapped[c] != 0) return false;
  bool permanent = HasAttribute(p, c, ATTR_CREATURE) || HasAttribute(p, c, ATTR_ARTIFACT);
  if (permanent && !HasAttribute(p, c, ATTR_SICKNESS)) {
    const CardStats& s = r.stats[c];
    if (s.hasTapAbility <= 0 || s.tapAbilityCode == kNoSkillCode) return false;
    int code = s.tapAbilityCode;
    if (code > kManaSkillAbove) return true;
    if (code >= 1) {
      if (HasAttribute(p, c, ATTR_DRAW_AND_DISCARD)) return true;
      if (!HasAttribute(p, c, ATTR_POWER)) return false;
      const int8_t* cost = r.costs[c].mana;
      if (cost[MANA_GREEN] > 0) return SomeTarget(p, flag, TARGET_IN_PLAY, ATTR_CREATURE);
      if (cost[MANA_BLACK] > 0)
        return SomeTarget(Opponent(p), !flag, TARGET_IN_PLAY, ATTR_CREATURE);
      return false;
    }
    int colour = code / 10;
    if (colour < 0) colour = -colour;
    int amount = code % 10;
    if (amount < 0) amount = -amount;
    int8_t skillCost[kManaKinds] = {};
    skillCost[(colour >= COLOUR_WHITE && colour <= COLOUR_GREEN) ? colour : MANA_GENERIC] =
        static_cast<int8_t>(amount);
    return amount <= r.manaTotal && CanPayCost(skillCost, r.manaPool);
  }
  return HasAttribute(p, c, ATTR_LAND);
}

bool TapsLand(int p, int c) {
  const PlayerRecord& r = players[p];
  return c != 0 && r.zone[c] == ZONE_PLAY && r.tapped[c] == 0 && HasAttribute(p, c, ATTR_LAND);
}

bool PlaysLand(int p, int c) {
  return c != 0 && players[p].zone[c] == ZONE_HAND && HasAttribute(p, c, ATTR_LAND) &&
         LandPlayAllowed(p);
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
    if (BlockableBy(a, x, b, k)) return true;
  }
  return false;
}

// The menu of flag and p may offer an attack now, given a creature ready to attack: from
// UPKEEP to ATTACK the active player's first attack is allowed.
bool AttackAllowed(bool flag, int p) {
  bool ownFirstAttack = players[p].attackDeclared == 0 && activeIsPlayer0 == flag;
  return ownFirstAttack && currentPhase <= PHASE_ATTACK;
}

// The menu of b may offer a block now, given a creature that can block an attacker.
bool BlockAllowed(int b) {
  return players[Opponent(b)].attackDeclared != 0 && currentPhase == PHASE_BLOCK;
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
      attack = attack || (mayAttack && AttackerReady(p, c));
      block = block || (mayBlock && BlockerReady(p, c) && BlockerHasAttacker(p, c));
      if (c > DeckSize(p)) return;
      tap = tap || TapsLand(p, c);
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

void SpellTargetAnswers(const Question& q, AnswerList& out) {
  int16_t numbers[kMaxAnswers];
  int count = TargetNumbers(q.side, q.sideFlag, q.zones, q.filter, numbers, kMaxAnswers);
  for (int i = 0; i < count; ++i) Add(out, NumberAnswer(numbers[i]));
  // 0 is refused here, which moves on to the next side when there is one to move on to.
  bool nextHasTarget = q.nextSide >= 0 &&
                       SomeTarget(q.nextSide, q.nextSide == q.player ? q.flag : !q.flag, q.zones,
                                  q.nextFilter);
  if (count == 0 || nextHasTarget) Add(out, NumberAnswer(0));
}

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

Answer KeyAnswer(char key) {
  Answer answer{};
  answer.length = 1;
  answer.text[0] = key;
  return answer;
}

Answer NumberAnswer(int number) {
  char digits[kIntTextCapacity];
  Answer answer{};
  answer.length = static_cast<uint8_t>(FormatInt(number, digits));
  std::memcpy(answer.text, digits, answer.length);
  return answer;
}

Answer TextAnswer(const char* text) {
  Answer answer{};
  size_t length = std::strlen(text);
  if (length > kAnswerTextCapacity) length = kAnswerTextCapacity;
  std::memcpy(answer.text, text, length);
  answer.length = static_cast<uint8_t>(length);
  return answer;
}

bool SameAnswer(const Answer& a, const Answer& b) {
  return a.length == b.length && std::memcmp(a.text, b.text, a.length) == 0;
}

bool HasAnswer(const AnswerList& list, const Answer& answer) {
  for (int i = 0; i < list.count; ++i) {
    if (SameAnswer(list.items[i], answer)) return true;
  }
  return false;
}

int AnswerNumber(const Answer& answer) {
  bool negative = answer.length > 0 && answer.text[0] == '-';
  size_t sign = negative ? 1 : 0;
  uint64_t magnitude = 0;
  if (!ParseUnsigned(answer.text + sign, answer.length - sign, &magnitude)) return 0;
  return negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
}

// ---- Rules ---------------------------------------------------------------------------------

void TakeNumberTable() {
  numbersTaken[0] = numbersTaken[1] = false;
  stackZoneTaken = false;
}

int PromptCard(bool flag, int number) {
  int owner = flag ? 0 : 1;
  if (number < 1 || number > DeckSize(owner)) return 0;
  if (!numbersTaken[owner]) {
    TakeCardsByNumber(owner == 0, DeckSize(owner), cardOfNumber[owner]);
    numbersTaken[owner] = true;
  }
  return cardOfNumber[owner][number];
}

int CardByPromptNumber(bool flag, int p, int number) {
  // As ChosenCardOf: the card must also lie within p's deck.
  int c = PromptCard(flag, number);
  return c <= DeckSize(p) ? c : 0;
}

bool SorcerySpeed(bool flag) {
  return MainPhase() && activeIsPlayer0 == flag && StackZoneIsEmpty();
}

bool LandPlayAllowed(int p) {
  return players[p].landPlayed == 0 && MainPhase() && StackZoneIsEmpty();
}

bool AttackerReady(int p, int c) {
  const PlayerRecord& r = players[p];
  return c != 0 && r.zone[c] == ZONE_PLAY && HasAttribute(p, c, ATTR_CREATURE) &&
         r.tapped[c] == 0 && !HasAttribute(p, c, ATTR_SICKNESS);
}

bool BlockerReady(int b, int c) {
  const PlayerRecord& r = players[b];
  return c != 0 && (r.zone[c] == ZONE_PLAY || r.zone[c] == ZONE_BLOCK) &&
         HasAttribute(b, c, ATTR_CREATURE) && r.tapped[c] == 0;
}

bool BlockableBy(int a, int x, int b, int k) {
  if (x == 0 || players[a].zone[x] != ZONE_ATTACK || !HasAttribute(a, x, ATTR_CREATURE))
    return false;
  if (HasAttribute(a, x, ATTR_FLYING) && !HasAttribute(b, k, ATTR_FLYING)) return false;
  return !HasAttribute(a, x, ATTR_CANT_BE_BLOCKED);
}

bool TargetFits(int side, int c, uint8_t zones, int filter) {
  if (c == 0) return false;
  uint8_t zone = players[side].zone[c];
  bool inZones = ((zones & TARGET_IN_PLAY) != 0 && InPlay(zone)) ||
                 ((zones & TARGET_GRAVEYARD) != 0 && zone == ZONE_GRAVEYARD) ||
                 ((zones & TARGET_STACK) != 0 && zone == ZONE_STACK);
  return inZones && (filter == 0 || HasAttribute(side, c, filter));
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
  if (q.kind >= QUESTION_MENU && q.kind <= QUESTION_DISCARD) TakeNumberTable();
  bool f = q.flag;
  int p = q.player;
  switch (q.kind) {
    case QUESTION_NONE:
    case QUESTION_FILE_NAME:
    case QUESTION_KINDS:
      return;
    case QUESTION_TITLE:
    case QUESTION_KEEP_DECK:
    case QUESTION_SHUFFLE:
    case QUESTION_MULLIGAN:
    case QUESTION_PLAY_AGAIN:
      Add(out, KeyAnswer('Y'));
      Add(out, KeyAnswer('N'));
      return;
    case QUESTION_NEW_DECK:
      Add(out, KeyAnswer('Y'));  // anything but L makes a new deck
      return;
    case QUESTION_DECK_PLAYER:
      Add(out, KeyAnswer('1'));
      Add(out, KeyAnswer('2'));
      Add(out, KeyAnswer('Q'));
      return;
    case QUESTION_DECK_PAUSE:
    case QUESTION_LISTING_PAUSE:
      Add(out, KeyAnswer('n'));  // any key but Y goes on
      return;
    case QUESTION_NAME:
      Add(out, TextAnswer(p == 0 ? "Automaton" : "Computer"));
      return;
    case QUESTION_CONTINUE:
      Add(out, TextAnswer(""));
      return;
    case QUESTION_PLAN_SIZE:
      Add(out, NumberAnswer(0));
      Add(out, NumberAnswer(25));
      for (int size = 40; size <= kMaxCards; ++size) Add(out, NumberAnswer(size));
      return;
    case QUESTION_PLAN_COUNT:
      for (int count = 0; count <= q.number && count < kMaxAnswers; ++count)
        Add(out, NumberAnswer(count));
      return;
    case QUESTION_COLOUR_COUNT:
    case QUESTION_COLOUR_CODE:
      for (int n = 1; n <= COLOUR_GREEN; ++n) Add(out, NumberAnswer(n));
      return;
    case QUESTION_MENU:
      MenuAnswers(q, out);
      return;
    case QUESTION_PLAY_LAND:
      NumbersThat(out, f, [&](int c) { return PlaysLand(p, WithinDeck(p, c)); }, false);
      break;
    case QUESTION_TAP_LAND:
      NumbersThat(out, f, [&](int c) { return TapsLand(p, WithinDeck(p, c)); }, true);
      return;
    case QUESTION_CAST_CREATURE:
      NumbersThat(out, f, [&](int c) { return CastsCreature(f, p, WithinDeck(p, c)); }, true);
      return;
    case QUESTION_CAST_SPELL:
      NumbersThat(out, f, [&](int c) { return CastsSpell(f, p, WithinDeck(p, c)); }, true);
      return;
    case QUESTION_USE_SKILL:
      NumbersThat(out, f, [&](int c) { return UsesSkill(f, p, WithinDeck(p, c)); }, true);
      return;
    case QUESTION_SPELL_TARGET:
      SpellTargetAnswers(q, out);
      return;
    case QUESTION_SKILL_TARGET:
      NumbersThat(
          out, q.sideFlag,
          [&](int c) {
            return TargetFits(q.side, WithinDeck(q.side, c), TARGET_IN_PLAY, ATTR_CREATURE);
          },
          false);
      break;
    case QUESTION_ATTACKER:
      NumbersThat(out, f, [&](int c) { return AttackerReady(p, c); }, true);
      return;
    case QUESTION_BLOCKER:
      NumbersThat(
          out, f,
          [&](int k) { return BlockerReady(p, k) && BlockerHasAttacker(p, k); },
          true);
      return;
    case QUESTION_BLOCKED:
      NumbersThat(
          out, q.sideFlag,
          [&](int x) { return BlockableBy(q.side, x, p, q.card); },
          false);
      break;
    case QUESTION_FIRST_BLOCKER:
      NumbersThat(
          out, q.sideFlag,
          [&](int y) {
            return y != 0 && players[q.side].zone[y] == ZONE_BLOCK &&
                   HasAttribute(q.side, y, ATTR_CREATURE) &&
                   players[q.side].stats[y].target == q.number;
          },
          false);
      break;
    case QUESTION_DISCARD:
      NumbersThat(
          out, f,
          [&](int c) {
            return c != 0 && players[p].zone[c] == ZONE_HAND;
          },
          false);
      break;
  }
  // Every answer here is refused: 0 leaves the question.
  if (out.count == 0) Add(out, NumberAnswer(0));
}
