// The turn's own phase work: the BEGINNING untap and reset, drawing, discarding and the ENDING
// reset. Every card is reached through its display number, so only numbers 1..deckSize count.
#include "core/turn_phases.h"

#include "core/console.h"
#include "core/game_state.h"
#include "core/question.h"
#include "core/writers.h"
#include "core/zone_listing.h"

namespace {

constexpr int kHandLimit = 7;        // cards a hand may keep at the end of a turn
constexpr int kLosingDeckSize = 35;  // decks above this size lose when they run out of cards

// The play state of card c a new turn or the end of a turn wipes: targets, bonuses and the
// shield; current power and toughness go back to the printed ones.
void ClearTurnState(int p, int c) {
  CardStats& stats = players[p].stats[c];
  stats.target = 0;
  stats.curPower = stats.power;
  stats.curToughness = stats.toughness;
  stats.skillTarget = 0;
  stats.powerBonus = 0;
  stats.toughnessBonus = 0;
  ClearAttribute(p, c, ATTR_SHIELD);
}

// Card c of player p is a card in zone (c = 0, no card, is in no zone).
bool CardIn(int p, int c, int zone) {
  return c != 0 && players[p].zone[c] == zone;
}

void WriteNameAnd(int p, const char* text) {
  ConWriteStr(players[p].name);
  ConWrite(text);
}

}  // namespace

void BeginningPhase(bool isPlayer0, int p) {
  // The opponent may neither play a land nor attack in p's turn.
  int q = Opponent(p);
  players[p].landPlayed = 0;
  players[p].attackDeclared = 0;
  players[q].landPlayed = 1;
  players[q].attackDeclared = 1;
  for (int side = 0; side < 2; ++side) {
    bool active = side == 0;
    int owner = active ? p : q;
    PlayerRecord& record = players[owner];
    record.hasActed = 0;
    // Each card is put right on its own, so the order they are met in does not matter, and
    // none leaves play.
    CardSet hand, inPlay;
    FoundHandAndPlay(active ? isPlayer0 : !isPlayer0, DeckSize(owner), owner, hand, inPlay);
    ForEachCardIn(inPlay, [&](int c) {
      record.zone[c] = ZONE_PLAY;  // attackers and blockers come home
      ClearTurnState(owner, c);
      record.stats[c].combatDamage = 0;
      // Only the active player's permanents untap and lose SICKNESS; the opponent's stay
      // tapped and sick until his own BEGINNING.
      if (!active) return;
      record.tapped[c] = 0;
      ClearAttribute(owner, c, ATTR_SICKNESS);
    });
  }
}

int16_t DrawCard(bool isPlayer0, int p) {
  // The top of the library is its card with the lowest display number. The walk stops at the
  // first library card, and an empty library answers with what the last number found, so it is
  // written out here rather than through ForEachCardByNumber.
  int16_t c = 0;
  int last = DeckSize(p) < 1 ? 1 : DeckSize(p);
  int16_t cardOf[kMaxNumber + 1];
  TakeCardsByNumber(isPlayer0, last, cardOf);
  for (int k = 1; k <= last; ++k) {
    c = cardOf[k];
    if (CardIn(p, c, ZONE_LIBRARY)) {
      players[p].zone[c] = ZONE_HAND;
      return c;
    }
  }
  WriteNameAnd(p, " Library not enough.");  // the game's own wording
  ConLineEnd();
  if (DeckSize(p) > kLosingDeckSize) players[p].life = 0;
  return c;
}

int16_t ChooseDiscard(bool isPlayer0, int p) {
  ActFor(p);
  SetPlayerColour(isPlayer0);
  int16_t answer;
  for (;;) {
    ListZone(isPlayer0, p, ZONE_HAND, 0);
    WriteNameAnd(p, " Choose discard No#");
    Ask(QUESTION_DISCARD, p, isPlayer0);
    answer = ConReadNumber();
    int c = FindChosenCard(isPlayer0, answer);
    if (CardIn(p, c, ZONE_HAND)) {
      players[p].zone[c] = ZONE_GRAVEYARD;
      break;
    }
    if (listedCount == 0) break;  // an empty hand is asked once, to no effect
  }
  return answer;
}

void DiscardToHandLimit(bool isPlayer0, int p) {
  ActFor(p);
  // The hand is listed again after every answer, and a last time once it holds seven cards.
  for (;;) {
    ListZone(isPlayer0, p, ZONE_HAND, 0);
    if (listedCount <= kHandLimit) return;
    WriteNameAnd(p, " Choose discard No#");
    Ask(QUESTION_DISCARD, p, isPlayer0);
    int c = FindChosenCard(isPlayer0, ConReadNumber());
    if (CardIn(p, c, ZONE_HAND)) players[p].zone[c] = ZONE_GRAVEYARD;
  }
}

void EndingPhase(bool isPlayer0, int p) {
  // Zone, tapping, SICKNESS and the combat damage stay as the turn left them.
  for (int side = 0; side < 2; ++side) {
    int owner = side == 0 ? p : Opponent(p);
    bool flag = side == 0 ? isPlayer0 : !isPlayer0;
    CardSet hand, inPlay;
    FoundHandAndPlay(flag, DeckSize(owner), owner, hand, inPlay);
    ForEachCardIn(inPlay, [&](int c) { ClearTurnState(owner, c); });  // in any order
  }
}
