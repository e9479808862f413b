// Writes the hand-made part of the deck-file corpus into a folder: decks as the game makes them,
// the edge files a load must refuse, and hostile records a load accepts but no honest save would
// write. Run by hand (deck_corpus_maker tests/corpus/deck_files) when it is to be rebuilt; the
// fuzz_found files beside them are inputs the fuzzer found that reach the most new code.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/game_state.h"
#include "core/random.h"
#include "deck/deck.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kOffName = 13;
constexpr int kOffCards = 269;
constexpr int kOffStats = 4177;
constexpr int kOffCosts = 5478;
constexpr int kOffZone = 6078;
constexpr int kOffPreviousZone = 6178;
constexpr int kOffSavedPlan = 6383;

std::string folder;

void Put(const char* name, const Bytes& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "cannot write %s\n", name);
}

Bytes Image(const PlayerRecord& record) {
  Bytes image(kDeckFileSize);
  EncodePlayerRecord(record, image.data());
  return image;
}

void Set(PlayerRecord& r, int c, int code) {
  r.cards[c].attr[code] = static_cast<uint8_t>(code);
}

// A deck of the shape the card generation makes: lands of the deck colours, creatures with
// their costs and tap skills, mana artifacts and spells with their effect numbers, numbered in
// a shuffled order. Colours: green and black.
PlayerRecord GeneratedLike(int size, unsigned long long seed) {
  SeedRandom(seed);
  PlayerRecord r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(reinterpret_cast<char*>(r.version.chars), kVersionTag);
  r.version.length = static_cast<uint8_t>(std::strlen(kVersionTag));
  StrSet(r.name, "Tavrin");
  const int colours[2] = {COLOUR_GREEN, COLOUR_BLACK};
  int lands = size * 2 / 5, creatures = size / 4, artifacts = size / 10;
  int sorceries = (size - lands - creatures - artifacts) / 2;
  int instants = size - lands - creatures - artifacts - sorceries;
  r.savedPlan = DeckPlan{{static_cast<int8_t>(size), static_cast<int8_t>(lands),
                          static_cast<int8_t>(creatures), 0, 0, static_cast<int8_t>(artifacts),
                          static_cast<int8_t>(sorceries), static_cast<int8_t>(instants)}};
  for (int c = 1; c <= size; ++c) {
    CardStats& s = r.stats[c];
    CardCost& cost = r.costs[c];
    int colour = colours[c % 2];
    if (c <= lands) {
      Set(r, c, ATTR_LAND);
      Set(r, c, ATTR_COLORLESS + colour);
    } else if (c <= lands + creatures) {
      Set(r, c, ATTR_CREATURE);
      s.power = static_cast<int8_t>(1 + Random(5));
      s.toughness = s.power;
      s.totalCost = s.power;
      cost.mana[MANA_GENERIC] = static_cast<int8_t>(s.totalCost - 1);
      cost.mana[colour] = 1;
      if (colour == COLOUR_GREEN && Random(3) == 0) {
        Set(r, c, ATTR_FOREST);
        s.hasTapAbility = 1;
        s.tapAbilityCode = 51;
      } else if (colour == COLOUR_BLACK && Random(3) == 0) {
        Set(r, c, ATTR_LOSE_LIFE);
        s.hasTapAbility = 1;
        s.tapAbilityCode = static_cast<int8_t>(-(31 + Random(4)));
      }
      if (Random(2) == 0) Set(r, c, colour == COLOUR_GREEN ? ATTR_TRAMPLE : ATTR_FLYING);
    } else if (c <= lands + creatures + artifacts) {
      Set(r, c, ATTR_ARTIFACT);
      Set(r, c, ATTR_COLORLESS);
      s.hasTapAbility = 1;
      s.totalCost = static_cast<int8_t>(1 + Random(3));
      s.tapAbilityCode = static_cast<int8_t>(60 + s.totalCost);
      cost.mana[MANA_GENERIC] = s.totalCost;
    } else {
      bool sorcery = c <= lands + creatures + artifacts + sorceries;
      Set(r, c, sorcery ? ATTR_SORCERY : ATTR_INSTANT);
      Set(r, c, ATTR_COLORLESS + colour);
      Set(r, c, colour == COLOUR_BLACK ? ATTR_DESTROY : ATTR_POWER);
      s.power = static_cast<int8_t>(1 + Random(3));
      s.toughness = s.power;
      s.totalCost = static_cast<int8_t>(1 + s.power);
      cost.mana[MANA_GENERIC] = s.power;
      cost.mana[colour] = 1;
    }
  }
  // The shuffle: display numbers are a permutation of 1..size.
  for (int c = 1; c <= size; ++c) r.stats[c].number = static_cast<int8_t>(c);
  for (int c = size; c > 1; --c) {
    int other = 1 + Random(c);
    std::swap(r.stats[c].number, r.stats[other].number);
  }
  r.life = 20;
  r.landPlayed = 1;
  r.attackDeclared = 1;
  return r;
}

