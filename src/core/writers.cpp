// The small writers that print names, card kinds and mana in their colours.
#include "core/writers.h"

#include "core/console.h"
#include "core/game_state.h"

namespace {

constexpr int kPlayer0Colour = PC_LIGHT_GREEN;
constexpr int kPlayer1Colour = PC_LIGHT_BLUE;

// Nothing the colour writers below write would be seen: black on black, or a muted console.
// They leave the text colour as they found it, so they may then do nothing at all.
bool Unseen() {
  return ConMuted() || (ConTextColour() == PC_BLACK && ConBackground() == PC_BLACK);
}

// The mana letters by mana kind (generic first, as in a cost) and the colour each is shown in.
// Any other character of a mana text (digits, ":", ",") is light grey, like the generic "C".
struct ManaLetterRow {
  char letter;
  int colour;
};
constexpr ManaLetterRow kManaLetters[kManaKinds] = {
    {'C', PC_LIGHT_GREY}, {'W', PC_WHITE}, {'U', PC_LIGHT_BLUE},
    {'B', PC_BROWN},      {'R', PC_RED},   {'G', PC_GREEN},
};

int ManaLetterColour(char letter) {
  for (const ManaLetterRow& row : kManaLetters) {
    if (row.letter == letter) return row.colour;
  }
  return PC_LIGHT_GREY;
}

// Colour of a card type or land kind name; -1 for codes that have none.
int KindColour(int code) {
  switch (code) {
    case ATTR_LAND:
    case ATTR_FOREST:
      return PC_GREEN;
    case ATTR_CREATURE:
    case ATTR_SWAMP:
      return PC_BROWN;
    case ATTR_ENCHANTED:
    case ATTR_ENCHANTMENT:
    case ATTR_PLAIN:
      return PC_WHITE;
    case ATTR_ARTIFACT:
    case ATTR_MOUNTAIN:
      return PC_LIGHT_RED;
    case ATTR_SORCERY:
      return PC_LIGHT_MAGENTA;
    case ATTR_INSTANT:
    case ATTR_ISLAND:
      return PC_LIGHT_BLUE;
    default:
      return -1;
  }
}

}  // namespace

void SetPlayerColour(bool isPlayer0) {
  ConSetTextColour(isPlayer0 ? kPlayer0Colour : kPlayer1Colour);
}

char ManaLetter(int kind) {
  return (kind >= MANA_GENERIC && kind <= MANA_GREEN) ? kManaLetters[kind].letter
                                                      : kManaLetters[MANA_GENERIC].letter;
}

const char* AttributeName(int code) {
  return (code >= 0 && code < kAttributeCount) ? AttributeNames[code] : "";
}
const char* PhaseName(int phase) {
  return AttributeName(ATTR_FIRST_PHASE_NAME + phase);
}
const char* ZoneName(int zone) {
  return AttributeName(ATTR_FIRST_ZONE_NAME + zone);
}

void WriteColoured(const char* text, int colour) {
  ConSetTextColour(colour);
  ConWrite(text);
}

void WriteManaCost(const int8_t cost[6]) {
  if (Unseen()) return;
  int remembered = ConTextColour();
  for (int kind = MANA_WHITE; kind <= MANA_GREEN; ++kind) {
    char letter[2] = {kManaLetters[kind].letter, '\0'};
    ConSetTextColour(kManaLetters[kind].colour);
    for (int i = 0; i < cost[kind]; ++i) ConWrite(letter);
  }
  if (cost[MANA_GENERIC] > 0) {
    ConSetTextColour(PC_LIGHT_GREY);
    ConWriteInt(cost[MANA_GENERIC]);
  }
  ConSetTextColour(remembered);
}

void WriteKindName(int code) {
  if (Unseen()) return;
  int colour = KindColour(code);
  if (colour < 0) return;
  int remembered = ConTextColour();
  ConSetTextColour(colour);
  ConWrite(AttributeNames[code]);
  ConSetTextColour(remembered);
}

void WriteManaSymbols(const char* text) {
  if (Unseen()) return;
  int remembered = ConTextColour();
  for (int i = 0; text[i] != '\0'; ++i) {
    char symbol[2] = {text[i], '\0'};
    ConSetTextColour(ManaLetterColour(text[i]));
    ConWrite(symbol);
  }
  ConSetTextColour(remembered);
}

void WriteLine(const char* text) {
  ConWrite(text);
  ConLineEnd();
}

void WriteNameLine(int p, const char* text) {
  ConWriteStr(players[p].name);
  WriteLine(text);
}
