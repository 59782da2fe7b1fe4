// Text files: loading and saving byte for byte with backups, new files, the
// forms a file is found in (code page 437 or UTF-8, CR LF or LF), every
// failing step of a save, files too long for the editor, loading another
// file, the current directory and the default extension.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/textfile.h"
#include "editortest.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {

using namespace edtest;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Meant for Then steps: a message is on the screen only between the key that raises it and the key
// that answers it.
bool ScreenShows(const std::string& text) { return plat::headless::Screen().find(text) != std::string::npos; }

// Edits files by name instead of a line list handed over by the test.
class FilesTest : public EditorTest {
 protected:
  // A file edit as the program starts one, the keys typed before.
  void EditFile(const std::string& command) {
    // Unlike EditAsMemo this neither fills the line list nor sets text_. The tests look at the
    // files afterwards, or at TextLines() in a Then step while the editor still holds the text.
    editor::RunEditor(command);
    result_ = memo::EditResult;
  }
};

TEST_F(FilesTest, AChangedFileIsSavedWithTheOldOneAsBackup) {
  qxtest::WriteFile("brief.txt", "alt 1\r\nalt 2\r\n");
  Type("neu " + Done());
  EditFile("brief.txt");
  EXPECT_EQ(qxtest::ReadFile("brief.txt"), "neu alt 1\r\nalt 2\r\n");
  EXPECT_EQ(qxtest::ReadFile("brief.BAK"), "alt 1\r\nalt 2\r\n");
  EXPECT_EQ(editor::LastSavedName, plat::CurrentDir() + "/brief.txt");
  EXPECT_EQ(result_, memo::EditOutcome::Save);
}

// The fault: the backup name was cut at the first dot of the whole
// path, so the backup of a.b/brief.txt overwrote the file a.BAK beside the folder.
TEST_F(FilesTest, TheBackupNameIsCutAtTheFileNamesExtensionOnly) {
  fs::create_directory("a.b");
  qxtest::WriteFile("a.b/brief.txt", "alt\r\n");
  // Stands where a backup name cut at the folder's dot would lead; its content must survive the
  // save.
  qxtest::WriteFile("a.BAK", "fremd");
  Type("x" + Done());
  EditFile("a.b/brief.txt");
  EXPECT_EQ(qxtest::ReadFile("a.b/brief.BAK"), "alt\r\n");
  EXPECT_EQ(qxtest::ReadFile("a.BAK"), "fremd");
  // Only the last dot of the file name counts, so "a.tar.gz" keeps "a.tar". A dot that begins the
  // name starts no extension: ".profil" gets .BAK added, as does "brief", which has no dot.
  for (const auto& [name, backup] : std::vector<std::pair<std::string, std::string>>{
           {"/t/texte/brief.txt", "/t/texte/brief.BAK"},
           {"/t/a.b/brief", "/t/a.b/brief.BAK"},
           {"C:\\A.B\\BRIEF.TXT", "C:\\A.B\\BRIEF.BAK"},
           {"/t/.profil", "/t/.profil.BAK"},
           {"/t/a.tar.gz", "/t/a.tar.BAK"}})
    EXPECT_EQ(editor::detail::BackupName(name), backup) << name;
}

TEST_F(FilesTest, ANameWithoutExtensionGetsTheDefaultOne) {
  // In capitals because the default extension is added as TXT and the typed name keeps its case;
  // file names here may differ by case alone.
  qxtest::WriteFile("BRIEF.TXT", "alt\r\n");
  Type("x" + Done());
  EditFile("BRIEF");
  EXPECT_EQ(qxtest::ReadFile("BRIEF.TXT"), "xalt\r\n");
  EXPECT_EQ(qxtest::ReadFile("BRIEF.BAK"), "alt\r\n");
}

TEST_F(FilesTest, SavingAnUnchangedFileWritesNothingAndNoBackupKeepsNone) {
  qxtest::WriteFile("a.txt", "eins\r\n");
  // F2 without a change before it. A save would have left a.BAK, so its absence shows that none
  // took place.
  Type(Ext(scan::F2) + kEsc);
  EditFile("a.txt");
  EXPECT_FALSE(fs::exists("a.BAK"));
  // This time F2 has a change to save, so the missing backup is due to the option word alone.
  Type("x" + Ext(scan::F2) + kEsc);
  EditFile("a.txt NOBACKUP");
  EXPECT_EQ(qxtest::ReadFile("a.txt"), "xeins\r\n");
  EXPECT_FALSE(fs::exists("a.BAK"));
}

