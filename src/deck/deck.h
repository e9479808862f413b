// Decks: the plan and colour dialogues, card generation, the deck listing, deck files, and the
// shuffle with the opening hand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/game_state.h"

// The colours of one generation run, in the order the player gave them (repeats count).
struct DeckColours {
  int count;       // 1..5
  int8_t code[5];  // colour codes 1..5 (COLOUR_WHITE..COLOUR_GREEN)
};

// Asks the deck size and the counts of the asked card types into plan. True when the player
// entered a new plan, false when he kept the current one (answer 0).
bool AskDeckPlan(DeckPlan& plan);

// Asks how many colours the deck plays and which.
DeckColours AskDeckColours();

// True when the counts add up to the deck size; otherwise the land count takes the difference.
bool CheckDeckPlan(DeckPlan& plan);

// Runs the dialogues and makes cards 1..deckSize of player p anew, numbered in card order, all
// in the Library. The player's plan afterwards is the one the dialogue produced.
void GenerateDeck(int p);

// Lists player p's whole deck in library order with tallies and the mana cost summary,
// pausing for a key before every 26th line unless pauses is false.
void ListDeck(int p, bool pauses = true);

// The set-up's deck file dialogues. LoadDeck returns '1' or '2' for the record it loaded
// (player 0 or player 1), 0 when it loaded nothing.
void SaveDeck();
int LoadDeck();
void AutoSaveDecks();

// Checks the length bytes of a deck-file image as a load does: 6391 bytes, a deck size of 1 to
// 100 and card-type counts of 0 to 100 in the saved plan, zone and previous zone codes 0 to 8,
// and what play keeps between any two of its steps: display numbers 1..size once each,
// attribute elements 0 or their own code, slot 0 unused, tapped and turn flags 0 or 1, no mana
// counter below 0. False with a one-line reason naming path when the image is refused.
bool CheckDeckImage(const uint8_t* image, size_t length, const char* path, char* reason,
                    int reasonCapacity);

// Reads and checks one deck file into record. False with a one-line reason (naming the file)
// in reason when the file cannot be loaded; record is then left as it was. A replayed session
// reads what its record holds instead; a recorded one records what was read.
// The file is read on the side of player side: at the other terminal when he plays there, else
// here (kHereSide, the default).
constexpr int kHereSide = -1;
bool ReadDeckFile(const char* path, PlayerRecord& record, char* reason, int reasonCapacity,
                  int side = kHereSide);

// Reads the deck file at path as a load does; when it is refused, says why on standard error.
bool ReadDeckFileOrSay(const char* path, PlayerRecord& loaded);

// The deck inspector: checks a deck file as a load does and lists it without pauses.
// Returns the exit code: 0, or 2 for a refused file (its reason on standard error).
int ListDeckFile(const char* path);

// Exchanges the display numbers of library cards count times (0 stands for 100).
void ShuffleLibrary(bool isPlayer0, int p, uint8_t count);

// Shuffle with confirmation, the opening hand, mulligans and the starting life of player p.
void DealOpeningHand(bool isPlayer0, int p);
