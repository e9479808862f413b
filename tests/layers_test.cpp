// The layers: each folder of the game includes only itself and the folders below it, so the
// rules know nothing of the computer, the session or the connection to another terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

// Every folder with the folders it may include besides itself. Play and combat sit side by
// side, neither including the other; the computer players sit above the game they play, the
// connection to a second screen above the decks whose files it carries.
const std::map<std::string, std::set<std::string>> kBelow = {
    {"core", {}},
    {"deck", {"core"}},
    {"stack", {"core", "deck"}},
    {"rules", {"core", "deck", "stack"}},
    {"play", {"core", "deck", "stack", "rules"}},
    {"combat", {"core", "deck", "stack", "rules"}},
    {"game", {"core", "deck", "stack", "rules", "play", "combat"}},
    {"solo", {"core", "deck", "stack", "rules", "play", "combat", "game"}},
    {"net", {"core", "deck"}},
    // The kept games, taken up again and listed: above the computer whose levels they name.
    {"record", {"core", "deck", "stack", "rules", "play", "combat", "game", "solo"}},
};

TEST(Layers, EachFolderIncludesOnlyTheFoldersBelowIt) {
  namespace fs = std::filesystem;
  const fs::path src = fs::path(VELLUMAR_SOURCE_DIR) / "src";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(src)) {
    if (!entry.is_directory()) continue;
    std::string folder = entry.path().filename();
    auto allowed = kBelow.find(folder);
    ASSERT_NE(allowed, kBelow.end()) << "a folder with no place among the layers: " << folder;
    for (const auto& file : fs::directory_iterator(entry.path())) {
      ++files;
      std::ifstream in(file.path());
      std::string line;
      while (std::getline(in, line)) {
        const std::string prefix = "#include \"";
        if (line.rfind(prefix, 0) != 0) continue;
        size_t slash = line.find('/', prefix.size());
        if (slash == std::string::npos) continue;
        std::string included = line.substr(prefix.size(), slash - prefix.size());
        EXPECT_TRUE(included == folder || allowed->second.count(included) == 1)
            << file.path() << " includes " << line;
      }
    }
  }
  EXPECT_GT(files, 50);  // the folders were found and read
}

}  // namespace
