// Making a deck: the plan check, the summary, and the random lands, creatures and artifacts.
// Sorceries and instants take their effect from the spell recipes.
#include <cstring>

#include "core/console.h"
#include "core/random.h"
#include "core/writers.h"
#include "deck/deck.h"
#include "deck/generation.h"

namespace {

constexpr int kCardTypes = 7;  // card types 1..7, Land to Instant

// Colour sets of the tables below, one bit per colour code.
constexpr uint8_t Bit(int colour) {
  return static_cast<uint8_t>(1u << colour);
}
constexpr uint8_t kWhite = Bit(COLOUR_WHITE), kBlue = Bit(COLOUR_BLUE), kBlack = Bit(COLOUR_BLACK),
                  kRed = Bit(COLOUR_RED), kGreen = Bit(COLOUR_GREEN);
constexpr uint8_t kAllColours = kWhite | kBlue | kBlack | kRed | kGreen;

// ---- Creature bodies ---------------------------------------------------------------------
// A creature's kind is drawn as R(200); each kind gives a body and the share of its cost
// that is coloured. When the creature's colour is not among pipColours, the pips are paid
// as generic mana instead and the creature is an artifact creature.
struct CreatureBody {
  int lastKind;      // kinds up to this value (from the previous row's + 1)
  int8_t powerBase;  // power = powerBase + R(powerSpread)
  int8_t powerSpread;
  bool toughnessFromPower;  // toughness = power + toughnessBase
  int8_t toughnessBase;     // otherwise toughness = toughnessBase + R(toughnessSpread)
  int8_t toughnessSpread;
  int8_t costOffset;   // totalCost = (power + toughness) div 2 + costOffset
  int8_t pips;         // coloured mana of the cost
  uint8_t pipColours;  // colours that get their pips
  bool tapSkills;      // the kind may get a tap ability
};

constexpr int kCreatureKinds = 200;
constexpr CreatureBody kCreatureBodies[] = {
    {100, 1, 5, true, 0, 0, 0, 1, kAllColours, true},               // the common body, P/P
    {125, 5, 5, true, 0, 0, 0, 2, kBlack | kRed | kGreen, false},   // big, P/P
    {150, 0, 4, false, 3, 4, 0, 1, kWhite | kBlue, false},          // wall-like, high toughness
    {175, 3, 4, false, 1, 4, 1, 1, kBlack | kRed | kGreen, false},  // hard hitter
    {199, 1, 4, true, 2, 0, -1, 1, kWhite | kBlue, false},          // P/P+2, cheap
};

// ---- Tap abilities of the common body ----------------------------------------------------
// x = R(3) picks the row's entry for the creature's one pip; effect 0 is nothing. The code is
// codeBase + codeStep * R(codeSpread).
struct TapSkill {
  uint8_t effect;
  int8_t codeBase;
  int8_t codeStep;
  int8_t codeSpread;
};

constexpr TapSkill kNoSkill = {0, 0, 0, 0};
constexpr TapSkill kTapSkills[COLOUR_GREEN + 1][3] = {
    {kNoSkill, kNoSkill, kNoSkill},
    {{ATTR_GAIN_LIFE_EFFECT, -11, -1, 4}, kNoSkill, kNoSkill},        // white
    {{ATTR_DRAW_AND_DISCARD, 1, 0, 0}, kNoSkill, kNoSkill},           // blue
    {{ATTR_LOSE_LIFE, -31, -1, 4}, {ATTR_POWER, 1, 1, 2}, kNoSkill},  // black
    {{ATTR_DAMAGE, -41, -1, 4}, kNoSkill, kNoSkill},                  // red
    {{ATTR_FOREST, 51, 0, 0}, {ATTR_POWER, 1, 1, 2}, kNoSkill},       // green mana
};

// ---- Ability rounds ----------------------------------------------------------------------
// One round draws j = R(480) and a = R(400); the first keyword whose range holds a and whose
// colours include one of the card's pips is given. A round with j above 400 is followed by
// another.
struct KeywordRule {
  int16_t low, high;  // range of a
  uint8_t pipColours;
  uint8_t keyword;
};

constexpr KeywordRule kKeywordRules[] = {
    {161, 200, kWhite, ATTR_ATTACK_NO_TAP},
    {201, 240, kWhite | kRed, ATTR_FIRST_STRIKE},
    {241, 320, kWhite, ATTR_GAIN_LIFE},
    {321, 399, kWhite | kBlue | kBlack, ATTR_FLYING},
    {241, 320, kBlue | kBlack, ATTR_CANT_BE_BLOCKED},
    {161, 260, kRed, ATTR_HASTE},
    {161, 399, kGreen, ATTR_TRAMPLE},
};
constexpr KeywordRule kAsInstantRule = {301, 399, kRed, ATTR_AS_INSTANT};
constexpr int kRoundDraw = 480;
constexpr int kAbilityDraw = 400;
constexpr int kAnotherRound = 400;  // j above this: one more round, maybe a cheaper card
// Values of a that make the card one generic dearer, keyword or not.
constexpr int16_t kDearerRanges[][2] = {{161, 320}, {361, 399}};
constexpr int kCheaperAbove = 200;  // a above this, in a round followed by another: one cheaper

// ---- Artifacts ---------------------------------------------------------------------------
constexpr int kColourlessManaCode = 60;  // + the amount it taps for
constexpr int kColouredArtifactCost = 2;

uint8_t PipColours(int p, int c) {
  uint8_t pips = 0;
  for (int colour = COLOUR_WHITE; colour <= COLOUR_GREEN; ++colour) {
    if (players[p].costs[c].mana[colour] > 0) pips |= Bit(colour);
  }
  return pips;
}

bool InRange(int value, int low, int high) {
  return value >= low && value <= high;
}

void RaiseCost(CardStats& stats, CardCost& cost, int amount) {
  stats.totalCost = static_cast<int8_t>(stats.totalCost + amount);
  cost.mana[MANA_GENERIC] = static_cast<int8_t>(cost.mana[MANA_GENERIC] + amount);
}

// Wipes what generation writes of card c and gives it the library position c.
void ClearCard(int p, int c) {
  PlayerRecord& r = players[p];
  std::memset(&r.cards[c].attr[1], 0, kAttributeSlots - 1);
  std::memset(&r.costs[c], 0, sizeof r.costs[c]);
  std::memset(&r.stats[c], 0, sizeof r.stats[c]);
  r.stats[c].number = static_cast<int8_t>(c);
}

void MakeLand(GenerationRun& run, int p, int c) {
  SetAttribute(p, c, ATTR_LAND);
  players[p].zone[c] = ZONE_LIBRARY;
  SetAttribute(p, c, ATTR_COLORLESS + NextColour(run, run.landCounter));
}

void GiveTapSkill(int p, int c, int colour) {
  const TapSkill& skill = kTapSkills[colour][Random(3)];
  if (skill.effect == 0) return;
  CardStats& stats = players[p].stats[c];
  SetAttribute(p, c, skill.effect);
  stats.hasTapAbility = 1;
  int spread = skill.codeSpread > 0 ? Random(skill.codeSpread) : 0;
  stats.tapAbilityCode = static_cast<int8_t>(skill.codeBase + skill.codeStep * spread);
}

// Keywords and cost changes, one round after another while j comes above 400.
void AbilityRounds(int p, int c) {
  CardStats& stats = players[p].stats[c];
  CardCost& cost = players[p].costs[c];
  uint8_t pips = PipColours(p, c);
  int j;
  do {
    j = Random(kRoundDraw);
    int a = Random(kAbilityDraw);
    for (const KeywordRule& rule : kKeywordRules) {
      if (InRange(a, rule.low, rule.high) && (pips & rule.pipColours) != 0) {
        SetAttribute(p, c, rule.keyword);
        break;
      }
    }
    if (InRange(a, kAsInstantRule.low, kAsInstantRule.high) &&
        (pips & kAsInstantRule.pipColours) != 0) {
      SetAttribute(p, c, kAsInstantRule.keyword);
    }
    for (const auto& range : kDearerRanges) {
      if (InRange(a, range[0], range[1])) RaiseCost(stats, cost, 1);
    }
    // The cost never drops below 0, but the generic part may reach -1 against a pip.
    if (j > kAnotherRound && stats.totalCost > 0 && a > kCheaperAbove) {
      RaiseCost(stats, cost, -1);
    }
  } while (j > kAnotherRound);
}

void MakeCreature(GenerationRun& run, int p, int c) {
  CardStats& stats = players[p].stats[c];
  CardCost& cost = players[p].costs[c];
  int kind = Random(kCreatureKinds);
  const CreatureBody* body = kCreatureBodies;
  while (kind > body->lastKind) ++body;
  int colour = NextColour(run, run.creatureCounter);

  int power = body->powerBase + Random(body->powerSpread);
  int toughness = body->toughnessFromPower ? power + body->toughnessBase
                                           : body->toughnessBase + Random(body->toughnessSpread);
  int total = (power + toughness) / 2 + body->costOffset;
  int pips = (body->pipColours & Bit(colour)) != 0 ? body->pips : 0;
  stats.power = static_cast<int8_t>(power);
  stats.toughness = static_cast<int8_t>(toughness);
  stats.totalCost = static_cast<int8_t>(total);
  cost.mana[MANA_GENERIC] = static_cast<int8_t>(total - pips);
  cost.mana[colour] = static_cast<int8_t>(pips);

  if (body->tapSkills) GiveTapSkill(p, c, colour);
  SetAttribute(p, c, ATTR_CREATURE);
  AbilityRounds(p, c);
  players[p].zone[c] = ZONE_LIBRARY;
  if (cost.mana[MANA_GENERIC] == stats.totalCost) SetAttribute(p, c, ATTR_ARTIFACT);
}

// A mana artifact: colourless for as much as it costs, or one mana of the next colour.
void MakeArtifact(GenerationRun& run, int p, int c) {
  CardStats& stats = players[p].stats[c];
  CardCost& cost = players[p].costs[c];
  SetAttribute(p, c, ATTR_ARTIFACT);
  players[p].zone[c] = ZONE_LIBRARY;
  stats.hasTapAbility = 1;
  if (Random(2) == 0) {
    SetAttribute(p, c, ATTR_COLORLESS);
    stats.totalCost = static_cast<int8_t>(1 + Random(3));
    stats.tapAbilityCode = static_cast<int8_t>(kColourlessManaCode + stats.totalCost);
  } else {
    int colour = NextColour(run, run.creatureCounter);
    SetAttribute(p, c, ATTR_COLORLESS + colour);
    stats.totalCost = kColouredArtifactCost;
    stats.tapAbilityCode = static_cast<int8_t>(10 * colour + 1);
  }
  cost.mana[MANA_GENERIC] = stats.totalCost;
}

void MakeCard(GenerationRun& run, int p, int c, int type) {
  switch (type) {
    case ATTR_LAND:
      MakeLand(run, p, c);
      break;
    case ATTR_CREATURE:
      MakeCreature(run, p, c);
      break;
    case ATTR_ARTIFACT:
      MakeArtifact(run, p, c);
      break;
    case ATTR_SORCERY:
    case ATTR_INSTANT:
      SetAttribute(p, c, type);
      players[p].zone[c] = ZONE_LIBRARY;
      ApplySpellRecipe(run, p, c);
      break;
    default:  // Enchanted and Enchantment carry only their type
      SetAttribute(p, c, type);
      players[p].zone[c] = ZONE_LIBRARY;
      break;
  }
}

bool AnyCountLeft(const DeckPlan& plan) {
  for (int type = 1; type <= kCardTypes; ++type) {
    if (plan.entry[type] > 0) return true;
  }
  return false;
}

void WritePlanSummary(const DeckPlan& plan) {
  for (int type = 1; type <= kCardTypes; ++type) {
    ConWrite(AttributeName(type), 15);
    ConWrite(" = ");
    ConWriteInt(plan.entry[type], 3);
    ConLineEnd();
  }
}

}  // namespace

