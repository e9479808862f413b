// The legal answers of every kind of question, worked out from the state by asking the rules
// the operation that asks will judge them by.
#include "solo/answers.h"

#include <cassert>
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

// The card test sees at a prompt that takes only cards within p's deck (as CardByPromptNumber).
inline int WithinDeck(int p, int c) {
  return c <= DeckSize(p) ? c : 0;
}

// The numbers 1..127 a walk over the cards has marked, as two words of bits.
struct NumberSet {
  uint64_t bits[2];
};

NumberSet TargetNumberSet(int side, bool sideFlag, uint8_t zones, int filter);
bool Empty(const NumberSet& set);

bool SomeTarget(int side, bool sideFlag, uint8_t zones, int filter) {
  return !Empty(TargetNumberSet(side, sideFlag, zones, filter));
}

// The tests of the menu's card prompts take the card a typed number names (0 for none) and
// ask the rules the prompt asks, in an order that turns most cards away at once.

inline bool PlaysLand(int p, int c) {
  return PlayableLand(p, c) && LandPlayAllowed(p);
}

// Card c answers "Cast Creature No#" with a cast.
inline bool CastsCreature(bool flag, int p, int c) {
  return CastableCreature(p, c) && CreatureTimingAllows(flag, p, c);
}

// The costly, rarely reached parts of the card tests below are kept out of line, so that the
// cheap checks that turn most cards away are inlined into the walks over the cards, where the
// card's zone is already known and its loads are shared between the tests.

