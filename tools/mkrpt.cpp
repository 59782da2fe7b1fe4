// mkrpt: builds report format files (the catalogue's lists QXMODEL*.LST, or
// any ".rpt") from a readable source, and writes the source of an existing
// report format file, so that a list can be changed and built again. The
// layout is src/report/layout.h; this tool only reads and writes it.
//
//   mkrpt build SOURCE OUTPUT    the report format file of SOURCE
//   mkrpt source FILE [OUTPUT]   the source of FILE (to standard output
//                                without OUTPUT)
//
// A source is one line per field: its key, blanks, its value. Texts are in
// double quotes, UTF-8 for their code page 437 characters, with \" \\ and
// \xHH (a byte in hexadecimal); numbers are 0 to 255; flags are yes or no
// (or a number); "#" starts a comment line. The keys of the definition block
// come first (signature, then the keys of kDefinitionFields); each line
// "column" starts a column record, whose first key is `field` (a table
// field's name) or `expression` (a marker and an expression's name), then
// the keys of kColumnFields. A key left out is zero, empty or "no" (the
// signature "VELOX RPT V2.80"). `mkrpt source` writes every key, in this
// order, so that its output builds the same bytes again.
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "report/layout.h"
#include "sourcefile.h"

namespace {

using report::FieldKind;
using report::FieldSpec;
using report::ReportColumn;
using report::ReportDefinition;
using tools::Error;

// Converts report formats both ways through one middle form, Source. Building runs ParseSource,
// WarnAboutWidth and EncodeReport; the way back runs DecodeFile and then WriteSource. Both
// directions walk the same field tables, kDefinitionFields and kColumnFields, whose entries name a
// key, a kind and the record member it belongs to, so keys and their order aren't repeated here.
// What WriteSource prints must therefore stay readable for ParseSource. Errors are thrown and end
// the run, while warnings go to standard error and let it continue.
constexpr int kKeyWidth = 18;

// ---- Values of a source line -----------------------------------------------------

// The code page 437 bytes of a quoted text; `rest` is what follows it.
std::string ParseText(const std::string& value, const std::string& where) {
  // The size test keeps a single quote character from counting as both the opening and the closing
  // one.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"')
    throw Error(where + ": a text is written in double quotes");
  std::string out;
  const std::string inner = value.substr(1, value.size() - 2);
  std::size_t i = 0;
  while (i < inner.size()) {
    const char c = inner[i];
    if (c == '"') throw Error(where + ": a double quote inside a text is written \\\"");
    if (c == '\\') {
      // Reached by a text such as "abc\", whose last quote was taken as the closing one and leaves
      // the backslash with nothing to escape.
      if (i + 1 >= inner.size()) throw Error(where + ": a lone \\ at the end of the text");
      const char e = inner[i + 1];
      if (e == '"' || e == '\\') {
        out += e;
        // Needs two hex digits inside the text: with i at the backslash, the second digit is at i
        // + 3. The byte goes out as it is, without the code page lookup, so this is the way to
        // write control bytes: \x1B gives the byte 27.
        i += 2;
      } else if (e == 'x' && i + 3 < inner.size() && std::isxdigit(static_cast<unsigned char>(inner[i + 2])) &&
                 std::isxdigit(static_cast<unsigned char>(inner[i + 3]))) {
        out += static_cast<char>(std::stoi(inner.substr(i + 2, 2), nullptr, 16));
        i += 4;
      } else {
        throw Error(where + ": unknown escape \\" + std::string(1, e) + " (use \\\", \\\\ or \\xHH)");
      }
      continue;
    }
    // Moves i past the whole character, which may be several bytes long, and one byte is added for
    // it.
    const char32_t u = plat::DecodeUtf8(inner, i);
    const int b = u < 32 ? -1 : plat::UnicodeToCp437(u);
    if (b < 0) throw Error(where + ": a character outside code page 437 (or a control; write it \\xHH)");
    out += static_cast<char>(b);
  }
  return out;
}

// The inverse of ParseText: what that function refuses as plain text has to leave here as an
// escape, or the written source could not be built again.
std::string QuoteText(const std::string& cp437) {
  std::string out = "\"";
  for (const char ch : cp437) {
    // Compared as unsigned, since a plain char above 127 may be negative and would then pass for a
    // control byte.
    const auto b = static_cast<uint8_t>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      // Byte 0xFF is the no-break space of code page 437, which would look like an ordinary blank
      // in the source, so it is written as \xFF.
      out += ch;
    } else if (b < 32 || b == 0xFF) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      plat::AppendUtf8(out, plat::kCp437ToUnicode[b]);
    }
  }
  return out + "\"";
}