TEST_F(FilesTest, ANewTextAsksForItsNameAndStaysWhenNoneIsGiven) {
  Type("Text" + Done());
  Then([] { EXPECT_TRUE(ScreenShows("Sichern als:")); });
  Type(kEsc);  // no name: the text stays in the editor
  // Esc at the name prompt also takes back the wish to leave that came with Ctrl-K D.
  Then([] { EXPECT_FALSE(editor::detail::R().leave); });
  Type(Done() + "NONAME.TXT\r");
  Then([] { EXPECT_TRUE(ScreenShows("ist eine reservierte Bezeichnung.")); });
  // After the message the prompt is still there, so the next name is typed without a second Ctrl-K
  // D.
  Type(kEnter + "neu\r");
  EditFile("");
  EXPECT_EQ(qxtest::ReadFile("neu.TXT"), "Text\r\n");
  EXPECT_EQ(editor::EditFileName, plat::CurrentDir() + "/neu.TXT");
}

TEST_F(FilesTest, SaveAsAsksBeforeOverwritingAnotherFile) {
  qxtest::WriteFile("a.txt", "a\r\n");
  qxtest::WriteFile("b.txt", "b\r\n");
  // The first index is the prefix key less one, K being letter 11, and the second the number of
  // the letter: 'A' - 64 = 1. This puts the command on Ctrl-K A.
  editor::CtrlKeyTable[11 - 1]['A' - 64] = editor::cmd::SaveAs;  // command 27 has no key of its own
  Type("x" + Ctrl('K') + "a" + "b.txt\r");
  Then([] { EXPECT_TRUE(ScreenShows("existiert. Überschreiben [J/N] ?")); });
  // The first try is refused with n, and the Esc after it does not end the edit, as the second
  // Ctrl-K A still works. The j then lets b.txt be overwritten.
  Type("n" + kEsc + Ctrl('K') + "a" + "b.txt\r" + "j" + kEsc);
  EditFile("a.txt");
  EXPECT_EQ(qxtest::ReadFile("b.txt"), "xa\r\n");
  EXPECT_EQ(qxtest::ReadFile("b.BAK"), "b\r\n");
  // Saving under another name leaves the file that was loaded as it was.
  EXPECT_EQ(qxtest::ReadFile("a.txt"), "a\r\n");
  EXPECT_EQ(result_, memo::EditOutcome::Unchanged);  // saved: Esc asked nothing
}

// Whatever step of a save fails, the file on disk is the old one or the new
// one, whole, and after a failure the user is told and edits on.
TEST_F(FilesTest, EveryFailingStepOfASaveLeavesTheFileWholeAndTheTextInTheEditor) {
  // The only two contents brief.txt may have after a save, whichever step was made to fail.
  const std::string before = "alt 1\r\nalt 2\r\n", after = "neu alt 1\r\nalt 2\r\n";
  for (const plat::FileOp op : {plat::FileOp::Create, plat::FileOp::Write, plat::FileOp::Commit,
                                plat::FileOp::Close, plat::FileOp::Rename, plat::FileOp::Delete}) {
    // A save need not perform an operation three times. Where the fault is never reached the save
    // succeeds, and the round checks the new content instead.
    for (int nth = 1; nth <= 3; ++nth) {
      qxtest::ResetProgramState();
      // The round before may have left a saved text and its backup, so both files start afresh.
      for (const char* f : {"brief.txt", "brief.BAK"}) fs::remove(f);
      qxtest::WriteFile("brief.txt", before);
      qxtest::WriteFile("brief.BAK", "vorige Sicherung");
      // Filled in by the Then step below while EditFile runs, and read after it has returned.
      bool failed = false;
      Type("neu ");
      // Set after the typing, right before F2, so that loading the file is not counted.
      Then([op, nth] { plat::InjectFault(op, nth, 5); });
      Type(Ext(scan::F2));
      Then([&] {
        failed = ScreenShows("Schreibfehler aktive Datei.");
        // A fault that was not reached must not strike a later file operation of the round.
        plat::ClearFaults();
      });
      // These keys fit both outcomes. After a failure Enter closes the message; after a save it
      // splits the line, which is a new change. Either way Esc finds unsaved text and asks, and j
      // leaves without saving.
      Type(kEnter + kEsc + "j");
      EditFile("brief.txt");
      const std::string what = std::to_string(static_cast<int>(op)) + "/" + std::to_string(nth);
      EXPECT_EQ(qxtest::ReadFile("brief.txt"), failed ? before : after) << what;
      // Only a completed save has to replace the earlier backup by the old text.
      if (!failed) {
        EXPECT_EQ(qxtest::ReadFile("brief.BAK"), before) << what;
      }
      // Any other name in the folder would be a working file that the save left behind.
      for (const auto& entry : fs::directory_iterator("."))
        EXPECT_TRUE(entry.path().filename() == "brief.txt" || entry.path().filename() == "brief.BAK") << what << " " << entry.path();
    }
  }
}

