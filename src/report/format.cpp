// Loading report format files, and the control code notation.
#include "report/format.h"

#include "core/errors.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/system.h"
#include "report/internal.h"
#include "report/output.h"
#include "table/table.h"
#include "textui/textui.h"

namespace report {

namespace {

// What the last load left; a fresh object is the state before any load.
struct Loaded {
  ReportDefinition definition;
  std::vector<ReportColumn> columns;
  bool loaded = false;
};
Loaded gLoaded;

}  // namespace

// The three public names are references into gLoaded, so one assignment to that object resets them
// together.
ReportDefinition& Definition = gLoaded.definition;
std::vector<ReportColumn>& Columns = gLoaded.columns;
bool& ReportLoaded = gLoaded.loaded;

namespace detail {
// Assigns new values into the existing object instead of replacing it, so the references
// Definition, Columns and ReportLoaded stay bound.
void ResetFormat() { gLoaded = Loaded{}; }
}  // namespace detail

namespace {

// Lies above kMaxColumns (128), the highest number the line code takes for a field. Such a column
// prints question marks; the load does not fail.
constexpr uint8_t kUnknownField = 255;

// The table field named exactly `name` (trailing blanks count), or 255.
uint8_t FieldNumberOf(const std::string& name) {
  const uint8_t count = table::FieldCount();
  for (uint8_t n = 1; n <= count; ++n)
    if (table::Field(n) == name) return n;
  return kUnknownField;
}

class Loader {
 public:
  explicit Loader(std::string name) : name_(std::move(name)) {}

  // False after raising the error.
  bool Load(plat::FileHandle file) {
    uint8_t signature[kSignatureSize];
    if (!Read(file, signature, kSignatureSize)) return false;
    ReportVersion version;
    if (!SignatureVersion(signature, version)) return NotAReport();

    uint8_t block[kDefinitionSize];
    if (!Read(file, block, kDefinitionSize)) return false;
    std::string bad;
    // Decodes straight into the shared Definition, so a damaged file leaves it partly overwritten.
    // ReportLoaded tells whether it may be used.
    if (!DecodeDefinition(block, Definition, bad)) return NotAReport();
    // Both adjustments must follow the decoding, which would otherwise overwrite them with the
    // file's bytes.
    if (version == ReportVersion::V250) Definition.UnderlineChar = ' ';
    if (ToScreen && !ToPrinter && !ToFile) Definition.TopLines = Definition.BottomLines = 0;

    for (int i = 0; i < Definition.ColumnCount; ++i) {
      if (plat::MaxAvail() <= kColumnSize) {
        core::RaiseError(217, "Speicher unzureichend für Report ("_cp + name_ + ").");
        return false;
      }
      uint8_t record[kColumnSize];
      if (!Read(file, record, kColumnSize)) return false;
      ReportColumn column;
      if (!DecodeColumn(record, column, bad)) return NotAReport();
      // The number stored in the file matters only as zero or not zero: 0 keeps marking an
      // expression, and any other value gives way to the field's position in the current table.
      if (column.FieldNumber != 0) column.FieldNumber = FieldNumberOf(column.FieldName);
      Columns.push_back(std::move(column));
    }
    return true;
  }

 private:
  bool Read(plat::FileHandle file, uint8_t* into, std::size_t size) {
    const uint16_t err = plat::ReadExact(file, into, static_cast<uint32_t>(size));
    if (err == 0) return true;
    core::RaiseError(err, "Fehler beim Lesen der Reportformatdatei " + name_ + ". [ReportForm]");
    return false;
  }

  // A wrong signature and a damaged field alike: the file is no report.
  bool NotAReport() {
    core::RaiseError(220, name_ + " keine VELOX Reportdatei.");
    return false;
  }

  std::string name_;
};

}  // namespace

void LoadReportFile(std::string_view requested) {
  // Switched off first, so that the early returns below leave it off.
  ReportLoaded = false;
  std::string name(requested);
  // Trailing blanks go before the extension is added: "KUNDEN  " becomes "KUNDEN.rpt".
  if (name.find('.') == std::string::npos) name = textui::RTrim(name) + ".rpt";
  // The catalogue's list files come with the program.
  const std::string path = textui::FileExists(name) ? name : plat::FindDataFile(name);
  if (!textui::FileExists(path)) {
    core::RaiseError(2, "Reportdatei unauffindbar (" + name + ").");
    return;
  }
  plat::FileHandle file = plat::kNoHandle;
  if (const uint16_t err = plat::Open(path, plat::kOpenRead, file)) {
    core::RaiseError(err, "Fehler beim Öffnen der Reportformatdatei "_cp + name + ". [ReportForm]");
    return;
  }
  // Load appends to Columns without clearing them, so ReleaseColumns must have run since the
  // previous load.
  ReportLoaded = Loader(name).Load(file);
  plat::Close(file);
}

void ReleaseColumns() {
  Columns.clear();
  // clear() alone keeps the vector's capacity; this asks for the memory back as well.
  Columns.shrink_to_fit();
}

std::string ExpandControlCodes(std::string_view codes) {
  const std::string text = textui::RTrim(codes);
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      out += text[i++];
      continue;
    }
    // The first character after "<" always belongs to the number.
    const std::size_t close = text.find('>', i + 2);
    if (i + 1 >= text.size() || close == std::string::npos) break;
    // For "<27>E" the search finds ">" at index 3, "27" becomes character 27, and the scan goes on
    // at "E". A larger number keeps its low byte: "<300>" gives character 44.
    out += static_cast<char>(textui::ValInt(std::string_view(text).substr(i + 1, close - i - 1)) & 0xFF);
    i = close + 1;
  }
  return out;
}

}  // namespace report
