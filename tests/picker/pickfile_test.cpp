/*
 * Drives picker::PickFile against a headless screen and keyboard: a test makes files in its
 * folder, queues keys, calls the picker and checks the returned name. What the user would have
 * seen is read back from the screen cells by a hook queued ahead of the keys, so the snapshot
 * shows the window before a key can close it. Because PickFile blocks until it has its answer,
 * hooks and keys must be queued before the call. The seed and the configured window outlive a
 * call, so the order of picks within a test matters.
 */
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "picker/picker.h"
#include "platform/console.h"
#include "platform/system.h"
#include "testsupport.h"
#include "textui/textui.h"

namespace {

namespace fs = std::filesystem;
using plat::Ext;
using plat::headless::Attr;
using plat::headless::Char;
using plat::headless::Then;
using plat::headless::Type;
using qxtest::WriteFile;

constexpr int kLeft = 11, kTop = 11;  // the default window's top left frame corner
constexpr uint8_t kSide = 0xB3;       // │

// What the list window shows while it waits for its first key.
struct Listing {
  std::vector<std::string> names;  // item rows, blanks around them cut
  std::string highlighted;
  int innerWidth = 0;
  int bottomRow = 0;  // row of the bottom frame line
};

// Measures the window from its frame characters instead of trusting the picker's own figures. The
// first item row gives the right edge, then rows are read down the left edge until the side line
// gives way to the bottom corner. With the frame at columns 11 and 26 the inner width is 26 - 11 -
// 1 = 14.
Listing ReadListing() {
  Listing l;
  int right = kLeft + 1;
  while (right <= 80 && Char(right, kTop + 1) != kSide) ++right;
  l.innerWidth = right - kLeft - 1;
  int row = kTop + 1;
  for (; row <= 25 && Char(kLeft, row) == kSide; ++row) {
    std::string text = plat::headless::Text(kLeft + 1, row, l.innerWidth);
    text =
        text.substr(text.find_first_not_of(' ') == std::string::npos ? text.size()
                                                                     : text.find_first_not_of(' '));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Attribute 0x70, black on light grey, marks the selected row; if no row has it, highlighted
    // stays empty.
    if (Attr(kLeft + 1, row) == 0x70) l.highlighted = text;
    l.names.push_back(text);
  }
  l.bottomRow = row;
  return l;
}

class PickFileTest : public qxtest::TempDirTest {
 protected:
  // PickFile with `keys` typed once the list (or box) waits; `seen` gets the
  // listing as it stood then.
  static std::string Pick(std::string_view mask, const std::string& keys, Listing* seen = nullptr) {
    // The hook assigns a whole new Listing, so one variable can serve several picks without
    // keeping names from the last one.
    Then([seen] {
      if (seen != nullptr) *seen = ReadListing();
    });
    Type(keys);
    return picker::PickFile(mask);
  }

