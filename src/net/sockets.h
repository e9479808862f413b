// The Unix-domain sockets of two screens: the host listens at a path, the joining player connects
// to it. Paths come from the command line; they are only copied with bounds and measured. Every
// socket made here is non-blocking once set up and closed across exec.
#pragma once

#include "net/wire.h"

constexpr int kSocketPathCapacity = 108;  // a socket's path and its NUL, as an address holds it

// A listening socket bound at path. An existing socket there that nobody listens on is left over
// from an earlier game and is replaced; a live one, or anything else at path, is refused. -1 with
// the reason in reason when it fails. Telling the two apart takes a connection, which a live host
// accepts as a joiner gone at once.
int ListenAt(const char* path, char reason[kLineCapacity]);

// Listens on "game.sock" in a fresh folder only this user may enter (mode 0700), made under
// $XDG_RUNTIME_DIR when that names a folder we may write, else under /tmp. shownPath gets the
// socket's path, which the joining player types. -1 with the reason when it fails.
int ListenInPrivateFolder(char shownPath[kSocketPathCapacity], char reason[kLineCapacity]);

// Removes the socket at path when the game ends, and the folder holding it when removeFolder
// (the folder of ListenInPrivateFolder).
void RemoveListening(const char* path, bool removeFolder);

// A player waiting on listenFd, as a non-blocking socket; -1 when nobody is waiting.
int AcceptPeer(int listenFd);

// Connects to the host at path, waiting for it, and returns the socket set non-blocking; -1 with
// the reason when it fails.
int ConnectTo(const char* path, char reason[kLineCapacity]);
