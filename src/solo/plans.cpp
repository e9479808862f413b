// The menu's plans. Mana is found among the player's untapped lands and mana producers, which
// "use skill No#" taps alike, one colour's needs at a time and then the generic amount.
#include "solo/plans.h"

#include "core/game_state.h"
#include "rules/rules.h"

namespace {

constexpr int kMaxTargetsPerCard = 8;  // targets tried for one card, strongest first is not
                                       // known here, so the first in number order

void Push(Script& script, QuestionKind kind, const Answer& answer) {
  if (script.count < kScriptCapacity) script.steps[script.count++] = ScriptStep{kind, answer};
}

// The number player p types for card c with flag, or 0 when the prompt would not find it.
int NumberOf(bool flag, int p, int c) {
  int n = players[p].stats[c].number;
  return CardByPromptNumber(flag, p, n) == c ? n : 0;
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

int KindCount(int p, int c) {
  int kinds = 0;
  for (int kind = ATTR_COLORLESS; kind <= ATTR_FOREST; ++kind) kinds += HasAttribute(p, c, kind);
  return kinds;
}

// Finds sources that make the pool pay cost (and total); appends their "use skill No#" answers
// to script. Card spare is never tapped (the permanent whose paid skill this pays for). False,
// with script unchanged, when they cannot pay it.
bool PlanPayment(bool flag, int p, const int8_t cost[kManaKinds], int total, int spare,
                 Script& script) {
  const PlayerRecord& r = players[p];
  int8_t pool[kManaKinds];
  for (int k = 0; k < kManaKinds; ++k) pool[k] = r.manaPool[k];
  int poolTotal = r.manaTotal;
  bool used[kMaxCards + 1] = {};
  int chosen[kMaxCards];
  int chosenCount = 0;
  int size = DeckSize(p);
  auto tap = [&](int c) {
    int amount = ManaYield(p, c);
    used[c] = true;
    chosen[chosenCount++] = c;
    poolTotal += amount;
    for (int kind = ATTR_COLORLESS; kind <= ATTR_FOREST; ++kind)
      if (HasAttribute(p, c, kind)) pool[kind - ATTR_COLORLESS] += static_cast<int8_t>(amount);
  };
  auto usable = [&](int c) {
    return c != spare && !used[c] && ManaYield(p, c) > 0 && NumberOf(flag, p, c) != 0;
  };
  // Each colour from sources of that colour, those of one colour first.
  for (int k = MANA_WHITE; k <= MANA_GREEN; ++k) {
    while (cost[k] > pool[k]) {
      int best = 0;
      for (int c = 1; c <= size; ++c) {
        if (!usable(c) || !HasAttribute(p, c, ATTR_COLORLESS + k)) continue;
        if (best == 0 || KindCount(p, c) < KindCount(p, best)) best = c;
      }
      if (best == 0) return false;
      tap(best);
    }
  }
  // The generic amount from whatever is left, sources of colours the cost does not ask first.
  while (!(CanPayCost(cost, pool) && total <= poolTotal)) {
    int best = 0;
    for (int c = 1; c <= size && best == 0; ++c) {
      if (!usable(c)) continue;
      bool needed = false;
      for (int k = MANA_WHITE; k <= MANA_GREEN; ++k)
        needed = needed || (cost[k] > 0 && HasAttribute(p, c, ATTR_COLORLESS + k));
      if (!needed) best = c;
    }
    for (int c = 1; c <= size && best == 0; ++c) {
      if (usable(c)) best = c;
    }
    if (best == 0) return false;
    tap(best);
  }
  if (chosenCount == 0) return true;
  Push(script, QUESTION_MENU, KeyAnswer('7'));
  for (int i = 0; i < chosenCount; ++i)
    Push(script, QUESTION_USE_SKILL, NumberAnswer(NumberOf(flag, p, chosen[i])));
  return true;
}

Plan& NewPlan(PlanList& out, PlanKind kind, int card, int cost) {
  Plan& plan = out.items[out.count++];
  plan = Plan{};
  plan.kind = kind;
  plan.card = static_cast<int16_t>(card);
  plan.side = -1;
  plan.cost = static_cast<int16_t>(cost);
  return plan;
}

bool Room(const PlanList& out) {
  return out.count < kMaxPlans;
}

void LandPlans(bool flag, int p, PlanList& out) {
  if (!LandPlayAllowed(p)) return;
  int seenKinds[kMaxCards];
  int seen = 0;
  for (int c = 1; c <= DeckSize(p) && Room(out); ++c) {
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

// The plan that taps, presses key, names card n and then follows with the given tail.
bool StartCast(bool flag, int p, int c, Plan& plan, char key, QuestionKind prompt) {
  const PlayerRecord& r = players[p];
  if (!PlanPayment(flag, p, r.costs[c].mana, r.stats[c].totalCost, 0, plan.script)) return false;
  if (plan.script.count > 0) Push(plan.script, QUESTION_USE_SKILL, NumberAnswer(0));
  Push(plan.script, QUESTION_MENU, KeyAnswer(key));
  Push(plan.script, prompt, NumberAnswer(NumberOf(flag, p, c)));
  return true;
}

// A new cast plan for card c, started by StartCast; null (and no plan added) when it cannot be
// paid for.
Plan* TryCastPlan(bool flag, int p, int c, int cost, char key, QuestionKind prompt,
                  PlanList& out) {
  Plan& plan = NewPlan(out, PLAN_CAST, c, cost);
  if (StartCast(flag, p, c, plan, key, prompt)) return &plan;
  --out.count;
  return nullptr;
}

void CastPlans(bool flag, int p, PlanList& out) {
  const PlayerRecord& r = players[p];
  for (int c = 1; c <= DeckSize(p) && Room(out); ++c) {
    if (r.zone[c] != ZONE_HAND || NumberOf(flag, p, c) == 0) continue;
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
    for (int i = 0; i < casting.offers; ++i) {
      const SpellOffer& o = casting.offer[i];
      bool sideFlag = o.side == p ? flag : !flag;
      int16_t numbers[kMaxTargetsPerCard];
      int count = TargetNumbers(o.side, sideFlag, o.zones, o.filter, numbers, kMaxTargetsPerCard);
      for (int t = 0; t < count && Room(out); ++t) {
        Plan* plan = TryCastPlan(flag, p, c, cost, '6', QUESTION_CAST_SPELL, out);
        if (plan == nullptr) break;
        if (i == 1) Push(plan->script, QUESTION_SPELL_TARGET, NumberAnswer(0));  // not the first side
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
  for (int c = 1; c <= DeckSize(p) && Room(out); ++c) {
    int n = NumberOf(flag, p, c);
    if (n == 0 || !SkillReady(p, c)) continue;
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
        int count =
            TargetNumbers(side, sideFlag, TARGET_IN_PLAY, ATTR_CREATURE, numbers, kMaxTargetsPerCard);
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
    if (!PlanPayment(flag, p, skillCost, tap.amount, c, plan.script)) {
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
  if (HasAnswer(keys, KeyAnswer('3'))) LandPlans(flag, p, out);
  CastPlans(flag, p, out);
  if (HasAnswer(keys, KeyAnswer('7'))) SkillPlans(flag, p, out);
  // An attack is planned in MAIN 1 and ATTACK only; the blocks in BLOCK.
  bool attackPhase = currentPhase == PHASE_MAIN1 || currentPhase == PHASE_ATTACK;
  if (attackPhase && HasAnswer(keys, KeyAnswer('8')) && Room(out)) {
    Plan& plan = NewPlan(out, PLAN_ATTACK, 0, 0);
    Push(plan.script, QUESTION_MENU, KeyAnswer('8'));
  }
  if (HasAnswer(keys, KeyAnswer('9')) && Room(out)) {
    Plan& plan = NewPlan(out, PLAN_BLOCK, 0, 0);
    Push(plan.script, QUESTION_MENU, KeyAnswer('9'));
  }
}
