// The action menu the two players hand back and forth, its status block, and quitting.
#include "game/action_menu.h"

#include <cstring>

#include "combat/combat.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/seats.h"
#include "core/session_record.h"
#include "core/take_back.h"
#include "core/writers.h"
#include "core/zone_listing.h"
#include "game/board.h"
#include "play/casting.h"
#include "play/mana.h"
#include "stack/stack.h"

namespace {

constexpr int kListingDelay = 100;  // milliseconds after each zone a Show key lists
constexpr int kNoColour = -1;
constexpr const char* kCredit = "Vellumar card duel, version ";

// The menu in progress: f is the flag it runs with, p the player whose cards it acts on.
struct MenuTurn {
  bool f;
  int p;
};

bool ActiveMenu(const MenuTurn& m) {
  return m.f == activeIsPlayer0;
}

// What a key adds to hasActed, beyond what its operation sets itself.
enum ActedRule {
  ACTED_NEVER,
  ACTED_ALWAYS,          // "3": even when no land was played
  ACTED_DEFENDS_ATTACK,  // "8" in ATTACK or DECLARE ATTACK, from the other player's menu
  ACTED_DEFENDS_BLOCK,   // "9" in BLOCK or DECLARE BLOCK, from the other player's menu
};

// Returns true when the key passes the menu on.
using KeyAction = bool (*)(MenuTurn& m);

struct MenuKey {
  int key;     // as read, letters upper-cased
  int colour;  // text colour set before the action, kNoColour for none
  KeyAction action;
  ActedRule acted;
};

bool Pass(MenuTurn&) {
  return true;
}

// A space passes only with an empty pool.
bool PassWithoutMana(MenuTurn& m) {
  if (players[m.p].manaTotal <= 0) return true;
  ConWrite("You have mana in mana pool.", 20);
  ConLineEnd();
  return false;
}

bool ShowOwnZones(MenuTurn& m) {
  for (int zone = ZONE_HAND; zone <= ZONE_STACK; ++zone) {
    ConSetTextColour(PC_LIGHT_RED);
    ListZone(m.f, m.p, zone, 0);
    ConDelay(kListingDelay);
  }
  return false;
}

// The opponent's hand is listed hidden, in black on black: only its count can be read.
bool ShowOpponentZones(MenuTurn& m) {
  int q = Opponent(m.p);
  ConSetTextColour(PC_BLACK);
  ListHiddenHand(!m.f, q);
  SetPlayerColour(!m.f);
  ConWrite("Card on ");
  ConWriteStr(players[q].name);
  ConWrite(" hand = ");
  ConWriteInt(listedCount);
  ConLineEnd();
  for (int zone = ZONE_PLAY; zone <= ZONE_STACK; ++zone) {
    ConSetTextColour(PC_LIGHT_CYAN);
    ListZone(!m.f, q, zone, 0);
    ConDelay(kListingDelay);
  }
  return false;
}

template <void (*Operation)(bool, int)>
bool Run(MenuTurn& m) {
  Operation(m.f, m.p);
  return false;
}

// End Turn: the game loop goes on with DISCARD once the exchange is over.
bool EndTurn(MenuTurn& m) {
  if (currentPhase < PHASE_MAIN1 || currentPhase > PHASE_MAIN2) return false;
  m.f = activeIsPlayer0;
  currentPhase = PHASE_MAIN2;
  return false;
}

bool ResolveWholeStack(MenuTurn&) {
  while (ResolveStackTop() > 0) {
  }
  return false;
}

bool ResolveOneEntry(MenuTurn&) {
  ResolveStackTop();
  return false;
}

// Combat damage on demand, only for the attacker: the defender's attackDeclared is 1 all
// turn as a lock, and his C must not deal the attack with the records crossed.
bool ClearAttack(MenuTurn& m) {
  int active = activeIsPlayer0 ? 0 : 1;
  if (m.p == active && players[m.p].attackDeclared == 1) ResolveCombatDamage(activeIsPlayer0, m.p);
  return false;
}

bool SwitchFlag(MenuTurn& m) {
  m.f = !m.f;
  return false;
}

bool (*menuKeyTest)(const Question& q, char key);

constexpr int kHelpKeysWidth = 5;  // the keys' column of the help, with the blank after it

// One line of the help: the key, marked '*' when it would do something now, and what it does.
struct HelpLine {
  char key;  // the key the mark is worked out for
  const char* keys;
  const char* text;
};

constexpr HelpLine kHelpLines[] = {
    {'0', "0", "pass (a space passes too, with an empty mana pool)"},
    {'1', "1", "list your zones"},
    {'2', "2", "list the opponent's zones (his hand as blanks)"},
    {'3', "3", "play a land from your hand (one a turn, your main phases)"},
    {'4', "4", "tap lands for mana"},
    {'5', "5", "cast a creature"},
    {'6', "6", "cast an artifact, a sorcery or an instant"},
    {'7', "7", "use a skill of a card in play (mana artifacts and creatures too)"},
    {'8', "8", "declare attackers: once a turn, your turn (in MAIN 2 it only taps them)"},
    {'9', "9", "declare blockers against the opponent's attack"},
    {'C', "C", "deal the combat damage now (the attacker, after the attack)"},
    {'S', "S", "resolve the whole stack"},
    {'T', "T", "resolve the top entry of the stack"},
    {'E', "E", "end the turn: on to MAIN 2, then the discard"},
    {'P', "P", "switch whose display numbers the menu takes"},
    {'Q', "Q", "quit the game"},
    {'?', "? H", "this help"},
};

// Whether player p is the person of a game against the computer (at this keyboard).
bool PersonAgainstComputer(int p) {
  SeatMode mode = Seats().mode;
  return (mode == SEATS_COMPUTER_0 || mode == SEATS_COMPUTER_1) &&
         Seats().answers[p] == ANSWERS_KEYBOARD;
}

// Whether key would do something at the menu of m now.
bool KeyActsNow(const MenuTurn& m, char key) {
  switch (key) {
    case '0':
    case '1':
    case '2':
    case 'P':
    case 'Q':
    case '?':
      return true;
    case 'C':
      return ActiveMenu(m) && players[m.p].attackDeclared == 1;
    default:
      break;
  }
  if (menuKeyTest == nullptr) return false;
  Question q{};
  q.kind = QUESTION_MENU;
  q.player = static_cast<int8_t>(m.p);
  q.flag = m.f;
  q.side = q.player;
  q.sideFlag = m.f;
  q.nextSide = -1;
  return menuKeyTest(q, key);
}

// The keys of the menu with what each does, those that would act now marked; then the menu.
bool ShowHelp(MenuTurn& m) {
  ConWrite("Keys (* can do something now):");
  ConLineEnd();
  for (const HelpLine& line : kHelpLines) {
    ConWrite(KeyActsNow(m, line.key) ? " * " : "   ");
    ConWrite(line.keys);
    ConWrite("", kHelpKeysWidth - static_cast<int>(std::strlen(line.keys)));
    ConWrite(line.text);
    ConLineEnd();
  }
  // The take-back is the person's, against the computer only.
  if (PersonAgainstComputer(m.p)) {
    const char key[] = {static_cast<char>(kTakeBackKey), '\0'};
    ConWrite(TakeBackPossible() ? " * " : "   ");
    ConWrite(key);
    ConWrite("", kHelpKeysWidth - 1);
    ConWrite("take back your last menu answer and all after it");
    ConLineEnd();
  }
  return false;
}

const MenuKey kMenuKeys[] = {
    {'0', kNoColour, Pass, ACTED_NEVER},
    {' ', kNoColour, PassWithoutMana, ACTED_NEVER},
    {'1', kNoColour, ShowOwnZones, ACTED_NEVER},
    {'2', kNoColour, ShowOpponentZones, ACTED_NEVER},
    {'3', PC_CYAN, Run<PlayLand>, ACTED_ALWAYS},
    {'4', PC_YELLOW, Run<TapLands>, ACTED_NEVER},
    {'5', PC_WHITE, Run<CastCreature>, ACTED_NEVER},
    {'6', PC_LIGHT_GREY, Run<CastSpell>, ACTED_NEVER},
    {'7', PC_LIGHT_MAGENTA, Run<UseSkill>, ACTED_NEVER},
    {'8', PC_LIGHT_GREY, Run<DeclareAttackers>, ACTED_DEFENDS_ATTACK},
    {'9', kNoColour, Run<DeclareBlockers>, ACTED_DEFENDS_BLOCK},
    {'E', kNoColour, EndTurn, ACTED_NEVER},
    {'S', kNoColour, ResolveWholeStack, ACTED_NEVER},
    {'T', kNoColour, ResolveOneEntry, ACTED_NEVER},
    {'C', kNoColour, ClearAttack, ACTED_NEVER},
    {'P', kNoColour, SwitchFlag, ACTED_NEVER},
    {'?', kNoColour, ShowHelp, ACTED_NEVER},
    {'H', kNoColour, ShowHelp, ACTED_NEVER},
};

bool AddsActed(ActedRule rule, const MenuTurn& m) {
  switch (rule) {
    case ACTED_NEVER:
      return false;
    case ACTED_ALWAYS:
      return true;
    case ACTED_DEFENDS_ATTACK:
      return !ActiveMenu(m) &&
             (currentPhase == PHASE_ATTACK || currentPhase == PHASE_DECLARE_ATTACK);
    case ACTED_DEFENDS_BLOCK:
      return !ActiveMenu(m) && (currentPhase == PHASE_BLOCK || currentPhase == PHASE_DECLARE_BLOCK);
  }
  return false;
}

// Carries out one key; true when it passes. Keys not in the table do nothing.
bool CarryOut(int key, MenuTurn& m) {
  for (const MenuKey& entry : kMenuKeys) {
    if (entry.key != key) continue;
    if (entry.colour != kNoColour) ConSetTextColour(entry.colour);
    bool passes = entry.action(m);
    if (AddsActed(entry.acted, m)) players[m.p].hasActed = 1;
    return passes;
  }
  return false;
}

void WriteLifeLine(int p) {
  int colour = ConTextColour();
  const PlayerRecord& r = players[p];
  ConWriteStr(r.name, 30);
  ConWrite(" Life is ");
  ConWriteInt(r.life);
  ConWrite(". Mana is ");
  ConWriteInt(r.manaTotal);
  ConWrite(".(");
  WriteManaCost(r.manaPool);
  ConSetTextColour(colour);
  ConWrite(")");
  ConLineEnd();
}

// The menu's items, each padded to 19 characters as the game shows them.
const char* const kPlayItems[] = {
    "3", ". Play Land        ", "4", ". Play Mana        ", "5", ". Play Monsters    ",
    "6", ". Play Spell       ", "7", ". Play Skill       ", "8", ". Play Attack      ",
    "9", ". Play Block       ",
};

const char* const kCommandItems[] = {"(Q)uit ", "(E)nd Turn ", " S,T Stack resolve",
                                     "(C)lear attack", " (P)layer"};

}  // namespace

