/*
 * Sets up duels by writing cards straight into the global game state, without playing them there.
 * StartDuel must run first: it resets the game and makes both decks lands, which the other
 * functions then overwrite one card at a time, finding the index through IndexOf. LandHandListing
 * builds expected text only and touches no state.
 */
#include "support/effects_fixtures.h"

#include <cstdio>

#include "support/session.h"

void StartDuel() {
  FreshGame(3);
  const char* names[2] = {"Ann", "Bo"};
  for (int p = 0; p < 2; ++p) {
    deckPlans[p].entry[PLAN_DECK_SIZE] = kDuelDeck;
    StrSet(players[p].name, names[p]);
    players[p].life = 20;
    for (int n = 1; n <= kDuelDeck; ++n) PutLand(p, n, ZONE_LIBRARY);
  }
}

int PutCreature(int p, int n, int zone, int power, int toughness,
                std::initializer_list<int> extra) {
  int c = IndexOf(n);
  PutCard(p, c, n, zone, extra);
  SetAttribute(p, c, ATTR_CREATURE);
  // LIFE follows the zone: a creature placed in the library, say, does not get it.
  if (InPlay(static_cast<uint8_t>(zone))) SetAttribute(p, c, ATTR_LIFE);
  CardStats& s = players[p].stats[c];
  s.power = static_cast<int8_t>(power);
  s.toughness = static_cast<int8_t>(toughness);
  s.curPower = s.power;
  s.curToughness = s.toughness;
  return c;
}

int PutLand(int p, int n, int zone) {
  int c = IndexOf(n);
  PutCard(p, c, n, zone, {ATTR_LAND});
  return c;
}

int PutSpell(int p, int n, int effect, int a1, int a2, int target) {
  int c = IndexOf(n);
  PutCard(p, c, n, ZONE_STACK, {ATTR_SORCERY, effect});
  // A spell has no power or toughness of its own here; the two fields carry its amounts.
  players[p].stats[c].power = static_cast<int8_t>(a1);
  players[p].stats[c].toughness = static_cast<int8_t>(a2);
  players[p].stats[c].target = static_cast<int8_t>(target);
  return c;
}

// The body is a plain 1/1 and the skill's effect is stored as an attribute. manaKind indexes the
// cost array directly, and 0 leaves the cost as PutCard set it.
int PutSkillCreature(int p, int n, int zone, int effect, int code, int skillTarget, int manaKind) {
  int c = PutCreature(p, n, zone, 1, 1, {effect});
  players[p].stats[c].hasTapAbility = 1;
  players[p].stats[c].tapAbilityCode = static_cast<int8_t>(code);
  players[p].stats[c].skillTarget = static_cast<int8_t>(skillTarget);
  players[p].previousZone[c] = ZONE_GRAVEYARD;  // already returned by the resolution
  if (manaKind != 0) players[p].costs[c].mana[manaKind] = 1;
  return c;
}

std::string LandHandListing(std::initializer_list<int> numbers) {
  std::string text = std::string(34, ' ') + "[Hand]\n";
  // Numbers {7, 2} give "  7 [  1]Land " and "  2 [  2]Land ", and the running count ends as the
  // footer's 2.
  int running = 0;
  for (int n : numbers) {
    char line[32];
    std::snprintf(line, sizeof line, "%3d [%3d]Land \n", n, ++running);
    text += line;
  }
  return text + std::string(69, ' ') + "[" + std::to_string(running) + "]\n";
}
