// The sockets of two screens: the host listens at an address, the joining player connects to it.
// An address is a Unix socket's path, or HOST:PORT for TCP (":PORT" is this machine's loopback,
// "[::1]:PORT" an IPv6 one). Addresses come from the command line; they are only copied with
// bounds and measured. Every socket made here is non-blocking once set up and closed across exec.
#pragma once

#include <cstdint>

#include "net/wire.h"

constexpr int kSocketPathCapacity = 108;  // a socket's path and its NUL, as an address holds it
constexpr int kAddressCapacity = 300;     // an address as shown: a host name, its port and a NUL
constexpr int kPeerKeySize = 16;          // what tells one peer's address from another's

// Whether address names a TCP host and port (HOST:PORT, no '/' in it) rather than a path.
bool IsTcpAddress(const char* address);

// Listens on TCP at address (IsTcpAddress). shown gets the address a joiner types (with the
// port the system chose for port 0). -1 with the reason when it fails.
int ListenTcp(const char* address, char shown[kAddressCapacity], char reason[kLineCapacity]);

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

// A player waiting on listenFd, as a non-blocking socket; -1 when nobody is waiting. peerKey gets
// the address it came from (all zero for a Unix socket; an IPv6 peer by its /64 network, as one
// home or one provider's customer holds a whole one).
int AcceptPeer(int listenFd, uint8_t peerKey[kPeerKeySize]);

// Connects to the host at address (a path, or HOST:PORT), waiting up to waitSeconds for it, and
// returns the socket set non-blocking; -1 with the reason when it fails. *nobody is set when
// nobody is hosting there at all (refused, or no socket at the path).
int ConnectTo(const char* address, int waitSeconds, char reason[kLineCapacity], bool* nobody);

// The waits of a TCP connection: a peer that has gone silent (a dead link, a machine switched
// off) ends the connection within kDeadPeerSeconds, by the system's keep-alive probes and its
// bound on unacknowledged data.
constexpr int kDeadPeerSeconds = 15;
