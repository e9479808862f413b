// The two questions asked before a deck is made: the plan (deck size and the count of each
// card type) and the colours the deck plays.
#include "core/console.h"
#include "core/question.h"
#include "core/writers.h"
#include "deck/deck.h"

namespace {

constexpr int kMinFreeDeckSize = 40;           // 25 or any size from here up to a full record
constexpr int kMaxDeckColours = COLOUR_GREEN;  // a colour list holds 1 to 5 entries

// The card types the plan dialogue asks for, in asking order. Enchanted and Enchantment
// are never asked: they keep what the plan holds (only a loaded plan can hold any).
constexpr int kAskedTypes[] = {ATTR_LAND, ATTR_CREATURE, ATTR_ARTIFACT, ATTR_SORCERY, ATTR_INSTANT};

// The player the deck is made for: set-up makes him the active player.
int DeckOwner() {
  return activeIsPlayer0 ? 0 : 1;
}

void AskOwner(QuestionKind kind) {
  Ask(kind, DeckOwner(), activeIsPlayer0);
}

// A typed answer lives in a signed byte of the plan: keep the low 8 bits, then test.
int8_t ReadPlanValue() {
  return static_cast<int8_t>(ConReadNumber());
}

bool AcceptedDeckSize(int size) {
  return size == 0 || size == kSmallDeckSize || (size >= kMinFreeDeckSize && size <= kMaxCards);
}

// The whole plan on one line, as [ = 25][Land = 10]..., then an empty line.
void WritePlanLine(const DeckPlan& plan) {
  for (int i = 0; i < kPlanEntries; ++i) {
    ConWrite("[");
    WriteKindName(i);
    ConWrite(" = ");
    ConWriteInt(plan.entry[i]);
    ConWrite("]");
  }
  ConLineEnd();
  ConLineEnd();
}

// Lands and creatures are suggested at 40% of the deck, to the nearest card (never a tie:
// four times a whole number never ends in 5).
int SuggestedCount(int deckSize) {
  return (deckSize * 4 + 5) / 10;
}

}  // namespace

bool AskDeckPlan(DeckPlan& plan) {
  DeckPlan kept = plan;
  do {
    WritePlanLine(plan);
    // The questions of the plan dialogue are the game's own wording, missing blanks and all.
    ConWrite("How many card you play (25 or 60)[0-default]?");
    AskOwner(QUESTION_PLAN_SIZE);
    plan.entry[PLAN_DECK_SIZE] = ReadPlanValue();
  } while (!AcceptedDeckSize(plan.entry[PLAN_DECK_SIZE]));
  if (plan.entry[PLAN_DECK_SIZE] == 0) {
    plan = kept;
    return false;
  }

  int deckSize = plan.entry[PLAN_DECK_SIZE];
  int total = 0;
  for (int type : kAskedTypes) {
    int room = deckSize - total;
    do {
      WritePlanLine(plan);
      ConWrite("How many ");
      WriteKindName(type);
      ConWrite(" you play? (Maximum=");
      ConWriteInt(room, 3);
      ConWrite(") ");
      if (type == ATTR_LAND || type == ATTR_CREATURE) {
        ConWrite(" Suggestion : ");
        ConWriteInt(SuggestedCount(deckSize));
        ConWrite(". ");
      } else {
        ConWrite(" Suggestion : up to you. ");
      }
      AskOwner(QUESTION_PLAN_COUNT);
      question.number = static_cast<int16_t>(room);
      plan.entry[type] = ReadPlanValue();
    } while (plan.entry[type] < 0 || plan.entry[type] > room);
    total += plan.entry[type];
  }
  return true;
}

DeckColours AskDeckColours() {
  DeckColours colours{};
  do {
    ConWrite("How many color you play?(1..5) ");  // the game's own wording
    AskOwner(QUESTION_COLOUR_COUNT);
    colours.count = ConReadNumber();
  } while (colours.count < 1 || colours.count > kMaxDeckColours);

  for (int k = 0; k < colours.count; ++k) {
    do {
      ConLineEnd();
      ConWrite("Deck color ");
      ConWriteInt(k);
      ConWrite(" (W-1,U-2,B-3,R-4,G-5) =");
      AskOwner(QUESTION_COLOUR_CODE);
      question.number = static_cast<int16_t>(k);
      colours.code[k] = static_cast<int8_t>(ConReadNumber());
    } while (colours.code[k] < COLOUR_WHITE || colours.code[k] > COLOUR_GREEN);
  }
  return colours;
}
