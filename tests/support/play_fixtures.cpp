/*
 * Composes the console text that play is expected to write and sets up small games in the global
 * state. Spaces and Pad give the column layout that the text builders rest on. PlayGame resets the
 * game and fills both decks with lands, so it has to run before PutPlayCard replaces single cards.
 */
#include "support/play_fixtures.h"

#include "core/game_state.h"
#include "support/session.h"

// A negative count gives no spaces; cast to size_t unchecked, it would ask for a huge string.
std::string Spaces(int count) {
  return std::string(static_cast<size_t>(count < 0 ? 0 : count), ' ');
}

// Text longer than width comes back whole, neither cut nor padded: five characters in width 3 ask
// Spaces for -2.
std::string Pad(const std::string& text, int width) {
  return Spaces(width - static_cast<int>(text.size())) + text;
}

namespace {

std::string LifeLine(const MenuSide& side) {
  return Pad(side.name, 30) + " Life is " + std::to_string(side.life) + ". Mana is " +
         std::to_string(side.mana) + ".(" + side.pool + ")\n";
}

}  // namespace

// The blanks at the line ends belong to the expected text, since tests compare it exactly. The
// flag's name is separate from p's because the two can differ.
std::string MenuText(const std::string& phase, const MenuSide& p, const MenuSide& q,
                     const std::string& active, const std::string& flagName) {
  return Pad(p.name, 30) + "[" + phase + "]\n" +                           //
         Spaces(49) + "[" + active + "]-MAIN [" + flagName + "]-MENU\n" +  //
         LifeLine(p) + LifeLine(q) +                                       //
         // Each item right-aligned in 15 columns; the two longer ones written whole.
         "        (Q)uit     (E)nd Turn  S,T Stack resolve (C)lear attack       (P)layer\n" +
         "0. or \" \". Pass     1. Show " + p.name + "          2. Show " + q.name +
         "          \n"
         "3. Play Land        4. Play Mana        5. Play Monsters    6. Play Spell       "
         "7. Play Skill       8. Play Attack      9. Play Block       \n"
         "Choose Q,E,S,T,C, ,0..9 ->\n";
}

std::string MenuText(const std::string& phase, const MenuSide& p, const MenuSide& q,
                     const std::string& active) {
  return MenuText(phase, p, q, active, p.name);
}

std::string EmptyListing(const std::string& zone, const std::string& filter) {
  std::string header = Spaces(34) + "[" + zone + "]";
  if (!filter.empty()) header += "[" + filter + "]";
  return header + "\n" + Spaces(69) + "[0]\n";
}

std::string PoolLine(const std::string& name, int total, const std::string& pool) {
  return "[" + name + " Mana]=" + Pad(std::to_string(total), 20) + " " + pool + "\n";
}

// Card index and display number are equal here, so tests may use one for the other.
void PlayGame(int size, int phase) {
  FreshGame();
  const char* names[2] = {"Ann", "Bob"};
  for (int p = 0; p < 2; ++p) {
    StrSet(players[p].name, names[p]);
    deckPlans[p].entry[PLAN_DECK_SIZE] = static_cast<int8_t>(size);
    for (int c = 1; c <= size; ++c) PutCard(p, c, c, ZONE_LIBRARY, {ATTR_LAND, ATTR_PLAIN});
    players[p].life = 20;
  }
  activeIsPlayer0 = true;
  turnCounter = 2;
  currentPhase = static_cast<uint8_t>(phase);
  players[1].landPlayed = 1;
  players[1].attackDeclared = 1;
}

void PutPlayCard(int p, int c, int zone, std::initializer_list<int> attributes,
                 std::initializer_list<int> numbers, std::initializer_list<int> cost) {
  PutCard(p, c, c, zone, attributes);
  CardStats& s = players[p].stats[c];
  // The numbers fill these fields in order and may stop early, but there must be no more than
  // three. Current power and toughness are not among them.
  int8_t* fields[] = {&s.power, &s.toughness, &s.totalCost};
  int i = 0;
  for (int v : numbers) *fields[i++] = static_cast<int8_t>(v);
  i = 0;
  // A cost of {1, 0, 0, 0, 2} asks for one generic and two red mana; colours left off the end keep
  // what PutCard gave them.
  for (int v : cost) players[p].costs[c].mana[i++] = static_cast<int8_t>(v);
}
