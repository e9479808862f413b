// The set-up's deck-file dialogues (save, load, the automatic save of both decks) and the deck
// inspector of the command line. The files themselves are record_transfer.cpp's.
#include <string.h>
#include <unistd.h>

#include "core/bounded_text.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/seats.h"
#include "core/write_all.h"
#include "deck/deck.h"
#include "deck/record_transfer.h"

namespace {

constexpr int kPathCapacity = 256;     // a typed name: 255 bytes and the terminating NUL
constexpr int kFailurePauseMs = 2000;  // lets a failure line be read before the screen clears

void WriteFailure(const char* text) {
  ConWrite(text);
  ConLineEnd();
  ConDelay(kFailurePauseMs);
}

// The player whose set-up asks: his deck files are on his side.
int Asker() {
  return activeIsPlayer0 ? 0 : 1;
}

// Asks "1", "2" or "Q"/"q", ignoring every other key silently. The player index, or -1. Where
// each player keeps his own deck to himself, the other player's is refused with a line.
int AskPlayerKey(const char* prompt) {
  ConClearScreen();
  ConWrite(prompt);
  int key;
  for (;;) {
    Ask(QUESTION_DECK_PLAYER, Asker(), activeIsPlayer0);
    key = ConReadKey();
    if (key != '1' && key != '2' && key != 'Q' && key != 'q') continue;
    bool others = key == (activeIsPlayer0 ? '2' : '1');
    if (!others || !Seats().ownDeckFiles) break;
    ConLineEnd();
    ConWrite("Only deck ");
    ConWriteInt(Asker() + 1);
    ConWrite(" is yours. ");
    ConWrite(prompt);
  }
  ConLineEnd();
  return key == '1' ? 0 : key == '2' ? 1 : -1;
}

// The typed name as a path: false, with a failure line, when it cannot name a file (empty,
// holding a NUL byte, which no path can, or cut because it was longer than a name may be).
bool TypedPath(const String255& typed, bool cut, char path[kPathCapacity], const char* verb) {
  char reason[kReasonCapacity];
  int length = StrLength(typed);
  bool holdsNul = false;
  for (int i = 0; i < length; ++i) {
    holdsNul = holdsNul || typed.chars[i] == 0;
    path[i] = typed.chars[i] == 0 ? '?' : static_cast<char>(typed.chars[i]);
  }
  path[length] = '\0';
  if (length > 0 && !holdsNul && !cut) return true;
  if (cut) {
    // Cut to what fits, the name would be another file than the one typed.
    BoundedText line = StartDeckFileReason(reason, kReasonCapacity, verb, path);
    Put(line, "the name is longer than 255 bytes.");
  } else if (length == 0) {
    BoundedText line = StartText(reason, kReasonCapacity);
    Put(line, "Cannot ");
    Put(line, verb);
    Put(line, " deck file: no file name was given.");
  } else {
    BoundedText line = StartDeckFileReason(reason, kReasonCapacity, verb, path);
    Put(line, "a file name cannot hold a NUL byte.");
  }
  WriteFailure(reason);
  return false;
}

// Asks for a file name after the player choice; false when it names no file.
bool AskPath(const char* prompt, char path[kPathCapacity], const char* verb) {
  ConWrite(prompt);
  ConLineEnd();
  String255 typed;
  Ask(QUESTION_FILE_NAME, Asker(), activeIsPlayer0);
  ConReadLine(typed);
  return TypedPath(typed, ConLastLineWasCut(), path, verb);
}

// Saves player p's record on the side of player side.
void SaveAndReport(const char* path, int p, int side) {
  char reason[kReasonCapacity];
  if (!SaveRecordFile(path, p, reason, side)) WriteFailure(reason);
}

}  // namespace

void SaveDeck() {
  int p = AskPlayerKey("Player 1 or 2 to save deck? or (Q)uit ");
  if (p < 0) {
    ConWrite("Cancel save deck.");
    ConLineEnd();
    return;
  }
  char path[kPathCapacity];
  if (AskPath("filename to save deck:", path, "save")) SaveAndReport(path, p, Asker());
}

int LoadDeck() {
  int p = AskPlayerKey("Player 1 or 2 load deck? or (Q)uit ");
  if (p < 0) {
    ConWrite("Cancel load deck.");
    ConLineEnd();
    return 0;
  }
  char path[kPathCapacity];
  if (!AskPath("filename to load deck:", path, "load")) return 0;
  PlayerRecord loaded;
  char reason[kReasonCapacity];
  if (!ReadDeckFile(path, loaded, reason, kReasonCapacity, Asker())) {
    WriteFailure(reason);
    return 0;
  }
  // The record comes back whole, as it was saved; the plan travels inside it.
  players[p] = loaded;
  deckPlans[p] = loaded.savedPlan;
  return p == 0 ? '1' : '2';
}

void AutoSaveDecks() {
  ConClearScreen();
  ConWrite("Auto save two deck.");  // the game's own wording
  ConLineEnd();
  // Each on its own player's side: the same folder at one terminal.
  SaveAndReport("auto1.dec", 0, 0);
  SaveAndReport("auto2.dec", 1, 1);
}

bool ReadDeckFileOrSay(const char* path, PlayerRecord& loaded) {
  char reason[kReasonCapacity];
  if (ReadDeckFile(path, loaded, reason, kReasonCapacity)) return true;
  BoundedText line{reason, kReasonCapacity, static_cast<int>(strlen(reason))};
  Put(line, "\n");
  WriteAll(STDERR_FILENO, line.text, static_cast<size_t>(line.used));
  return false;
}

int ListDeckFile(const char* path) {
  PlayerRecord loaded;
  if (!ReadDeckFileOrSay(path, loaded)) return 2;
  players[0] = loaded;
  deckPlans[0] = loaded.savedPlan;
  ConWriteStr(players[0].name);
  ConLineEnd();
  ListDeck(0, false);
  return 0;
}