  // Plain files, a read-only, a hidden and a system file, a directory.
  static void MakeMixedFolder() {
    for (const char* name : {"B.TXT", "A.TXT", "C.DOC"}) WriteFile(name, "x");
    WriteFile("RO.TXT", "x");
    fs::permissions("RO.TXT",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    WriteFile(".HID.TXT", "x");
    fs::create_directory("SUB");
    // ASSERT_EQ leaves just the function it stands in, and needs that function to return void. The
    // FIFO is the entry the SYSTEM cases expect.
    ASSERT_EQ(::mkfifo("FIFO", 0644), 0);
  }
};

struct FilterCase {
  const char* mask;
  std::vector<std::string> listed;
};

// Without option words the list holds ordinary files. An option word replaces that set instead of
// adding to it, so ANYFILE leaves out A.TXT until NORMAL asks for it too. The words match in
// either case, and a comma separates them as well as a blank does.
TEST_F(PickFileTest, ListsTheEntriesThatTheOptionWordsAskFor) {
  MakeMixedFolder();
  const std::vector<FilterCase> cases = {
      {"*.*", {"A.TXT", "B.TXT", "C.DOC"}},
      {"*.txt", {"A.TXT", "B.TXT"}},
      {"  *.* READONLY", {"RO.TXT"}},
      {"*.* HIDDEN", {".HID.TXT"}},
      {"*.* DIRECTORY", {"SUB"}},
      {"*.* SYSTEM", {"FIFO"}},
      {"*.* ANYFILE", {".HID.TXT", "FIFO", "RO.TXT", "SUB"}},
      {"*.* ANYFILE NORMAL", {".HID.TXT", "A.TXT", "B.TXT", "C.DOC", "FIFO", "RO.TXT", "SUB"}},
      {"*.* readonly normal", {"A.TXT", "B.TXT", "C.DOC", "RO.TXT"}},
      {"*.* hidden,directory", {".HID.TXT", "SUB"}},
  };
  for (const FilterCase& c : cases) {
    Listing seen;
    EXPECT_EQ(Pick(c.mask, "\x1b", &seen), "") << c.mask;
    EXPECT_EQ(seen.names, c.listed) << c.mask;
    // 14 is an 8.3 name's 12 characters plus 2, and it holds even where the one entry is as short
    // as SUB.
    EXPECT_EQ(seen.innerWidth, 14) << c.mask;
  }
}

// The directory part comes back exactly as the mask spelled it, backslash and drive prefix
// included, while the file name has the case it has on disk. The mask itself matches without
// regard to case.
TEST_F(PickFileTest, ReturnsTheChosenNameWithTheMasksDirectory) {
  fs::create_directory("texte");
  for (const char* name : {"texte/Brief.txt", "texte/Anna.TXT", "texte/mein brief.txt"})
    WriteFile(name, "x");
  const std::string down = Ext(plat::scan::Down);
  EXPECT_EQ(Pick("texte/*.TXT", "\r"), "texte/Anna.TXT");
  EXPECT_EQ(Pick("texte\\*.txt", down + "\r"), "texte\\Brief.txt");
  EXPECT_EQ(Pick("C:texte/*.*", down + down + "\r"), "C:texte/mein brief.txt");  // blanks kept
  EXPECT_EQ(Pick(fs::current_path().string() + "/texte/B*.*", "\r"),
            fs::current_path().string() + "/texte/Brief.txt");
  EXPECT_EQ(Pick("texte/*.txt", "\x1b"), "");
}

// The cut is made at the last dot, so briefe.2024.txt shows as briefe.2024, and the returned name
// still carries its extension. Capitals sort before small letters, which puts README second.
TEST_F(PickFileTest, NoExtensionShowsTheNamesWithoutItInANarrowWindow) {
  for (const char* name : {"README.TXT", "LIESMICH.TXT", "briefe.2024.txt", "X.DOC"})
    WriteFile(name, "x");
  Listing seen;
  EXPECT_EQ(Pick("*.TXT NOEXTENSION", Ext(plat::scan::Down) + "\r", &seen), "README.TXT");
  EXPECT_EQ(seen.names, (std::vector<std::string>{"LIESMICH", "README", "briefe.2024"}));
  EXPECT_EQ(seen.innerWidth, 13);  // 10 for 8.3 names; "briefe.2024" needs 13
  fs::remove("briefe.2024.txt");
  EXPECT_EQ(Pick("*.TXT NOEXTENSION", "\r", &seen), "LIESMICH.TXT");
  EXPECT_EQ(seen.innerWidth, 10);
}

TEST_F(PickFileTest, TheSeedIsHighlightedFirstAndKeptWithoutOptions) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "SYSTEM.TXT"}) WriteFile(name, "x");
  Listing seen;
  EXPECT_EQ(Pick("*.TXT SEED=C.TXT", "\r", &seen), "C.TXT");
  EXPECT_EQ(seen.highlighted, "C.TXT");
  EXPECT_EQ(Pick("*.TXT", "\r", &seen), "C.TXT");  // no options: the seed stays
  // Blanks after the equals sign are skipped and case is ignored, so this finds B.TXT.
  EXPECT_EQ(Pick("*.TXT seed=  b.txt", "\r", &seen), "B.TXT");
  EXPECT_EQ(Pick("*.TXT SEED=X.TXT", "\r", &seen), "A.TXT");  // not in the list
  EXPECT_EQ(Pick("*.TXT NORMAL", "\r", &seen), "A.TXT");      // options without a seed
  // A seed is no option word: "SYSTEM" in it asks for no system files.
  EXPECT_EQ(Pick("*.TXT SEED=SYSTEM.TXT", "\r", &seen), "SYSTEM.TXT");
  EXPECT_EQ(seen.names.size(), 4u);
}

TEST_F(PickFileTest, TheWindowShrinksToTheListAndIsPutBack) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) WriteFile(name, "x");
  const std::vector<uint8_t> before(plat::VideoMemory(), plat::VideoMemory() + plat::kScreenBytes);
  Listing seen;
  Pick("*.TXT", "\x1b", &seen);
  EXPECT_EQ(seen.names.size(), 3u);
  // Three items fill rows 12 to 14, so the bottom line falls on row 15, four below the top.
  EXPECT_EQ(seen.bottomRow, kTop + 4);
  // Shrinking must not alter the configured window, or a later, longer list would start from the
  // smaller size.
  EXPECT_EQ(picker::PickWindow.Bottom, 20);
  EXPECT_EQ(picker::PickWindow.Right, 30);
  EXPECT_EQ(std::vector<uint8_t>(plat::VideoMemory(), plat::VideoMemory() + plat::kScreenBytes),
            before);
}