uint8_t ParseByte(const std::string& value, const std::string& where) {
  const int n = tools::Number(value, where);
  if (n < 0 || n > 255) throw Error(where + ": " + value + " is outside 0 to 255");
  return static_cast<uint8_t>(n);
}

// Numbers are accepted next to yes and no because FlagText writes a flag byte above 1 as its
// number; 5 comes back as 5 and doesn't shrink to 1.
uint8_t ParseFlag(const std::string& value, const std::string& where) {
  if (value == "yes") return 1;
  if (value == "no") return 0;
  if (!value.empty() && std::isdigit(static_cast<unsigned char>(value[0]))) return ParseByte(value, where);
  throw Error(where + ": a flag is yes or no, not " + value);
}

std::string FlagText(uint8_t b) { return b == 0 ? "no" : b == 1 ? "yes" : std::to_string(b); }

// ---- Source to records -----------------------------------------------------------

struct Source {
  report::ReportVersion version = report::ReportVersion::V280;
  ReportDefinition def;
  std::vector<ReportColumn> columns;
};

// Takes the table by reference to an array, so its length N is deduced and the loop needs no end
// mark. The result points into the table, or is null for an unknown key, which callers use to
// choose their error.
template <class Record, std::size_t N>
const FieldSpec<Record>* FindKey(const FieldSpec<Record> (&fields)[N], const std::string& key) {
  for (const FieldSpec<Record>& f : fields)
    if (key == f.key) return &f;
  return nullptr;
}

// The kind decides how the value is read and which member pointer of the entry is used: text for
// Text, byte for the other three.
template <class Record>
void SetField(const FieldSpec<Record>& f, Record& r, const std::string& value, const std::string& where) {
  switch (f.kind) {
    case FieldKind::Text: {
      const std::string text = ParseText(value, where);
      // Measured after ParseText, so capacity counts code page 437 bytes: an accented letter
      // counts as one although its UTF-8 form has two bytes, and \x1B also counts as one.
      if (text.size() > f.capacity)
        throw Error(where + ": " + f.key + " holds at most " + std::to_string(f.capacity) + " characters, not " +
                    std::to_string(text.size()));
      r.*f.text = text;
      break;
    }
    case FieldKind::Number: r.*f.byte = ParseByte(value, where); break;
    case FieldKind::Flag: r.*f.byte = ParseFlag(value, where); break;
    case FieldKind::Character: {
      const std::string text = ParseText(value, where);
      // A blank is stored as the byte 32, which differs from the zero of a key left out.
      if (text.size() != 1) throw Error(where + ": " + f.key + " is one character (\" \" for none)");
      r.*f.byte = static_cast<uint8_t>(text[0]);
      break;
    }
  }
}

// Splits "key value" at the first run of blanks.
void SplitLine(const std::string& line, std::string& key, std::string& value) {
  const std::size_t start = line.find_first_not_of(" \t");
  const std::size_t end = line.find_first_of(" \t", start);
  key = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const std::size_t v = end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", end);
  value = v == std::string::npos ? "" : line.substr(v);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
}

// Called once a column is complete, at the next "column" line or at the end of the source. The
// position passed in is therefore that of the column's own first line, not of the line being read.
void CheckColumnName(const ReportColumn& c, bool named, const std::string& where) {
  if (!named) throw Error(where + ": a column starts with field or expression");
  if (c.FieldNumber != 0)
    for (const char ch : c.FieldName)
      if (ch >= 'a' && ch <= 'z')
        std::fprintf(stderr, "mkrpt: %s: warning: field %s is not upper case and matches no table field\n",
                     where.c_str(), c.FieldName.c_str());
}

