// Writing whole buffers to file descriptors.
#include "core/write_all.h"

#include <errno.h>
#include <unistd.h>

bool WriteAll(int fd, const void* bytes, size_t length) {
  const char* next = static_cast<const char*>(bytes);
  while (length > 0) {
    ssize_t done = write(fd, next, length);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return false;
    if (done == 0) {  // no progress and no reason given: the file takes no more
      errno = ENOSPC;
      return false;
    }
    next += done;
    length -= static_cast<size_t>(done);
  }
  return true;
}
