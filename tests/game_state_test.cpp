// The player record's deck-file image, the card queries and the state checker.
#include "core/game_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/random.h"
#include "deck/deck.h"
#include "solo/search.h"
#include "support/session.h"

namespace {

// Joins two bytes with the low one first, whatever the host's byte order. The bytes widen to int
// before the OR, so the result is 0 to 65535 and the cast brings the sign back: FE FF gives
// 0xFFFE, which is -2.
int16_t ReadInt16(const uint8_t* bytes) {
  return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

// Writes a different value into the first and last elements of most arrays, so a wrong base offset
// and a wrong element size both show up as a mismatch.
TEST(RecordImage, EveryFieldSitsAtItsOffset) {
  PlayerRecord r;
  std::memset(&r, 0, sizeof r);
  StrSet(r.version, kVersionTag);
  StrSet(r.name, "Tavrin");
  r.cards[1].attr[0] = 0xA1;
  r.cards[100].attr[38] = 0xA2;
  r.manaTotal = -2;
  r.manaPool[0] = 7;
  r.manaPool[5] = -9;
  r.stats[1].number = 11;
  r.stats[100].combatDamage = -12;
  r.reserved = 0x5A;
  r.costs[1].mana[0] = -1;
  r.costs[100].mana[5] = 13;
  r.zone[1] = 2;
  r.zone[100] = 8;
  r.previousZone[1] = 3;
  r.previousZone[100] = 4;
  r.tapped[1] = 1;
  r.tapped[100] = 1;
  r.life = 0x1234;
  r.landPlayed = 1;
  r.attackDeclared = 1;
  r.hasActed = 1;
  for (int i = 0; i < kPlanEntries; ++i) r.savedPlan.entry[i] = static_cast<int8_t>(20 + i);

  uint8_t image[kDeckFileSize];
  // Fills the buffer with a byte that no check below expects, so a field the encoder skips cannot
  // pass on leftover memory.
  std::memset(image, 0xEE, sizeof image);
  EncodePlayerRecord(r, image);

  // Each string is a length byte followed by its full capacity. The version takes 1 + 12 bytes, so
  // the name's length falls at 13, its characters start at 14, and its 255 bytes end just before
  // the card attributes at 269.
  EXPECT_EQ(image[0], 12);
  EXPECT_EQ(std::memcmp(image + 1, "0.21.03.2005", 12), 0);
  EXPECT_EQ(image[13], 6);
  EXPECT_EQ(std::memcmp(image + 14, "Tavrin", 6), 0);
  EXPECT_EQ(image[269], 0xA1);
  // Card 1 comes first in the image and each card has 39 attribute bytes. The last attribute of
  // card 100 is therefore at 269 + 3861 + 38 = 4168, directly before the mana total at 4169.
  EXPECT_EQ(image[269 + 39 * 99 + 38], 0xA2);
  EXPECT_EQ(ReadInt16(image + 4169), -2);
  EXPECT_EQ(image[4169], 0xFE);  // little-endian
  EXPECT_EQ(image[4171], 7);
  EXPECT_EQ(static_cast<int8_t>(image[4176]), -9);
  EXPECT_EQ(image[4177], 11);
  // Stats take 13 bytes a card, so this byte is at 5476 and the reserved byte follows at 5477.
  EXPECT_EQ(static_cast<int8_t>(image[4177 + 13 * 99 + 12]), -12);
  EXPECT_EQ(image[5477], 0x5A);
  EXPECT_EQ(static_cast<int8_t>(image[5478]), -1);
  EXPECT_EQ(image[5478 + 6 * 99 + 5], 13);
  EXPECT_EQ(image[6078], 2);
  EXPECT_EQ(image[6177], 8);
  EXPECT_EQ(image[6178], 3);
  EXPECT_EQ(image[6277], 4);
  EXPECT_EQ(image[6278], 1);
  EXPECT_EQ(image[6377], 1);
  EXPECT_EQ(image[6378], 0x34);
  EXPECT_EQ(image[6379], 0x12);
  EXPECT_EQ(image[6380], 1);
  EXPECT_EQ(image[6381], 1);
  EXPECT_EQ(image[6382], 1);
  for (int i = 0; i < kPlanEntries; ++i) EXPECT_EQ(image[6383 + i], 20 + i);
}

TEST(RecordImage, AnyImageRoundTripsByteForByte) {
  // Random bytes everywhere: the reserved byte, the bytes past each string's length and
  // values no game would make must all come back unchanged.
  SeedRandom(7);
  for (int round = 0; round < 20; ++round) {
    uint8_t image[kDeckFileSize];
    for (uint8_t& byte : image) byte = static_cast<uint8_t>(Random(256));
    // A random length here could exceed the 12 bytes the version has room for, so both length
    // bytes are set to values that fit.
    image[0] = 3;   // version shorter than its capacity: bytes 4..12 are not significant
    image[13] = 0;  // empty name, 255 insignificant bytes after it
    PlayerRecord r;
    DecodePlayerRecord(image, r);
    uint8_t again[kDeckFileSize];
    EncodePlayerRecord(r, again);
    ASSERT_EQ(std::memcmp(image, again, kDeckFileSize), 0) << "round " << round;
    PlayerRecord back;
    DecodePlayerRecord(again, back);
    // Compares the whole objects in memory, so it holds only while decoding gives every byte of
    // the record the same value each time, any padding included.
    ASSERT_EQ(std::memcmp(&r, &back, sizeof r), 0);
  }
}

// The result is a card index, with 0 meaning not found. Every card of a fresh record carries the
// number 0, so looking for 0 stops at index 1.
TEST(FindCardByNumber, FreshRecordFindsOnlyZero) {
  FreshGame();
  EXPECT_EQ(FindCardByNumber(true, 1), 0);
  EXPECT_EQ(FindCardByNumber(true, 0), 1);
  EXPECT_EQ(FindCardByNumber(false, 0), 1);
}

TEST(FindCardByNumber, SearchesTheFlaggedPlayerFromIndexOne) {
  FreshGame();
  // A 25-card deck over the leftovers of a 60-card one: slots above 25 keep old numbers.
  for (int c = 1; c <= 60; ++c) players[0].stats[c].number = static_cast<int8_t>(c);
  deckPlans[0].entry[PLAN_DECK_SIZE] = 25;
  players[0].stats[3].number = 40;  // the new deck holds 40 too, at a lower index
  // Cards 3 and 40 have now swapped numbers, so number 3 is found only at index 40. That is above
  // the deck size of 25, which shows that the search does not stop at the end of the deck.
  players[0].stats[40].number = 3;
  EXPECT_EQ(FindCardByNumber(true, 3), 40);
  EXPECT_EQ(FindCardByNumber(true, 40), 3);
  EXPECT_EQ(FindCardByNumber(true, 60), 60);
  EXPECT_EQ(FindCardByNumber(true, 61), 0);
  EXPECT_EQ(FindCardByNumber(false, 3), 0);   // player 1's cards are all numbered 0
  EXPECT_EQ(FindCardByNumber(true, 200), 0);  // no signed byte holds 200
  // 200 cut to a signed byte would be -56, and no card carries that either.
  EXPECT_EQ(FindCardByNumber(true, -56), 0);
}

TEST(StackZoneEmpty, LooksOnlyAtDeckIndices) {
  FreshGame();
  EXPECT_TRUE(StackZoneEmpty());
  players[1].zone[26] = ZONE_STACK;  // above player 1's 25-card deck: ignored
  EXPECT_TRUE(StackZoneEmpty());
  players[1].zone[25] = ZONE_STACK;
  EXPECT_FALSE(StackZoneEmpty());
  // Takes player 1's card off the stack again, so that only player 0's card at index 1 can make
  // the next answer false.
  players[1].zone[25] = ZONE_PLAY;
  players[0].zone[1] = ZONE_STACK;
  EXPECT_FALSE(StackZoneEmpty());
}

// Player 0 holds 25 cards numbered 25 down to 1 over the leftovers of a 60-card deck; two
// library cards, the rest in hand.
void DeckOverLeftovers() {
  FreshGame(5);
  for (int c = 1; c <= 60; ++c)
    PutCard(0, c, c <= 25 ? 26 - c : c, c % 3 == 0 ? ZONE_LIBRARY : ZONE_HAND, {ATTR_LAND});
}

// The cards the walks by number find agree with looking every number up afresh.
void ExpectWalksFindAsLookups(const char* step) {
  // Indexed by the number itself, hence the extra element. An entry must be 0 when no card carries
  // that number, as the lookup returns.
  int16_t cardOf[kMaxNumber + 1];
  TakeCardsByNumber(true, DeckSize(0), cardOf);
  for (int k = 1; k <= DeckSize(0); ++k)
    EXPECT_EQ(cardOf[k], FindCardByNumber(true, static_cast<int16_t>(k))) << step << ", " << k;
  int visits = 0;
  ForEachFoundCard(true, DeckSize(0), [&](int n, int c) {
    ++visits;
    EXPECT_EQ(FindCardByNumber(true, static_cast<int16_t>(n)), c) << step << ", " << n;
  });
  // The callback checks only the cards it is given, so a walk that skipped some would pass
  // unnoticed. Comparing the visits with the count of numbers that can be found catches that.
  int found = 0;
  for (int k = 1; k <= DeckSize(0); ++k)
    found += FindCardByNumber(true, static_cast<int16_t>(k)) != 0;
  EXPECT_EQ(visits, found) << step;
}

TEST(WalksByNumber, FindAsLookupsAfterEveryStepThatWritesNumbers) {
  struct Case {
    const char* step;
    void (*run)();
  };
  const Case cases[] = {
      {"a shuffle", [] { ShuffleLibrary(true, 0, 0); }},
      {"a deal of the unseen cards",
       [] {
         RandomStream stream;
         SeedStream(stream, 9);
         DealUnseenCards(1, stream);
       }},
      {"a new deck",
       [] { RunOnConsole(DeckAnswers({0}, {COLOUR_GREEN}), [] { GenerateDeck(0); }); }},
      {"a load",
       [] {
         uint8_t image[kDeckFileSize];
         EncodePlayerRecord(players[0], image);
         // Number 40 is now held by card 1 and by leftover slot 40, while 25, which card 1 held
         // before, is held by no card.
         image[4177] = 40;  // card 1 now carries 40
         DecodePlayerRecord(image, players[0]);
       }},
      {"numbers written by hand", [] { PutCard(0, 2, 30, ZONE_HAND, {ATTR_LAND}); }},
      {"a reset", [] { ResetGameState(); }},
  };
  for (const Case& c : cases) {
    // Each step starts from the same deck, and the walks are checked before it as well as after,
    // so an answer kept from the old numbers would show.
    DeckOverLeftovers();
    ExpectWalksFindAsLookups(c.step);
    c.run();
    ExpectWalksFindAsLookups(c.step);
  }
}

TEST(WalksByNumber, FindAsLookupsInADamagedDeck) {
  struct Case {
    const char* what;
    void (*damage)();
  };
  // Card c starts with number 26 - c. Giving card 7 the number 3 hides card 23, which also holds
  // 3, and leaves 19 without a holder. With the deck size cut to 20, numbers 1 to 5 sit on cards
  // 25 to 21, above the new size, yet a lookup still finds them.
  const Case cases[] = {
      {"a number held twice", [] { players[0].stats[7].number = 3; }},
      {"a number from beyond the deck", [] { players[0].stats[7].number = 40; }},
      {"a card with no number", [] { players[0].stats[25].number = 0; }},
      {"a smaller deck size", [] { deckPlans[0].entry[PLAN_DECK_SIZE] = 20; }},
  };
  for (const Case& c : cases) {
    DeckOverLeftovers();
    c.damage();
    ExpectWalksFindAsLookups(c.what);
  }
}

// Cards 1..size carry each number 1..size once, counted the slow way.
bool CountedInOrder(const PlayerRecord& record, int size) {
  if (size < 1 || size > kMaxCards) return false;
  int carriers[256] = {};
  // The cast keeps the index within the array for negative numbers: -1 counts at 255 and -128 at
  // 128.
  for (int c = 1; c <= size; ++c) ++carriers[static_cast<uint8_t>(record.stats[c].number)];
  // No separate search for stray numbers is needed: size cards that cover size numbers once each
  // leave no card over.
  for (int n = 1; n <= size; ++n)
    if (carriers[n] != 1) return false;
  return true;
}

TEST(NumberedInOrder, AgreesWithCountingAtEveryWordEdge) {
  const int sizes[] = {1, 2, 25, 62, 63, 64, 65, 99, 100};
  // Each damage writes one card's number; 0 leaves the numbering a whole permutation.
  const int damages[] = {0, -1, 1, 63, 64, 65, 100, 127, -128};
  for (int size : sizes) {
    for (int damage : damages) {
      for (int reversed = 0; reversed <= 1; ++reversed) {
        PlayerRecord record{};
        for (int c = 1; c <= kMaxCards; ++c)
          record.stats[c].number = static_cast<int8_t>(reversed ? size + 1 - c : c);
        // The damage goes to the middle card and does not always break the order. At size 1,
        // writing 1 changes nothing; at size 2 reversed, card 1 goes from 2 to 1 and duplicates
        // card 2. The expected answer is therefore counted and not assumed.
        if (damage != 0) record.stats[(size + 1) / 2].number = static_cast<int8_t>(damage);
        EXPECT_EQ(NumberedInOrder(record, size), CountedInOrder(record, size))
            << "size " << size << ", damage " << damage << ", reversed " << reversed;
      }
    }
  }
  PlayerRecord record{};
  EXPECT_FALSE(NumberedInOrder(record, 0));
  EXPECT_FALSE(NumberedInOrder(record, kMaxCards + 1));
}

// The cards of each zone as the walk by number meets them, against the sets taken eight zones
// at a time, for decks on both sides of the 64-card word and numberings in order or not.
TEST(FoundCardsInZones, AgreeWithTheWalkByNumber) {
  const int sizes[] = {1, 7, 8, 9, 25, 63, 64, 100};
  for (int size : sizes) {
    for (int damaged = 0; damaged <= 1; ++damaged) {
      FreshGame(3);
      deckPlans[0].entry[PLAN_DECK_SIZE] = static_cast<int8_t>(size);
      // Slots above the deck size get zones too, so a set that wrongly took in leftovers would
      // differ from the walk.
      for (int c = 1; c <= kMaxCards; ++c) {
        int number = c <= size ? size + 1 - c : c;  // numbered backwards, leftovers above
        PutCard(0, c, number, (c * 7 + size) % (kLastZone + 1), {ATTR_LAND});
      }
      // At size 7 card 1 changes from 7 to 2, which card 6 also holds: the walk meets card 1 for
      // number 2, never reaches card 6 and finds nothing for 7. At size 1 the only card gets 40,
      // so number 1 has no holder.
      if (damaged) players[0].stats[1].number = static_cast<int8_t>(size > 1 ? 2 : 40);
      players[0].zone[3] = 200;  // a zone byte a damaged file may hold: in no zone
      CardSet walkedHand{}, walkedPlay{};
      CardSet walked[kLastZone + 1] = {};
      ForEachFoundCard(true, size, [&](int, int c) {
        uint8_t zone = players[0].zone[c];
        // Must come before the array access, since zone 200 would index past the end of walked.
        if (zone > kLastZone) return;
        // The upper part of the index picks the word and the low six bits pick the bit: card 63 is
        // bit 63 of word 0, card 64 is bit 0 of word 1, and card 100 is bit 36 of word 1. The one
        // must be 64 bits wide for shifts this large.
        walked[zone].bits[c >> 6] |= uint64_t{1} << (c & 63);
        if (zone == ZONE_HAND) walkedHand.bits[c >> 6] |= uint64_t{1} << (c & 63);
        if (InPlay(zone)) walkedPlay.bits[c >> 6] |= uint64_t{1} << (c & 63);
      });
      for (int zone = 0; zone <= kLastZone; ++zone) {
        CardSet found = FoundCardsInZone(true, size, 0, static_cast<uint8_t>(zone));
        for (int word = 0; word < 2; ++word)
          EXPECT_EQ(found.bits[word], walked[zone].bits[word])
              << "size " << size << ", damaged " << damaged << ", zone " << zone;
      }
      CardSet hand, inPlay;
      FoundHandAndPlay(true, size, 0, hand, inPlay);
      for (int word = 0; word < 2; ++word) {
        EXPECT_EQ(hand.bits[word], walkedHand.bits[word]) << "size " << size;
        EXPECT_EQ(inPlay.bits[word], walkedPlay.bits[word]) << "size " << size;
      }
      std::vector<int> visited;
      ForEachCardIn(inPlay, [&](int c) { visited.push_back(c); });
      // Cards must come out in rising index order, although the decks here are numbered backwards.
      EXPECT_TRUE(std::is_sorted(visited.begin(), visited.end())) << "size " << size;
    }
  }
}

TEST(GameStateFault, NamesTheBrokenInvariant) {
  struct Case {
    const char* what;
    void (*breakIt)();
  };
  const Case cases[] = {
      {"zone code above 8", [] { players[0].zone[5] = 9; }},
      {"display number held by two cards", [] { players[1].stats[2].number = 1; }},
      {"display numbers are not a permutation", [] { players[0].stats[4].number = 0; }},
      {"attribute element holds neither 0 nor its code", [] { players[0].cards[1].attr[9] = 8; }},
      {"stack entries not contiguous from position 1",
       [] {
         SpellStack[1] = StackEntry{1, 2, 5};
       }},
      {"phase code past the end of the turn", [] { currentPhase = 13; }},
  };
  for (const Case& c : cases) {
    FreshGame();
    for (int p = 0; p < 2; ++p) {
      // A fresh record numbers every card 0, which is not a permutation, so both decks of 25 are
      // numbered 25 down to 1 first.
      for (int i = 1; i <= 25; ++i) players[p].stats[i].number = static_cast<int8_t>(26 - i);
    }
    // The state must pass before the damage, or the fault named afterwards might not come from
    // this case.
    ASSERT_TRUE(GameStateIsOk()) << GameStateFault();
    c.breakIt();
    ASSERT_NE(GameStateFault(), nullptr) << c.what;
    EXPECT_STREQ(GameStateFault(), c.what);
  }
}

}  // namespace
