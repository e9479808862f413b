// The menu's plans. Mana is found among the player's untapped lands and mana producers, which
// "use skill No#" taps alike, one colour's needs at a time and then the generic amount.
#include "solo/plans.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "core/game_state.h"
#include "rules/rules.h"

namespace {

constexpr int kMaxTargetsPerCard = 8;  // targets tried for one card, strongest first is not
                                       // known here, so the first in number order

void Push(Script& script, QuestionKind kind, const Answer& answer) {
  if (script.count < kScriptCapacity) script.steps[script.count++] = ScriptStep{kind, answer};
}

// Which card each number finds among the cards of the menu's flag, taken by MenuPlans when it
// starts: planning changes nothing in the state, so the numbers cannot change under it.
// When the menu's player numbers its own cards in order, which is nearly always, the table is
// not needed: each of the player's cards 1..deck size is found by its own number.
int16_t cardOfNumber[kMaxNumber + 1];
bool ownNumbersInOrder;

// The number player p types for card c with the menu's flag, or 0 when the prompt would not
// find it (CardByPromptNumber).
int NumberOf(bool flag, int p, int c) {
  int n = players[p].stats[c].number;
  int found;
  if (ownNumbersInOrder)
    found = c <= DeckSize(p) ? c : 0;
  else
    found = n >= 1 && n <= DeckSize(flag ? 0 : 1) ? cardOfNumber[n] : 0;
  if (found > DeckSize(p)) found = 0;
#ifdef VELLUMAR_CHECKED
  assert(found == CardByPromptNumber(flag, p, n));
#endif
  return found == c ? n : 0;
}

// The planned player's cards 1..deck size in the hand, and those untapped in play, in card
// order, taken once by MenuPlans: only those can be played, cast, used or tapped for mana (each
// plan below still asks the rules about every card it lists), and most of a deck lies in the
// library or the graveyard.
int16_t handCards[kMaxCards];
int handCount;
int16_t readyCards[kMaxCards];
int readyCount;

int ManaYield(int p, int c);

void TakePlannedCards(int p) {
  CardSet hand, inPlay;
  HandAndPlayCards(p, DeckSize(p), hand, inPlay);
  CardSet untapped = UntappedCards(p, DeckSize(p));
  CardSet ready = {{inPlay.bits[0] & untapped.bits[0], inPlay.bits[1] & untapped.bits[1]}};
  handCount = readyCount = 0;
  ForEachCardIn(hand, [&](int c) { handCards[handCount++] = static_cast<int16_t>(c); });
  ForEachCardIn(ready, [&](int c) { readyCards[readyCount++] = static_cast<int16_t>(c); });
#ifdef VELLUMAR_CHECKED
  // A tapped card makes no mana and uses no skill.
  ForEachCardIn(inPlay, [&](int c) {
    assert(players[p].tapped[c] == 0 || (ManaYield(p, c) == 0 && !SkillReady(p, c)));
  });
#endif
}

// Mana card c of p makes when tapped through "use skill No#": a land's 1 or a producer's
// amount; 0 when tapping it there makes none.
int ManaYield(int p, int c) {
  if (SkillReady(p, c)) {
    TapCode tap = TapSkillOf(p, c);
    return tap.skill == TAP_MANA ? tap.amount : 0;
  }
  return LandTapsAsSkill(p, c) ? 1 : 0;
}

// A card "use skill No#" can tap for mana, with what it makes and the mana kinds it carries
// (bit k for kind k, as AddManaOf adds them).
struct ManaSource {
  int16_t card;
  int16_t number;  // the number its player types for it
  int yield;
  unsigned kinds;
  int kindCount;
};

// The mana sources of the player planned for, in card order, taken once by MenuPlans: nothing
// changes the state while the plans are made.
ManaSource sources[kMaxCards];
int sourceCount;
// What all the sources make together, and what those carrying each mana kind make: no payment
// can draw on more, so a cost beyond them is refused without a search.
int sourcesYield;
int kindYield[kManaKinds];

// The mana kinds card c of p carries, bit k for attribute ATTR_COLORLESS + k: its six
// attribute bytes read as one word, and the low bits of those that are set gathered into one
// byte (each set byte holds its nonzero code; the multiplication moves byte k's low bit to bit
// 56 + k, no two products meeting).
static_assert(ATTR_FOREST - ATTR_COLORLESS + 1 == kManaKinds, "one attribute per mana kind");
static_assert(std::endian::native == std::endian::little, "attribute byte k is the word's byte k");
unsigned ManaKindsOf(int p, int c) {
  uint64_t bytes = 0;
  std::memcpy(&bytes, &players[p].cards[c].attr[ATTR_COLORLESS], kManaKinds);
  uint64_t set = bytes | bytes >> 4;
  set |= set >> 2;
  set |= set >> 1;
  set &= 0x0101010101010101ULL;
  unsigned kinds = static_cast<unsigned>((set * 0x0102040810204080ULL) >> 56);
#ifdef VELLUMAR_CHECKED
  for (int kind = ATTR_COLORLESS; kind <= ATTR_FOREST; ++kind)
    assert(((kinds >> (kind - ATTR_COLORLESS)) & 1u) == (HasAttribute(p, c, kind) ? 1u : 0u));
#endif
  return kinds;
}

// How many kinds a set of ManaKindsOf holds (the processor may lack a bit count of its own).
struct KindCounts {
  int8_t count[1 << kManaKinds];
};
constexpr KindCounts MakeKindCounts() {
  KindCounts counts{};
  for (int kinds = 1; kinds < (1 << kManaKinds); ++kinds)
    counts.count[kinds] = static_cast<int8_t>(counts.count[kinds >> 1] + (kinds & 1));
  return counts;
}
constexpr KindCounts kKindCounts = MakeKindCounts();

int KindCount(unsigned kinds) {
  return kKindCounts.count[kinds];
}

void TakeManaSources(bool flag, int p) {
  sourceCount = 0;
  sourcesYield = 0;
  for (int& yield : kindYield) yield = 0;
  for (int i = 0; i < readyCount; ++i) {
    int c = readyCards[i];
    int yield = ManaYield(p, c);
    if (yield <= 0) continue;
    int n = NumberOf(flag, p, c);
    if (n == 0) continue;
    ManaSource& s = sources[sourceCount++];
    s.card = static_cast<int16_t>(c);
    s.number = static_cast<int16_t>(n);
    s.yield = yield;
    unsigned kinds = ManaKindsOf(p, c);
    s.kinds = kinds;
    s.kindCount = KindCount(kinds);
    for (unsigned rest = kinds; rest != 0; rest &= rest - 1)
      kindYield[__builtin_ctz(rest)] += yield;
    sourcesYield += yield;
  }
}

// False when the pool and every source together cannot pay cost (and total): PlanPayment would
// tap them all and still fall short. True says nothing: PlanPayment decides.
bool MayBePaid(int p, const int8_t cost[kManaKinds], int total) {
  const PlayerRecord& r = players[p];
  if (total > r.manaTotal + sourcesYield) return false;
  for (int k = MANA_WHITE; k <= MANA_GREEN; ++k)
    if (cost[k] > r.manaPool[k] + kindYield[k]) return false;
  return true;
}

// The sources (by index) among those usable(i) that together make at least deficit mana with
// the least surplus; of those, the fewest cards, then the fewest of the colours in needed.
// Returns how many it put in choice; 0 when even all of them fall short. A table of the sums
// reachable with the first i sources, kept small: a surplus beyond the largest yield is never
// the least.
constexpr int kMostCoverSum = 64;  // deficits and yields are card costs and tap amounts
int16_t coverCards[kMaxCards + 1][kMostCoverSum + 1];  // fewest cards (then colours) to reach
int16_t coverColours[kMaxCards + 1][kMostCoverSum + 1];
constexpr int16_t kUnreached = 0x7FFF;

template <typename Usable>
int ClosestCover(int deficit, Usable usable, unsigned needed, int choice[kMaxCards]) {
  int largest = 0;
  for (int i = 0; i < sourceCount; ++i)
    if (usable(i) && sources[i].yield > largest) largest = sources[i].yield;
  int limit = deficit + largest;
  if (largest == 0 || limit > kMostCoverSum) return 0;
  for (int s = 0; s <= limit; ++s) coverCards[0][s] = coverColours[0][s] = kUnreached;
  coverCards[0][0] = coverColours[0][0] = 0;
  for (int i = 0; i < sourceCount; ++i) {
    int yield = usable(i) ? sources[i].yield : 0;
    int colour = (sources[i].kinds & needed) != 0 ? 1 : 0;
    for (int s = 0; s <= limit; ++s) {
      int16_t cards = coverCards[i][s], colours = coverColours[i][s];
      if (yield > 0 && s >= yield && coverCards[i][s - yield] != kUnreached) {
        int16_t withCards = static_cast<int16_t>(coverCards[i][s - yield] + 1);
        int16_t withColours = static_cast<int16_t>(coverColours[i][s - yield] + colour);
        if (withCards < cards || (withCards == cards && withColours < colours)) {
          cards = withCards;
          colours = withColours;
        }
      }
      coverCards[i + 1][s] = cards;
      coverColours[i + 1][s] = colours;
    }
  }
  int sum = deficit;
  while (sum <= limit && coverCards[sourceCount][sum] == kUnreached) ++sum;
  if (sum > limit) return 0;
  int count = 0;
  for (int i = sourceCount; i > 0 && sum > 0; --i) {
    bool kept = coverCards[i][sum] == coverCards[i - 1][sum] &&
                coverColours[i][sum] == coverColours[i - 1][sum];
    if (kept) continue;  // reached as well without source i - 1
    choice[count++] = i - 1;
    sum -= sources[i - 1].yield;
  }
  return count;
}

// Finds sources that make the pool pay cost (and total); appends their "use skill No#" answers
// to script. Card spare is never tapped (the permanent whose paid skill this pays for). False,
// with script unchanged, when they cannot pay it.
bool PlanPayment(int p, const int8_t cost[kManaKinds], int total, int spare, Script& script) {
  const PlayerRecord& r = players[p];
  int8_t pool[kManaKinds];
  for (int k = 0; k < kManaKinds; ++k) pool[k] = r.manaPool[k];
  int poolTotal = r.manaTotal;
  bool used[kMaxCards];
  for (int i = 0; i < sourceCount; ++i) used[i] = false;
  int chosen[kMaxCards];
  int chosenCount = 0;
  auto tap = [&](int i) {
    const ManaSource& s = sources[i];
    used[i] = true;
    chosen[chosenCount++] = i;
    poolTotal += s.yield;
    for (int k = 0; k < kManaKinds; ++k)
      if ((s.kinds >> k) & 1u) pool[k] += static_cast<int8_t>(s.yield);
  };
  auto usable = [&](int i) { return sources[i].card != spare && !used[i]; };
  // Each colour from sources of that colour, those of the fewest kinds first, then those that
  // make the least (what a source makes beyond the colour's need goes to the generic part).
  for (int k = MANA_WHITE; k <= MANA_GREEN; ++k) {
    while (cost[k] > pool[k]) {
      int best = -1;
      for (int i = 0; i < sourceCount; ++i) {
        if (!usable(i) || ((sources[i].kinds >> k) & 1u) == 0) continue;
        if (best < 0 || sources[i].kindCount < sources[best].kindCount ||
            (sources[i].kindCount == sources[best].kindCount &&
             sources[i].yield < sources[best].yield))
          best = i;
      }
      if (best < 0) return false;
      tap(best);
    }
  }
  // The generic amount: the sources left whose mana comes closest to it from above, so that no
  // mana is made only to burn; among those, the fewest cards, sources of colours the cost does
  // not ask first.
  unsigned needed = 0;
  for (int k = MANA_WHITE; k <= MANA_GREEN; ++k)
    if (cost[k] > 0) needed |= 1u << k;
  if (total > poolTotal) {
    int choice[kMaxCards];
    int count = ClosestCover(total - poolTotal, usable, needed, choice);
    for (int i = 0; i < count; ++i) tap(choice[i]);
  }
  // What is still short (nothing, but a cost the covering did not settle): as before, taken
  // from whatever is left.
  while (!(CanPayCost(cost, pool) && total <= poolTotal)) {
    int best = -1;
    for (int i = 0; i < sourceCount && best < 0; ++i) {
      if (usable(i) && (sources[i].kinds & needed) == 0) best = i;
    }
    for (int i = 0; i < sourceCount && best < 0; ++i) {
      if (usable(i)) best = i;
    }
    if (best < 0) return false;
    tap(best);
  }
  if (chosenCount == 0) return true;
  Push(script, QUESTION_MENU, KeyAnswer('7'));
  for (int i = 0; i < chosenCount; ++i)
    Push(script, QUESTION_USE_SKILL, NumberAnswer(sources[chosen[i]].number));
  return true;
}

Plan& NewPlan(PlanList& out, PlanKind kind, int card, int cost) {
  // Only the steps below a script's count are ever read, so the rest is left as it is.
  Plan& plan = out.items[out.count++];
  plan.kind = kind;
  plan.card = static_cast<int16_t>(card);
  plan.side = -1;
  plan.target = 0;
  plan.cost = static_cast<int16_t>(cost);
  plan.script.count = 0;
  plan.script.next = 0;
  return plan;
}

bool Room(const PlanList& out) {
  return out.count < kMaxPlans;
}

void LandPlans(bool flag, int p, PlanList& out) {
  if (!LandPlayAllowed(p)) return;
  int seenKinds[kMaxCards];
  int seen = 0;
  for (int h = 0; h < handCount && Room(out); ++h) {
    int c = handCards[h];
    if (!PlayableLand(p, c)) continue;
    int n = NumberOf(flag, p, c);
    if (n == 0) continue;
    int kinds = 0;  // one plan for each set of land kinds
    for (int kind = ATTR_COLORLESS; kind <= ATTR_FOREST; ++kind)
      if (HasAttribute(p, c, kind)) kinds |= 1 << (kind - ATTR_COLORLESS);
    bool again = false;
    for (int i = 0; i < seen; ++i) again = again || seenKinds[i] == kinds;
    if (again) continue;
    seenKinds[seen++] = kinds;
    Plan& plan = NewPlan(out, PLAN_LAND, c, 0);
    Push(plan.script, QUESTION_MENU, KeyAnswer('3'));
    Push(plan.script, QUESTION_PLAY_LAND, NumberAnswer(n));
  }
}

// The start of a cast of card c: the taps that pay for it, the key, card c's number. False
// when its cost cannot be paid.
bool StartCast(bool flag, int p, int c, char key, QuestionKind prompt, Script& start) {
  const PlayerRecord& r = players[p];
  start.count = 0;
  start.next = 0;
  if (!MayBePaid(p, r.costs[c].mana, r.stats[c].totalCost)) return false;
  if (!PlanPayment(p, r.costs[c].mana, r.stats[c].totalCost, 0, start)) return false;
  if (start.count > 0) Push(start, QUESTION_USE_SKILL, NumberAnswer(0));
  Push(start, QUESTION_MENU, KeyAnswer(key));
  Push(start, prompt, NumberAnswer(NumberOf(flag, p, c)));
  return true;
}

// A new cast plan for card c that begins with start.
Plan& CastPlanFrom(const Script& start, int c, int cost, PlanList& out) {
  Plan& plan = NewPlan(out, PLAN_CAST, c, cost);
  plan.script.count = start.count;
  for (int i = 0; i < start.count; ++i) plan.script.steps[i] = start.steps[i];
  return plan;
}

// A new cast plan for card c; null (and no plan added) when it cannot be paid for.
Plan* TryCastPlan(bool flag, int p, int c, int cost, char key, QuestionKind prompt, PlanList& out) {
  Script start;
  if (!StartCast(flag, p, c, key, prompt, start)) return nullptr;
  return &CastPlanFrom(start, c, cost, out);
}

void CastPlans(bool flag, int p, PlanList& out) {
  const PlayerRecord& r = players[p];
  for (int h = 0; h < handCount && Room(out); ++h) {
    int c = handCards[h];
    if (NumberOf(flag, p, c) == 0) continue;
    int cost = r.stats[c].totalCost;
    bool creature = HasAttribute(p, c, ATTR_CREATURE);
    bool artifact = HasAttribute(p, c, ATTR_ARTIFACT);
    bool spell = HasAttribute(p, c, ATTR_SORCERY) || HasAttribute(p, c, ATTR_INSTANT);
    // Paying is planned by PlanPayment, which taps what the pool lacks.
    if (creature && CreatureTimingAllows(flag, p, c)) {
      if (Plan* plan = TryCastPlan(flag, p, c, cost, '5', QUESTION_CAST_CREATURE, out))
        Push(plan->script, QUESTION_CAST_CREATURE, NumberAnswer(0));
      continue;
    }
    if (!SpellTimingAllows(flag, p, c) || !Room(out)) continue;
    if (artifact) {
      if (Plan* plan = TryCastPlan(flag, p, c, cost, '6', QUESTION_CAST_SPELL, out))
        Push(plan->script, QUESTION_CAST_SPELL, NumberAnswer(0));
      continue;
    }
    if (!spell) continue;
    SpellCasting casting = DescribeSpellCasting(p, c);
    if (!casting.fits) continue;
    if (casting.offers == 0) {
      if (Plan* plan = TryCastPlan(flag, p, c, cost, '6', QUESTION_CAST_SPELL, out))
        Push(plan->script, QUESTION_CAST_SPELL, NumberAnswer(0));
      continue;
    }
    // One start for every target: the payment does not depend on the target. A card that
    // cannot be paid for has no plans, whatever its targets.
    Script start;
    if (!StartCast(flag, p, c, '6', QUESTION_CAST_SPELL, start)) continue;
    for (int i = 0; i < casting.offers; ++i) {
      const SpellOffer& o = casting.offer[i];
      bool sideFlag = o.side == p ? flag : !flag;
      int16_t numbers[kMaxTargetsPerCard];
      int count = TargetNumbers(o.side, sideFlag, o.zones, o.filter, numbers, kMaxTargetsPerCard);
      for (int t = 0; t < count && Room(out); ++t) {
        Plan* plan = &CastPlanFrom(start, c, cost, out);
        if (i == 1)
          Push(plan->script, QUESTION_SPELL_TARGET, NumberAnswer(0));  // not the first side
        Push(plan->script, QUESTION_SPELL_TARGET, NumberAnswer(numbers[t]));
        Push(plan->script, QUESTION_CAST_SPELL, NumberAnswer(0));
        plan->side = o.side;
        plan->target = static_cast<int16_t>(CardByPromptNumber(sideFlag, o.side, numbers[t]));
      }
    }
  }
}

// Skills that go on the stack: draw and discard, power with each target, paid effects.
void SkillPlans(bool flag, int p, PlanList& out) {
  for (int u = 0; u < readyCount && Room(out); ++u) {
    int c = readyCards[u];
    if (!SkillReady(p, c)) continue;
    int n = NumberOf(flag, p, c);
    if (n == 0) continue;
    TapCode tap = TapSkillOf(p, c);
    if (tap.skill == TAP_FREE) {
      if (HasAttribute(p, c, ATTR_DRAW_AND_DISCARD)) {
        Plan& plan = NewPlan(out, PLAN_SKILL, c, 0);
        Push(plan.script, QUESTION_MENU, KeyAnswer('7'));
        Push(plan.script, QUESTION_USE_SKILL, NumberAnswer(n));
        Push(plan.script, QUESTION_USE_SKILL, NumberAnswer(0));
      } else if (HasAttribute(p, c, ATTR_POWER)) {
        int side = PowerSkillSide(p, c);
        if (side < 0) continue;
        bool sideFlag = side == p ? flag : !flag;
        int16_t numbers[kMaxTargetsPerCard];
        int count = TargetNumbers(side, sideFlag, TARGET_IN_PLAY, ATTR_CREATURE, numbers,
                                  kMaxTargetsPerCard);
        for (int t = 0; t < count && Room(out); ++t) {
          Plan& plan = NewPlan(out, PLAN_SKILL, c, 0);
          Push(plan.script, QUESTION_MENU, KeyAnswer('7'));
          Push(plan.script, QUESTION_USE_SKILL, NumberAnswer(n));
          Push(plan.script, QUESTION_SKILL_TARGET, NumberAnswer(numbers[t]));
          Push(plan.script, QUESTION_USE_SKILL, NumberAnswer(0));
          plan.side = static_cast<int8_t>(side);
          plan.target = static_cast<int16_t>(CardByPromptNumber(sideFlag, side, numbers[t]));
        }
      }
      continue;
    }
    if (tap.skill != TAP_PAID) continue;  // mana is planned with the casts it pays for
    int8_t skillCost[kManaKinds];
    PaidSkillCost(tap, skillCost);
    Plan& plan = NewPlan(out, PLAN_SKILL, c, tap.amount);
    if (!PlanPayment(p, skillCost, tap.amount, c, plan.script)) {
      --out.count;
      continue;
    }
    if (plan.script.count == 0) Push(plan.script, QUESTION_MENU, KeyAnswer('7'));
    Push(plan.script, QUESTION_USE_SKILL, NumberAnswer(n));
    Push(plan.script, QUESTION_USE_SKILL, NumberAnswer(0));
  }
}

}  // namespace