Source ParseSource(const std::string& path) {
  Source s;
  const std::vector<std::string> lines = tools::ReadLines(path);
  // The keys met in the current block. It is emptied at each "column", so a key may come back in
  // the next column but not twice in one.
  std::set<std::string> seen;
  bool inColumn = false, named = false;
  std::string columnWhere;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = path + ":" + std::to_string(i + 1);
    const std::string& line = lines[i];
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::string key, value;
    SplitLine(line, key, value);
    if (key == "column") {
      if (!value.empty()) throw Error(where + ": column takes no value");
      // Checks the column that ends here, and must run before emplace_back makes back() the new
      // one.
      if (inColumn) CheckColumnName(s.columns.back(), named, columnWhere);
      if (s.columns.size() == report::kMaxColumns) throw Error(where + ": more than 128 columns");
      s.columns.emplace_back();
      inColumn = true;
      named = false;
      columnWhere = where;
      seen.clear();
      continue;
    }
    // An empty text passes, since it is written as two quotes; a key with nothing behind it does
    // not.
    if (value.empty()) throw Error(where + ": " + key + " needs a value");
    if (!seen.insert(key).second) throw Error(where + ": " + key + " is given twice");
    // Until the first "column", keys belong to the definition block. There is no way back to it
    // afterwards.
    if (!inColumn) {
      if (key == "signature") {
        const std::string text = ParseText(value, where);
        if (text == report::kSignature280) s.version = report::ReportVersion::V280;
        else if (text == report::kSignature250) s.version = report::ReportVersion::V250;
        else throw Error(where + ": the signature is \"VELOX RPT V2.80\" or \"VELOX RPT V2.50\"");
      } else if (const auto* f = FindKey(report::kDefinitionFields, key)) {
        SetField(*f, s.def, value, where);
      } else {
        // Adds a hint when the key is a valid one for columns, so a forgotten "column" line is
        // told apart from a misspelt key.
        throw Error(where + ": unknown key " + key + (FindKey(report::kColumnFields, key) || key == "field" ||
                                                              key == "expression"
                                                          ? " before the first column"
                                                          : ""));
      }
      continue;
    }
    // Fetched for each line instead of being kept, because adding a column can move the earlier
    // ones in memory.
    ReportColumn& c = s.columns.back();
    if (key == "field" || key == "expression") {
      if (named) throw Error(where + ": a column has one field or one expression");
      const std::string name = ParseText(value, where);
      if (name.size() > report::kFieldNameCapacity)
        throw Error(where + ": " + key + " holds at most 10 characters, not " + std::to_string(name.size()));
      c.FieldName = name;
      // FieldNumber also tells the two sorts of column apart: 0 is an expression, anything else a
      // field. A plain "field" gets 1, which a "field-number" line may replace.
      c.FieldNumber = key == "field" ? 1 : 0;
      named = true;
    } else if (key == "field-number") {
      if (!named || c.FieldNumber == 0) throw Error(where + ": field-number follows field");
      c.FieldNumber = ParseByte(value, where);
      // Zero would turn the field into an expression column without a word, so it is refused.
      if (c.FieldNumber == 0) throw Error(where + ": field-number 0 is an expression column");
    } else if (const auto* f = FindKey(report::kColumnFields, key)) {
      if (!named) throw Error(where + ": a column starts with field or expression");
      SetField(*f, c, value, where);
    } else {
      throw Error(where + ": unknown key " + key + " in a column");
    }
  }
  if (inColumn) CheckColumnName(s.columns.back(), named, columnWhere);
  return s;
}

// A record line wider than the page is printed anyway; say so.
void WarnAboutWidth(const Source& s, const std::string& path) {
  // The spacing of the last column isn't counted, as no column follows it. With a left margin of 3
  // and columns of 10 and 20 with spacing 2, the line is 3 + 2 + 10 + 2 + 20 = 37 characters.
  int width = s.def.LeftMargin + 2;
  for (std::size_t i = 0; i < s.columns.size(); ++i)
    width += s.columns[i].Width + (i + 1 < s.columns.size() ? s.columns[i].Spacing : 0);
  // A page width of 0 turns the check off.
  if (s.def.PageWidth != 0 && width > s.def.PageWidth)
    std::fprintf(stderr, "mkrpt: %s: warning: a record line is %d characters, the page %d\n", path.c_str(), width,
                 s.def.PageWidth);
}

// ---- Records to source -----------------------------------------------------------

void Line(std::string& out, const std::string& key, const std::string& value, int indent) {
  std::string k(static_cast<std::size_t>(indent), ' ');
  k += key;
  // A key that fills the width or exceeds it gets one blank instead, since SplitLine needs a blank
  // to find where the value starts.
  if (k.size() < kKeyWidth) k.resize(kKeyWidth, ' ');
  else k += ' ';
  out += k + value + "\n";
}

template <class Record, std::size_t N>
void WriteFields(std::string& out, const FieldSpec<Record> (&fields)[N], const Record& r, int indent) {
  for (const FieldSpec<Record>& f : fields) {
    switch (f.kind) {
      case FieldKind::Text: Line(out, f.key, QuoteText(r.*f.text), indent); break;
      case FieldKind::Number: Line(out, f.key, std::to_string(r.*f.byte), indent); break;
      case FieldKind::Flag: Line(out, f.key, FlagText(r.*f.byte), indent); break;
      // The byte is written as a quoted text of length one. Zero becomes "\x00", which ParseText
      // turns back into one zero byte, so it passes the length test in SetField.
      case FieldKind::Character: Line(out, f.key, QuoteText(std::string(1, static_cast<char>(r.*f.byte))), indent); break;
    }
  }
}

