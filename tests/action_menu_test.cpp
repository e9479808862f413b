// The action menu: the exchange between the two players, its keys, the status block, quitting.
#include "game/action_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "core/console.h"
#include "core/game_state.h"
#include "game/game_loop.h"
#include "stack/stack.h"
#include "support/play_fixtures.h"
#include "support/session.h"

namespace {

const MenuSide kAnn = {"Ann", 20, 0, ""};
const MenuSide kBob = {"Bob", 20, 0, ""};

// Ann's menu and Bob's in phase, in a turn of Ann's with empty pools.
std::string AnnMenu(const std::string& phase) {
  return MenuText(phase, kAnn, kBob, "Ann");
}
std::string BobMenu(const std::string& phase) {
  return MenuText(phase, kBob, kAnn, "Ann");
}

std::string RunMenu(const std::string& keys, int* exitCode = nullptr) {
  SessionResult r =
      RunOnConsole(keys, [] { ActionMenu(activeIsPlayer0, activeIsPlayer0 ? 0 : 1); });
  if (exitCode != nullptr) *exitCode = r.exitCode;
  return r.output;
}

TEST(ActionMenu, QuietExchangeShowsExactlyTwoMenus) {
  PlayGame(5, PHASE_MAIN1);
  std::string keys =
      "0"   // Ann passes
      "0";  // Bob passes: nothing done, nothing on the stack
  int code = 0;
  EXPECT_EQ(RunMenu(keys, &code), AnnMenu("MAIN 1") + BobMenu("MAIN 1"));
  EXPECT_EQ(code, -1) << "the exchange returns without reading further";
}

TEST(ActionMenu, ItemsAndNamesFollowTheMenusPlayers) {
  // Bob's own turn: he is the active player and his menu comes first, his life line on top.
  PlayGame(5, PHASE_UPKEEP);
  activeIsPlayer0 = false;
  players[1].life = 7;
  players[0].manaTotal = 3;
  players[0].manaPool[MANA_WHITE] = 2;
  players[0].manaPool[MANA_GENERIC] = 1;
  std::string keys =
      "0"   // Bob passes
      "0";  // Ann passes
  const MenuSide bob = {"Bob", 7, 0, ""};
  const MenuSide ann = {"Ann", 20, 3, "WW1"};
  EXPECT_EQ(RunMenu(keys),
            MenuText("UPKEEP", bob, ann, "Bob") + MenuText("UPKEEP", ann, bob, "Bob"));
}

TEST(ActionMenu, SpaceWithManaDoesNotPassButZeroDoes) {
  PlayGame(5, PHASE_MAIN1);
  players[0].manaTotal = 1;
  players[0].manaPool[MANA_GREEN] = 1;
  std::string keys =
      " "   // Ann tries to pass with mana in her pool
      "0"   // passes anyway
      " ";  // Bob's pool is empty: a space passes
  const MenuSide ann = {"Ann", 20, 1, "G"};
  std::string menuOfAnn = MenuText("MAIN 1", ann, kBob, "Ann");
  EXPECT_EQ(RunMenu(keys), menuOfAnn + "You have mana in mana pool.\n" + menuOfAnn +
                               MenuText("MAIN 1", kBob, ann, "Ann"));
}

TEST(ActionMenu, PlayLandCountsAsActingEvenWithoutALand) {
  PlayGame(5, PHASE_MAIN1);
  std::string keys =
      "3"    // Ann: play a land
      "0\n"  // Play Land No# 0: there is none
      "0"    // Ann passes; she acted, so Bob gets the menu
      "0"    // Bob passes quietly (the flags were cleared at the hand-over): over
      "0";   // never read
  std::string landTry = EmptyListing("Hand", "Land") + "0. Nothing to do\n" +
                        "Play Land No#Ann,Land not in hands or It not a land.\n";
  EXPECT_EQ(RunMenu(keys), AnnMenu("MAIN 1") + landTry + AnnMenu("MAIN 1") + BobMenu("MAIN 1"));
  EXPECT_EQ(players[0].hasActed, 0) << "cleared at the hand-over";
}

TEST(ActionMenu, ActingOpponentHandsTheMenuBack) {
  // Bob's "3" counts as acting, so after his pass Ann gets the menu once more.
  PlayGame(5, PHASE_MAIN1);
  std::string keys =
      "0"    // Ann passes
      "3"    // Bob: play a land; not allowed in Ann's turn
      "0\n"  // Play Land No# 0
      "0"    // Bob passes: he acted, so Ann's menu comes back
      "0"    // Ann passes
      "0";   // Bob passes quietly: over
  std::string refusal = EmptyListing("Hand", "Land") + "0. Nothing to do\n" +
                        "Play Land No#Bob can't play land now or stack not empty or not in main "
                        "phase.\n";
  EXPECT_EQ(RunMenu(keys), AnnMenu("MAIN 1") + BobMenu("MAIN 1") + refusal + BobMenu("MAIN 1") +
                               AnnMenu("MAIN 1") + BobMenu("MAIN 1"));
}

// Bob's instant with number 3: draw 1, no cost.
void GiveBobAnInstant() {
  PutPlayCard(1, 3, ZONE_HAND, {ATTR_INSTANT, ATTR_DRAW}, {1, 0, 0});
}

// CastSpell's five hand listings, with the given lines of instants.
std::string SpellListings(const std::string& instantLines, int instants) {
  return EmptyListing("Hand", "Enchanted") + EmptyListing("Hand", "Enchantment") +
         EmptyListing("Hand", "Artifact") + EmptyListing("Hand", "Sorcery ") + Spaces(34) +
         "[Hand][Instant ]\n" + instantLines + Spaces(69) + "[" + std::to_string(instants) + "]\n" +
         "0. Nothing to do\n";
}

TEST(ActionMenu, OpponentsInstantResolvesOnlyAfterTwoQuietPasses) {
  PlayGame(5, PHASE_MAIN1);
  GiveBobAnInstant();
  std::string keys =
      "0"    // Ann passes
      "6"    // Bob casts a spell
      "3\n"  // Cast Spell No# 3: the instant goes on the stack
      "0\n"  // done
      "0"    // Bob passes: he acted, Ann's menu comes back
      "0"    // Ann passes: her pass never resolves anything
      "0"    // Bob passes quietly: the instant resolves, Ann's menu comes back
      "0"    // Ann passes
      "0";   // Bob passes quietly with the stack empty: over
  std::string cast = SpellListings("  3 [  1]Instant   Cost( 0-) draw  1 card.\n", 1) +
                     PoolLine("Bob", 0, "") + "Cast Spell No#" + SpellListings("", 0) +
                     PoolLine("Bob", 0, "") + "Cast Spell No#";
  std::string resolution = EmptyListing("Stack") + Spaces(34) + "[Stack]\n" +
                           "  3 [  1]Instant   Cost( 0-) draw  1 card. target=[0]\n" + Spaces(69) +
                           "[1]\n" + "    [Stack resolve]=Bob  3\n" +
                           "Bob  3 draw 1 card.\n"  // Bob draws his card 1
                           " and draw card no# 1\n";
  EXPECT_EQ(RunMenu(keys), AnnMenu("MAIN 1") + BobMenu("MAIN 1") + cast + BobMenu("MAIN 1") +
                               AnnMenu("MAIN 1") + BobMenu("MAIN 1") + resolution +
                               AnnMenu("MAIN 1") + BobMenu("MAIN 1"));
  EXPECT_EQ(players[1].zone[3], ZONE_GRAVEYARD);
  EXPECT_EQ(SpellStack[0].slot, 0);
}

TEST(ActionMenu, EndTurnOnlyFromMainOneToMainTwo) {
  struct Case {
    int phase;
    int after;
  };
  const Case cases[] = {
      {PHASE_UPKEEP, PHASE_UPKEEP}, {PHASE_DRAW, PHASE_DRAW},   {PHASE_MAIN1, PHASE_MAIN2},
      {PHASE_BLOCK, PHASE_MAIN2},   {PHASE_MAIN2, PHASE_MAIN2}, {PHASE_DISCARD, PHASE_DISCARD},
  };
  for (const Case& c : cases) {
    PlayGame(5, c.phase);
    RunMenu("E00");
    EXPECT_EQ(currentPhase, c.after) << c.phase;
  }
}

TEST(ActionMenu, EndTurnShowsMainTwoAndTheTurnGoesOnWithDiscard) {
  PlayGame(2, PHASE_MAIN1);
  std::string keys =
      "E"   // Ann ends the turn in MAIN 1
      "0"   // Ann passes
      "0";  // Bob passes
  EXPECT_EQ(RunMenu(keys), AnnMenu("MAIN 1") + AnnMenu("MAIN 2") + BobMenu("MAIN 2"));

  // In a whole turn the phase after MAIN 1 is DISCARD.
  PlayGame(2, PHASE_BEGINNING);
  std::string turnKeys =
      "00"   // UPKEEP
      "E00"  // MAIN 1, ended
      "00"   // DISCARD
      "\n";  // the turn's end
  SessionResult r = RunOnConsole(turnKeys, [] { RunTurn(); });
  size_t main1 = r.output.find("Ann-[MAIN 1]\n");
  size_t next = r.output.find("Ann-[", main1 + 1);
  ASSERT_NE(next, std::string::npos);
  EXPECT_EQ(r.output.substr(next, 14), "Ann-[DISCARD]\n");
}

TEST(ActionMenu, EndTurnInTheOpponentsMenuGivesBobsCardsTheActiveFlag) {
  // After Bob's E the flag is Ann's while the menu still acts on Bob's cards: the status
  // line names Ann as the menu's player, and the menu counts as the active player's.
  PlayGame(5, PHASE_MAIN1);
  std::string keys =
      "0"   // Ann passes
      "E"   // Bob: End Turn
      "0"   // Bob passes: with Ann's flag the menu counts as the active player's, so the
            // hand-over goes to (not f, q): Bob's flag on Ann's cards
      "0";  // that menu is not the active player's and passes quietly: over
  EXPECT_EQ(RunMenu(keys), AnnMenu("MAIN 1") + BobMenu("MAIN 1") +
                               MenuText("MAIN 2", kBob, kAnn, "Ann", "Ann") +
                               MenuText("MAIN 2", kAnn, kBob, "Ann", "Bob"));
}

TEST(ActionMenu, ClearAttackWithoutAnAttackDoesNothing) {
  PlayGame(5, PHASE_MAIN1);
  std::string keys =
      "C"   // Ann has declared no attack
      "0"   // Ann passes
      "C"   // Bob's attackDeclared is the turn's lock, not an attack
      "0";  // Bob passes
  EXPECT_EQ(RunMenu(keys),
            AnnMenu("MAIN 1") + AnnMenu("MAIN 1") + BobMenu("MAIN 1") + BobMenu("MAIN 1"));
  EXPECT_EQ(players[1].attackDeclared, 1);
}

TEST(ActionMenu, ShowKeysListOwnZonesAndHideTheOpponentsHand) {
  PlayGame(5, PHASE_MAIN1);
  PutPlayCard(1, 2, ZONE_HAND, {ATTR_LAND, ATTR_PLAIN});
  PutPlayCard(1, 4, ZONE_HAND, {ATTR_LAND, ATTR_PLAIN});
  std::string keys =
      "1"   // Ann lists her own zones
      "2"   // and Bob's visible ones
      "0"   // passes
      "0";  // Bob passes
  std::string own = EmptyListing("Hand") + EmptyListing("Play") + EmptyListing("Attack") +
                    EmptyListing("Block") + EmptyListing("Graveyard") + EmptyListing("Stack");
  // Bob's hand is written in black on black, which the console turns into blanks, and every
  // card's line is as wide as any other's, whatever the card.
  std::string hidden =
      Spaces(34 + 6) + "\n" + Spaces(35) + "\n" + Spaces(35) + "\n" + Spaces(69 + 3) + "\n";
  std::string opponent = hidden + "Card on Bob hand = 2\n" + EmptyListing("Play") +
                         EmptyListing("Attack") + EmptyListing("Block") +
                         EmptyListing("Graveyard") + EmptyListing("Stack");
  EXPECT_EQ(RunMenu(keys), AnnMenu("MAIN 1") + own + AnnMenu("MAIN 1") + opponent +
                               AnnMenu("MAIN 1") + BobMenu("MAIN 1"));
}

TEST(ActionMenu, QuitFromEitherMenuEndsWithTheFarewell) {
  const std::string farewell =
      "Thank you for playing.\n"
      "Vellumar card duel, version 0.21.03.2005\n"
      "Memory usage is 12782(6391/6391).\n";
  for (const char* keys : {"q", "0Q"}) {
    PlayGame(5, PHASE_ATTACK);
    int code = 0;
    std::string out = RunMenu(keys, &code);
    EXPECT_EQ(code, 1) << keys;
    std::string before = keys[0] == 'q' ? AnnMenu("ATTACK") : AnnMenu("ATTACK") + BobMenu("ATTACK");
    EXPECT_EQ(out, before + farewell) << keys;
  }
}

TEST(ActionMenu, PromptColourFollowsTheFlag) {
  PlayGame(5, PHASE_MAIN1);
  RunOnConsole("", [] { ShowStatus(true, 0); });
  EXPECT_EQ(ConTextColour(), PC_GREEN);
  RunOnConsole("", [] { ShowStatus(false, 0); });
  EXPECT_EQ(ConTextColour(), PC_LIGHT_BLUE);
}

TEST(ActionMenu, TAndSResolveFromTheMenu) {
  PlayGame(5, PHASE_MAIN1);
  for (int c = 1; c <= 3; ++c) {
    PutPlayCard(0, c, ZONE_STACK, {ATTR_CREATURE}, {1, 1, 0});
    PushStack(1, static_cast<int16_t>(c));
  }
  RunOnConsole("T", [] { ActionMenu(true, 0); });
  EXPECT_EQ(players[0].zone[3], ZONE_PLAY) << "T resolves the top entry";
  EXPECT_EQ(players[0].zone[2], ZONE_STACK);
  RunOnConsole("S", [] { ActionMenu(true, 0); });
  EXPECT_EQ(players[0].zone[2], ZONE_PLAY) << "S empties the stack";
  EXPECT_EQ(players[0].zone[1], ZONE_PLAY);
  EXPECT_EQ(SpellStack[0].slot, 0);
}

}  // namespace