TEST_F(PickFileTest, LongNamesWidenTheWindowUpToTheScreensEdge) {
  const std::string longName = "ein-sehr-langer-dateiname.txt";
  const std::string tooLong = std::string(90, 'x') + ".txt";
  WriteFile(longName, "x");
  Listing seen;
  EXPECT_EQ(Pick("*.txt", "\r", &seen), longName);
  EXPECT_EQ(seen.names, std::vector<std::string>{longName});
  EXPECT_EQ(seen.innerWidth, static_cast<int>(longName.size()) + 2);
  WriteFile(tooLong, "x");
  EXPECT_EQ(Pick("*.txt", "\r", &seen), longName);
  // The right frame line stands in column 80, leaving 80 - 11 - 1 = 68 columns inside. Less the 2
  // spare ones that makes 66: 65 letters and the mark.
  EXPECT_EQ(seen.innerWidth, 80 - kLeft - 1);
  EXPECT_EQ(seen.names[1], std::string(65, 'x') + "»");  // cut, and marked so
}

TEST_F(PickFileTest, TitlesWiderThanTheListKeepTheConfiguredWidth) {
  WriteFile("A.TXT", "x");
  picker::SetPickWindow(11, 11, 51, 21, 1, "Datei zum Einfügen wählen"_cp);
  Listing seen;
  Pick("*.TXT", "\r", &seen);
  // The configured columns 11 to 51 leave 51 - 11 - 1 = 39 inside, where the list alone would need
  // 14.
  EXPECT_EQ(seen.innerWidth, 39);
}

TEST_F(PickFileTest, NoMatchShowsTheKeineDateienBoxUntilEsc) {
  const std::vector<uint8_t> before(plat::VideoMemory(), plat::VideoMemory() + plat::kScreenBytes);
  std::vector<std::string> box;
  Then([&] {
    for (int row = kTop; row <= kTop + 2; ++row)
      box.push_back(plat::headless::Text(kLeft, row, 22));
  });
  Type("x\r");
  // The explicit length is needed because the string starts with a zero byte, which would
  // otherwise end it at once.
  Type(std::string("\0\x1b", 2));  // an extended key whose scan code is 27 is no Esc
  Then([] {});
  Type("\x1b");
  EXPECT_EQ(picker::PickFile("*.TXT"), "");
  // Had x, Enter or the extended key closed the box, the final Esc would still be queued here.
  EXPECT_EQ(plat::headless::PendingKeys(), 0u);
  EXPECT_EQ(box, (std::vector<std::string>{"┌─<Esc> Taste drücken┐", "│Keine Dateien       │",
                                           "└────────────────────┘"}));
  EXPECT_EQ(std::vector<uint8_t>(plat::VideoMemory(), plat::VideoMemory() + plat::kScreenBytes),
            before);

  Type("\x1b");
  EXPECT_EQ(picker::PickFile("nichtda/*.*"), "");  // a missing folder: the same box
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
}

// A bare LPT1 or C:x could later be taken for a device or a drive, so such a name gets "./" in
// front. With a directory in the mask the result is already a path and stays as it is.
TEST_F(PickFileTest, PickedNamesStayNames) {
  fs::create_directory("sub");
  for (const char* name : {"LPT1", "prn", "C:x", "sub/LPT1"}) WriteFile(name, "x");
  const std::string down = Ext(plat::scan::Down);
  EXPECT_EQ(Pick("*", "\r"), "./C:x");
  EXPECT_EQ(Pick("*", down + "\r"), "./LPT1");
  EXPECT_EQ(Pick("*", down + down + "\r"), "./prn");
  EXPECT_EQ(Pick("sub/*", "\r"), "sub/LPT1");
}

TEST_F(PickFileTest, OddNamesDoNotBreakTheScreen) {
  WriteFile("\x1b[2J\x07.TXT", "x");               // an escape sequence and a bell in the name
  WriteFile("\xe6\x97\xa5\xe6\x9c\xac.TXT", "x");  // no code page 437 form: left out
  WriteFile("Z.TXT", "x");
  Listing seen;
  // The caller gets the raw bytes of the name on disk, not the glyphs drawn for them, so the file
  // can still be opened.
  EXPECT_EQ(Pick("*.TXT", "\r", &seen), "\x1b[2J\x07.TXT");
  EXPECT_EQ(seen.names, (std::vector<std::string>{"←[2J•.TXT", "Z.TXT"}));
  EXPECT_EQ(seen.innerWidth, 14);  // the right frame line is in its place
  // The bell byte has to be drawn as a character, not sounded.
  EXPECT_TRUE(plat::headless::Tones().empty());
}

TEST_F(PickFileTest, WithoutMemoryForTheListErrorIsRecorded) {
  WriteFile("A.TXT", "x");
  // With halting off, the failure can be read from ErrorNr after PickFile returns an empty name.
  core::HaltOnError = false;
  const std::vector<uint8_t> before(plat::VideoMemory(), plat::VideoMemory() + plat::kScreenBytes);
  plat::SetMemoryBudget(20);
  EXPECT_EQ(picker::PickFile("*.TXT"), "");
  EXPECT_EQ(core::ErrorNr, 217);
  EXPECT_EQ(core::ErrorText, "[PickFile]");
  EXPECT_EQ(std::vector<uint8_t>(plat::VideoMemory(), plat::VideoMemory() + plat::kScreenBytes),
            before);
  // No key was queued in this test, so a count of 0 shows that the picker returned without waiting
  // for one.
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
}

}  // namespace
