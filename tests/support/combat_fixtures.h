// Test support for combat: a small board of two hand-built decks and the texts combat writes.
#pragma once

#include <initializer_list>
#include <string>

#include "core/game_state.h"
#include "support/play_fixtures.h"  // Pad

// Both decks hold kBoardDeckSize cards, all lands in the Library, card index c carrying the
// display number kBoardDeckSize + 1 - c, so card indices and numbers never coincide. Player 0
// is "Tavrin", player 1 "Holbreck", both at 20 life; player 0's turn in phase.
constexpr int kBoardDeckSize = 10;
void SetUpBoard(int phase);

// Card index of display number n on the board.
int BoardCard(int n);

// Turns player p's card with display number n into a creature in zone: printed and current
// power and toughness as given, untapped, with the attributes listed. Returns its index.
int PutFighter(int p, int n, int zone, int power, int toughness,
               std::initializer_list<int> attributes = {});

// The stats of player p's card with display number n.
CardStats& StatsOf(int p, int n);

// Blocker number b of player 1 stands in front of attacker number a of player 0; first makes
// it the blocker the attacker fights first.
void LinkBlock(int b, int a, bool first);

// A listing header and footer around card lines: "[Zone][Creature]", the lines, "[count]".
std::string CreatureListing(const char* zone, std::initializer_list<const char*> lines = {});

// The colour code (30..97) of the last escape sequence written before the first occurrence of
// marker in output; -1 when there is none or the marker is missing.
int ColourBefore(const std::string& output, const std::string& marker);
