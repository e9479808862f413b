// The take-back ends the record as taken back and starts the program again on it, so the
// game taken up again is played by the one path every resumed game takes.
#include "core/take_back.h"

#include <unistd.h>

#include "core/bounded_text.h"
#include "core/console.h"
#include "core/session_record.h"

namespace {

constexpr int kArgumentCapacity = 4096 + 16;  // "--resume=" and the record's path
uint64_t lastMenuAnswer;  // where the person's last menu answer starts in the input
bool menuAnswered;        // the record holds one

}  // namespace

void NoteMenuAnswer(uint64_t start) {
  lastMenuAnswer = start;
  menuAnswered = true;
}

bool TakeBackPossible() {
  return menuAnswered && RecordActive() && !ReplayingSession() && RecordPath()[0] != '\0';
}

void TakeBack() {
  static char resume[kArgumentCapacity];
  BoundedText word = StartText(resume, kArgumentCapacity);
  Put(word, "--resume=");
  Put(word, RecordPath());
  static char program[] = "vellumar";
  char* const arguments[] = {program, resume, nullptr};
  RecordEndsAs(ENDING_BACK, lastMenuAnswer);
  ConRunAgain(arguments);
}
