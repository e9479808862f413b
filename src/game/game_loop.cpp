// The session: the title, the set-up of both players, the turns with their twelve phases,
// the end of a game and the offer of another.
#include "game/game_loop.h"

#include "combat/combat.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/seats.h"
#include "core/session_record.h"
#include "core/turn_phases.h"
#include "core/writers.h"
#include "core/zone_listing.h"
#include "deck/deck.h"
#include "game/action_menu.h"
#include "play/mana.h"
#include "stack/stack.h"

namespace {

const char* const kDefaultNames[2] = {"Tavrin", "Holbreck"};

// Columns of the turn's head line (the header right-aligned, then the turn number) and of the
// player's name before each phase name.
constexpr int kTurnHeaderWidth = 50;
constexpr int kTurnNumberWidth = 5;
constexpr int kPhaseNameWidth = 40;

// The deck dialogue of set-up: a new deck (kept, saved or thrown away for another) or a
// loaded one. A load that leaves player p without a deck asks the question again.
void ChooseDeck(int p) {
  int answer;
  do {
    ConClearScreen();
    ConWrite("Are ");
    ConWriteStr(players[p].name);
    WriteLine(" new Deck ok? (Y/n) (L)oad");
    Ask(QUESTION_NEW_DECK, p, p == 0);
    answer = ConReadUpperKey();
    if (answer == 'L') {
      int loaded = LoadDeck();
      if (loaded == '1') ListDeck(0);
      if (loaded == '2') ListDeck(1);
      // Player 0 was dealt before player 1's set-up: a record loaded over his is dealt anew,
      // or he would start with no hand and no life.
      if (loaded == '1' && p == 1) DealOpeningHand(true, 0);
      if (!HoldsDeck(p)) answer = 'N';
    } else {
      ConWrite("Player ");
      ConWriteInt(p);
      ConWrite("'s name is ");
      ConWriteStr(players[p].name);
      ConLineEnd();
      GenerateDeck(p);
      ListDeck(p);
      ConWrite("Are  ");  // two blanks: the game's own wording
      ConWriteStr(players[p].name);
      WriteLine(" Deck ok? (Y/n) (S)ave");
      Ask(QUESTION_KEEP_DECK, p, p == 0);
      answer = ConReadUpperKey();
      if (answer == 'S') SaveDeck();
    }
  } while (answer == 'N');
}

// ---- The phases of a turn -------------------------------------------------------------------
// The work of a phase that is not the action menu; p is the active player.

void DrawWork(int p) {
  ActFor(p);
  if (turnCounter > 2) {  // the first player skips the draw of the game's first turn
    ConWrite("draw=");
    WriteDrawnNumber(p, DrawCard(activeIsPlayer0, p));
    ConLineEnd();
  }
  ListZones(activeIsPlayer0, p, ZONE_HAND, ZONE_GRAVEYARD);
}

void BeginningWork(int p) {
  BeginningPhase(activeIsPlayer0, p);
}
void SnapshotWork(int p) {
  SnapshotCombatDamage(activeIsPlayer0, p);
}
void CombatDamageWork(int p) {
  SetPlayerColour(activeIsPlayer0);
  ResolveCombatDamage(activeIsPlayer0, p);
}
void DiscardWork(int p) {
  DiscardToHandLimit(activeIsPlayer0, p);
}
void EndingWork(int p) {
  EndingPhase(activeIsPlayer0, p);
}

// One row per phase: its own work (none when null), whether the action menu opens first, and
// whether the phase happens only when the active player declared an attack this turn.
struct PhaseRow {
  uint8_t phase;
  void (*work)(int p);
  bool opensMenu;
  bool needsAttack;
};

constexpr PhaseRow kPhaseTable[] = {
    {PHASE_BEGINNING, BeginningWork, false, false},
    {PHASE_UPKEEP, nullptr, true, false},
    {PHASE_DRAW, DrawWork, false, false},
    {PHASE_MAIN1, nullptr, true, false},
    {PHASE_ATTACK, nullptr, true, false},
    {PHASE_DECLARE_ATTACK, nullptr, false, false},
    {PHASE_BLOCK, nullptr, true, true},
    {PHASE_DECLARE_BLOCK, SnapshotWork, false, true},
    {PHASE_CLEAR_ATTACK, CombatDamageWork, true, true},
    {PHASE_MAIN2, nullptr, true, false},
    {PHASE_DISCARD, DiscardWork, true, false},
    {PHASE_ENDING, EndingWork, false, false},
};
static_assert(sizeof kPhaseTable / sizeof kPhaseTable[0] == kLastPhase + 1, "one row per phase");

constexpr bool RowsInPhaseOrder() {
  for (int i = 0; i <= kLastPhase; ++i) {
    if (kPhaseTable[i].phase != i) return false;
  }
  return true;
}
static_assert(RowsInPhaseOrder(), "row i is phase i");

// Runs the phase currentPhase names: the menu, then the phase's own work. Whether the active
// player attacked is taken as the phase begins.
void DoPhaseWork(int p) {
  const PhaseRow& row = kPhaseTable[currentPhase];
  if (row.needsAttack && players[p].attackDeclared != 1) return;
  if (row.opensMenu) ActionMenu(activeIsPlayer0, p);
  if (row.work != nullptr) row.work(p);
}

bool SomeoneLost() {
  return players[0].life <= 0 || players[1].life <= 0;
}

void (*turnStartWatcher)();

}  // namespace