// Every name below the test's folder, sorted.
Lines Entries() {
  // The iterator gives no fixed order, hence the sort. It lists a link under its own name and does
  // not descend into a linked folder.
  Lines names;
  for (const auto& entry : fs::recursive_directory_iterator(".")) names.push_back(entry.path().generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

// The permission bits of the file, or 0 if it cannot be found. stat follows links, so a link gives
// the mode of the file it leads to.
unsigned ModeOf(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 ? st.st_mode & 07777 : 0;
}

// A save gave the file the mode of a new one and replaced a link by a file
// (the backup being the link, the file it led to unchanged).
TEST_F(FilesTest, ASaveKeepsTheFilesModeAndWritesThroughALink) {
  // With this mask a new file would normally get 0666 less 022, which is 0644, so a mode that was
  // not carried over differs from 0640. The mask belongs to the whole process and is put back
  // after the edits.
  const mode_t saved = ::umask(022);
  qxtest::WriteFile("brief.txt", "alt\r\n");
  ::chmod("brief.txt", 0640);
  fs::create_directory("texte");
  qxtest::WriteFile("texte/notiz.txt", "alt\r\n");
  fs::create_symlink("texte/notiz.txt", "notiz.txt");
  Type("neu " + Done());
  EditFile("brief.txt");
  Type("neu " + Done());
  EditFile("notiz.txt");
  ::umask(saved);
  EXPECT_EQ(qxtest::ReadFile("brief.txt"), "neu alt\r\n");
  EXPECT_EQ(ModeOf("brief.txt"), 0640u);
  EXPECT_EQ(ModeOf("brief.BAK"), 0640u);
  ASSERT_TRUE(fs::is_symlink("notiz.txt"));
  EXPECT_EQ(fs::read_symlink("notiz.txt"), "texte/notiz.txt");
  EXPECT_EQ(qxtest::ReadFile("texte/notiz.txt"), "neu alt\r\n");
  // The backup goes beside the real file and not beside the link.
  EXPECT_EQ(qxtest::ReadFile("texte/notiz.BAK"), "alt\r\n");
  EXPECT_FALSE(fs::exists("notiz.BAK"));
  EXPECT_EQ(editor::EditFileName, plat::CurrentDir() + "/notiz.txt");  // still edited by its link's name
  // The whole listing also shows that no working file was left in either folder.
  EXPECT_EQ(Entries(), (Lines{"./brief.BAK", "./brief.txt", "./notiz.txt", "./texte", "./texte/notiz.BAK", "./texte/notiz.txt"}));
}

// A link that leads nowhere: the trial creation at the start made the file
// it named and deleted the link. It is refused as a name, and a save through
// a link whose file went away meanwhile fails without making anything.
TEST_F(FilesTest, ALinkThatLeadsNowhereIsNeitherCreatedNorSavedThrough) {
  // A link can be made without its target, so the name exists in the folder while no file stands
  // behind it.
  fs::create_symlink("fehlt.txt", "tot.txt");
  Then([] { EXPECT_TRUE(ScreenShows("ungültiger Dateiname.")); });
  Type(kEnter);
  EditFile("tot.txt");
  EXPECT_EQ(result_, memo::EditOutcome::Unchanged);

  fs::create_directory("texte");
  qxtest::WriteFile("texte/a.txt", "alt\r\n");
  fs::create_symlink("texte/a.txt", "a.txt");
  Type("neu ");
  // The file goes away after loading, so the link was good when the edit began and leads nowhere
  // when the save comes.
  Then([] { fs::remove("texte/a.txt"); });
  Type(Done());
  Then([] { EXPECT_TRUE(ScreenShows("Schreibfehler aktive Datei.")); });
  Type(kEnter + kEsc + "j");
  EditFile("a.txt");
  // Neither fehlt.txt nor texte/a.txt may appear: nothing was created through a link.
  EXPECT_EQ(Entries(), (Lines{"./a.txt", "./texte", "./tot.txt"}));
  EXPECT_EQ(fs::read_symlink("tot.txt"), "fehlt.txt");
  EXPECT_EQ(fs::read_symlink("a.txt"), "texte/a.txt");
}

TEST_F(FilesTest, AFullDiskIsReportedBeforeAnythingIsTouched) {
  qxtest::WriteFile("brief.txt", "alt\r\n");
  Type("neu ");
  // Set after loading and typing so that it applies to the save. The text would need 9 bytes: "neu
  // alt" and its line end.
  Then([] { plat::SetDiskBudget(3); });
  Type(Done());
  Then([] { EXPECT_TRUE(ScreenShows("Speichermedium voll.")); });
  Type(kEnter + kEnter + kEsc + "j");
  EditFile("brief.txt");
  EXPECT_EQ(qxtest::ReadFile("brief.txt"), "alt\r\n");
  // No backup either, so the check came before the old file was renamed or copied.
  EXPECT_FALSE(fs::exists("brief.BAK"));
}

// ---- Forms of text files ---------------------------------------------------------------

TEST_F(FilesTest, TextFilesAreWrittenBackInTheFormTheyWereReadIn) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  // The literals are split before the "e" because a hex escape takes in every hex digit that
  // follows: "\xE1e" would be read as one number.
  const std::vector<Case> cases = {
      {"code page 437 with CR LF", "Gr\x94\xE1" "e\r\nzwei\r\n", {"Gr\x94\xE1" "e", "zwei"}},
      {"UTF-8 with LF", "Größe\nzwei\n", {Cp("Größe"), "zwei"}},
      {"no line end at the end", "a\r\nb", {"a", "b"}},
      {"a byte order mark", "\xEF\xBB\xBFGrüße\r\n", {Cp("Grüße")}},
      {"a lone CR and a tab stay inside the line", "a\rb\tc\n", {"a\rb\tc"}},
      {"box drawing in UTF-8", "┌─┐\n", {Cp("┌─┐")}},
      {"bytes that are no UTF-8", "\xC3\x28\n", {"\xC3\x28"}},
      {"an empty file", "", {}},
  };
  for (const Case& c : cases) {
    editor::TextFileContent content;
    // The form found in the bytes comes back in content.format: character set, line ends, byte
    // order mark and whether the last line is ended. EncodeText needs it to give the same bytes
    // again.
    editor::DecodeText(c.bytes, editor::NewFileFormat(), content);
    EXPECT_FALSE(content.foreign) << c.name;
    EXPECT_EQ(content.lines, c.lines) << c.name;
    EXPECT_EQ(editor::EncodeText(content.lines, content.format), c.bytes) << c.name;
  }
}

TEST_F(FilesTest, UTF8WithCharactersThatCodePage437LacksIsRefused) {
  // One such character refuses the whole text: no lines are handed over, not even in part.
  for (const std::string& bytes : {std::string("Preis 5 €\n"), std::string("• Punkt\n"), std::string("β\n")}) {
    editor::TextFileContent content;
    editor::DecodeText(bytes, editor::NewFileFormat(), content);
    EXPECT_TRUE(content.foreign) << bytes;
    EXPECT_TRUE(content.lines.empty());
  }
  qxtest::WriteFile("euro.txt", "Preis 5 €\n");
  Then([] { EXPECT_TRUE(ScreenShows("U+20AC")); });
  Type(kEnter);
  EditFile("euro.txt");
  EXPECT_EQ(qxtest::ReadFile("euro.txt"), "Preis 5 €\n");
  EXPECT_FALSE(fs::exists("euro.BAK"));
  // No key was asked for beyond the one Enter, so the editor returned after the message without
  // opening the text.
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
}

TEST_F(FilesTest, AUTF8FileIsEditedInCodePage437AndSavedAsUTF8) {
  qxtest::WriteFile("u.txt", "Größe\n");
  // Typed characters arrive as code page 437 bytes, hence Cp. Saving turns them into UTF-8 and
  // keeps the bare LF the file was read with.
  Type(Ext(scan::End) + Cp(" ½ ä") + Done());
  EditFile("u.txt");
  EXPECT_EQ(qxtest::ReadFile("u.txt"), "Größe ½ ä\n");
}

TEST_F(FilesTest, NewFilesAreWrittenInTheFormThatIsSet) {
  Type(Cp("ä") + Done() + "neu1.txt\r");
  EditFile("");
  EXPECT_EQ(qxtest::ReadFile("neu1.txt"), "\x84\r\n");
  // The setting changes the line end too: "ä" was written in code page 437 with CR LF before and
  // is now UTF-8 with LF alone.
  editor::Utf8TextFiles = true;
  Type(Cp("ä") + Done());
  EditFile("neu2.txt");
  EXPECT_EQ(qxtest::ReadFile("neu2.txt"), "ä\n");
}

TEST_F(FilesTest, AFileTooLongForTheEditorIsOpenedReadOnlyUnlessTheUserChoosesOtherwise) {
  const std::string bytes = std::string(300, 'a') + "\r\nb\r\n";
  for (const std::string answer : {"n", "j"}) {
    qxtest::ResetProgramState();
    qxtest::WriteFile("lang.txt", bytes);
    Then([] { EXPECT_TRUE(ScreenShows("Datei nicht vollständig eingeladen.")); });
    Type(answer + Ctrl('X') + "x" + Done());
    EditFile("lang.txt");
    // Read only, nothing changes; edited anyway, the long line is saved cut.
    if (answer == "n") EXPECT_EQ(qxtest::ReadFile("lang.txt"), bytes);
    else EXPECT_EQ(qxtest::ReadFile("lang.txt"), std::string(255, 'a') + "\r\nxb\r\n");
  }
  // Now the number of lines is too large, 40 against 30, where before it was the length of one.
  memo::MaxLines = 30;
  std::string many;
  for (int i = 0; i < 40; ++i) many += "z\r\n";
  qxtest::WriteFile("viele.txt", many);
  Then([] { EXPECT_TRUE(ScreenShows("Höchstens 30 Zeilen zulässig")); });
  Type("n" + kEsc);
  EditFile("viele.txt");
  EXPECT_EQ(qxtest::ReadFile("viele.txt"), many);
}

// ---- Loading, the directory and the extension ----------------------------------------------

TEST_F(FilesTest, LoadingAnotherFileOffersToSaveTheChangedOne) {
  qxtest::WriteFile("a.txt", "a\r\n");
  qxtest::WriteFile("b.txt", "b\r\n");
  // The question about the changed a.txt comes after the new name is entered and before b.txt is
  // loaded.
  Type("x" + Ext(scan::F3) + "b.txt\r");
  Then([] { EXPECT_TRUE(ScreenShows("Dateisicherung:A.TXT")); });
  Type("j");
  Then([] {
    EXPECT_EQ(TextLines(), (Lines{"b"}));
    // The name in capitals, filled up with blanks to 12 characters.
    EXPECT_EQ(editor::StatusName, "B.TXT       ");
  });
  // b.txt was not changed, so the missing c.txt is the first thing asked about.
  Type(Ext(scan::F3) + "c.txt\r");
  Then([] { EXPECT_TRUE(ScreenShows("c.txt nicht gefunden")); });
  // The j accepts c.txt as a new file. It starts empty: saved, it holds "neu" and nothing of
  // b.txt.
  Type("jneu" + Done());
  EditFile("a.txt");
  EXPECT_EQ(qxtest::ReadFile("a.txt"), "xa\r\n");
  EXPECT_EQ(qxtest::ReadFile("c.txt"), "neu\r\n");
  EXPECT_EQ(qxtest::ReadFile("b.txt"), "b\r\n");
}

TEST_F(FilesTest, AWildcardNameOpensTheFilePicker) {
  qxtest::WriteFile("eins.txt", "1\r\n");
  qxtest::WriteFile("zwei.txt", "2\r\n");
  Then([] { EXPECT_TRUE(ScreenShows("zwei.txt")); });
  // The picker lists eins.txt first, so one Down reaches zwei.txt.
  Type(Ext(scan::Down) + kEnter);
  Then([] { EXPECT_EQ(TextLines(), (Lines{"2"})); });
  Type(kEsc);
  EditFile("*.txt");
}

TEST_F(FilesTest, TheDirectoryCanBeChangedAndIsGivenBackAtTheEnd) {
  fs::create_directory("sub");
  const std::string start = plat::CurrentDir();
  // The codes of the shifted function keys follow one another, so this is Shift-F2.
  Type(Ext(scan::ShiftF1 + 1) + "sub\r");
  Then([&] { EXPECT_EQ(editor::CurDir, start + "/sub/"); });
  Type(Ext(scan::ShiftF1 + 1) + "fehlt\r");
  Then([] { EXPECT_TRUE(ScreenShows("Ungültiges Verzeichnis:")); });
  // The refused directory leaves "sub" in force: the name given here without a path ends up in
  // sub/hier.TXT.
  Type(kEnter + "x" + Done() + "hier\r");
  EditFile("");
  EXPECT_EQ(plat::CurrentDir(), start);
  EXPECT_EQ(qxtest::ReadFile("sub/hier.TXT"), "x\r\n");
}

TEST_F(FilesTest, TheDefaultExtensionTakesThreeCharactersWithoutSeparators) {
  for (const std::string bad : {"a.b", "a;b", "abcd"}) {
    // All three rounds only queue keys and checks; the single EditFile below works through them in
    // one edit, so a refused extension must leave the editor running.
    Type(Ext(scan::ShiftF1 + 2) + bad + "\r");
    Then([] { EXPECT_TRUE(ScreenShows("Unzulässige Extension...")); });
    Type(kEnter);
  }
  Type(Ext(scan::ShiftF1 + 2) + "DOC\r" + "x" + Done() + "brief\r");
  EditFile("");
  EXPECT_EQ(editor::DefaultExt, "DOC");
  EXPECT_EQ(qxtest::ReadFile("brief.DOC"), "x\r\n");
}

TEST_F(FilesTest, AnInvalidNewFileNameEndsTheEditAtOnce) {
  Then([] { EXPECT_TRUE(ScreenShows("ungültiger Dateiname.")); });
  Type(kEnter);
  // The folder does not exist, so a file of this name cannot be created.
  EditFile("fehlt/neu.txt");
  EXPECT_EQ(result_, memo::EditOutcome::Unchanged);
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
}

// Leaving with a failed save keeps the edit going instead of losing the text.
TEST_F(FilesTest, ALeaveCommandWhoseSaveFailsKeepsEditing) {
  qxtest::WriteFile("a.txt", "a\r\n");
  Type("x");
  Then([] { plat::InjectFault(plat::FileOp::Create, 1, 5); });
  Type(Done());
  Then([] {
    EXPECT_TRUE(ScreenShows("Schreibfehler aktive Datei."));
    EXPECT_FALSE(editor::detail::R().leave);
  });
  // The fault struck once and is used up, so Ctrl-End, another command that saves and leaves,
  // succeeds with the same text.
  Type(kEnter + Ext(scan::CtrlEnd));
  EditFile("a.txt");
  EXPECT_EQ(qxtest::ReadFile("a.txt"), "xa\r\n");
  EXPECT_EQ(result_, memo::EditOutcome::Save);
}

// Every 500 keys that change the text save the file with AUTOSAVE.
TEST_F(FilesTest, AutosaveSavesAfter500ChangingKeys) {
  qxtest::WriteFile("a.txt", "a\r\n");
  std::string keys;
  // Each round makes two changes, a letter and a line end: 498 in all, and the "x" after them is
  // number 499.
  for (int i = 0; i < 249; ++i) keys += "x" + kEnter;
  Type(keys + "x" + Ext(scan::Home) + Ext(scan::Right));  // 499 changes; moving changes nothing
  // Had Home and Right been counted, the total would be 501 and the file already saved at this
  // point.
  Then([] { EXPECT_EQ(qxtest::ReadFile("a.txt"), "a\r\n"); });
  // The change that makes 500. The cursor stands behind the "x" of the last line, so "xa" becomes
  // "xya".
  Type("y");
  Then([] {
    std::string saved;
    for (int i = 0; i < 249; ++i) saved += "x\r\n";
    EXPECT_EQ(qxtest::ReadFile("a.txt"), saved + "xya\r\n");
  });
  Type(kEsc);
  EditFile("a.txt AUTOSAVE");
  EXPECT_EQ(result_, memo::EditOutcome::Unchanged);  // saved: nothing left to ask
}

TEST_F(FilesTest, TooLittleMemoryForTheLineListIsToldAndNothingIsEdited) {
  // Too small for the line list, and set before the edit because the editor allocates the list as
  // it starts.
  plat::SetMemoryBudget(5000);
  Then([] { EXPECT_TRUE(ScreenShows("Speicher ungenügend für Editor-Bereitstellung.")); });
  Type(kEnter);
  EditFile("a.txt");
  // Lifts the limit again before the checks.
  plat::SetMemoryBudget(-1);
  EXPECT_FALSE(fs::exists("a.txt"));
  EXPECT_FALSE(memo::LinesReady());
  // The failed allocation must not lower the line limit for later edits.
  EXPECT_EQ(memo::MaxLines, memo::kDefaultMaxLines);
  EXPECT_EQ(plat::headless::ExhaustedReads(), 0);
}

}  // namespace