void ShowStatus(bool f, int p) {
  int promptColour = f ? PC_GREEN : PC_LIGHT_BLUE;  // what the player's key is echoed in
  if (ConMuted()) {
    ConSetTextColour(promptColour);  // all the block leaves behind when nothing is written
    return;
  }
  int q = Opponent(p);
  ConLineEnd();
  ConWrite("[", 50);
  ConWriteStr(players[activeIsPlayer0 ? 0 : 1].name);
  ConWrite("]-MAIN [");
  ConWriteStr(players[f ? 0 : 1].name);  // named by the flag, which P and E can turn
  ConWrite("]-MENU");
  ConLineEnd();
  WriteLifeLine(p);
  WriteLifeLine(q);
  SetPlayerColour(f);
  for (const char* item : kCommandItems) ConWrite(item, 15);
  ConLineEnd();
  ConWrite("0. or \" \". Pass     1. Show ");
  ConWriteStr(players[p].name);
  ConWrite("          2. Show ");
  ConWriteStr(players[q].name);
  ConWrite("          ");
  ConLineEnd();
  for (const char* item : kPlayItems) ConWrite(item);
  ConLineEnd();
  ConWrite("Choose Q,E,S,T,C, ,0..9 ->");
  ConSetTextColour(promptColour);
}

