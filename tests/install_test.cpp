// The installed game: `make install` puts the program, its manual page and the player's
// documents under PREFIX in DESTDIR, `make uninstall` takes them away again, the page renders
// without a warning, and it names every option the program's --help lists.
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

constexpr const char* kPrefix = "/usr/local";

// What `make install` puts under DESTDIR + PREFIX, and where each file comes from in the tree.
struct InstalledFile {
  const char* path;    // below the prefix
  const char* source;  // below the source folder; null for the program, which is built
};

const InstalledFile kInstalled[] = {
    {"bin/vellumar", nullptr},
    {"share/man/man6/vellumar.6", "man/vellumar.6"},
    {"share/doc/vellumar/README.md", "README.md"},
    {"share/doc/vellumar/how-to-play.md", "docs/how-to-play.md"},
};

struct CommandResult {
  std::string output;  // standard output and standard error together
  int status;          // exit code; -1 when it did not exit normally
};

// Runs a shell command line; standard error is taken with the output.
CommandResult RunCommand(const std::string& command) {
  CommandResult result{"", -1};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  int status = pclose(pipe);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool CommandExists(const char* name) {
  return RunCommand(std::string("command -v ") + name + " >/dev/null").status == 0;
}

// Every regular file below the scratch folder, as found, for the check that nothing else
// was installed.
std::vector<std::string>* foundFiles;

int NoteFile(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_F) foundFiles->push_back(path);
  return 0;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vellumar-install-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    destdir = pattern;
    root = destdir + kPrefix + "/";
  }
  void TearDown() override { nftw(destdir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }
  std::string destdir;
  std::string root;  // DESTDIR + PREFIX, with a closing slash
};

// The page through groff, or else man, with every warning on: what they print on standard
// error is the finding. Returns false when neither is installed.
bool RenderPage(const std::string& page, CommandResult* warnings, std::string* text) {
  if (CommandExists("groff")) {
    *warnings = RunCommand("groff -man -Tutf8 -ww -z " + Quoted(page));
    *text = RunCommand("groff -man -Tutf8 -P-cbou " + Quoted(page) + " 2>/dev/null").output;
    return true;
  }
  if (CommandExists("man")) {
    *warnings = RunCommand("MANWIDTH=80 man --warnings -l " + Quoted(page) + " >/dev/null");
    *text = RunCommand("MANWIDTH=80 man -l " + Quoted(page) + " 2>/dev/null").output;
    return true;
  }
  return false;
}

}  // namespace

TEST_F(Install, PutsTheProgramItsPageAndItsDocumentsUnderDestdirAndUninstallTakesThemAway) {
  CommandResult install =
      RunCommand("DESTDIR=" + Quoted(destdir) + " " + Quoted(VELLUMAR_CMAKE) + " --install " +
                 Quoted(VELLUMAR_BUILD_DIR) + " --prefix " + kPrefix);
  ASSERT_EQ(install.status, 0) << install.output;

  for (const InstalledFile& file : kInstalled) {
    std::string path = root + file.path;
    ASSERT_TRUE(Exists(path)) << path << " is not installed";
    if (file.source != nullptr) {
      // The installed README links the guide beside it.
      std::string expected = ReadFile(std::string(VELLUMAR_SOURCE_DIR) + "/" + file.source);
      if (std::string(file.source) == "README.md") {
        const std::string link = "(docs/how-to-play.md)";
        for (size_t at; (at = expected.find(link)) != std::string::npos;)
          expected.replace(at, link.size(), "(how-to-play.md)");
      }
      EXPECT_EQ(ReadFile(path), expected) << path << " differs from " << file.source;
    }
  }
  // The installed program is the game that was built, and it runs from its new place.
  std::string program = root + "bin/vellumar";
  EXPECT_EQ(access(program.c_str(), X_OK), 0);
  CommandResult installed = RunCommand(Quoted(program) + " --version");
  CommandResult built = RunCommand(Quoted(VELLUMAR_BINARY) + " --version");
  EXPECT_EQ(installed.status, 0);
  EXPECT_EQ(installed.output, built.output);

  // Nothing lands outside the four paths.
  std::vector<std::string> files;
  foundFiles = &files;
  nftw(destdir.c_str(), NoteFile, 16, FTW_PHYS);
  std::set<std::string> expected;
  for (const InstalledFile& file : kInstalled) expected.insert(root + file.path);
  EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), expected);

  CommandResult warnings;
  std::string text;
  bool rendered = RenderPage(root + "share/man/man6/vellumar.6", &warnings, &text);
  if (rendered) {
    EXPECT_EQ(warnings.status, 0);
    EXPECT_EQ(warnings.output, "") << "the manual page renders with warnings";
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "MENU KEYS", "FILES",
                                "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"}) {
      EXPECT_NE(text.find(section), std::string::npos) << "no section " << section;
    }
  }

  // A make of our own, not the one running the tests: its job slots are not ours to share.
  CommandResult uninstall = RunCommand(
      "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C " + Quoted(VELLUMAR_SOURCE_DIR) +
      " uninstall DESTDIR=" + Quoted(destdir) + " PREFIX=" + kPrefix);
  ASSERT_EQ(uninstall.status, 0) << uninstall.output;
  for (const InstalledFile& file : kInstalled) {
    EXPECT_FALSE(Exists(root + file.path)) << root + file.path << " is left after uninstall";
  }
  EXPECT_FALSE(Exists(root + "share/doc/vellumar")) << "the documents' folder is left";

  if (!rendered) GTEST_SKIP() << "neither groff nor man is installed: the page was not rendered";
}

