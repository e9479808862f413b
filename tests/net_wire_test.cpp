// Two screens' wire: join codes, the framing of messages, the handshake that proves the code,
// and the Unix-domain sockets the host and the joining player meet on.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "net/handshake.h"
#include "net/join_code.h"
#include "net/sockets.h"
#include "net/wire.h"

namespace {

const char kAlphabet[] = "23456789abcdefghjkmnpqrstuvwxyz";

// ---- join codes ----

class NetJoinCode : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(NetStart()); }
};

TEST_F(NetJoinCode, MadeCodesAreFourGroupsOfTheAlphabetAndAllDiffer) {
  std::set<std::string> codes;
  std::set<char> seen;
  for (int made = 0; made < 300; ++made) {
    char code[kJoinCodeCapacity];
    MakeJoinCode(code);
    ASSERT_EQ(std::strlen(code), 19u) << code;
    for (int at = 0; at < 19; ++at) {
      if (at % 5 == 4) {
        ASSERT_EQ(code[at], '-') << code;
      } else {
        ASSERT_NE(std::strchr(kAlphabet, code[at]), nullptr) << code;
        seen.insert(code[at]);
      }
    }
    char symbols[kJoinCodeSymbols + 1];
    ASSERT_TRUE(NormaliseJoinCode(code, std::strlen(code), symbols)) << code;
    codes.insert(code);
  }
  EXPECT_EQ(codes.size(), 300u) << "codes repeat";
  // 4800 draws from 31 symbols: every symbol turns up unless the draw skips some.
  EXPECT_EQ(seen.size(), 31u);
}

TEST_F(NetJoinCode, TypedCodesFoldToTheirSixteenSymbols) {
  const char* typed[] = {
      "k7mp-3xqa-9trc-h2fw",  "K7MP-3XQA-9TRC-H2FW",   "k7mp3xqa9trch2fw",
      "k7mp 3xqa\t9trc h2fw", "k7mp-3xqa-9trc-h2fw\n", "K7mp3XQA-9trc h2FW\r\n",
      " -k7mp3xqa9trch2fw- ", "k7mp-3xqa-9trc-h2fw\r",
  };
  for (const char* code : typed) {
    char symbols[kJoinCodeSymbols + 1];
    EXPECT_TRUE(NormaliseJoinCode(code, std::strlen(code), symbols)) << code;
    EXPECT_STREQ(symbols, "k7mp3xqa9trch2fw") << code;
  }
}

TEST_F(NetJoinCode, LookAlikesWrongLengthsAndOtherBytesAreRefused) {
  const std::string refused[] = {
      "k7mp-3xqa-9trc-h2f0",
      "k7mp-3xqa-9trc-h2fO",
      "k7mp-3xqa-9trc-h2f1",
      "k7mp-3xqa-9trc-h2fl",
      "k7mp-3xqa-9trc-h2fi",
      "k7mp-3xqa-9trc-h2fI",
      "k7mp-3xqa-9trc-h2f",
      "k7mp-3xqa-9trc-h2fwa",
      "",
      "----",
      "k7mp-3xqa-9trc\n-h2fw",
      "k7mp-3xqa-9trc-h2fw\n\n",
      "k7mp_3xqa-9trc-h2fw",
      "k7mp-3xqa-9trc-h2f\xc3\xa9",
      std::string("k7mp-3xqa-9trc-h2f\0w", 20),
  };
  for (const std::string& code : refused) {
    char symbols[kJoinCodeSymbols + 1];
    EXPECT_FALSE(NormaliseJoinCode(code.data(), code.size(), symbols)) << code;
  }
}

TEST_F(NetJoinCode, KeyFollowsTheSymbolsNotTheWayTheyWereTyped) {
  char plain[kJoinCodeSymbols + 1], shouted[kJoinCodeSymbols + 1], other[kJoinCodeSymbols + 1];
  ASSERT_TRUE(NormaliseJoinCode("k7mp-3xqa-9trc-h2fw", 19, plain));
  ASSERT_TRUE(NormaliseJoinCode("K7MP 3XQA 9TRC H2FW", 19, shouted));
  ASSERT_TRUE(NormaliseJoinCode("k7mp-3xqa-9trc-h2fx", 19, other));
  uint8_t a[kJoinKeySize], b[kJoinKeySize], c[kJoinKeySize];
  JoinKey(plain, a);
  JoinKey(shouted, b);
  JoinKey(other, c);
  EXPECT_EQ(std::memcmp(a, b, kJoinKeySize), 0);
  EXPECT_NE(std::memcmp(a, c, kJoinKeySize), 0);
}

// ---- framing ----

