// All the state of a game of Vellumar, on one screen.
//
// Two player records, two deck plans, the turn variables and the spell stack are the whole
// state; every operation reads and writes these globals directly. A player record is also the
// deck-file format: its byte image (EncodePlayerRecord) is exactly one deck file.
#pragma once

#include <cstdint>

#include "core/lstring.h"

// ---- Sizes -------------------------------------------------------------------------------
constexpr int kMaxCards = 100;       // cards a player owns, indexed 1..100
constexpr int kAttributeSlots = 39;  // attribute elements 0..38 of one card
constexpr int kAttributeCount = 60;  // entries of AttributeNames (codes 0..59)
constexpr int kManaKinds = 6;        // colourless, W, U, B, R, G
constexpr int kPlanEntries = 8;      // deck size, then the counts of card types 1..7
constexpr int kStackCapacity = 20;   // entries of the spell stack
constexpr int kDeckFileSize = 6391;  // bytes of one player record, and of one deck file
constexpr int kSmallDeckSize = 25;   // the small deck: decks up to it get the small hand and life
constexpr const char* kVersionTag = "0.21.03.2005";  // written into every record at set-up

// ---- Attribute codes ---------------------------------------------------------------------
// One code space: card attributes 1..38, phase names 39..50, zone names 51..59.
enum AttributeCode : int {
  ATTR_NONE = 0,
  ATTR_LAND = 1,  // card types 1..7
  ATTR_CREATURE = 2,
  ATTR_ENCHANTED = 3,
  ATTR_ENCHANTMENT = 4,
  ATTR_ARTIFACT = 5,
  ATTR_SORCERY = 6,
  ATTR_INSTANT = 7,
  ATTR_GAIN_LIFE = 8,  // abilities and spell effects 8..21
  ATTR_FLYING = 9,
  ATTR_CANT_BE_BLOCKED = 10,
  ATTR_TRAMPLE = 11,
  ATTR_HASTE = 12,
  ATTR_REGENERATE = 13,
  ATTR_ATTACK_NO_TAP = 14,
  ATTR_DISCARD = 15,
  ATTR_FIRST_STRIKE = 16,
  ATTR_DESTROY = 17,
  ATTR_UNSUMMON = 18,
  ATTR_RAISE_DEAD = 19,
  ATTR_COUNTER_SPELL = 20,
  ATTR_PREVENT = 21,
  ATTR_COLORLESS = 22,  // colours and land kinds 22..27 (22 + colour code)
  ATTR_PLAIN = 23,
  ATTR_ISLAND = 24,
  ATTR_SWAMP = 25,
  ATTR_MOUNTAIN = 26,
  ATTR_FOREST = 27,
  ATTR_DRAW = 28,  // effect kinds 28..34
  ATTR_AS_INSTANT = 29,
  ATTR_GAIN_LIFE_EFFECT = 30,
  ATTR_DRAW_AND_DISCARD = 31,
  ATTR_POWER = 32,
  ATTR_LOSE_LIFE = 33,
  ATTR_DAMAGE = 34,
  ATTR_DEATH = 35,  // status flags set and cleared by play
  ATTR_LIFE = 36,
  ATTR_SICKNESS = 37,
  ATTR_SHIELD = 38,
  ATTR_FIRST_PHASE_NAME = 39,
  ATTR_FIRST_ZONE_NAME = 51,
};

// Colour codes 1..5; colour c is mana kind c, land kind 22 + c.
enum Colour : int { COLOUR_WHITE = 1, COLOUR_BLUE, COLOUR_BLACK, COLOUR_RED, COLOUR_GREEN };

// Indices of CardCost and of the mana pool: kind code minus 22.
enum ManaKind : int { MANA_GENERIC = 0, MANA_WHITE, MANA_BLUE, MANA_BLACK, MANA_RED, MANA_GREEN };

enum Zone : uint8_t {
  ZONE_LIBRARY = 0,
  ZONE_HAND = 1,
  ZONE_PLAY = 2,
  ZONE_ATTACK = 3,  // attacking creature
  ZONE_BLOCK = 4,   // blocking creature
  ZONE_GRAVEYARD = 5,
  ZONE_STACK = 6,
  ZONE_REMOVED = 7,    // named, but no operation moves a card there
  ZONE_SIDEBOARD = 8,  // likewise
};
constexpr int kLastZone = ZONE_SIDEBOARD;

enum Phase : uint8_t {
  PHASE_BEGINNING = 0,
  PHASE_UPKEEP,
  PHASE_DRAW,
  PHASE_MAIN1,
  PHASE_ATTACK,
  PHASE_DECLARE_ATTACK,
  PHASE_BLOCK,
  PHASE_DECLARE_BLOCK,
  PHASE_CLEAR_ATTACK,
  PHASE_MAIN2,
  PHASE_DISCARD,
  PHASE_ENDING,
};
constexpr int kLastPhase = PHASE_ENDING;

