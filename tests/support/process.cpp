#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

ProcessResult RunGame(const std::vector<std::string>& args, const std::string& input) {
  ProcessResult result{"", "", -1};
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return result;
  pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    std::vector<char*> argv;
    std::string binary = VELLUMAR_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies(args);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  size_t sent = 0;
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  bool inputOpen = true, outOpen = true, errOpen = true;
  if (input.empty()) {
    close(in[1]);
    inputOpen = false;
  }
  while (outOpen || errOpen) {
    pollfd fds[3] = {
        {out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inputOpen ? in[1] : -1, POLLOUT, 0}};
    if (poll(fds, 3, 10000) <= 0) break;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        (i == 0 ? outOpen : errOpen) = false;
        fds[i].fd = -1;
      } else {
        (i == 0 ? result.output : result.errors).append(buffer, static_cast<size_t>(got));
      }
    }
    if (inputOpen && fds[2].revents != 0) {
      ssize_t done = write(in[1], input.data() + sent, input.size() - sent);
      if (done > 0) sent += static_cast<size_t>(done);
      if (done < 0 || sent == input.size()) {
        close(in[1]);
        inputOpen = false;
      }
    }
    if (!outOpen) out[0] = -1;
    if (!errOpen) err[0] = -1;
  }
  if (inputOpen) close(in[1]);
  int status = 0;
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}
