// The benchmark's scripted sessions still write and leave exactly what they did when the
// committed signature was taken. A change of game text or rules moves the signature; such a
// change updates bench/session_signature.txt in the same commit, on purpose.
#include "session_signature.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(SessionSignature, TheScriptedSessionsKeepTheCommittedSignature) {
  std::ifstream file(std::string(VELLUMAR_SOURCE_DIR) + "/bench/session_signature.txt");
  std::string committed;
  ASSERT_TRUE(std::getline(file, committed)) << "bench/session_signature.txt is missing";
  EXPECT_EQ(SignatureText(ScriptedSessionSignature()), committed);
}

}  // namespace
