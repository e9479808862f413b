// Test support for play: the exact text of the action menu, and small hand-built cards.
#pragma once

#include <initializer_list>
#include <string>

std::string Spaces(int count);
// text right-aligned in width columns, as the console writes a value with a width.
std::string Pad(const std::string& text, int width);

// One player as the status block shows him.
struct MenuSide {
  std::string name;
  int life;
  int mana;
  std::string pool;  // the pool's letters and colourless count, as WriteManaCost writes them
};

// Everything one menu writes up to and including the line end after its key: the menu line
// of p in phase, the status block naming the active player and the player of the menu's
// flag, the two life lines (p first) and the menu lines.
std::string MenuText(const std::string& phase, const MenuSide& p, const MenuSide& q,
                     const std::string& active, const std::string& flagName);

// A menu in which the flag names p himself (every menu but those after E or P).
std::string MenuText(const std::string& phase, const MenuSide& p, const MenuSide& q,
                     const std::string& active);

// The listing of an empty zone, with its filter name when one is given.
std::string EmptyListing(const std::string& zone, const std::string& filter = "");

// The pool line of the casting and tapping prompts.
std::string PoolLine(const std::string& name, int total, const std::string& pool);

// A fresh game with two players named Ann (player 0, active) and Bob, 20 life each, decks of
// size cards, nothing in them yet, in phase.
void PlayGame(int size, int phase);

// Hand-built card c of player p with display number c: zone, attributes, and the numbers
// given as {power, toughness, totalCost}; the cost as {generic, W, U, B, R, G}.
void PutPlayCard(int p, int c, int zone, std::initializer_list<int> attributes,
                 std::initializer_list<int> numbers = {}, std::initializer_list<int> cost = {});