void SetTurnStartWatcher(void (*watcher)()) {
  turnStartWatcher = watcher;
}

namespace {

bool decksUnsaved;  // the automatic saves of the game under way are still to be written

// The automatic saves once a game ends, or the program leaves during one, where each player
// writes his own: until then neither can read the other's hand or library from a file.
void AutoSaveAtTheEnd() {
  if (!decksUnsaved) return;
  decksUnsaved = false;
  AutoSaveDecks();
}

void AutoSaveOnShutdown(int) {
  AutoSaveAtTheEnd();
}

// Player p's set-up on the screens written to: his name, his deck, his deal.
void SetUpPlayerHere(int p) {
  ConClearScreen();
  activeIsPlayer0 = p == 0;
  SetPlayerColour(activeIsPlayer0);
  ConWrite("Player ");
  ConWriteInt(p);
  ConWrite("'s name is ");
  Ask(QUESTION_NAME, p, activeIsPlayer0);
  ConReadLine(players[p].name);
  if (StrLength(players[p].name) == 0) StrSet(players[p].name, kDefaultNames[p]);
  RecordPlayerName(p, players[p].name.chars, StrLength(players[p].name));
  StrSet(players[0].version, kVersionTag);
  StrSet(players[1].version, kVersionTag);
  ChooseDeck(p);
  DealOpeningHand(activeIsPlayer0, p);
}

}  // namespace

void SetUpPlayer(int p) {
  // A set-up shows on its own player's screens only; the others are told it goes on, and then
  // who is ready.
  uint8_t written = ConScreensWritten();
  uint8_t shown = written & Seats().setUpOn[p];
  uint8_t others = static_cast<uint8_t>(written & ~shown);
  if (others == 0) {
    SetUpPlayerHere(p);
    return;
  }
  uint8_t saved = ConWriteTo(others);
  SetPlayerColour(p == 0);
  ConWrite("Player ");
  ConWriteInt(p);
  WriteLine(" is setting up.");
  ConWriteTo(shown);
  SetUpPlayerHere(p);
  ConWriteTo(others);
  SetPlayerColour(p == 0);
  ConWriteStr(players[p].name);
  WriteLine(" is ready.");
  ConWriteTo(saved);
}

void RunTurn() {
  if (turnStartWatcher != nullptr) turnStartWatcher();
  RecordTurn(turnCounter - 1);  // the game's first turn is 1
  ConClearScreen();
  currentPhase = PHASE_BEGINNING;
  int p = turnCounter % 2;
  activeIsPlayer0 = p == 0;
  // Player 1's turns keep the header of the turn before, so it names player 0 throughout.
  if (p == 0) {
    StrSet(turnHeader, "[");
    StrAppend(turnHeader, players[0].name);
    StrAppend(turnHeader, " turn]");
  }
  SetPlayerColour(activeIsPlayer0);
  ConWriteStr(turnHeader, kTurnHeaderWidth);
  ConWriteInt(turnCounter / 2, kTurnNumberWidth);
  ConLineEnd();
  // Work inside a phase may move currentPhase on (End Turn, an attack from MAIN 1); the loop
  // then goes on after the stored phase.
  while (currentPhase <= kLastPhase) {
    uint8_t phase = currentPhase;  // the phase named in the check, whatever its work moves on to
    ConWriteStr(players[p].name, kPhaseNameWidth);
    ConWrite("-[");
    ConWrite(PhaseName(currentPhase));
    WriteLine("]");
    DoPhaseWork(p);
    ConLineEnd();
    while (ResolveStackTop() > 0) ActionMenu(activeIsPlayer0, p);
    ApplyManaBurn();
    CheckStateAfter(PhaseName(phase));
    ++currentPhase;
  }
  ++turnCounter;
  ConBell();
  WriteLine("Please enter to continued...");  // the game's own wording
  String255 ignored;
  Ask(QUESTION_CONTINUE, kKeyboardPlayer, activeIsPlayer0);
  ConReadLine(ignored);
}

bool FinishGame() {
  ConSetTextColour(PC_LIGHT_GREY);
  RecordGameWon(players[0].life <= 0 ? 1 : 0);
  ConWrite("Player ");
  if (players[0].life <= 0) {
    ConWriteStr(players[1].name);
    WriteLine(" winner!!!");
  } else {
    ConWriteStr(players[0].name);
    WriteLine(" winnner!!!");  // three n's: the game's own wording
  }
  ConWrite("Play Again? (Y/n)");
  Ask(QUESTION_PLAY_AGAIN, kKeyboardPlayer, activeIsPlayer0);
  if (ConReadUpperKey() == 'Y') return true;
  ConSetBackground(PC_BLACK);
  return false;
}

void RunSession() {
  WriteLine("V-E-L-L-U-M-A-R");
  Ask(QUESTION_TITLE, kKeyboardPlayer, true);
  if (ConReadUpperKey() != 'Y') ConTallMode();
  ConSetBackground(PC_BLACK);
  for (;;) {
    ConLineEnd();
    SetUpPlayer(0);
    SetUpPlayer(1);
    if (Seats().ownAutoSave) {
      decksUnsaved = true;
      ConAddShutdownWork(AutoSaveOnShutdown);
    } else {
      AutoSaveDecks();
    }
    ConClearScreen();
    turnCounter = 2;
    do {
      RunTurn();
    } while (!SomeoneLost());
    AutoSaveAtTheEnd();
    if (!FinishGame()) Shutdown(0);
  }
}