// A sorcery or instant of p is cast when its numbers fit a row and, with a target, one of the
// offered sides has one.
[[gnu::noinline]] bool SpellCanBeCast(bool flag, int p, int c) {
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
inline bool CastsSpell(bool flag, int p, int c) {
  if (CastableArtifact(p, c)) return SpellTimingAllows(flag, p, c);
  return CastableSorceryOrInstant(p, c) && SpellTimingAllows(flag, p, c) &&
         SpellCanBeCast(flag, p, c);
}

// A ready permanent's free skill does something: draw and discard, or power with a target.
[[gnu::noinline]] bool FreeSkillDoesSomething(bool flag, int p, int c) {
  if (HasAttribute(p, c, ATTR_DRAW_AND_DISCARD)) return true;
  if (!HasAttribute(p, c, ATTR_POWER)) return false;
  int side = PowerSkillSide(p, c);
  return side >= 0 && SomeTarget(side, SideFlag(side, p, flag), TARGET_IN_PLAY, ATTR_CREATURE);
}

// Card c answers "use skill No#" with a use that does something: mana, a skill on the
// stack, or a land tapped.
inline bool UsesSkill(bool flag, int p, int c) {
  if (!SkillReady(p, c)) return LandTapsAsSkill(p, c);
  TapCode tap = TapSkillOf(p, c);
  switch (tap.skill) {
    case TAP_NOTHING:
      return false;
    case TAP_MANA:
      return true;
    case TAP_FREE:
      return FreeSkillDoesSomething(flag, p, c);
    case TAP_PAID:
      return PaidSkillPayable(p, tap);
  }
  return false;
}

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

bool Empty(const NumberSet& set) {
  return (set.bits[0] | set.bits[1]) == 0;
}

// The numbers of side's cards (looked up with sideFlag) that may be the target of a spell taking
// it from zones (TargetZoneBits) with filter. A target lies in the zones it is taken from, so
// where those are one kind only the cards found there are tried (the checked build tries all).
NumberSet TargetNumberSet(int side, bool sideFlag, uint8_t zones, int filter) {
  // As CardByPromptNumber: the card must also lie within side's deck.
  auto fits = [&](int c) { return TargetFits(side, WithinDeck(side, c), zones, filter); };
  int size = PromptNumbers(sideFlag);
  CardSet candidates;
  if (zones == TARGET_IN_PLAY) {
    CardSet hand;
    FoundHandAndPlay(sideFlag, size, side, hand, candidates);
  } else if (zones == TARGET_GRAVEYARD) {
    candidates = FoundCardsInZone(sideFlag, size, side, ZONE_GRAVEYARD);
  } else if (zones == TARGET_STACK) {
    candidates = FoundCardsInZone(sideFlag, size, side, ZONE_STACK);
  } else {
    return NumbersPassing(sideFlag, fits);
  }
  const PlayerRecord& numbered = players[sideFlag ? 0 : 1];
  NumberSet set{};
  ForEachCardIn(candidates, [&](int c) {
    if (fits(c)) Mark(set, numbered.stats[c].number);
  });
#ifdef VELLUMAR_CHECKED
  NumberSet everyCard = NumbersPassing(sideFlag, fits);
  assert(set.bits[0] == everyCard.bits[0] && set.bits[1] == everyCard.bits[1]);
#endif
  return set;
}

// Adds the numbers of set in increasing order.
void AddNumbers(AnswerList& out, const NumberSet& set) {
  for (int word = 0; word < 2; ++word) {
    for (uint64_t rest = set.bits[word]; rest != 0; rest &= rest - 1)
      Add(out, NumberAnswer(word * 64 + __builtin_ctzll(rest)));
  }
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

// The menu keys 3 to 9, as bits 3..9 of a mask.
constexpr unsigned kCardKeys = 0x3F8;

unsigned KeyBit(char key) {
  return 1u << (key - '0');
}

// The keys among wanted (bits 3..9) that the menu of q offers, from the cards the prompt's
// numbers find in p's hand and in play (no key's card lies anywhere else); a key not wanted is
// not worked out. The whole menu wants them all. Whether some card passes does not depend on
// the order the cards are tried in.
template <bool kAll>
unsigned MenuCardKeys(const Question& q, unsigned wantedKeys) {
  unsigned wanted = kAll ? kCardKeys : wantedKeys;
  bool f = q.flag;
  int p = q.player;
  bool mayAttack = (wanted & KeyBit('8')) != 0 && AttackAllowed(f, p);
  bool mayBlock = (wanted & KeyBit('9')) != 0 && BlockAllowed(p);
  bool land = (wanted & KeyBit('3')) == 0, tap = (wanted & KeyBit('4')) == 0;
  bool creature = (wanted & KeyBit('5')) == 0, spell = (wanted & KeyBit('6')) == 0;
  bool skill = (wanted & KeyBit('7')) == 0;
  bool attack = !mayAttack, block = !mayBlock;
  // Whether a land may be played does not depend on the card: when none may, no land in the
  // hand is tried (as a refused attack, it is started as found and taken away below).
  bool landRefused = !land && !LandPlayAllowed(p);
  if (landRefused) land = true;
  bool handKeys = !(land && creature && spell);
  bool playKeys = !(tap && skill && attack && block);
  CardSet hand, inPlay;
  FoundHandAndPlay(f, PromptNumbers(f), p, hand, inPlay);
  if (!handKeys) hand = CardSet{{0, 0}};
  if (!playKeys) inPlay = CardSet{{0, 0}};
  int deckSize = DeckSize(p);  // the tests change nothing
  ForEachCardIn(inPlay, [&](int c) {
    // The attack and block prompts take any card found (as PromptCard), the others only
    // those within p's deck (as CardByPromptNumber).
    attack = attack || MayAttack(p, c);
    block = block || (MayBlock(p, c) && BlockerHasAttacker(p, c));
    if (c > deckSize) return;
    tap = tap || TappableLand(p, c);
    skill = skill || UsesSkill(f, p, c);
  });
  ForEachCardIn(hand, [&](int c) {
    if (c > deckSize) return;
    land = land || PlayableLand(p, c);  // a land may be played now, as found above
    // Every cast, a creature's, an artifact's or a spell's, needs the pool to pay the card: one
    // test of the pool turns a card away for both keys.
    if ((creature && spell) || !Affordable(p, c)) return;
    creature = creature || CastsCreature(f, p, c);
    spell = spell || CastsSpell(f, p, c);
  });
  // A key not wanted (or whose move the phase refuses) was started as found, so that its tests
  // are skipped; the mask below takes the wanted ones, and a refused attack or block again.
  if (!mayAttack) attack = false;
  if (!mayBlock) block = false;
  if (landRefused) land = false;
  unsigned keys = (land ? KeyBit('3') : 0) | (tap ? KeyBit('4') : 0) |
                  (creature ? KeyBit('5') : 0) | (spell ? KeyBit('6') : 0) |
                  (skill ? KeyBit('7') : 0) | (attack ? KeyBit('8') : 0) |
                  (block ? KeyBit('9') : 0);
  return keys & wanted;
}

// The menu offers E in the main phases and combat between them.
bool EndPhaseOffered() {
  return currentPhase >= PHASE_MAIN1 && currentPhase <= PHASE_MAIN2;
}

// The menu offers S and T while an entry waits on the stack.
bool StackKeysOffered() {
  return SpellStack[0].cardNumber > 0;
}

void MenuAnswers(const Question& q, AnswerList& out) {
  Add(out, KeyAnswer('0'));
  unsigned keys = MenuCardKeys<true>(q, kCardKeys);
  for (unsigned rest = keys; rest != 0; rest &= rest - 1)  // in key order
    Add(out, KeyAnswer(static_cast<char>('0' + __builtin_ctz(rest))));
  if (EndPhaseOffered()) Add(out, KeyAnswer('E'));
  if (StackKeysOffered()) {
    Add(out, KeyAnswer('S'));
    Add(out, KeyAnswer('T'));
  }
}

// Whether the menu of q offers the key answer a, working out that key alone.
bool MenuKeyOffered(const Question& q, const Answer& a) {
  if (a.length != 1) return false;
  char key = a.text[0];
  if (key == '0') return true;
  if (key >= '3' && key <= '9') return MenuCardKeys<false>(q, KeyBit(key)) != 0;
  if (key == 'E') return EndPhaseOffered();
  if (key == 'S' || key == 'T') return StackKeysOffered();
  return false;
}

// ---- The number prompts: one test of the card a number finds --------------------------------
// Each prompt that lists the numbers whose card passes a test, from 1 up, then 0 when zeroToo;
// with zeroToo false 0 is given only when no number passes (a card prompt). Side prompts find
// the numbers with the question's sideFlag, the others with its flag.

bool PlayLandPasses(const Question& q, int c) {
  return PlaysLand(q.player, WithinDeck(q.player, c));
}
bool TapLandPasses(const Question& q, int c) {
  return TappableLand(q.player, WithinDeck(q.player, c));
}
bool CastCreaturePasses(const Question& q, int c) {
  return CastsCreature(q.flag, q.player, WithinDeck(q.player, c));
}
bool CastSpellPasses(const Question& q, int c) {
  return CastsSpell(q.flag, q.player, WithinDeck(q.player, c));
}
bool UseSkillPasses(const Question& q, int c) {
  return UsesSkill(q.flag, q.player, WithinDeck(q.player, c));
}
bool SkillTargetPasses(const Question& q, int c) {
  return SkillTargetFits(q.side, WithinDeck(q.side, c));
}
bool AttackerPasses(const Question& q, int c) {
  return MayAttack(q.player, c);
}
bool BlockerPasses(const Question& q, int k) {
  return MayBlock(q.player, k) && BlockerHasAttacker(q.player, k);
}
bool BlockedPasses(const Question& q, int x) {
  return MayBeBlockedBy(q.side, x, q.player, q.card);
}
bool FirstBlockerPasses(const Question& q, int y) {
  return FirstBlockerFits(q.side, y, q.number);
}
bool DiscardPasses(const Question& q, int c) {
  return c != 0 && players[q.player].zone[c] == ZONE_HAND;
}

// Where the cards a prompt's test can pass lie among the asked player's cards: anywhere, in
// the hand, or in play (each test below turns away every card elsewhere, as the checked build
// confirms), so that the others need not be tried one by one.
enum CardPlace : uint8_t { PLACE_ANY, PLACE_HAND, PLACE_IN_PLAY };

template <bool (*Passes)(const Question&, int), bool kSideNumbers, bool kZeroToo, CardPlace kPlace>
void NumberPromptAnswers(const Question& q, AnswerList& out) {
  bool flag = kSideNumbers ? q.sideFlag : q.flag;
  auto passes = [&](int c) { return Passes(q, c); };
  if (kPlace == PLACE_ANY) {
    NumbersThat(out, flag, passes, kZeroToo);
    return;
  }
  CardSet hand, inPlay;
  FoundHandAndPlay(flag, PromptNumbers(flag), q.player, hand, inPlay);
  const PlayerRecord& numbered = players[flag ? 0 : 1];
  NumberSet set{};
  ForEachCardIn(kPlace == PLACE_HAND ? hand : inPlay, [&](int c) {
    if (passes(c)) Mark(set, numbered.stats[c].number);
  });
#ifdef VELLUMAR_CHECKED
  NumberSet everyCard = NumbersPassing(flag, passes);
  assert(set.bits[0] == everyCard.bits[0] && set.bits[1] == everyCard.bits[1]);
#endif
  AddNumbers(out, set);
  if (kZeroToo) Add(out, NumberAnswer(0));
}

// Whether the prompt lists answer a, testing the one card its number finds.
template <bool (*Passes)(const Question&, int), bool kSideNumbers, bool kZeroToo>
bool NumberPromptOffers(const Question& q, const Answer& a) {
  bool flag = kSideNumbers ? q.sideFlag : q.flag;
  int n = AnswerNumber(a);
  if (!SameAnswer(a, NumberAnswer(n))) return false;  // only a number's own text is listed
  if (n == 0) {
    if (kZeroToo) return true;
    return !AnyPromptCard(flag, [&](int c) { return Passes(q, c); });
  }
  int size = PromptNumbers(flag);
  if (n < 1 || n > size || n > kMaxNumber) return false;
  int c = FindChosenCard(flag, static_cast<int16_t>(n));
  return c != 0 && Passes(q, c);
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

// How each kind of question is answered, and whether one answer is offered (null: by the list).
// A card prompt that may find every answer refused (cardPrompt) is then left with 0.
struct AnswerKind {
  void (*answers)(const Question& q, AnswerList& out);  // null: no answers
  bool (*offers)(const Question& q, const Answer& a);
  bool cardPrompt;
};

#define NUMBER_PROMPT(test, side, zeroToo, place) \
  NumberPromptAnswers<test, side, zeroToo, place>, NumberPromptOffers<test, side, zeroToo>

constexpr AnswerKind kAnswerKinds[QUESTION_KINDS] = {
    /* NONE */ {nullptr, nullptr, false},
    /* TITLE */ {YesOrNo, nullptr, false},
    /* NAME */ {NameAnswers, nullptr, false},
    /* NEW_DECK */ {NewDeckAnswers, nullptr, false},
    /* PLAN_SIZE */ {PlanSizeAnswers, nullptr, false},
    /* PLAN_COUNT */ {PlanCountAnswers, nullptr, false},
    /* COLOUR_COUNT */ {ColourAnswers, nullptr, false},
    /* COLOUR_CODE */ {ColourAnswers, nullptr, false},
    /* KEEP_DECK */ {YesOrNo, nullptr, false},
    /* DECK_PLAYER */ {DeckPlayerAnswers, nullptr, false},
    /* FILE_NAME */ {nullptr, nullptr, false},
    /* DECK_PAUSE */ {PauseAnswers, nullptr, false},
    /* SHUFFLE */ {YesOrNo, nullptr, false},
    /* MULLIGAN */ {YesOrNo, nullptr, false},
    /* MENU */ {MenuAnswers, MenuKeyOffered, false},
    /* PLAY_LAND */ {NUMBER_PROMPT(PlayLandPasses, false, false, PLACE_HAND), true},
    /* TAP_LAND */ {NUMBER_PROMPT(TapLandPasses, false, true, PLACE_IN_PLAY), false},
    /* CAST_CREATURE */ {NUMBER_PROMPT(CastCreaturePasses, false, true, PLACE_HAND), false},
    /* CAST_SPELL */ {NUMBER_PROMPT(CastSpellPasses, false, true, PLACE_HAND), false},
    /* SPELL_TARGET */ {SpellTargetAnswers, nullptr, false},
    /* USE_SKILL */ {NUMBER_PROMPT(UseSkillPasses, false, true, PLACE_IN_PLAY), false},
    /* SKILL_TARGET */ {NUMBER_PROMPT(SkillTargetPasses, true, false, PLACE_ANY), true},
    /* ATTACKER */ {NUMBER_PROMPT(AttackerPasses, false, true, PLACE_IN_PLAY), false},
    /* BLOCKER */ {NUMBER_PROMPT(BlockerPasses, false, true, PLACE_IN_PLAY), false},
    /* BLOCKED */ {NUMBER_PROMPT(BlockedPasses, true, false, PLACE_ANY), true},
    /* FIRST_BLOCKER */ {NUMBER_PROMPT(FirstBlockerPasses, true, false, PLACE_ANY), true},
    /* DISCARD */ {NUMBER_PROMPT(DiscardPasses, false, false, PLACE_HAND), true},
    /* LISTING_PAUSE */ {PauseAnswers, nullptr, false},
    /* CONTINUE */ {ContinueAnswers, nullptr, false},
    /* PLAY_AGAIN */ {YesOrNo, nullptr, false},
};

#undef NUMBER_PROMPT

AnswerList offeredScratch;  // the whole list, for the kinds that answer by it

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
  NumberSet set = TargetNumberSet(side, sideFlag, zones, filter);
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

bool AnswerOffered(const Question& q, const Answer& a) {
  bool offered;
  if (q.kind < QUESTION_KINDS && kAnswerKinds[q.kind].offers != nullptr) {
    offered = kAnswerKinds[q.kind].offers(q, a);
#ifdef VELLUMAR_CHECKED
    LegalAnswers(q, offeredScratch);
    assert(offered == HasAnswer(offeredScratch, a));
#endif
  } else {
    LegalAnswers(q, offeredScratch);
    offered = HasAnswer(offeredScratch, a);
  }
  return offered;
}
