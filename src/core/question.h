// The question seam: before every read of a key or a line, the game says who is asked and what
// kind of question it is, so an answer can come from someone other than the keyboard. The rules
// stay the blocking, sequential code they are; this only describes the read that follows.
#pragma once

#include <cstdint>

enum QuestionKind : uint8_t {
  QUESTION_NONE,           // nothing was announced (a read nobody described)
  QUESTION_TITLE,          // the title's key: Y keeps the terminal's size
  QUESTION_NAME,           // "Player p's name is " (a line)
  QUESTION_NEW_DECK,       // "... new Deck ok? (Y/n) (L)oad"
  QUESTION_PLAN_SIZE,      // "How many card you play (25 or 60)[0-default]?"
  QUESTION_PLAN_COUNT,     // "How many <type> you play? (Maximum=...)"
  QUESTION_COLOUR_COUNT,   // "How many color you play?(1..5) "
  QUESTION_COLOUR_CODE,    // "Deck color k (W-1,U-2,B-3,R-4,G-5) ="
  QUESTION_KEEP_DECK,      // "... Deck ok? (Y/n) (S)ave"
  QUESTION_DECK_PLAYER,    // "Player 1 or 2 to save deck? or (Q)uit " and the load one
  QUESTION_FILE_NAME,      // "filename to save deck:" and the load one (a line)
  QUESTION_DECK_PAUSE,     // the deck listing's pause
  QUESTION_SHUFFLE,        // "... Shuffle ok? (Y/n)"
  QUESTION_MULLIGAN,       // "... muligan? (Y/n)"
  QUESTION_MENU,           // "Choose Q,E,S,T,C, ,0..9 ->"
  QUESTION_PLAY_LAND,      // "Play Land No#"
  QUESTION_TAP_LAND,       // "Tap Land No#"
  QUESTION_CAST_CREATURE,  // "Cast Creature No#"
  QUESTION_CAST_SPELL,     // "Cast Spell No#"
  QUESTION_SPELL_TARGET,   // a spell's target: " Creature No#", " Land No#", ...
  QUESTION_USE_SKILL,      // "use skill No#"
  QUESTION_SKILL_TARGET,   // " power Creature No#" of a power skill
  QUESTION_ATTACKER,       // " Attack Creature No#"
  QUESTION_BLOCKER,        // " Block Creature No#"
  QUESTION_BLOCKED,        // " Block to attack Creature No#": the attacker a blocker meets
  QUESTION_FIRST_BLOCKER,  // " Attack to block Creature No#": the attacker's first blocker
  QUESTION_DISCARD,        // " Choose discard No#"
  QUESTION_LISTING_PAUSE,  // a zone listing's pause before every 15th card
  QUESTION_CONTINUE,       // "Please enter to continued..." (a line)
  QUESTION_PLAY_AGAIN,     // "Play Again? (Y/n)"
  QUESTION_KINDS,
};

// Asked of whoever sits at the keyboard, whichever player's turn it is.
constexpr int8_t kKeyboardPlayer = -1;

// Where the cards of a card choice come from: zone bits and the attribute they must have.
enum TargetZoneBits : uint8_t {
  TARGET_IN_PLAY = 1,  // Play, Attack or Block
  TARGET_GRAVEYARD = 2,
  TARGET_STACK = 4,
};

// The question being asked now. Card choices say whose cards they choose from (side, looked up
// with sideFlag) and which; the rest names what the question is about.
struct Question {
  QuestionKind kind;
  int8_t player;    // who is asked: 0, 1, or kKeyboardPlayer
  bool flag;        // the flag the asking operation runs with
  int8_t side;      // card choices: the player whose cards are chosen
  bool sideFlag;    // the flag those cards' numbers are looked up with
  uint8_t zones;    // spell targets: TargetZoneBits
  int8_t filter;    // spell targets: the attribute the card must have, 0 for any
  int8_t nextSide;  // spell targets: the side offered when this one is refused, -1 for none
  int8_t nextFilter;
  int16_t card;    // the card it is about: the spell cast, the skill user, the blocker placed
  int16_t number;  // a number it is about: the attacker's number of a first-blocker choice,
                   // the room left of a plan count
};

extern Question question;

// Announces the next read: kind, asked of player, the operation's flag. Clears the details,
// which the caller may then fill in; returns the question for that.
Question& Ask(QuestionKind kind, int player, bool flag);

// Announces a listing's pause, asked of the player who was asked last (or who acts, below).
void AskPause(QuestionKind kind);

// Names the player a stretch of output is made for, so its pauses are his.
void ActFor(int player);

// The player asked last (or named by ActFor): a listing's pause is his.
int LastAsked();