// A relative PREFIX names a folder below the source folder for `make install` (which gives
// cmake its absolute path) and for `make uninstall` alike.
TEST_F(Install, UninstallTakesARelativePrefixAsInstallDoes) {
  const std::string relative = "relative-prefix";
  const std::string absolute = std::string(VELLUMAR_SOURCE_DIR) + "/" + relative;
  CommandResult install =
      RunCommand("DESTDIR=" + Quoted(destdir) + " " + Quoted(VELLUMAR_CMAKE) + " --install " +
                 Quoted(VELLUMAR_BUILD_DIR) + " --prefix " + Quoted(absolute));
  ASSERT_EQ(install.status, 0) << install.output;
  const std::string installed = destdir + absolute + "/bin/vellumar";
  ASSERT_TRUE(Exists(installed));
  CommandResult uninstall = RunCommand(
      "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C " + Quoted(VELLUMAR_SOURCE_DIR) +
      " uninstall DESTDIR=" + Quoted(destdir) + " PREFIX=" + relative);
  ASSERT_EQ(uninstall.status, 0) << uninstall.output;
  EXPECT_FALSE(Exists(installed)) << "left after uninstall";
  EXPECT_FALSE(Exists(destdir + absolute + "/share/man/man6/vellumar.6"));
}

// The installed page names the documents' folder under the prefix it was installed with.
TEST_F(Install, ThePageNamesWhereTheDocumentsWereInstalled) {
  const std::string prefix = "/opt/vellumar-test";
  CommandResult install =
      RunCommand("DESTDIR=" + Quoted(destdir) + " " + Quoted(VELLUMAR_CMAKE) + " --install " +
                 Quoted(VELLUMAR_BUILD_DIR) + " --prefix " + prefix);
  ASSERT_EQ(install.status, 0) << install.output;
  std::string page = ReadFile(destdir + prefix + "/share/man/man6/vellumar.6");
  EXPECT_NE(page.find(prefix + "/share/doc/vellumar/"), std::string::npos);
  EXPECT_EQ(page.find("/usr/local/share/doc"), std::string::npos);
  EXPECT_TRUE(Exists(destdir + prefix + "/share/doc/vellumar/how-to-play.md"));
}

namespace {

bool InOptionWord(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// The option words of a text: "--word" and "-x" at the start of a word, as a user types them.
std::set<std::string> OptionWords(const std::string& text) {
  const std::string before = " \t\n[(,|";
  std::set<std::string> words;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '-' || (i > 0 && before.find(text[i - 1]) == std::string::npos)) continue;
    size_t end = i + 1;
    if (text[end] == '-' && end + 1 < text.size() && text[end + 1] >= 'a' && text[end + 1] <= 'z') {
      end += 1;
      while (end < text.size() && InOptionWord(text[end])) ++end;
    } else if (InOptionWord(text[end]) && text[end] != '-' &&
               (text[end] < '0' || text[end] > '9')) {
      end += 1;
      if (end < text.size() && InOptionWord(text[end])) continue;  // a word, not a letter option
    } else {
      continue;
    }
    words.insert(text.substr(i, end - i));
    i = end - 1;
  }
  return words;
}

