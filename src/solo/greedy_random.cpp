// The random and the greedy player.
#include "core/game_state.h"
#include "solo/policies.h"

namespace {

constexpr int kMulliganHand = 5;  // hands this big may go back

int ActivePlayer() {
  return activeIsPlayer0 ? 0 : 1;
}

bool MainPhase() {
  return currentPhase == PHASE_MAIN1 || currentPhase == PHASE_MAIN2;
}

// Whether a plan's target sits on the side its effect is meant for: harm to the opponent, help
// to oneself. Unsummon and counter spell can take either side; only the opponent's is greedy's.
bool TargetsWell(int p, const Plan& plan) {
  if (plan.side < 0) return true;
  int c = plan.card;
  bool eitherSide = HasAttribute(p, c, ATTR_UNSUMMON) || HasAttribute(p, c, ATTR_COUNTER_SPELL);
  return !eitherSide || plan.side != p;
}

// How much greedy likes a target: the strongest creature, the costliest other card.
int TargetWorth(const Plan& plan) {
  if (plan.side < 0 || plan.target == 0) return 0;
  const PlayerRecord& r = players[plan.side];
  if (HasAttribute(plan.side, plan.target, ATTR_CREATURE)) return r.stats[plan.target].curPower;
  return r.stats[plan.target].totalCost;
}

// Attacker x of a that blocker k of b survives and may block; the strongest such, unblocked
// ones first, or 0.
int BestAttackerFor(int b, int k) {
  int a = Opponent(b);
  int best = 0;
  bool bestFree = false;
  for (int x = 1; x <= DeckSize(a); ++x) {
    if (!BlockableBy(a, x, b, k)) continue;
    if (players[b].stats[k].curToughness <= players[a].stats[x].curPower) continue;
    bool free = players[a].stats[x].target == 0;
    if (best == 0 || (free && !bestFree) ||
        (free == bestFree && players[a].stats[x].curPower > players[a].stats[best].curPower)) {
      best = x;
      bestFree = free;
    }
  }
  return best;
}

// A blocker of b, still in Play, that survives one of the attackers, or 0.
int SurvivingBlocker(bool flag, int b) {
  for (int n = 1; n <= DeckSize(flag ? 0 : 1); ++n) {
    int k = PromptCard(flag, static_cast<int16_t>(n));
    if (k == 0 || players[b].zone[k] != ZONE_PLAY || !BlockerReady(b, k)) continue;
    if (BestAttackerFor(b, k) != 0) return n;
  }
  return 0;
}

// Whether the attackers no creature blocks yet would take b's last life.
bool ThreatensLethal(int b) {
  int a = Opponent(b);
  int power = 0;
  for (int x = 1; x <= DeckSize(a); ++x) {
    if (players[a].zone[x] == ZONE_ATTACK && players[a].stats[x].target == 0)
      power += players[a].stats[x].curPower;
  }
  return power > 0 && power >= players[b].life;
}

// The strongest attacker that blocker k of b may block and no creature blocks yet, or 0.
int StrongestFreeAttacker(int b, int k) {
  int a = Opponent(b);
  int best = 0;
  for (int x = 1; x <= DeckSize(a); ++x) {
    if (!BlockableBy(a, x, b, k) || players[a].stats[x].target != 0) continue;
    if (best == 0 || players[a].stats[x].curPower > players[a].stats[best].curPower) best = x;
  }
  return best;
}

// A blocker of b, still in Play, that may block an attacker no creature blocks yet; the weakest
// such, or 0.
int ChumpBlocker(bool flag, int b) {
  int best = 0;
  int bestPower = 0;
  for (int n = 1; n <= DeckSize(flag ? 0 : 1); ++n) {
    int k = PromptCard(flag, static_cast<int16_t>(n));
    if (k == 0 || players[b].zone[k] != ZONE_PLAY || !BlockerReady(b, k)) continue;
    if (StrongestFreeAttacker(b, k) == 0) continue;
    int power = players[b].stats[k].curPower;
    if (best == 0 || power < bestPower) {
      best = n;
      bestPower = power;
    }
  }
  return best;
}

// Whether a continuation's player p plays plan outside his own main phases: a spell or skill
// against a spell on the stack or at a creature in combat, or any spell at the opponent's last
// menu of the turn.
bool AnswersNow(int p, bool active, const Plan& plan) {
  if (plan.kind != PLAN_CAST && plan.kind != PLAN_SKILL) return false;
  if (!TargetsWell(p, plan)) return false;
  if (plan.side >= 0 && plan.target != 0) {
    uint8_t zone = players[plan.side].zone[plan.target];
    if (zone == ZONE_STACK && plan.side != p) return true;
    if (zone == ZONE_ATTACK || zone == ZONE_BLOCK) return true;
  }
  return plan.kind == PLAN_CAST && !active && currentPhase == PHASE_DISCARD;
}

int IndexOf(const AnswerList& legal, const Answer& answer) {
  for (int i = 0; i < legal.count; ++i) {
    if (SameAnswer(legal.items[i], answer)) return i;
  }
  return -1;
}

}  // namespace

