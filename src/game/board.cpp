// The board at a glance. Everything in it is public: counts of the hidden zones, never their
// cards, so every screen gets the same block. Cards are named by the number a listing gives
// them (their display number), creatures with their current power and toughness; "(t)" marks
// a tapped card.
#include "game/board.h"

#include <cstring>

#include "core/bounded_text.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/option_words.h"
#include "core/seats.h"
#include "core/writers.h"

namespace {

constexpr int kLineCapacity = 256;  // one line of the block, before it is fitted to the screen
constexpr int kMoreMark = 12;       // room kept for " +NNN more" when the cards do not all fit
constexpr int kNameColumns = 12;    // a name's longest, as a deck file keeps it

BoardMode boardMode = BOARD_DEFAULT;

constexpr int kMostItems = 2 * kMaxCards;  // items of one line: the cards of both players
constexpr int kItemCapacity = 96;

// A line being built: its head, then items, each after its separator; it is fitted to width
// columns when it is written, the items that do not fit counted ("+3 more").
struct BoardLine {
  char text[kLineCapacity];
  BoundedText line;
  int width;
  int count;
  char items[kMostItems][kItemCapacity];  // each with its separator in front
};

BoardLine board;  // the one line being built (large: it lives outside the stack)

BoardLine& StartLine(int width) {
  board.line = StartText(board.text, kLineCapacity);
  board.width = width < kLineCapacity ? width : kLineCapacity - 1;
  board.count = 0;
  return board;
}

void AddItem(BoardLine& b, const char* separator, const char* item) {
  if (b.count == kMostItems) return;
  BoundedText text = StartText(b.items[b.count++], kItemCapacity);
  Put(text, separator);
  Put(text, item);
}

// Writes the line: every item when all fit, else those that fit with room for the count of
// the rest.
void EndLine(BoardLine& b) {
  int all = b.line.used;
  for (int i = 0; i < b.count; ++i) all += static_cast<int>(std::strlen(b.items[i]));
  int room = all <= b.width ? b.width : b.width - kMoreMark;
  int shown = 0;
  while (shown < b.count && b.line.used + static_cast<int>(std::strlen(b.items[shown])) <= room)
    Put(b.line, b.items[shown++]);
  if (shown < b.count) {
    Put(b.line, " +");
    PutInt(b.line, b.count - shown);
    Put(b.line, " more");
  }
  ConWriteBytes(reinterpret_cast<const uint8_t*>(b.text), b.line.used);
  ConLineEnd();
}

// A card type's name without the blanks some names are padded with ("Sorcery ").
void PutTypeName(BoundedText& text, int type) {
  const char* name = AttributeName(type);
  int length = static_cast<int>(std::strlen(name));
  while (length > 0 && name[length - 1] == ' ') --length;
  Put(text, name, length);
}

void PutName(BoundedText& text, int p) {
  int length = StrLength(players[p].name);
  Put(text, reinterpret_cast<const char*>(players[p].name.chars),
      length < kNameColumns ? length : kNameColumns);
}

bool Has(int p, int c, int code) {
  return HasAttribute(p, c, code);
}

// "Ana: life 15, hand 5, library 18, graveyard 2; lands 3 (1 tapped)".
void WriteCounts(int p, int width) {
  int counts[kLastZone + 1] = {};
  int lands = 0, tappedLands = 0;
  int size = DeckSize(p);
  for (int c = 1; c <= size; ++c) {
    uint8_t zone = players[p].zone[c];
    if (zone > kLastZone) continue;
    ++counts[zone];
    if (InPlay(zone) && Has(p, c, ATTR_LAND) && !Has(p, c, ATTR_CREATURE)) {
      ++lands;
      tappedLands += players[p].tapped[c] == 1 ? 1 : 0;
    }
  }
  BoardLine& b = StartLine(width);
  PutName(b.line, p);
  Put(b.line, ": life ");
  PutInt(b.line, players[p].life);
  Put(b.line, ", hand ");
  PutInt(b.line, counts[ZONE_HAND]);
  Put(b.line, ", library ");
  PutInt(b.line, counts[ZONE_LIBRARY]);
  Put(b.line, ", graveyard ");
  PutInt(b.line, counts[ZONE_GRAVEYARD]);
  Put(b.line, "; lands ");
  PutInt(b.line, lands);
  if (tappedLands > 0) {
    Put(b.line, " (");
    PutInt(b.line, tappedLands);
    Put(b.line, " tapped)");
  }
  EndLine(b);
}

// One card of the line of permanents: its number, a creature's power and toughness, (t).
void PutCard(char* item, int capacity, int k, int p, int c) {
  BoundedText text = StartText(item, capacity);
  PutInt(text, k);
  if (Has(p, c, ATTR_CREATURE)) {
    Put(text, " ");
    PutInt(text, players[p].stats[c].curPower);
    Put(text, "/");
    PutInt(text, players[p].stats[c].curToughness);
  } else if (Has(p, c, ATTR_ARTIFACT)) {
    Put(text, " artifact");
  } else {
    Put(text, " ");
    PutTypeName(text, FirstCardType(p, c));
  }
  if (players[p].tapped[c] == 1) Put(text, "(t)");
}

// "  in play: 7 3/3, 9 2/6(t), 14 artifact(t)": the permanents but the lands; none, no line.
void WritePermanents(int p, int width) {
  BoardLine& b = StartLine(width);
  Put(b.line, "  in play:");
  int shown = 0;
  bool isPlayer0 = p == 0;
  ForEachCardByNumber(isPlayer0, p, [&](int k, int c) {
    if (!InPlay(players[p].zone[c])) return;
    if (Has(p, c, ATTR_LAND) && !Has(p, c, ATTR_CREATURE)) return;
    char item[32];
    PutCard(item, static_cast<int>(sizeof item), k, p, c);
    AddItem(b, shown == 0 ? " " : ", ", item);
    ++shown;
  });
  if (shown > 0) EndLine(b);
}

// "Combat: 7 3/3 attacks, blocked by 3 1/1; 9 2/6 attacks": while the active player attacks.
void WriteCombat(int width) {
  int a = activeIsPlayer0 ? 0 : 1;
  int d = 1 - a;
  if (players[a].attackDeclared != 1) return;
  BoardLine& b = StartLine(width);
  Put(b.line, "Combat:");
  int shown = 0;
  ForEachCardByNumber(a == 0, a, [&](int k, int c) {
    if (players[a].zone[c] != ZONE_ATTACK) return;
    char item[96];
    PutCard(item, 32, k, a, c);
    BoundedText text{item, static_cast<int>(sizeof item), static_cast<int>(std::strlen(item))};
    Put(text, " attacks");
    int blockers = 0;
    ForEachCardByNumber(d == 0, d, [&](int kb, int cb) {
      if (players[d].zone[cb] != ZONE_BLOCK) return;
      if (players[d].stats[cb].target != players[a].stats[c].number) return;
      char blocker[32];
      PutCard(blocker, static_cast<int>(sizeof blocker), kb, d, cb);
      Put(text, blockers == 0 ? ", blocked by " : " and ");
      Put(text, blocker);
      ++blockers;
    });
    AddItem(b, shown == 0 ? " " : "; ", item);
    ++shown;
  });
  if (shown == 0) Put(b.line, " no attacker left");
  EndLine(b);
}

// "Stack, top first: Bo 12 Instant; Ana 4 skill": while anything waits on it.
void WriteStack(int width) {
  if (SpellStack[0].slot == 0) return;
  BoardLine& b = StartLine(width);
  Put(b.line, "Stack, top first:");
  int shown = 0;
  for (int k = kStackCapacity - 1; k >= 0; --k) {
    const StackEntry& entry = SpellStack[k];
    if (entry.slot == 0) continue;
    int p = entry.isPlayer0 == 1 ? 0 : 1;
    int c = FindCardByNumber(entry.isPlayer0 == 1, entry.cardNumber);
    char item[48];
    BoundedText text = StartText(item, static_cast<int>(sizeof item));
    PutName(text, p);
    Put(text, " ");
    PutInt(text, entry.cardNumber);
    if (c >= 1 && c <= kMaxCards && players[p].zone[c] == ZONE_STACK) {
      Put(text, " ");
      PutTypeName(text, FirstCardType(p, c));
    } else {
      Put(text, " skill");
    }
    AddItem(b, shown == 0 ? " " : "; ", item);
    ++shown;
  }
  EndLine(b);
}

}  // namespace

bool ParseBoard(const char* text, BoardMode* mode) {
  bool yes = false;
  if (!ParseNoOrYes(text, &yes)) return false;
  *mode = yes ? BOARD_YES : BOARD_NO;
  return true;
}

void SetBoardMode(BoardMode mode) {
  boardMode = mode;
}

bool BoardBefore(int p) {
  if (ConMuted() || p < 0 || p > 1) return false;
  Answerer answerer = Seats().answers[p];
  bool person =
      answerer == ANSWERS_KEYBOARD || answerer == ANSWERS_REMOTE || answerer == ANSWERS_REPLAY;
  if (!person) return false;
  return boardMode == BOARD_YES || (boardMode == BOARD_DEFAULT && Seats().board);
}

void ShowBoard() {
  int width = ConColumns() - 1;  // a full line would wrap at some terminals' last column
  int colour = ConTextColour();
  for (int p = 0; p < 2; ++p) {
    SetPlayerColour(p == 0);
    WriteCounts(p, width);
    WritePermanents(p, width);
  }
  ConSetTextColour(PC_LIGHT_GREY);
  WriteCombat(width);
  WriteStack(width);
  ConSetTextColour(colour);
}