bool CheckDeckPlan(DeckPlan& plan) {
  int sum = 0;
  for (int type = 1; type <= kCardTypes; ++type) sum += plan.entry[type];
  int difference = plan.entry[PLAN_DECK_SIZE] - sum;
  if (difference == 0) return true;
  // Counts from a loaded plan can be anything: the land count takes the difference in a wide
  // integer and keeps the nearest value a plan entry can hold, never the wrapped one.
  int lands = plan.entry[ATTR_LAND] + difference;
  if (lands > INT8_MAX) lands = INT8_MAX;
  if (lands < INT8_MIN) lands = INT8_MIN;
  plan.entry[ATTR_LAND] = static_cast<int8_t>(lands);
  return false;
}

void GenerateDeck(int p) {
  DeckPlan& plan = deckPlans[p];
  DeckPlan kept = plan;
  if (AskDeckPlan(plan)) kept = plan;
  GenerationRun run{AskDeckColours(), 0, 0, 0};

  if (CheckDeckPlan(plan)) {
    WritePlanSummary(plan);
  } else {
    ConWrite("Error check sum card!");  // the game's own wording
    ConLineEnd();
  }

  // The counts of the plan are used up as the cards are made; a drawn type with none left
  // is drawn again. The plan check makes the counts cover every card of a plan the dialogue
  // made; should a loaded plan leave no type with a count, the remaining cards are lands.
  int deckSize = plan.entry[PLAN_DECK_SIZE];
  for (int c = 1; c <= deckSize && c <= kMaxCards; ++c) {
    int type = ATTR_LAND;
    if (AnyCountLeft(plan)) {
      do {
        ClearCard(p, c);
        type = 1 + Random(kCardTypes);
      } while (plan.entry[type] <= 0);
      --plan.entry[type];
    } else {
      ClearCard(p, c);
    }
    MakeCard(run, p, c, type);
  }
  plan = kept;
}
