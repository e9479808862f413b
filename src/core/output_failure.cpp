// Ending the program on a failed write of its output.
#include "core/output_failure.h"

#include <string.h>
#include <unistd.h>

#include <cstdlib>

#include "core/bounded_text.h"
#include "core/session_record.h"
#include "core/terminal.h"
#include "core/write_all.h"

namespace {
constexpr int kLineCapacity = 200;
bool ending;  // a failure while ending (the terminal's reset on a closed screen) is let be
}  // namespace

void EndForFailedOutput(const char* what, int error) {
  if (!ending) {
    ending = true;
    char text[kLineCapacity];
    BoundedText line = StartText(text, kLineCapacity);
    Put(line, "vellumar: cannot write ");
    Put(line, what);
    Put(line, ": ");
    Put(line, strerror(error));
    Put(line, "\n");
    WriteAll(STDERR_FILENO, line.text, static_cast<size_t>(line.used));
    // What was played so far is kept: the record still gets its end line, so it replays.
    if (RecordWriteError() == 0) {
      RecordEndsAs(ENDING_STOPPED);
      RecordFinish();
    } else {
      RecordDetach();
    }
    TermRestore();
  }
  std::exit(kOutputFailedStatus);
}
