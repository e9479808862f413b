// The seats table and the row in force.
#include "core/seats.h"

#include "core/console.h"

namespace {

constexpr uint8_t kHere = kLocalScreen;
constexpr uint8_t kThere = kRemoteScreen;

SeatMode seatMode = SEATS_HOT_SEAT;

}  // namespace

// Against the computer the person sees the computer's set-up, as he always has; only its hand
// and the order of its library stay hidden, so the automatic saves wait for the game's end.
// clang-format off
const SeatRow kSeatTable[kSeatModes] = {
//   mode               who answers 0 and 1                   sits at        sees hidden    set-up on      own deck own save keyboard          board
    {SEATS_HOT_SEAT,    {ANSWERS_KEYBOARD, ANSWERS_KEYBOARD}, {kHere, kHere}, {kHere, kHere}, {kHere, kHere}, false, false, KEYBOARD_HERE, false},
    {SEATS_COMPUTER_0,  {ANSWERS_COMPUTER, ANSWERS_KEYBOARD}, {0, kHere},     {0, kHere},     {kHere, kHere}, false, true,  KEYBOARD_HERE, true},
    {SEATS_COMPUTER_1,  {ANSWERS_KEYBOARD, ANSWERS_COMPUTER}, {kHere, 0},     {kHere, 0},     {kHere, kHere}, false, true,  KEYBOARD_HERE, true},
    {SEATS_WATCHING,    {ANSWERS_COMPUTER, ANSWERS_COMPUTER}, {0, 0},         {kHere, kHere}, {kHere, kHere}, false, false, KEYBOARD_HERE, false},
    {SEATS_REPLAY,      {ANSWERS_REPLAY, ANSWERS_REPLAY},     {kHere, kHere}, {kHere, kHere}, {kHere, kHere}, true,  true,  KEYBOARD_HERE, true},
    {SEATS_TWO_SCREENS, {ANSWERS_KEYBOARD, ANSWERS_REMOTE},   {kHere, kThere}, {kHere, kThere}, {kHere, kThere}, true, true, KEYBOARD_BY_PLAYER, true},
};
// clang-format on

void SetSeats(SeatMode mode) {
  if (mode < kSeatModes) seatMode = mode;
}

const SeatRow& Seats() {
  return kSeatTable[seatMode];
}

uint8_t ScreensSeeing(int p) {
  return p >= 0 && p <= 1 ? Seats().seesHidden[p] : 0;
}

int PlayerAnswering(const Question& q) {
  if (q.player == 0 || q.player == 1) return q.player;
  if (Seats().keyboard == KEYBOARD_HERE) return kKeyboardPlayer;
  // The pause after a turn is answered by the player who has just played it.
  if (q.kind == QUESTION_CONTINUE) return q.flag ? 0 : 1;
  return 0;
}

bool AnswersRemotely(int p) {
  return p >= 0 && p <= 1 && Seats().answers[p] == ANSWERS_REMOTE;
}
