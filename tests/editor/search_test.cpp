// Find and replace: the option letters, counts, whole words, the replace
// question, repeating, and the messages.
#include <string>
#include <vector>

#include "editortest.h"

namespace {

using namespace edtest;
using Lines = std::vector<std::string>;

// Plays key scripts into the memo editor and checks the text, the cursor and the messages that
// come out. Find and Replace build the keys of a whole dialog. Type and Then queue keys and
// callbacks in order, and EditAsMemo then works through the queue, so a script has to be complete
// before it is called. A callback sees the screen as it is at its place in the queue.
bool ScreenShows(const std::string& text) { return plat::headless::Screen().find(text) != std::string::npos; }

std::string Find(const std::string& text, const std::string& options) {
  return Ext(scan::F9) + text + "\r" + options + "\r";
}
// Shift+F9, counted on from Shift+F1. Every answer carries its own Enter, so an empty one still
// closes its question.
std::string Replace(const std::string& text, const std::string& with, const std::string& options) {
  return Ext(scan::ShiftF1 + 8) + text + "\r" + with + "\r" + options + "\r";
}

struct SearchCase {
  const char* name;
  Lines lines;
  std::string keys;
  Lines expected;
  Cursor cursor;
  std::string message;  // shown when the command ends; empty: none
};

class SearchTest : public EditorTest {
 protected:
  void Run(const std::vector<SearchCase>& cases) {
    for (const SearchCase& c : cases) {
      qxtest::ResetProgramState();
      // Starts as true when no message is expected, so that the check at the end passes without a
      // look at the screen.
      bool shown = c.message.empty();
      Type(c.keys);
      Then([&] {
        if (!c.message.empty()) shown = ScreenShows(c.message);
      });
      // The message is closed by a key. Without a message this Enter would go to the editor
      // instead and spoil the cursor taken next.
      if (!c.message.empty()) Type(kEnter);
      MarkCursor();
      Type(Done());
      EditAsMemo(c.lines);
      EXPECT_EQ(text_, c.expected) << c.name;
      EXPECT_EQ(cursor_, c.cursor) << c.name;
      EXPECT_TRUE(shown) << c.name << ": " << c.message;
    }
  }
};

TEST_F(SearchTest, OptionLettersSteerFindAndReplace) {
  const Lines text = {"and more and", "band"};
  // The cursor ends at the start of the last place. With "3N" the search begins after the "a"
  // under the cursor, so columns 3, 5 and 7 change and the cursor is at 7. For W the underscore
  // belongs to the word, so "and_so" stays.
  Run({
      {"G and N replace everywhere without a question", text, Replace("and", "&", "gn"), {"& more &", "b&"}, {2, 2}, ""},
      {"C reports the count", text, Replace("and", "&", "GNC"), {"& more &", "b&"}, {2, 2},
       "\"and\" ersetzt mit \"&\" 3 times."},
      {"3 and N replace the next three places after the cursor", {"a a a a a"}, Replace("a", "b", "3N"), {"a b b b a"}, {1, 7}, ""},
      {"a number with a find still stops at the first place", {"x a a"}, Find("a", "3"), {"x a a"}, {1, 3}, ""},
      {"W finds whole words only", {"Sandy and_so and, (and)"}, Replace("and", "X", "GWN"), {"Sandy and_so X, (X)"}, {1, 18}, ""},
      {"U ignores case", {"x ABC abc"}, Find("abc", "GU"), {"x ABC abc"}, {1, 3}, ""},
      {"without U case counts", {"x ABC abc"}, Find("abc", "G"), {"x ABC abc"}, {1, 7}, ""},
      {"B searches backwards", {"a1", "a2", "x"}, Ctrl('X') + Ctrl('X') + Find("a", "B"), {"a1", "a2", "x"}, {2, 1}, ""},
      {"a find with C counts one place", {"ab"}, Find("b", "C"), {"ab"}, {1, 2}, "\"b\" gefunden 1 time."},
      {"nothing found", {"ab"}, Find("zz", ""), {"ab"}, {1, 1}, "\"zz\" nicht gefunden."},
      {"a find only behind the cursor on its line", {"ab ab"}, Find("ab", ""), {"ab ab"}, {1, 4}, ""},
  });
}

TEST_F(SearchTest, RepeatingAFindGoesOnBehindThePlaceFound) {
  Type(Find("ab", ""));
  MarkCursor();
  Type(Ctrl('L'));
  Then([this] {
    EXPECT_EQ(cursor_, (Cursor{1, 4}));
    EXPECT_EQ(CursorNow(), (Cursor{2, 1}));
  });
  Type(Ctrl('L'));
  Then([] { EXPECT_TRUE(ScreenShows("\"ab\" nicht gefunden.")); });
  Type(kEnter + kEsc);
  EditAsMemo({"ab ab", "ab"});
}

TEST_F(SearchTest, TheReplaceQuestionTakesJNEscAndQAndIgnoresV) {
  Type(Replace("a", "b", "GC"));
  Then([] {
    EXPECT_TRUE(ScreenShows("\"a\" gefunden auf Zeile 1 Ersetzen [J/N/V] ?"));
    EXPECT_EQ(editor::detail::R().curCol, 1);
  });
  // Had "v" passed over a place, the question after "j" and "n" would be at column 7 and not at 5.
  Type("v");  // nothing
  Type("j");  // replaced
  Type("n");  // passed over
  Then([] { EXPECT_EQ(editor::detail::R().curCol, 5); });
  Type(kEsc);
  Then([] { EXPECT_TRUE(ScreenShows("\"a\" ersetzt mit \"b\" 1 time.")); });
  Type(kEnter + Done());
  EditAsMemo({"a a a a"});
  EXPECT_EQ(text_, (Lines{"b a a a"}));
  EXPECT_EQ(result_, memo::EditOutcome::Save);
  // The three texts are kept for the next search.
  EXPECT_EQ(editor::FindText, "a");
  EXPECT_EQ(editor::ReplaceText, "b");
  EXPECT_EQ(editor::FindOptions, "GC");
}

TEST_F(SearchTest, ReplacingIsNotPossibleWithNoEditButFindingIs) {
  // A replacement that went through would also move the find, from column 3 to the new "b" in
  // column 1.
  Type(Replace("a", "b", "GN") + Find("b", "G"));
  MarkCursor();
  Type(kEsc);
  EditAsMemo({"a b"}, "NOEDIT");
  EXPECT_EQ(text_, (Lines{"a b"}));
  EXPECT_EQ(cursor_, (Cursor{1, 3}));
}

TEST_F(SearchTest, AReplacementIsCutAt255Characters) {
  Type(Replace("x", std::string(30, 'y'), "GN") + Done());
  // Each "x" adds 29 characters to the 200, so the second replacement would already reach 258.
  EditAsMemo({std::string(200, 'x').substr(0, 4) + std::string(196, '-')});
  EXPECT_EQ(text_.at(0).size(), 255u);
}

}  // namespace