// ---- Records -----------------------------------------------------------------------------
// Element k holds k when the card has attribute k, 0 when it does not. Element 0 is never set.
struct CardAttributes {
  uint8_t attr[kAttributeSlots];
};

// The numbers of one card, 13 signed bytes in file order.
struct CardStats {
  int8_t number;         // display number = library position, 1..deckSize
  int8_t power;          // creature: printed power; spell: first effect number
  int8_t toughness;      // creature: printed toughness; spell: second effect number
  int8_t totalCost;      // whole mana cost, generic plus coloured
  int8_t target;         // display number of the card this one targets, blocks or is blocked by
  int8_t curPower;       // current power
  int8_t curToughness;   // current toughness
  int8_t hasTapAbility;  // 1 = the card has a tap ability
  int8_t
      tapAbilityCode;  // >10 mana producer, 1..10 free effect size, <=0 paid effect (see listing)
  int8_t skillTarget;  // display number of the target of a creature's skill
  int8_t powerBonus;   // power added this turn
  int8_t toughnessBonus;  // toughness added this turn
  int8_t combatDamage;    // combat damage this creature is about to deal
};

// A mana cost: generic amount, then W, U, B, R, G (same order as the mana pool).
struct CardCost {
  int8_t mana[kManaKinds];
};

// A deck plan: entry[0] is the deck size, entry[t] the number of cards of card type t (1..7).
struct DeckPlan {
  int8_t entry[kPlanEntries];
};
constexpr int PLAN_DECK_SIZE = 0;

// One player's whole state. Card arrays are indexed by card index 1..100; element 0 is unused
// (card index 0 means "no card" everywhere). The deck-file byte layout is in record_codec.cpp.
struct PlayerRecord {
  String12 version;                     // version tag, kVersionTag in records we write
  String255 name;                       // player name
  CardAttributes cards[kMaxCards + 1];  // attribute flags of each card
  int16_t manaTotal;                    // total mana in the pool
  int8_t manaPool[kManaKinds];          // mana in the pool by kind (ManaKind)
  CardStats stats[kMaxCards + 1];       // numbers of each card
  uint8_t reserved;                     // never read or changed by the game
  CardCost costs[kMaxCards + 1];        // mana cost of each card
  uint8_t zone[kMaxCards + 1];          // Zone of each card
  uint8_t previousZone[kMaxCards + 1];  // zone a creature goes back to after its skill
  uint8_t tapped[kMaxCards + 1];        // 1 = tapped
  int16_t life;                         // life total
  uint8_t landPlayed;                   // 1 = may not play a land now
  uint8_t attackDeclared;               // 1 = an attack was declared this turn
  uint8_t hasActed;                     // 1 = acted in the current menu cycle
  DeckPlan savedPlan;                   // the deck plan, as of the last save
};

// One entry of the spell stack: a card of one player, named by its display number.
struct StackEntry {
  uint8_t isPlayer0;   // 1 = the entry belongs to player 0
  int16_t slot;        // the entry's own position 1..20 while in use, 0 when free
  int16_t cardNumber;  // display number of the card cast, or of the creature whose skill was used
};

// ---- Globals -----------------------------------------------------------------------------
extern PlayerRecord players[2];                            // player 0 and player 1
extern DeckPlan deckPlans[2];                              // each player's deck plan
extern const char* const AttributeNames[kAttributeCount];  // display names of codes 0..59
extern uint8_t currentPhase;                               // Phase of the turn in progress
extern uint16_t turnCounter;                   // 2 at the first turn; active player = mod 2
extern String255 turnHeader;                   // "[" + player 0's name + " turn]"
extern bool activeIsPlayer0;                   // the active player is player 0
extern uint8_t listedCount;                    // card lines of the most recent listing
extern StackEntry SpellStack[kStackCapacity];  // stack position k is SpellStack[k - 1]

// The plan every player starts a program run with: 25 cards, 10 lands, 4 creatures,
// 3 artifacts, 4 sorceries, 4 instants.
extern const DeckPlan kInitialDeckPlan;

// Puts every global back to its value at program start.
void ResetGameState();

// What leaving play takes from a card: its links, current values and this turn's bonuses.
void LeavePlayReset(CardStats& stats);

// ---- Queries -----------------------------------------------------------------------------
// Card index (1..100) of the first card of player 0 (isPlayer0) or player 1 whose display
// number is n, counting up from index 1; 0 when no card carries n.
int16_t FindCardByNumber(bool isPlayer0, int16_t n);

