// The option words of a browse command.
#include <algorithm>
#include <cstddef>

#include "browse/view.h"
#include "table/table.h"
#include "textui/textui.h"

namespace browse::detail {
namespace {

// Turns the text of a browse command into an Options value. The text is first cut into tokens;
// ParseCommand then walks them with one index, which its helpers move past whatever they consume,
// be it a field list or the word after an option. Field names are looked up in the current work
// area, so that area must be selected before parsing. Nothing here reports an error: a list entry
// that names no field is skipped, and a bad LOCK number becomes -1.
enum class Kind { Word, Quoted, Open, Close };

struct Token {
  Kind kind;
  std::string text;
};

bool IsSeparator(char c) {
  // The equals sign separates too, so LOCK=2 and LOCK 2 give the same tokens.
  return c == ' ' || c == ',' || c == '\t' || c == '=' || c == '\r' || c == '\n';
}

// Words, quoted headings and the brackets of a FIELDS list. Letters outside
// double quotes are raised; an unclosed quote runs to the end.
std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (IsSeparator(c)) {
      ++i;
    } else if (c == '"') {
      const std::size_t end = s.find('"', i + 1);
      const std::size_t stop = end == std::string_view::npos ? s.size() : end;
      tokens.push_back({Kind::Quoted, std::string(s.substr(i + 1, stop - i - 1))});
      i = stop + 1;
    } else if (c == '[' || c == ']') {
      tokens.push_back({c == '[' ? Kind::Open : Kind::Close, {}});
      ++i;
    } else {
      std::string word;
      // A quote or bracket ends a word even without a separator: NAME"Who" gives the word NAME and
      // the heading Who. A minus sign stays in the word, so ReadFieldList meets both -NAME and a
      // lone minus.
      while (i < s.size() && !IsSeparator(s[i]) && s[i] != '"' && s[i] != '[' && s[i] != ']')
        word += textui::UpChar(s[i++]);
      tokens.push_back({Kind::Word, word});
    }
  }
  return tokens;
}

// The words that switch one flag on.
struct FlagWord {
  std::string_view word;
  // A pointer to member, so that one loop can set whichever flag its word names.
  bool Options::*flag;
};
constexpr FlagWord kFlagWords[] = {
    {"NOMENU", &Options::noMenu},     {"NOSTATUS", &Options::noStatus},
    {"NOPROMPT", &Options::noPrompt}, {"NOMODIFY", &Options::noModify},
    {"NOAPPEND", &Options::noAppend}, {"NOPACK", &Options::noPack},
    {"NODELETE", &Options::noDelete}, {"NOFOLLOW", &Options::noFollow},
    {"COMMAND", &Options::command},
};

// The other option words.
constexpr std::string_view kWords[] = {"FIELDS", "PLAIN", "FREEZE", "LOCK", "FIRSTFIELD"};

bool IsOptionWord(const Token& t) {
  if (t.kind != Kind::Word) return false;
  const auto named = [&](const FlagWord& f) { return f.word == t.text; };
  return std::any_of(std::begin(kFlagWords), std::end(kFlagWords), named) ||
         std::find(std::begin(kWords), std::end(kWords), t.text) != std::end(kWords);
}

// A non-negative decimal number, or -1.
int Number(const std::string& s) {
  // At most four digits keep n at 9999 or below, so it cannot overflow. "12" gives 1, then 1 * 10
  // + 2 = 12.
  if (s.empty() || s.size() > 4) return -1;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The entries of a FIELDS list from tokens[i] on; returns the index after it.
std::size_t ReadFieldList(const std::vector<Token>& tokens, std::size_t i, Options& opt) {
  const bool bracketed = i < tokens.size() && tokens[i].kind == Kind::Open;
  if (bracketed) ++i;
  bool notEditable = false;
  for (; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == Kind::Close) return i + 1;
    // Without brackets the next option word ends the list and is left for ParseCommand to read.
    // Inside brackets a field named LOCK can still be listed.
    if (!bracketed && IsOptionWord(t)) return i;
    if (t.kind != Kind::Word) continue;  // a heading without its field
    std::string name = t.text;
    if (name == "-") {
      // Held over for the next name, so that "- NAME" works like "-NAME".
      notEditable = true;
      continue;
    }
    const bool editable = !(notEditable || name.front() == '-');
    notEditable = false;
    if (name.front() == '-') name.erase(0, 1);
    FieldSpec column{table::FieldNo(name), editable, {}};
    // The heading is consumed along with its name before the checks below, so a dropped field
    // takes its heading with it.
    if (i + 1 < tokens.size() && tokens[i + 1].kind == Kind::Quoted)
      column.heading = tokens[++i].text;
    const bool known = column.field != 0;
    const bool repeated = std::any_of(opt.fields.begin(), opt.fields.end(),
                                      [&](const FieldSpec& f) { return f.field == column.field; });
    if (known && !repeated) opt.fields.push_back(column);
  }
  return i;
}

// The word after an option (its argument), or an empty text.
std::string Argument(const std::vector<Token>& tokens, std::size_t& i) {
  // Moves i only when a word is taken. In FREEZE LOCK 2 the word after FREEZE is an option, so it
  // stays and LOCK 2 is still read.
  if (i + 1 < tokens.size() && tokens[i + 1].kind == Kind::Word && !IsOptionWord(tokens[i + 1]))
    return tokens[++i].text;
  return {};
}

}  // namespace

Options ParseCommand(std::string_view command) {
  Options opt;
  const std::vector<Token> tokens = Tokenize(command);
  std::size_t i = 0;
  while (i < tokens.size()) {
    const Token& t = tokens[i];
    if (t.kind != Kind::Word) {
      ++i;
      continue;
    }
    const std::string& w = t.text;
    if (w == "FIELDS") {
      i = ReadFieldList(tokens, i + 1, opt);
      continue;
    }
    if (w == "PLAIN") {
      // The append and pack flags are left alone; Extended drops the function keys once plain is
      // set.
      opt.plain = opt.noMenu = opt.noStatus = opt.noModify = opt.noPrompt = true;
    } else if (w == "FREEZE") {
      opt.freezeField = table::FieldNo(Argument(tokens, i));
    } else if (w == "FIRSTFIELD") {
      opt.firstField = table::FieldNo(Argument(tokens, i));
    } else if (w == "LOCK") {
      // A missing or malformed number gives -1, which LockColumns turns into no locked columns.
      opt.lock = Number(Argument(tokens, i));
    } else {
      for (const FlagWord& f : kFlagWords)
        if (w == f.word) opt.*f.flag = true;
    }
    ++i;
  }
  return opt;
}

}  // namespace browse::detail