// Whether creature x of p, attacking, would meet a ready creature of the opponent that may
// block it, survives it and kills it.
bool BadAttack(int p, int x) {
  int b = Opponent(p);
  const CardStats& a = players[p].stats[x];
  if (HasAttribute(p, x, ATTR_CANT_BE_BLOCKED)) return false;
  bool flies = HasAttribute(p, x, ATTR_FLYING);
  for (int k = 1; k <= DeckSize(b); ++k) {
    if (players[b].zone[k] != ZONE_PLAY || !BlockerReady(b, k)) continue;
    if (flies && !HasAttribute(b, k, ATTR_FLYING)) continue;
    const CardStats& d = players[b].stats[k];
    if (d.curToughness > a.curPower && d.curPower >= a.curToughness) return true;
  }
  return false;
}

// The first attacker answer of a continuation: a ready creature whose attack is not bad, or 0.
int GoodAttacker(bool flag, int p) {
  for (int n = 1; n <= DeckSize(flag ? 0 : 1); ++n) {
    int c = PromptCard(flag, static_cast<int16_t>(n));
    if (c != 0 && AttackerReady(p, c) && !BadAttack(p, c)) return n;
  }
  return 0;
}

int FreeBlocker(bool flag, int b) {
  int a = Opponent(b);
  for (int n = 1; n <= DeckSize(flag ? 0 : 1); ++n) {
    int k = PromptCard(flag, static_cast<int16_t>(n));
    if (k == 0 || players[b].zone[k] != ZONE_PLAY || !BlockerReady(b, k)) continue;
    for (int x = 1; x <= DeckSize(a); ++x) {
      if (BlockableBy(a, x, b, k)) return n;
    }
  }
  return 0;
}

int RandomPick(int count, RandomStream& stream) {
  return StreamRandom(stream, count);
}

int GreedyPlan(const Question& q, const PlanList& plans) {
  int p = q.player;
  bool active = p == ActivePlayer();
  int pass = 0;
  if (active && MainPhase()) {
    for (int i = 0; i < plans.count; ++i) {
      if (plans.items[i].kind == PLAN_LAND) return i;
    }
    int best = -1;
    for (int i = 0; i < plans.count; ++i) {
      const Plan& plan = plans.items[i];
      if (plan.kind != PLAN_CAST || !TargetsWell(p, plan)) continue;
      if (best < 0 || plan.cost > plans.items[best].cost ||
          (plan.card == plans.items[best].card &&
           TargetWorth(plan) > TargetWorth(plans.items[best])))
        best = i;
    }
    if (best >= 0) return best;
  }
  for (int i = 0; i < plans.count; ++i) {
    const Plan& plan = plans.items[i];
    if (active && currentPhase == PHASE_ATTACK && plan.kind == PLAN_ATTACK) return i;
    if (!active && plan.kind == PLAN_BLOCK && SurvivingBlocker(q.flag, p) != 0) return i;
  }
  return pass;
}