// The card a player chose by typing display number n, among player 0's cards (isPlayer0) or
// player 1's: its index, or 0 when n is outside 1..that player's deck size or finds no card.
// Slots above the deck keep an earlier deck's cards, and 0 would find an unused slot, so
// every typed or stored choice goes through here rather than FindCardByNumber.
int16_t FindChosenCard(bool isPlayer0, int16_t n);

// True when no card of either player, among indices 1..deckSize, is in zone Stack.
bool StackZoneEmpty();

// Deck size of player p's plan, as a plain number (never above kMaxCards for a kept plan).
inline int DeckSize(int p) {
  return deckPlans[p].entry[PLAN_DECK_SIZE];
}

// The highest display number a card can carry (a signed byte), and so the longest deck size
// a plan entry can name.
constexpr int kMaxNumber = 127;

// The bit a display number (as an unsigned byte) stands for in a deck below 64 cards: bit n for
// 1..63, bit 0, which no such deck's numbers set, for every other byte.
struct NumberBits {
  uint64_t bit[256];
};
constexpr NumberBits MakeNumberBits() {
  NumberBits bits{};
  for (int n = 0; n < 256; ++n) bits.bit[n] = n >= 1 && n <= 63 ? uint64_t{1} << n : 1;
  return bits;
}
inline constexpr NumberBits kNumberBits = MakeNumberBits();

// True when cards 1..size of record carry the numbers 1..size, each once, as every deck the
// game makes does (size 1..kMaxCards): then number k finds the card of 1..size carrying it, and
// no card above size is found. One pass without branches per card.
//
// The size numbers are 1..size each once exactly when their bits together are exactly 1..size:
// a number twice leaves a bit out, and a number beyond size (or below 1) sets a bit outside.
// A deck below 64 cards takes each bit from a table, one word in a register; a longer one
// works them out in two words, and a number of 128 or more is caught by allBits.
inline bool NumberedInOrder(const PlayerRecord& record, int size) {
  if (size < 1 || size > kMaxCards) return false;
  uint64_t low = 0;
  if (size < 64) {
#pragma GCC unroll 4
    for (int c = 1; c <= size; ++c)
      low |= kNumberBits.bit[static_cast<uint8_t>(record.stats[c].number)];
    return low == ((~uint64_t{0} >> (63 - size)) & ~uint64_t{1});
  }
  unsigned allBits = 0;
  uint64_t high = 0;
#pragma GCC unroll 4
  for (int c = 1; c <= size; ++c) {
    unsigned n = static_cast<uint8_t>(record.stats[c].number);
    allBits |= n;
    uint64_t bit = uint64_t{1} << (n & 63);
    low |= n < 64 ? bit : 0;
    high |= n < 64 ? 0 : bit;
  }
  uint64_t wantHigh = (uint64_t{1} << (size - 63)) - 1;  // numbers 64..size
  return allBits < 128 && low == ~uint64_t{1} && high == wantHigh;
}

// Visits each card that some display number k = 1..size (at most kMaxNumber) finds with
// FindCardByNumber(isPlayer0, k), as visit(k, c), in increasing card index rather than number
// order: the first card to carry a number is the one found, and once every number has its
// card the rest cannot change anything. The visit must not change display numbers.
//
// A deck numbered in order (NumberedInOrder) has exactly its cards 1..size found, and the walk
// visits them without testing each number again. Any other numbering takes the full walk.
template <typename Visit>
inline void ForEachFoundCard(bool isPlayer0, int size, Visit visit) {
  if (size > kMaxNumber) size = kMaxNumber;
  const PlayerRecord& record = players[isPlayer0 ? 0 : 1];
  if (NumberedInOrder(record, size)) {
    for (int c = 1; c <= size; ++c) visit(static_cast<int>(record.stats[c].number), c);
    return;
  }
  uint64_t seenLow = 0, seenHigh = 0;  // the numbers 0..63 and 64..127 found so far
  int found = 0;
  for (int c = 1; c <= kMaxCards && found < size; ++c) {
    int n = record.stats[c].number;
    if (static_cast<unsigned>(n - 1) >= static_cast<unsigned>(size)) continue;  // not 1..size
    uint64_t bit = uint64_t{1} << (n & 63);
    bool low = n < 64;
    if (((low ? seenLow : seenHigh) & bit) != 0) continue;
    seenLow |= low ? bit : 0;
    seenHigh |= low ? 0 : bit;
    ++found;
    visit(n, c);
  }
}

// A set of one player's cards: bit c (of word c / 64) for card index c.
struct CardSet {
  uint64_t bits[2];
};

// Visits the cards of set as visit(c), in increasing card index.
template <typename Visit>
inline void ForEachCardIn(const CardSet& set, Visit visit) {
  for (int word = 0; word < 2; ++word) {
    for (uint64_t rest = set.bits[word]; rest != 0; rest &= rest - 1)
      visit(word * 64 + __builtin_ctzll(rest));
  }
}