std::string WriteSource(const Source& s) {
  std::string out =
      "# Report format file source: \"mkrpt build\" makes the file from it and\n"
      "# \"mkrpt source\" gives it back. Texts in double quotes (\\\" \\\\ \\xHH),\n"
      "# numbers 0 to 255, flags yes or no; every \"column\" starts a column.\n";
  Line(out, "signature",
       QuoteText(std::string(s.version == report::ReportVersion::V280 ? report::kSignature280 : report::kSignature250)),
       0);
  WriteFields(out, report::kDefinitionFields, s.def, 0);
  for (const ReportColumn& c : s.columns) {
    out += "\ncolumn\n";
    // Comes first in the column because ParseSource accepts no other key before it.
    Line(out, c.FieldNumber == 0 ? "expression" : "field", QuoteText(c.FieldName), 2);
    // Left out for 1, the number "field" implies by itself; a field with number 4 needs the extra
    // line.
    if (c.FieldNumber > 1) Line(out, "field-number", std::to_string(c.FieldNumber), 2);
    WriteFields(out, report::kColumnFields, c, 2);
  }
  return out;
}

// Checks sizes in two steps: the fixed part must be present before the definition is decoded, and
// just then is the column count known from which the full length follows.
Source DecodeFile(const std::string& path, const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < report::kColumnsOffset)
    throw Error(path + ": " + std::to_string(bytes.size()) + " bytes, too short for a report format file (" +
                std::to_string(report::kColumnsOffset) + ")");
  Source s;
  if (!report::SignatureVersion(data, s.version)) throw Error(path + ": not a VELOX report format file");
  std::string bad;
  if (!report::DecodeDefinition(data + report::kDefinitionOffset, s.def, bad))
    throw Error(path + ": damaged definition block (" + bad + ")");
  const std::size_t needed = report::kColumnsOffset + report::kColumnSize * s.def.ColumnCount;
  if (bytes.size() < needed)
    throw Error(path + ": " + std::to_string(s.def.ColumnCount) + " columns need " + std::to_string(needed) +
                " bytes, the file has " + std::to_string(bytes.size()));
  for (int i = 0; i < s.def.ColumnCount; ++i) {
    ReportColumn c;
    if (!report::DecodeColumn(data + report::kColumnsOffset + report::kColumnSize * i, c, bad))
      throw Error(path + ": damaged column " + std::to_string(i + 1) + " (" + bad + ")");
    s.columns.push_back(c);
  }
  // What the format does not read cannot come back from the source.
  const std::vector<uint8_t> rebuilt = report::EncodeReport(s.version, s.def, s.columns);
  // Starts with the bytes behind the rebuilt end and adds one for each that differs: 50 surplus
  // bytes and 3 differing ones give 53. The subtraction is unsigned, so it counts on the file
  // being at least as long as the rebuilt form.
  std::size_t lost = bytes.size() - rebuilt.size();
  for (std::size_t i = 0; i < rebuilt.size(); ++i) lost += rebuilt[i] != data[i];
  if (lost > 0)
    std::fprintf(stderr, "mkrpt: %s: warning: %zu bytes that no reader uses are not kept (zeros when rebuilt)\n",
                 path.c_str(), lost);
  return s;
}

// A line that is too wide gives a warning and the report is built all the same. The string
// returned is raw bytes, which may include zeros, so it has to be handled by its length.
std::string BuildReport(const std::string& sourcePath) {
  const Source s = ParseSource(sourcePath);
  WarnAboutWidth(s, sourcePath);
  const std::vector<uint8_t> bytes = report::EncodeReport(s.version, s.def, s.columns);
  return std::string(bytes.begin(), bytes.end());
}

std::string SourceOfReport(const std::string& path) { return WriteSource(DecodeFile(path, tools::ReadWholeFile(path))); }

}  // namespace

int main(int argc, char** argv) {
  // The two functions are handed over as the build and source actions. Both take a path and return
  // the whole output, so neither writes a file itself.
  return tools::RunBuildOrSource(argc, argv, "mkrpt",
                                 "usage: mkrpt build SOURCE OUTPUT     report format file from its source\n"
                                 "       mkrpt source FILE [OUTPUT]    source of a report format file\n",
                                 BuildReport, SourceOfReport);
}