void OneStepScript(Script& script, QuestionKind kind, const Answer& answer) {
  script.count = 0;
  script.next = 0;
  Push(script, kind, answer);
}

void MenuPlans(const Question& q, const AnswerList& keys, PlanList& out) {
  out.count = 0;
  bool flag = q.flag;
  int p = q.player;
  Plan& pass = NewPlan(out, PLAN_PASS, 0, 0);
  Push(pass.script, QUESTION_MENU, KeyAnswer('0'));
  ownNumbersInOrder = (flag ? 0 : 1) == p && NumberedInOrder(players[p], DeckSize(p));
  if (!ownNumbersInOrder) TakeCardsByNumber(flag, DeckSize(flag ? 0 : 1), cardOfNumber);
  TakePlannedCards(p);
  TakeManaSources(flag, p);
  // The menu's one-key answers, one bit per key byte, looked up below.
  uint64_t offered[4] = {0, 0, 0, 0};
  for (int i = 0; i < keys.count; ++i) {
    if (keys.items[i].length != 1) continue;
    unsigned key = static_cast<uint8_t>(keys.items[i].text[0]);
    offered[key >> 6] |= uint64_t{1} << (key & 63);
  }
  auto has = [&](char key) {
    unsigned k = static_cast<uint8_t>(key);
    return ((offered[k >> 6] >> (k & 63)) & 1) != 0;
  };
  if (has('3')) LandPlans(flag, p, out);
  CastPlans(flag, p, out);
  if (has('7')) SkillPlans(flag, p, out);
  // An attack is planned in MAIN 1 and ATTACK only; the blocks in BLOCK.
  bool attackPhase = currentPhase == PHASE_MAIN1 || currentPhase == PHASE_ATTACK;
  if (attackPhase && has('8') && Room(out)) {
    Plan& plan = NewPlan(out, PLAN_ATTACK, 0, 0);
    Push(plan.script, QUESTION_MENU, KeyAnswer('8'));
  }
  if (has('9') && Room(out)) {
    Plan& plan = NewPlan(out, PLAN_BLOCK, 0, 0);
    Push(plan.script, QUESTION_MENU, KeyAnswer('9'));
  }
}