// The arguments of a roff macro line: words, or quoted strings with their blanks.
std::vector<std::string> MacroArguments(const std::string& rest) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == ' ') ++i;
    if (i >= rest.size()) break;
    std::string arg;
    if (rest[i] == '"') {
      for (++i; i < rest.size() && rest[i] != '"'; ++i) arg += rest[i];
      ++i;
    } else {
      while (i < rest.size() && rest[i] != ' ') arg += rest[i++];
    }
    args.push_back(arg);
  }
  return args;
}

// One line of the page as it reads: the font macros' arguments joined the way they are set
// (the alternating ones without blanks), font changes dropped, escaped hyphens and blanks
// made plain.
std::string PlainLine(const std::string& line) {
  static const char* const kFontMacros[] = {"B", "I", "BI", "BR", "IB", "IR", "RB", "RI"};
  std::string text = line;
  for (const char* macro : kFontMacros) {
    std::string head = std::string(".") + macro;
    if (line.compare(0, head.size(), head) != 0) continue;
    if (line.size() > head.size() && line[head.size()] != ' ') continue;
    bool alternating = head.size() == 3;
    std::vector<std::string> args =
        MacroArguments(line.size() > head.size() ? line.substr(head.size() + 1) : "");
    text.clear();
    for (size_t i = 0; i < args.size(); ++i) text += (i > 0 && !alternating ? " " : "") + args[i];
    break;
  }
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      plain += text[i];
      continue;
    }
    char escape = text[++i];
    if (escape == 'f') {  // \fB, \f(CW, \f[BI]: a change of font, which reads as nothing
      if (i + 1 < text.size() && text[i + 1] == '(') {
        i += 3;
      } else if (i + 1 < text.size() && text[i + 1] == '[') {
        i = text.find(']', i);
        if (i == std::string::npos) i = text.size();
      } else {
        i += 1;
      }
    } else if (escape == '-' || escape == ' ') {
      plain += escape;
    } else {
      plain += '\\';
      plain += escape;
    }
  }
  return plain;
}

// The OPTIONS section of the page source, as plain text.
std::string OptionsSection(const std::string& page) {
  std::istringstream lines(page);
  std::string line;
  std::string section;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (line.rfind(".SH", 0) == 0) inside = line.find("OPTIONS") != std::string::npos;
    if (inside) section += PlainLine(line) + "\n";
  }
  return section;
}

}  // namespace

TEST(ManPage, FindsOptionWordsTheWayTheyAreWritten) {
  EXPECT_EQ(PlainLine(R"(.BR \-h ", " \-\-help)"), "-h, --help");
  EXPECT_EQ(PlainLine(R"(.BR \-\-think= \fIN\fR ", " \-\-think= \fIA,B\fR)"),
            "--think=N, --think=A,B");
  EXPECT_EQ(PlainLine(R"(.BI \-\-seed " N")"), "--seed N");
  EXPECT_EQ(OptionWords("  -h, --help  show [--seed N] (--color=WHEN) hot-seat -32768 x-y"),
            (std::set<std::string>{"-h", "--help", "--seed", "--color"}));
}

TEST(ManPage, NamesEveryOptionTheHelpLists) {
  ProcessResult help = RunGame({"--help"}, "");
  ASSERT_EQ(help.status, 0);
  std::set<std::string> listed = OptionWords(help.output);
  ASSERT_GE(listed.size(), 5u) << "the help lists hardly an option:\n" << help.output;

  std::string page = ReadFile(std::string(VELLUMAR_SOURCE_DIR) + "/man/vellumar.6");
  std::set<std::string> documented = OptionWords(OptionsSection(page));
  for (const std::string& word : listed) {
    EXPECT_TRUE(documented.count(word) == 1) << word << " is in --help but not in the OPTIONS of "
                                             << "man/vellumar.6";
  }
}