// The same deck some turns into a game: cards in every zone, tapped, targeted and boosted.
PlayerRecord MidGame(PlayerRecord r, int size) {
  for (int c = 1; c <= size; ++c) {
    r.zone[c] = static_cast<uint8_t>(c % 7);
    r.previousZone[c] = static_cast<uint8_t>(c % 3 == 0 ? ZONE_ATTACK : ZONE_PLAY);
    r.tapped[c] = static_cast<uint8_t>(c % 2);
    r.stats[c].target = static_cast<int8_t>((c * 3) % size + 1);
    r.stats[c].curPower = static_cast<int8_t>(r.stats[c].power + 1);
    r.stats[c].curToughness = r.stats[c].toughness;
    r.stats[c].powerBonus = 1;
    r.stats[c].combatDamage = r.stats[c].power;
    if (InPlay(r.zone[c])) Set(r, c, ATTR_LIFE);
    if (c % 5 == 0) Set(r, c, ATTR_SICKNESS);
  }
  r.manaTotal = 4;
  r.manaPool[MANA_GREEN] = 3;
  r.manaPool[MANA_GENERIC] = 1;
  r.life = -3;
  return r;
}

void Discard(const char*, size_t) {}

// A deck made by the game itself, as the auto-save after set-up writes it: generated from a
// 60-card plan in four colours, shuffled, and the opening hand dealt.
PlayerRecord MadeByTheGame(unsigned long long seed) {
  ResetGameState();
  SeedRandom(seed);
  static const char answers[] = "60\n20\n15\n10\n8\n7\n4\n4\n2\n2\n5\nYn";
  ConStartMemory(answers, sizeof answers - 1, Discard, false);
  StrSet(players[0].name, "Holbreck");
  StrSet(players[0].version, kVersionTag);
  GenerateDeck(0);
  DealOpeningHand(true, 0);
  players[0].savedPlan = deckPlans[0];
  return players[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: deck_corpus_maker FOLDER\n");
    return 2;
  }
  folder = argv[1];

  PlayerRecord sixty = GeneratedLike(60, 11);
  Bytes good = Image(sixty);
  Put("valid_60.dec", good);
  Put("valid_midgame.dec", Image(MidGame(sixty, 60)));
  Put("valid_100.dec", Image(GeneratedLike(100, 12)));
  Put("valid_1.dec", Image(GeneratedLike(1, 13)));
  Put("valid_made_by_the_game.dec", Image(MadeByTheGame(14)));

  // Refused: the size, the deck size and the zone codes.
  Put("edge_empty.dec", Bytes());
  Put("edge_short.dec", Bytes(good.begin(), good.begin() + 12));
  Put("edge_one_short.dec", Bytes(good.begin(), good.end() - 1));
  Bytes longer = good;
  longer.push_back(0);
  Put("edge_long.dec", longer);
  for (int size : {0, 101, -1, -128}) {
    Bytes plan = good;
    plan[kOffSavedPlan] = static_cast<uint8_t>(size);
    Put(("edge_plan_" + std::to_string(size) + ".dec").c_str(), plan);
  }
  Bytes zone = good;
  zone[kOffZone + 16] = 9;
  Put("edge_zone_9.dec", zone);
  Bytes previous = good;
  previous[kOffPreviousZone + 99] = 255;
  Put("edge_previous_zone_255.dec", previous);

  // Accepted, and hostile to everything that reads the record afterwards.
  Bytes attributes = good;
  std::memset(attributes.data() + kOffCards, 0xFF, kMaxCards * kAttributeSlots);
  Put("hostile_attributes_ff.dec", attributes);
  Bytes sameNumbers = good;
  for (int c = 0; c < kMaxCards; ++c) sameNumbers[kOffStats + 13 * c] = 7;
  Put("hostile_numbers_equal.dec", sameNumbers);
  Bytes zeroNumbers = good;
  for (int c = 0; c < kMaxCards; ++c) zeroNumbers[kOffStats + 13 * c] = 0;
  Put("hostile_numbers_zero.dec", zeroNumbers);
  Bytes negativeNumbers = good;
  for (int c = 0; c < kMaxCards; ++c)
    negativeNumbers[kOffStats + 13 * c] = static_cast<uint8_t>(-c - 1);
  Put("hostile_numbers_negative.dec", negativeNumbers);
  Bytes strings = good;
  strings[0] = 255;  // a version of capacity 12 that claims 255
  const char escapes[] =
      "\x1b[2J\x1b]0;owned\x07\r\n\x9b"
      "31m\xc3\x28\xff\x7f\b\t";
  strings[kOffName] = 255;
  for (int i = 1; i <= 12; ++i) strings[i] = static_cast<uint8_t>(escapes[i]);
  for (int i = 1; i <= 255; ++i)
    strings[kOffName + i] = static_cast<uint8_t>(escapes[(i - 1) % (sizeof escapes - 1)]);
  Put("hostile_strings.dec", strings);
  Bytes taps = good;
  for (int c = 0; c < kMaxCards; ++c) {
    taps[kOffStats + 13 * c + 7] = 1;
    taps[kOffStats + 13 * c + 8] = c % 2 == 0 ? 0x80 : 0x7F;  // -128 and 127
  }
  Put("hostile_tap_codes.dec", taps);
  Bytes costs = good;
  for (int c = 0; c < kMaxCards; ++c) {
    costs[kOffStats + 13 * c + 3] = 0x80;
    for (int k = 0; k < kManaKinds; ++k)
      costs[kOffCosts + 6 * c + k] = static_cast<uint8_t>(-1 - 20 * k);
  }
  Put("hostile_negative_costs.dec", costs);
  Bytes stats = good;
  for (int c = 0; c < kMaxCards; ++c)
    for (int b = 1; b < 13; ++b) stats[kOffStats + 13 * c + b] = b % 2 == 0 ? 0x80 : 0x7F;
  Put("hostile_stats_extreme.dec", stats);
  Bytes plan = good;
  for (int t = 1; t < kPlanEntries; ++t) plan[kOffSavedPlan + t] = 0x80;
  plan[kOffSavedPlan] = 100;
  Put("hostile_plan_counts.dec", plan);
  // Every number 1..3 finds a card, but not among cards 1..3, and two of them lie in the Hand:
  // the shuffle's first exchange leaves a single library number to exchange.
  PlayerRecord numbers;
  std::memset(&numbers, 0, sizeof numbers);
  StrSet(numbers.name, "Hex");
  const int numberOf[5] = {0, 0, 1, 2, 3};
  const int zoneOf[5] = {ZONE_HAND, ZONE_LIBRARY, ZONE_LIBRARY, ZONE_HAND, ZONE_LIBRARY};
  for (int c = 1; c <= 5; ++c) {
    Set(numbers, c, ATTR_LAND);
    numbers.stats[c].number = static_cast<int8_t>(numberOf[c - 1]);
    numbers.zone[c] = static_cast<uint8_t>(zoneOf[c - 1]);
  }
  numbers.life = 20;
  numbers.savedPlan = DeckPlan{{3, 3, 0, 0, 0, 0, 0, 0}};
  Put("hostile_shuffle_numbers.dec", Image(numbers));
  // Everything 0xFF except what the load checks: deck size 100, zones 0 to 8.
  Bytes all(kDeckFileSize, 0xFF);
  all[kOffSavedPlan] = 100;
  for (int c = 0; c < kMaxCards; ++c) {
    all[kOffZone + c] = static_cast<uint8_t>(c % 9);
    all[kOffPreviousZone + c] = static_cast<uint8_t>(8 - c % 9);
  }
  Put("hostile_all_ff.dec", all);
  return 0;
}