int RolloutPlan(const Question& q, const PlanList& plans) {
  int p = q.player;
  bool active = p == ActivePlayer();
  if (active && MainPhase()) return GreedyPlan(q, plans);
  int best = -1;
  for (int i = 0; i < plans.count; ++i) {
    const Plan& plan = plans.items[i];
    if (!AnswersNow(p, active, plan)) continue;
    if (best < 0 || plan.cost > plans.items[best].cost ||
        (plan.card == plans.items[best].card && TargetWorth(plan) > TargetWorth(plans.items[best])))
      best = i;
  }
  if (best >= 0) return best;
  if (active && currentPhase == PHASE_ATTACK && GoodAttacker(q.flag, p) == 0) return 0;
  if (!active && ThreatensLethal(p) && ChumpBlocker(q.flag, p) != 0) {
    for (int i = 0; i < plans.count; ++i) {
      if (plans.items[i].kind == PLAN_BLOCK) return i;
    }
  }
  return GreedyPlan(q, plans);
}

Answer RolloutAnswer(const Question& q, const AnswerList& legal) {
  Answer greedy = GreedyAnswer(q, legal);
  int p = q.player;
  if (q.kind == QUESTION_BLOCKER && AnswerNumber(greedy) == 0 && ThreatensLethal(p)) {
    Answer blocker = NumberAnswer(ChumpBlocker(q.flag, p));
    if (AnswerNumber(blocker) != 0 && IndexOf(legal, blocker) >= 0) return blocker;
  }
  if (q.kind == QUESTION_ATTACKER) {
    Answer attacker = NumberAnswer(GoodAttacker(q.flag, p));
    if (IndexOf(legal, attacker) >= 0) return attacker;
    return greedy;
  }
  if (q.kind == QUESTION_BLOCKED && BestAttackerFor(p, q.card) == 0) {
    int x = StrongestFreeAttacker(p, q.card);
    if (x != 0) {
      Answer attacker = NumberAnswer(players[q.side].stats[x].number);
      if (IndexOf(legal, attacker) >= 0) return attacker;
    }
  }
  return greedy;
}

Answer GreedyAnswer(const Question& q, const AnswerList& legal) {
  Answer zero = NumberAnswer(0);
  int p = q.player;
  switch (q.kind) {
    case QUESTION_ATTACKER:
    case QUESTION_FIRST_BLOCKER:
    case QUESTION_SPELL_TARGET:
    case QUESTION_SKILL_TARGET:
      for (int i = 0; i < legal.count; ++i) {
        if (!SameAnswer(legal.items[i], zero)) return legal.items[i];
      }
      break;
    case QUESTION_BLOCKER: {
      Answer blocker = NumberAnswer(SurvivingBlocker(q.flag, p));
      if (IndexOf(legal, blocker) >= 0) return blocker;
      break;
    }
    case QUESTION_BLOCKED: {
      int x = BestAttackerFor(p, q.card);
      if (x != 0) {
        Answer attacker = NumberAnswer(players[q.side].stats[x].number);
        if (IndexOf(legal, attacker) >= 0) return attacker;
      }
      break;
    }
    case QUESTION_DISCARD: {
      int best = -1;
      int bestCost = 0;
      for (int i = 0; i < legal.count; ++i) {
        int c = PromptCard(q.flag, static_cast<int16_t>(AnswerNumber(legal.items[i])));
        if (c == 0) continue;
        int cost = players[p].stats[c].totalCost;
        if (best < 0 || cost < bestCost) {
          best = i;
          bestCost = cost;
        }
      }
      if (best >= 0) return legal.items[best];
      break;
    }
    case QUESTION_MULLIGAN:
      return KeyAnswer(WantsMulligan(p) ? 'Y' : 'N');
    default:
      break;
  }
  if (IndexOf(legal, zero) >= 0) return zero;
  return legal.items[0];
}

bool WantsMulligan(int p) {
  int hand = 0, lands = 0;
  for (int c = 1; c <= DeckSize(p); ++c) {
    if (players[p].zone[c] != ZONE_HAND) continue;
    ++hand;
    lands += HasAttribute(p, c, ATTR_LAND) ? 1 : 0;
  }
  return hand >= kMulliganHand && (lands == 0 || lands == hand);
}