// Player p's cards 1..size (at most kMaxCards) that lie in the hand (hand) and in play (inPlay),
// whatever their numbers. Their zones are read eight at a time, without a branch per card:
// which zone a card lies in follows no pattern a processor could foresee, so a walk that
// branched on it would mispredict about once a card.
void HandAndPlayCards(int p, int size, CardSet& hand, CardSet& inPlay);

// The cards ForEachFoundCard(isPlayer0, size) visits that lie in player p's hand (hand) and in
// play (inPlay): in a deck numbered in order, cards 1..size as HandAndPlayCards takes them; in
// any other deck, by the full walk.
void FoundHandAndPlay(bool isPlayer0, int size, int p, CardSet& hand, CardSet& inPlay);

// Player p's cards 1..size (at most kMaxCards) that lie in zone, taken as HandAndPlayCards
// takes them.
CardSet CardsInZone(int p, int size, uint8_t zone);

// Player p's cards 1..size (at most kMaxCards) that are not tapped, taken the same way.
CardSet UntappedCards(int p, int size);

// The cards ForEachFoundCard(isPlayer0, size) visits that lie in zone among player p's cards,
// taken as FoundHandAndPlay takes them.
CardSet FoundCardsInZone(bool isPlayer0, int size, int p, uint8_t zone);

// Which card each display number finds: cardOf[k] = FindCardByNumber(isPlayer0, k) for
// k = 1..size (at most kMaxNumber), taken in one pass over the cards; cardOf[0] is 0.
void TakeCardsByNumber(bool isPlayer0, int size, int16_t cardOf[kMaxNumber + 1]);

// A checked build's report of a display number that changed during a walk by number: it
// writes the fault and aborts.
[[noreturn]] void NumbersChangedInWalk();

// Walks player p's cards by display number: for k = 1..p's deck size, in increasing order,
// calls visit(k, c) with the card c that FindCardByNumber(isPlayer0, k) finds, skipping the
// numbers that find none. Display numbers change only when a deck is shuffled, made, loaded or
// dealt anew by the computer's search, never during a walk, so they are looked up once at its
// start; zones may change, and a card that leaves a zone during the walk is neither skipped
// nor met twice. A checked build looks each number up again when it is reached.
template <typename Visit>
inline void ForEachCardByNumber(bool isPlayer0, int p, Visit visit) {
  int size = deckPlans[p].entry[0];
  int16_t cardOf[kMaxNumber + 1];
  TakeCardsByNumber(isPlayer0, size, cardOf);
  for (int k = 1; k <= size; ++k) {
    int16_t c = cardOf[k];
#ifdef VELLUMAR_CHECKED
    if (c != FindCardByNumber(isPlayer0, static_cast<int16_t>(k))) NumbersChangedInWalk();
#endif
    if (c != 0) visit(k, static_cast<int>(c));
  }
}

// The other player.
inline int Opponent(int p) {
  return (p + 1) % 2;
}

inline bool HasAttribute(int p, int c, int code) {
  return players[p].cards[c].attr[code] != 0;
}
inline void SetAttribute(int p, int c, int code) {
  players[p].cards[c].attr[code] = static_cast<uint8_t>(code);
}
inline void ClearAttribute(int p, int c, int code) {
  players[p].cards[c].attr[code] = 0;
}

// A card is in play when it is in Play, Attack or Block.
inline bool InPlay(uint8_t zone) {
  return zone == ZONE_PLAY || zone == ZONE_ATTACK || zone == ZONE_BLOCK;
}

// Lowest card type 1..7 the card has, 0 when it has none (only a damaged file can do that).
int FirstCardType(int p, int c);

// True when every display number 1..deckSize of player p finds a card: p holds a deck.
bool HoldsDeck(int p);

// ---- Deck-file image ---------------------------------------------------------------------
// The record as the 6391 bytes of a deck file, little-endian, fields without gaps.
void EncodePlayerRecord(const PlayerRecord& record, uint8_t out[kDeckFileSize]);
void DecodePlayerRecord(const uint8_t in[kDeckFileSize], PlayerRecord& record);

// ---- Self-check --------------------------------------------------------------------------
// Null when the invariants of the state hold, else a short text naming the first broken one.
const char* GameStateFault();
inline bool GameStateIsOk() {
  return GameStateFault() == nullptr;
}

// A checked build (VELLUMAR_CHECKED) tests the whole state after every step of play (a phase,
// a menu action, a stack resolution) and, on a fault, writes the fault and the step and aborts.
// Other builds do nothing here.
void CheckStateAfter(const char* step);