void ActionMenu(bool isPlayer0, int p) {
  MenuTurn m{isPlayer0, p};
  // One pass of this loop is one player's menu; a hand-over goes round again, so a long
  // exchange needs no more room than a short one.
  for (;;) {
    players[0].hasActed = 0;
    players[1].hasActed = 0;
    bool passed = false;
    while (!passed) {
      ConMarkQuestionBlock();  // a stop at the menu writes all of it again
      if (BoardBefore(m.p)) ShowBoard();
      SetPlayerColour(m.f);
      ConWriteStr(players[m.p].name, 30);
      ConWrite("[");
      ConWrite(PhaseName(currentPhase));
      ConWrite("]");
      ShowStatus(m.f, m.p);
      Ask(QUESTION_MENU, m.p, m.f);
      uint64_t asked = RecordInputPosition();
      int key = ConReadUpperKey();
      ConLineEnd();
      if (key == 'Q') QuitGame();
      // Against the computer the person may take back his last menu answer; elsewhere, and
      // with nothing to take back, the key does nothing, as any other key no row takes.
      if (PersonAgainstComputer(m.p) && !ConLastReadWasGiven()) {
        if (key == kTakeBackKey && TakeBackPossible()) TakeBack();
        if (key != kTakeBackKey) NoteMenuAnswer(asked);
      }
      passed = CarryOut(key, m);
      CheckStateAfter("menu action");
    }
    // Only the opponent's quiet pass resolves the top entry; with nothing to resolve the
    // exchange is over.
    bool someoneActed = players[0].hasActed == 1 || players[1].hasActed == 1;
    if (!someoneActed && !ActiveMenu(m) && ResolveStackTop() == 0) return;
    m.f = !m.f;
    m.p = Opponent(m.p);
  }
}

void SetMenuKeyTest(bool (*offered)(const Question& q, char key)) {
  menuKeyTest = offered;
}

void QuitGame() {
  ConClearScreen();
  ConWrite("Thank you for playing.");
  ConLineEnd();
  ConWrite(kCredit);
  ConWrite(kVersionTag);
  ConLineEnd();
  // Both player records together, then each one.
  ConWrite("Memory usage is ");
  ConWriteInt(2 * kDeckFileSize);
  ConWrite("(");
  ConWriteInt(kDeckFileSize);
  ConWrite("/");
  ConWriteInt(kDeckFileSize);
  ConWrite(").");
  ConLineEnd();
  Shutdown(1);
}
