// The host of a game on two screens: it runs the game, shows player 0 on its own terminal and
// player 1 on the joined one, asks player 1's questions there and reads and writes his deck
// files on his side. Nothing in the game knows of it: it is one more answer source, one more
// screen and the other side's deck files.
#pragma once

// Listens at address (null: a fresh socket in a folder only this user may enter), makes a
// fresh join code and writes "Join code: CODE" and "Join with: vellumar --join=ADDRESS" on the
// local screen. False with a line in reason (capacity 512) when it cannot listen.
bool HostStart(const char* address, char* reason, int reasonCapacity);

// Puts the host in charge once the game's answer sources are set: player 1's questions go to
// the joined terminal, his hidden cards and set-up to its screen, his deck files to its side.
void HostInstall();