// Both ends of a connected stream pair, non-blocking, as the game uses them.
class NetWire : public ::testing::Test {
 protected:
  int host = -1, joiner = -1;
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    host = ends[0];
    joiner = ends[1];
    for (int fd : ends) ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
  }
  void TearDown() override {
    if (host >= 0) close(host);
    if (joiner >= 0) close(joiner);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(send(host, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  int Unread(int fd) {
    int waiting = -1;
    ioctl(fd, FIONREAD, &waiting);
    return waiting;
  }
};

std::string Frame(uint8_t type, const std::string& payload) {
  std::string frame;
  frame += char(type);
  frame += char(payload.size() >> 8);
  frame += char(payload.size() & 0xFF);
  return frame + payload;
}

std::string Text(const Message& message) {
  return std::string(reinterpret_cast<const char*>(message.payload), message.length);
}

TEST_F(NetWire, EachTypeTakesUpToItsLargestPayload) {
  // What each side may send, by type; the other side of the wire is built on these.
  const int largest[kMessageTypes] = {0,   97,   90,   56,   255, 8192, 5,
                                      260, 1028, 8192, 7421, 645, 256,  1};
  for (int type = 0; type < 256; ++type)
    EXPECT_EQ(MaxPayloadOf(uint8_t(type)), type < kMessageTypes ? largest[type] : 0) << type;
}

TEST_F(NetWire, AFrameSentByteByByteArrivesWhole) {
  uint8_t answer[8] = {0, 0, 1, 2, 'y', 'e', 's', '\n'};
  std::string frame = Frame(MSG_ANSWER, std::string(reinterpret_cast<char*>(answer), 8));
  Inbox inbox = {};
  Message got;
  for (size_t at = 0; at < frame.size(); ++at) {
    Send(frame.substr(at, 1));
    ReadResult result = ReadMessage(joiner, inbox, got);
    ASSERT_EQ(result, at + 1 < frame.size() ? READ_NOTHING_YET : READ_MESSAGE) << at;
  }
  EXPECT_EQ(got.type, MSG_ANSWER);
  EXPECT_EQ(got.length, 8);
  EXPECT_EQ(GetSerial(got.payload), 258u);
  EXPECT_EQ(Text(got).substr(4), "yes\n");
  EXPECT_EQ(inbox.length, 0u) << "the inbox is ready for the next frame";
}

TEST_F(NetWire, FramesBackToBackAreTakenOneAtATime) {
  std::string second = Frame(MSG_OUTPUT, "");
  std::string third = Frame(MSG_BYE, std::string("\x02see you", 8));
  Send(Frame(MSG_OUTPUT, "abc") + second + third);
  Inbox inbox = {};
  Message got;
  ASSERT_EQ(ReadMessage(joiner, inbox, got), READ_MESSAGE);
  EXPECT_EQ(Text(got), "abc");
  EXPECT_EQ(Unread(joiner), int(second.size() + third.size())) << "read past its own frame";
  ASSERT_EQ(ReadMessage(joiner, inbox, got), READ_MESSAGE);
  EXPECT_EQ(got.type, MSG_OUTPUT);
  EXPECT_EQ(got.length, 0);
  EXPECT_EQ(Unread(joiner), int(third.size()));
  ASSERT_EQ(ReadMessage(joiner, inbox, got), READ_MESSAGE);
  EXPECT_EQ(got.type, MSG_BYE);
  EXPECT_EQ(Text(got), std::string("\x02see you", 8));
  EXPECT_EQ(ReadMessage(joiner, inbox, got), READ_NOTHING_YET);
}

TEST_F(NetWire, ABadHeaderIsMalformedBeforeItsPayloadIsRead) {
  struct Case {
    uint8_t type;
    int length;
  } cases[] = {{0, 4},           {kMessageTypes, 4}, {200, 0},          {MSG_ASK, 6},
               {MSG_HELLO, 98},  {MSG_PROOF, 91},    {MSG_WELCOME, 57}, {MSG_OUTPUT, 8193},
               {MSG_BYE, 0xFFFF}};
  for (const Case& bad : cases) {
    std::string header = {char(bad.type), char(bad.length >> 8), char(bad.length & 0xFF)};
    Send(header + "pay");
    Inbox inbox = {};
    Message got;
    EXPECT_EQ(ReadMessage(joiner, inbox, got), READ_MALFORMED)
        << int(bad.type) << " " << bad.length;
    EXPECT_EQ(Unread(joiner), 3) << "payload bytes were read";
    char drain[3];
    ASSERT_EQ(recv(joiner, drain, 3, 0), 3);
  }
}

TEST_F(NetWire, TheLargestPayloadOfEveryTypeIsRead) {
  for (uint8_t type = MSG_HELLO; type < kMessageTypes; ++type) {
    std::string payload(size_t(MaxPayloadOf(type)), char('a' + type));
    Send(Frame(type, payload));
    Inbox inbox = {};
    Message got;
    ASSERT_EQ(ReadMessage(joiner, inbox, got), READ_MESSAGE) << int(type);
    EXPECT_EQ(got.type, type);
    EXPECT_EQ(Text(got), payload);
  }
}

TEST_F(NetWire, TheEndOfTheStreamIsClosedWhereverItComes) {
  std::string frame = Frame(MSG_OUTPUT, "half of it");
  for (size_t cut : {size_t(0), size_t(2), frame.size() - 3}) {
    SetUp();
    Send(frame.substr(0, cut));
    close(host);
    host = -1;
    Inbox inbox = {};
    Message got;
    EXPECT_EQ(ReadMessage(joiner, inbox, got), READ_CLOSED) << cut;
    TearDown();
  }
}

TEST_F(NetWire, SerialsAndLengthsAreBigEndian) {
  uint8_t payload[300] = {};
  PutSerial(payload, 0x01020304u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(payload), 4), "\x01\x02\x03\x04");
  PutSerial(payload, 0xFFFFFFFEu);
  EXPECT_EQ(GetSerial(payload), 0xFFFFFFFEu);
  ASSERT_TRUE(SendWholeMessage(host, MSG_OUTPUT, payload, sizeof payload, 1000));
  unsigned char header[3];
  ASSERT_EQ(recv(joiner, header, 3, MSG_PEEK), 3);
  EXPECT_EQ(header[0], MSG_OUTPUT);
  EXPECT_EQ(header[1] * 256 + header[2], 300);
}

TEST_F(NetWire, WholeSendsRefuseWhatTheWireRefusesAndGiveUpOnAFullSocket) {
  uint8_t payload[kMaxPayload] = {};
  EXPECT_FALSE(SendWholeMessage(host, MSG_ASK, payload, 6, 1000));
  EXPECT_FALSE(SendWholeMessage(host, kMessageTypes, payload, 0, 1000));
  EXPECT_EQ(Unread(joiner), 0);
  // Nobody reads the joiner's end: the socket fills and the send stops at its deadline.
  bool sent = true;
  for (int frame = 0; frame < 1000 && sent; ++frame)
    sent = SendWholeMessage(host, MSG_OUTPUT, payload, kMaxPayload, 20);
  EXPECT_FALSE(sent);
  Inbox inbox = {};
  Message got;
  close(host);  // a waiting joiner hears nothing more, then the end
  host = -1;
  ReadResult last = READ_MESSAGE;
  for (int frame = 0; frame < 1000 && last == READ_MESSAGE; ++frame)
    last = WaitForMessage(joiner, inbox, got, 1000);
  EXPECT_EQ(last, READ_CLOSED);
}

TEST_F(NetWire, WaitingForAMessageStopsAtTheDeadline) {
  Inbox inbox = {};
  Message got;
  EXPECT_EQ(WaitForMessage(joiner, inbox, got, 30), READ_NOTHING_YET);
  Send(Frame(MSG_WELCOME, std::string(32, 'w')));
  EXPECT_EQ(WaitForMessage(joiner, inbox, got, 1000), READ_MESSAGE);
}

Outbox outbox;  // a megabyte: not on the stack

TEST_F(NetWire, TheOutboxRefusesWhatDoesNotFitAndKeepsWhatItHas) {
  ClearOutbox(outbox);
  uint8_t payload[kMaxPayload] = {};
  EXPECT_FALSE(QueueMessage(outbox, 0, payload, 0));
  EXPECT_FALSE(QueueMessage(outbox, MSG_ASK, payload, 6));
  EXPECT_TRUE(OutboxEmpty(outbox));
  int queued = 0;
  while (QueueMessage(outbox, MSG_OUTPUT, payload, kMaxPayload)) ++queued;
  const size_t frame = kFrameHeader + kMaxPayload;
  EXPECT_EQ(queued, int(kOutboxCapacity / frame));
  EXPECT_EQ(outbox.length, queued * frame) << "a refused frame left bytes behind";
  // What is left takes one frame exactly, to the last byte.
  size_t left = kOutboxCapacity - outbox.length;
  EXPECT_FALSE(QueueMessage(outbox, MSG_OUTPUT, payload, left - kFrameHeader + 1));
  EXPECT_TRUE(QueueMessage(outbox, MSG_OUTPUT, payload, left - kFrameHeader));
  EXPECT_FALSE(QueueMessage(outbox, MSG_OUTPUT, payload, 0));
  ClearOutbox(outbox);
  EXPECT_TRUE(OutboxEmpty(outbox));
}

TEST_F(NetWire, TheOutboxReachesASlowReaderWholeAndInOrder) {
  // Frames of many lengths, far more than the socket holds, so the ring fills, waits and wraps.
  ClearOutbox(outbox);
  const int kFrames = 600;
  auto lengthOf = [](int serial) { return 5 + (serial * 977) % (kMaxPayload - 5); };
  int queued = 0, received = 0, waits = 0;
  bool wrapped = false;
  Inbox inbox = {};
  Message got;
  for (int round = 0; round < 100000 && received < kFrames; ++round) {
    uint8_t payload[kMaxPayload];
    while (queued < kFrames) {
      PutSerial(payload, uint32_t(queued));
      for (int at = 4; at < lengthOf(queued); ++at) payload[at] = uint8_t(queued + at);
      if (!QueueMessage(outbox, MSG_OUTPUT, payload, size_t(lengthOf(queued)))) break;
      ++queued;
    }
    wrapped = wrapped || outbox.start + outbox.length > kOutboxCapacity;
    int flushed = FlushOutbox(host, outbox);
    ASSERT_GE(flushed, 0);
    waits += flushed == 0;
    // The reader takes only a few frames each round.
    for (int taken = 0; taken < 3 && ReadMessage(joiner, inbox, got) == READ_MESSAGE; ++taken) {
      ASSERT_EQ(GetSerial(got.payload), uint32_t(received));
      ASSERT_EQ(got.length, lengthOf(received));
      for (int at = 4; at < got.length; ++at) ASSERT_EQ(got.payload[at], uint8_t(received + at));
      ++received;
    }
  }
  EXPECT_EQ(received, kFrames);
  EXPECT_GT(waits, 0) << "the reader was never slower than the writer";
  EXPECT_TRUE(wrapped) << "the ring never wrapped";
  EXPECT_EQ(FlushOutbox(host, outbox), 1);
  EXPECT_TRUE(OutboxEmpty(outbox));
}

TEST_F(NetWire, FlushingToAGonePeerSaysSo) {
  ClearOutbox(outbox);
  ASSERT_TRUE(QueueMessage(outbox, MSG_BYE, reinterpret_cast<const uint8_t*>("\x01"), 1));
  close(joiner);
  joiner = -1;
  EXPECT_EQ(FlushOutbox(host, outbox), -1);  // and no SIGPIPE ends the program
}

// ---- handshake ----

class NetHandshake : public ::testing::Test {
 protected:
  uint8_t key[kJoinKeySize], otherKey[kJoinKeySize];
  void SetUp() override {
    ASSERT_TRUE(NetStart());
    char symbols[kJoinCodeSymbols + 1];
    ASSERT_TRUE(NormaliseJoinCode("k7mp-3xqa-9trc-h2fw", 19, symbols));
    JoinKey(symbols, key);
    ASSERT_TRUE(NormaliseJoinCode("k7mp-3xqa-9trc-h2fx", 19, symbols));
    JoinKey(symbols, otherKey);
  }
};

// One whole handshake between a host holding hostKeys and a joiner of kind holding key, over a
// socket pair; the verdict, with both sides' streams when it was accepted.
struct Shaken {
  ProofVerdict verdict;
  bool welcomed;  // the joiner took the host's WELCOME
  uint8_t kind, flags;
  Sealer hostSeals, joinerSeals;
  Opener hostOpens, joinerOpens;
  Message refusal;
};

Shaken Shake(const uint8_t playKey[kJoinKeySize], const uint8_t watchKey[kJoinKeySize],
             const uint8_t key[kJoinKeySize], uint8_t kind, uint8_t flags) {
  Shaken shaken = {};
  int ends[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
  HostHandshake host;
  JoinerHandshake joiner;
  Message message, reply;
  Inbox hostInbox = {}, joinerInbox = {};
  StartHostHandshake(host, playKey, watchKey, message);
  EXPECT_TRUE(SendWholeMessage(ends[0], message.type, message.payload, message.length, 1000));
  EXPECT_EQ(WaitForMessage(ends[1], joinerInbox, message, 1000), READ_MESSAGE);
  EXPECT_TRUE(AnswerHello(message, key, kind, flags, joiner, reply, shaken.joinerSeals));
  EXPECT_TRUE(SendWholeMessage(ends[1], reply.type, reply.payload, reply.length, 1000));
  EXPECT_EQ(WaitForMessage(ends[0], hostInbox, message, 1000), READ_MESSAGE);
  shaken.verdict = CheckProof(host, message, &shaken.kind, &shaken.flags, reply, shaken.hostSeals,
                              shaken.hostOpens);
  if (shaken.verdict == PROOF_ACCEPTED)
    shaken.welcomed = CheckWelcome(reply, joiner, shaken.joinerOpens);
  else
    shaken.refusal = reply;
  close(ends[0]);
  close(ends[1]);
  return shaken;
}

// A sealed frame of type and payload as the wire carries it.
std::string Sealed(Sealer& sealer, uint8_t type, const std::string& payload) {
  Outbox* box = new Outbox{};
  EXPECT_TRUE(QueueSealed(*box, sealer, type, reinterpret_cast<const uint8_t*>(payload.data()),
                          payload.size()));
  std::string frame(reinterpret_cast<const char*>(box->bytes), box->length);
  delete box;
  return frame;
}

ReadResult Open(Opener& opener, const std::string& frame, Message& out) {
  size_t used = 0;
  return OpenSealed(reinterpret_cast<const uint8_t*>(frame.data()), frame.size(), opener, out,
                    &used);
}

TEST_F(NetHandshake, EachCodeOpensItsOwnSeatAndSealsBothWays) {
  const uint8_t flags = SCREEN_COLOUR | SCREEN_INPUT_TERMINAL;
  for (uint8_t kind : {uint8_t(SEAT_PLAY), uint8_t(SEAT_WATCH)}) {
    const uint8_t* right = kind == SEAT_PLAY ? key : otherKey;
    Shaken shaken = Shake(key, otherKey, right, kind, flags);
    ASSERT_EQ(shaken.verdict, PROOF_ACCEPTED) << int(kind);
    EXPECT_TRUE(shaken.welcomed);
    EXPECT_EQ(shaken.kind, kind);
    EXPECT_EQ(shaken.flags, flags);
    Message out;
    ASSERT_EQ(Open(shaken.hostOpens, Sealed(shaken.joinerSeals, MSG_ANSWER, "\0\0\0\1y"), out),
              READ_MESSAGE);
    EXPECT_EQ(out.type, MSG_ANSWER);
    ASSERT_EQ(Open(shaken.joinerOpens, Sealed(shaken.hostSeals, MSG_OUTPUT, "Ana's turn"), out),
              READ_MESSAGE);
    EXPECT_EQ(Text(out), "Ana's turn");
  }
  // The watch code opens no player's seat, nor the join code a watcher's.
  EXPECT_EQ(Shake(key, otherKey, otherKey, SEAT_PLAY, 0).verdict, PROOF_WRONG_CODE);
  EXPECT_EQ(Shake(key, otherKey, key, SEAT_WATCH, 0).verdict, PROOF_WRONG_CODE);
  Shaken wrong = Shake(key, key, otherKey, SEAT_PLAY, 0);
  EXPECT_EQ(wrong.verdict, PROOF_WRONG_CODE);
  EXPECT_EQ(wrong.refusal.type, MSG_REFUSED);
  EXPECT_EQ(Text(wrong.refusal), "Wrong join code.");
}

TEST_F(NetHandshake, ChangedReplayedReorderedAndCutFramesDoNotOpen) {
  Shaken shaken = Shake(key, otherKey, key, SEAT_PLAY, 0);
  ASSERT_EQ(shaken.verdict, PROOF_ACCEPTED);
  std::string first = Sealed(shaken.hostSeals, MSG_OUTPUT, "first");
  std::string second = Sealed(shaken.hostSeals, MSG_OUTPUT, "second");
  EXPECT_EQ(first.find("first"), std::string::npos) << "the screen's bytes cross in the clear";
  struct Case {
    const char* what;
    std::string frame;
    ReadResult result;
  } cases[] = {
      {"a flipped byte", first.substr(0, 9) + char(first[9] ^ 1) + first.substr(10),
       READ_MALFORMED},
      {"the second before the first", second, READ_MALFORMED},
      {"cut short", first.substr(0, first.size() - 1), READ_NOTHING_YET},
      {"a length below a sealed frame's", std::string("\0\x05", 2) + first.substr(2),
       READ_MALFORMED},
      {"a length above the largest", std::string("\xff\xff", 2) + first.substr(2), READ_MALFORMED},
  };
  for (const Case& bad : cases) {
    Opener opener = shaken.joinerOpens;
    Message out;
    EXPECT_EQ(Open(opener, bad.frame, out), bad.result) << bad.what;
  }
  Message out;
  ASSERT_EQ(Open(shaken.joinerOpens, first, out), READ_MESSAGE);
  EXPECT_EQ(Open(shaken.joinerOpens, first, out), READ_MALFORMED) << "a replay opened";
  // A frame sealed for another connection with the same code.
  Shaken other = Shake(key, otherKey, key, SEAT_PLAY, 0);
  ASSERT_EQ(other.verdict, PROOF_ACCEPTED);
  EXPECT_EQ(Open(shaken.joinerOpens, Sealed(other.hostSeals, MSG_OUTPUT, "second"), out),
            READ_MALFORMED);
  EXPECT_EQ(Open(shaken.joinerOpens, second, out), READ_MESSAGE);
  EXPECT_EQ(Text(out), "second");
}

TEST_F(NetHandshake, ProofsOfTheWrongShapeAreMalformedAndGarbledOnesWrong) {
  HostHandshake host;
  JoinerHandshake joiner;
  Sealer sealer;
  Message hello, good;
  StartHostHandshake(host, key, otherKey, hello);
  ASSERT_TRUE(AnswerHello(hello, key, SEAT_PLAY, kScreenFlagsKnown, joiner, good, sealer));
  ASSERT_EQ(good.length, 2 + 32 + kProofSize + kStreamHeaderSize);
  struct Case {
    const char* what;
    void (*change)(Message&);
    ProofVerdict verdict;
  } cases[] = {
      {"truncated", [](Message& m) { m.length = 64; }, PROOF_MALFORMED},
      {"empty", [](Message& m) { m.length = 0; }, PROOF_MALFORMED},
      {"another type", [](Message& m) { m.type = MSG_ANSWER; }, PROOF_MALFORMED},
      {"no seat kind", [](Message& m) { m.payload[0] = 2; }, PROOF_MALFORMED},
      {"flag bit 3", [](Message& m) { m.payload[1] |= 0x08; }, PROOF_MALFORMED},
      {"no point of the group", [](Message& m) { std::memset(m.payload + 2, 0xff, 32); },
       PROOF_MALFORMED},
      {"the identity", [](Message& m) { std::memset(m.payload + 2, 0, 32); }, PROOF_MALFORMED},
      {"another seat kind", [](Message& m) { m.payload[0] = SEAT_WATCH; }, PROOF_WRONG_CODE},
      {"other flags", [](Message& m) { m.payload[1] ^= SCREEN_COLOUR; }, PROOF_WRONG_CODE},
      {"proof garbled", [](Message& m) { m.payload[40] ^= 0x01; }, PROOF_WRONG_CODE},
  };
  for (const Case& bad : cases) {
    Message proof = good;
    bad.change(proof);
    uint8_t flags = 0xEE, kind = 0xEE;
    Message reply;
    Opener opener;
    EXPECT_EQ(CheckProof(host, proof, &kind, &flags, reply, sealer, opener), bad.verdict)
        << bad.what;
    EXPECT_EQ(reply.type, MSG_REFUSED) << bad.what;
    EXPECT_EQ(flags, 0xEE) << bad.what << ": flags taken from a refused proof";
  }
  uint8_t flags = 0, kind = 0xEE;
  Message reply;
  Opener opener;
  EXPECT_EQ(CheckProof(host, good, &kind, &flags, reply, sealer, opener), PROOF_ACCEPTED);
  EXPECT_EQ(flags, kScreenFlagsKnown);
  // A proof good on one connection, sent again on the next.
  HostHandshake next;
  Message nextHello;
  StartHostHandshake(next, key, otherKey, nextHello);
  EXPECT_NE(std::memcmp(next.sessionNonce, host.sessionNonce, kNonceSize), 0);
  EXPECT_EQ(CheckProof(next, good, &kind, &flags, reply, sealer, opener), PROOF_WRONG_CODE);
}

TEST_F(NetHandshake, TheJoinerRefusesAHostThatCannotProveTheCodeOrSpeaksAnotherVersion) {
  HostHandshake host;
  JoinerHandshake joiner;
  Sealer sealer;
  Opener opener;
  Message hello, proof, reply;
  StartHostHandshake(host, key, otherKey, hello);
  ASSERT_TRUE(AnswerHello(hello, key, SEAT_PLAY, 0, joiner, proof, sealer));
  uint8_t kind, flags;
  ASSERT_EQ(CheckProof(host, proof, &kind, &flags, reply, sealer, opener), PROOF_ACCEPTED);
  JoinerHandshake saved = joiner;
  Message garbled = reply;
  garbled.payload[3] ^= 0x20;
  EXPECT_FALSE(CheckWelcome(garbled, joiner, opener));
  joiner = saved;
  Message refusal;
  MakeRefusal(kHostUnprovenLine, refusal);
  EXPECT_FALSE(CheckWelcome(refusal, joiner, opener));
  Message other = hello;
  other.payload[0] = kProtocolVersion + 1;
  EXPECT_FALSE(AnswerHello(other, key, SEAT_PLAY, 0, joiner, proof, sealer));
  other = hello;
  other.length = kNonceSize;
  EXPECT_FALSE(AnswerHello(other, key, SEAT_PLAY, 0, joiner, proof, sealer));
  other = hello;
  std::memset(other.payload + 1 + kNonceSize, 0, 32);  // the identity as the host's point
  EXPECT_FALSE(AnswerHello(other, key, SEAT_PLAY, 0, joiner, proof, sealer));
  EXPECT_FALSE(AnswerHello(hello, key, SEAT_PLAY, 0x08, joiner, proof, sealer));
  EXPECT_FALSE(AnswerHello(hello, key, 2, 0, joiner, proof, sealer));
  EXPECT_TRUE(AnswerHello(hello, key, SEAT_WATCH, 0, joiner, proof, sealer));
}

// ---- sockets ----

// A temporary folder of the test's own, removed with what is left in it.
class NetSockets : public ::testing::Test {
 protected:
  char folder[64] = "/tmp/vellumar-net-test-XXXXXX";
  std::string savedRuntime;
  bool hadRuntime = false;
  void SetUp() override {
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    hadRuntime = runtime != nullptr;
    if (hadRuntime) savedRuntime = runtime;
  }
  void TearDown() override {
    if (hadRuntime)
      setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::error_code failure;
    std::filesystem::remove_all(folder, failure);
    EXPECT_FALSE(failure) << failure.message();
  }
  std::string In(const std::string& name) { return std::string(folder) + "/" + name; }
};

// True when one byte passes each way between the two ends.
bool Talks(int a, int b) {
  char byte = 'x';
  if (send(a, "p", 1, MSG_NOSIGNAL) != 1 || recv(b, &byte, 1, 0) != 1 || byte != 'p') return false;
  return send(b, "q", 1, MSG_NOSIGNAL) == 1 && recv(a, &byte, 1, 0) == 1 && byte == 'q';
}

bool NonBlockingAndCloseOnExec(int fd) {
  return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0 && (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
}

TEST_F(NetSockets, APrivateFolderIsMadeShownJoinedAndRemoved) {
  setenv("XDG_RUNTIME_DIR", folder, 1);
  char shown[kSocketPathCapacity], reason[kLineCapacity];
  bool nobody = false;
  int listening = ListenInPrivateFolder(shown, reason);
  ASSERT_GE(listening, 0) << reason;
  std::string path = shown;
  EXPECT_EQ(path.rfind(In("vellumar-"), 0), 0u) << path;
  std::string gameFolder = path.substr(0, path.rfind('/'));
  EXPECT_EQ(path.substr(gameFolder.size()), "/game.sock");
  struct stat made;
  ASSERT_EQ(stat(gameFolder.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0700u);
  EXPECT_TRUE(NonBlockingAndCloseOnExec(listening));

  uint8_t peerKey[kPeerKeySize];
  EXPECT_EQ(AcceptPeer(listening, peerKey), -1) << "nobody has joined yet";
  int joined = ConnectTo(shown, 1, reason, &nobody);
  ASSERT_GE(joined, 0) << reason;
  int peer = AcceptPeer(listening, peerKey);
  ASSERT_GE(peer, 0);
  EXPECT_TRUE(NonBlockingAndCloseOnExec(joined));
  EXPECT_TRUE(NonBlockingAndCloseOnExec(peer));
  EXPECT_TRUE(Talks(peer, joined));
  close(peer);
  close(joined);
  close(listening);

  RemoveListening(shown, true);
  EXPECT_NE(access(gameFolder.c_str(), F_OK), 0) << "the private folder is left behind";
  EXPECT_EQ(ConnectTo(shown, 1, reason, &nobody), -1);
  EXPECT_EQ(std::string(reason), "nobody is hosting at " + path);
  EXPECT_TRUE(nobody);
}

TEST_F(NetSockets, WithoutAUsableRuntimeFolderTheGameGoesUnderTmp) {
  for (const char* runtime : {"relative/folder", "/no/such/folder/here", ""}) {
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    char shown[kSocketPathCapacity], reason[kLineCapacity];
    int listening = ListenInPrivateFolder(shown, reason);
    ASSERT_GE(listening, 0) << reason;
    EXPECT_EQ(std::string(shown).rfind("/tmp/vellumar-", 0), 0u) << runtime << ": " << shown;
    close(listening);
    RemoveListening(shown, true);
  }
}

TEST_F(NetSockets, ALeftOverSocketIsReclaimedAndALiveOneRefused) {
  std::string path = In("game.sock");
  // A socket file whose game ended without removing it.
  int old = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(old, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(old);

  char reason[kLineCapacity];
  bool nobody = false;
  uint8_t peerKey[kPeerKeySize];
  int listening = ListenAt(path.c_str(), reason);
  ASSERT_GE(listening, 0) << reason;
  EXPECT_EQ(ListenAt(path.c_str(), reason), -1);
  EXPECT_EQ(std::string(reason), path + " is in use");
  // The refused host's look at the socket reached the live host as a joiner gone at once.
  int look = AcceptPeer(listening, peerKey);
  ASSERT_GE(look, 0);
  char byte;
  EXPECT_EQ(recv(look, &byte, 1, 0), 0);
  close(look);
  int joined = ConnectTo(path.c_str(), 1, reason, &nobody);
  ASSERT_GE(joined, 0) << "the refused second host took the first one's socket: " << reason;
  int peer = AcceptPeer(listening, peerKey);
  ASSERT_GE(peer, 0);
  EXPECT_TRUE(Talks(peer, joined));
  close(peer);
  close(joined);
  close(listening);
}

TEST_F(NetSockets, WhatIsNoSocketIsLeftAlone) {
  std::string file = In("notes.txt");
  int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(symlink("/nowhere/at/all", In("link").c_str()), 0);
  char reason[kLineCapacity];
  for (const std::string& path : {file, In("link"), std::string(folder)}) {
    EXPECT_EQ(ListenAt(path.c_str(), reason), -1) << path;
    EXPECT_EQ(std::string(reason), path + " exists and is no socket");
  }
  struct stat kept;
  EXPECT_EQ(stat(file.c_str(), &kept), 0) << "the file was removed";
  EXPECT_EQ(lstat(In("link").c_str(), &kept), 0) << "the link was removed";
}

TEST_F(NetSockets, PathsTooLongForAnAddressAreRefused) {
  std::string longest = In(std::string(kSocketPathCapacity - 2 - std::strlen(folder), 'a'));
  ASSERT_EQ(longest.size(), size_t(kSocketPathCapacity - 1));
  std::string tooLong = longest + "a";
  char reason[kLineCapacity];
  bool nobody = false;
  for (bool listen : {true, false}) {
    reason[0] = '\0';
    EXPECT_EQ(
        listen ? ListenAt(tooLong.c_str(), reason) : ConnectTo(tooLong.c_str(), 1, reason, &nobody),
        -1);
    EXPECT_NE(std::strstr(reason, "too long"), nullptr) << reason;
  }
  EXPECT_NE(access(longest.c_str(), F_OK), 0) << "the path was cut to fit and bound";
  int listening = ListenAt(longest.c_str(), reason);
  ASSERT_GE(listening, 0) << reason;
  int joined = ConnectTo(longest.c_str(), 1, reason, &nobody);
  EXPECT_GE(joined, 0) << reason;
  close(joined);
  close(listening);
}

TEST_F(NetSockets, AnAddressIsShownWithoutItsControlBytes) {
  char reason[kLineCapacity];
  bool nobody = false;
  std::string path = In("\x1b[2Jgone");
  EXPECT_EQ(ConnectTo(path.c_str(), 1, reason, &nobody), -1);
  EXPECT_EQ(std::strchr(reason, '\x1b'), nullptr) << reason;
  EXPECT_NE(std::strstr(reason, "nobody is hosting at "), nullptr) << reason;
}

TEST_F(NetSockets, TcpAddressesAreToldFromPathsAndTheLoopbackIsTheDefault) {
  struct Case {
    const char* address;
    bool tcp;
  } cases[] = {
      {":4727", true},      {"127.0.0.1:4727", true},   {"0.0.0.0:0", true},
      {"[::1]:4727", true}, {"example.org:4727", true}, {"game.sock", false},
      {"./a:4727", false},  {"/tmp/x:4727", false},     {":", false},
      {":65536", false},    {":47a7", false},           {"host:", false},
      {":1234567", false},
  };
  for (const Case& each : cases) EXPECT_EQ(IsTcpAddress(each.address), each.tcp) << each.address;

  char shown[kAddressCapacity], reason[kLineCapacity];
  int listening = ListenTcp(":0", shown, reason);
  ASSERT_GE(listening, 0) << reason;
  std::string address = shown;
  ASSERT_EQ(address.rfind("127.0.0.1:", 0), 0u) << address << ": not the loopback";
  EXPECT_NE(address, "127.0.0.1:0") << "the port the system chose is not shown";
  EXPECT_TRUE(NonBlockingAndCloseOnExec(listening));
  bool nobody = true;
  int joined = ConnectTo(address.c_str(), 1, reason, &nobody);
  ASSERT_GE(joined, 0) << reason;
  EXPECT_FALSE(nobody);
  uint8_t peerKey[kPeerKeySize];
  int peer = -1;
  for (int tries = 0; tries < 100 && peer < 0; ++tries) {
    peer = AcceptPeer(listening, peerKey);
    if (peer < 0) usleep(1000);
  }
  ASSERT_GE(peer, 0);
  const uint8_t loopback[kPeerKeySize] = {127, 0, 0, 1};
  EXPECT_EQ(std::memcmp(peerKey, loopback, kPeerKeySize), 0);
  EXPECT_TRUE(NonBlockingAndCloseOnExec(peer));
  EXPECT_TRUE(NonBlockingAndCloseOnExec(joined));
  int noDelay = 0;
  socklen_t size = sizeof noDelay;
  getsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size);
  EXPECT_EQ(noDelay, 1) << "keys would wait to be sent with the next ones";
  EXPECT_TRUE(Talks(peer, joined));
  char again[kAddressCapacity];
  EXPECT_EQ(ListenTcp(address.c_str(), again, reason), -1) << "two hosts on one port";
  EXPECT_NE(std::strstr(reason, address.c_str()), nullptr) << reason;
  close(peer);
  close(joined);
  close(listening);
  EXPECT_EQ(ConnectTo(address.c_str(), 1, reason, &nobody), -1);
  EXPECT_TRUE(nobody) << reason;
}

}  // namespace
