// Report format files (".rpt"; the catalogue's lists "QXMODEL*.LST"): their
// byte layout, the in-memory definition block and column records, and the
// conversion between the two. Header-only and free of the other layers, so
// that the list builder in tools/ works from this very table.
//
// Every number is one unsigned byte. A text of capacity n takes n + 1 bytes:
// a length byte (0..n), then n characters in code page 437 of which only the
// first `length` count. Nothing else (no checksum, no header length).
//
//   file offset  size       part
//   0            114        signature: text(15) "VELOX RPT V2.80" or
//                           "VELOX RPT V2.50"; bytes 16..113 not read
//   114          1848       definition block (kDefinitionFields)
//   1962         393 * n    column records (kColumnFields), n = ColumnCount
//
// Definition block, offsets from its start:
//   0     256  Title            text(255); ";" separates centred title lines
//   256   256  PreTitleCodes    text(255); control codes sent before the title
//   512   256  PostTitleCodes   text(255); control codes sent after it
//   768   1    PageWidth        characters per line, for centring
//   769   1    LeftMargin       blanks in front of every line
//   770   1    RightMargin      characters kept free at the right, for centring
//   771   1    TopLines         empty lines at the top of every page
//   772   1    BottomLines      lines kept free at the foot of every page
//   773   1    PageLength       lines per page with BottomLines; 0 no paging
//   774   1    DoubleSpacing    0/1 empty line after records and group lines
//   775   1    EjectBefore      0/1 form feed before the report
//   776   1    EjectAfter       0/1 form feed after it
//   777   1    PlainPage        0/1 no page number and date lines
//   778   1    ColumnCount      column records that follow, 0..128
//   779   1    -                not read
//   780   1    UnderlineChar    repeated under the headings; blank: none
//                               (version 2.50 files: always blank)
//   781   19   -                not read
//   800   11   GroupField       text(10); field whose change starts a group
//   811   256  GroupHeading     text(255); label in front of the group value
//   1067  1    SummaryOnly      0/1 totals only, no record lines
//   1068  1    EjectAfterGroup  0/1 new page after each group's totals
//   1069  11   SubgroupField    text(10)
//   1080  256  SubgroupHeading  text(255)
//   1336  512  ColumnSlots      not read; writers store zeros
//
// Column record, offsets from its start:
//   0     1    FieldNumber      0 expression column, else a field column
//   1     11   FieldName        text(10); field name as the table has it, or
//                               a marker and the expression's name
//   12    133  Heading          text(132); ";" separates up to three lines
//   145   81   CodesBefore      text(80); control codes before the value
//   226   81   CodesAfter       text(80); control codes after it
//   307   1    Width            printed width
//   308   1    Decimals         decimals of numbers and totals
//   309   1    Thousands        0/1 thousands separators
//   310   1    BlankEmpty       0/1 zero, blank date and false print blank
//   311   1    Spacing          blanks after the column
//   312   80   -                not read
//   392   1    Total            0/1 summed into the totals
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace report {

inline constexpr std::size_t kSignatureSize = 114;
inline constexpr std::size_t kDefinitionSize = 1848;
inline constexpr std::size_t kColumnSize = 393;
inline constexpr std::size_t kDefinitionOffset = kSignatureSize;
inline constexpr std::size_t kColumnsOffset = kDefinitionOffset + kDefinitionSize;  // 1962
inline constexpr std::size_t kMaxColumns = 128;
inline constexpr std::size_t kColumnCountOffset = 778;  // in the definition block
inline constexpr std::size_t kUnderlineOffset = 780;    // in the definition block

inline constexpr std::string_view kSignature280 = "VELOX RPT V2.80";
inline constexpr std::string_view kSignature250 = "VELOX RPT V2.50";

// The two versions share the layout; 2.50 files have no underline.
enum class ReportVersion { V280, V250 };

// The definition block in memory. Texts hold their counted characters only;
// numbers and flags hold the file's byte (a flag counts as on when not 0).
struct ReportDefinition {
  std::string Title;
  std::string PreTitleCodes;
  std::string PostTitleCodes;
  uint8_t PageWidth = 0;
  uint8_t LeftMargin = 0;
  uint8_t RightMargin = 0;
  uint8_t TopLines = 0;
  uint8_t BottomLines = 0;
  uint8_t PageLength = 0;
  uint8_t DoubleSpacing = 0;
  uint8_t EjectBefore = 0;
  uint8_t EjectAfter = 0;
  uint8_t PlainPage = 0;
  uint8_t ColumnCount = 0;
  uint8_t UnderlineChar = ' ';
  std::string GroupField;
  std::string GroupHeading;
  uint8_t SummaryOnly = 0;
  uint8_t EjectAfterGroup = 0;
  std::string SubgroupField;
  std::string SubgroupHeading;
};

// One column record in memory. After loading, FieldNumber of a field column
// is the table field's number, or 255 when the table has no such field.
struct ReportColumn {
  uint8_t FieldNumber = 0;
  std::string FieldName;
  std::string Heading;
  std::string CodesBefore;
  std::string CodesAfter;
  uint8_t Width = 0;
  uint8_t Decimals = 0;
  uint8_t Thousands = 0;
  uint8_t BlankEmpty = 0;
  uint8_t Spacing = 0;
  uint8_t Total = 0;
};

// ---- The field tables: one entry per field of a record ----------------------
// `key` is the field's name in the readable list sources of tools/mkrpt.

enum class FieldKind { Text, Number, Flag, Character };

template <class Record>
struct FieldSpec {
  const char* key;
  std::size_t offset;
  FieldKind kind;
  std::size_t capacity;              // texts only
  std::string Record::*text;         // texts
  uint8_t Record::*byte;             // numbers, flags, characters
};

template <class Record>
constexpr FieldSpec<Record> TextField(const char* key, std::size_t offset, std::size_t capacity,
                                      std::string Record::*member) {
  return {key, offset, FieldKind::Text, capacity, member, nullptr};
}
template <class Record>
constexpr FieldSpec<Record> ByteField(const char* key, std::size_t offset, FieldKind kind,
                                      uint8_t Record::*member) {
  return {key, offset, kind, 0, nullptr, member};
}

inline constexpr FieldSpec<ReportDefinition> kDefinitionFields[] = {
    TextField<ReportDefinition>("title", 0, 255, &ReportDefinition::Title),
    TextField<ReportDefinition>("pretitle-codes", 256, 255, &ReportDefinition::PreTitleCodes),
    TextField<ReportDefinition>("posttitle-codes", 512, 255, &ReportDefinition::PostTitleCodes),
    ByteField<ReportDefinition>("page-width", 768, FieldKind::Number, &ReportDefinition::PageWidth),
    ByteField<ReportDefinition>("left-margin", 769, FieldKind::Number, &ReportDefinition::LeftMargin),
    ByteField<ReportDefinition>("right-margin", 770, FieldKind::Number, &ReportDefinition::RightMargin),
    ByteField<ReportDefinition>("top-lines", 771, FieldKind::Number, &ReportDefinition::TopLines),
    ByteField<ReportDefinition>("bottom-lines", 772, FieldKind::Number, &ReportDefinition::BottomLines),
    ByteField<ReportDefinition>("page-length", 773, FieldKind::Number, &ReportDefinition::PageLength),
    ByteField<ReportDefinition>("double-spacing", 774, FieldKind::Flag, &ReportDefinition::DoubleSpacing),
    ByteField<ReportDefinition>("eject-before", 775, FieldKind::Flag, &ReportDefinition::EjectBefore),
    ByteField<ReportDefinition>("eject-after", 776, FieldKind::Flag, &ReportDefinition::EjectAfter),
    ByteField<ReportDefinition>("plain-page", 777, FieldKind::Flag, &ReportDefinition::PlainPage),
    ByteField<ReportDefinition>("underline", kUnderlineOffset, FieldKind::Character, &ReportDefinition::UnderlineChar),
    TextField<ReportDefinition>("group", 800, 10, &ReportDefinition::GroupField),
    TextField<ReportDefinition>("group-heading", 811, 255, &ReportDefinition::GroupHeading),
    ByteField<ReportDefinition>("summary-only", 1067, FieldKind::Flag, &ReportDefinition::SummaryOnly),
    ByteField<ReportDefinition>("eject-after-group", 1068, FieldKind::Flag, &ReportDefinition::EjectAfterGroup),
    TextField<ReportDefinition>("subgroup", 1069, 10, &ReportDefinition::SubgroupField),
    TextField<ReportDefinition>("subgroup-heading", 1080, 255, &ReportDefinition::SubgroupHeading),
};

// FieldNumber (offset 0) and FieldName (offset 1, capacity 10) are not in
// this table: the sources write them as "field NAME" or "expression NAME".
inline constexpr std::size_t kFieldNumberOffset = 0;
inline constexpr std::size_t kFieldNameOffset = 1;
inline constexpr std::size_t kFieldNameCapacity = 10;

inline constexpr FieldSpec<ReportColumn> kColumnFields[] = {
    TextField<ReportColumn>("heading", 12, 132, &ReportColumn::Heading),
    TextField<ReportColumn>("codes-before", 145, 80, &ReportColumn::CodesBefore),
    TextField<ReportColumn>("codes-after", 226, 80, &ReportColumn::CodesAfter),
    ByteField<ReportColumn>("width", 307, FieldKind::Number, &ReportColumn::Width),
    ByteField<ReportColumn>("decimals", 308, FieldKind::Number, &ReportColumn::Decimals),
    ByteField<ReportColumn>("thousands", 309, FieldKind::Flag, &ReportColumn::Thousands),
    ByteField<ReportColumn>("blank-empty", 310, FieldKind::Flag, &ReportColumn::BlankEmpty),
    ByteField<ReportColumn>("spacing", 311, FieldKind::Number, &ReportColumn::Spacing),
    ByteField<ReportColumn>("total", 392, FieldKind::Flag, &ReportColumn::Total),
};

// ---- Conversion ---------------------------------------------------------------

// The version named by a signature record, or false when its text is neither
// signature exactly (length byte 15, upper case).
inline bool SignatureVersion(const uint8_t* record, ReportVersion& version) {
  if (record[0] != kSignature280.size()) return false;
  const std::string_view text(reinterpret_cast<const char*>(record + 1), kSignature280.size());
  if (text == kSignature280) version = ReportVersion::V280;
  else if (text == kSignature250) version = ReportVersion::V250;
  else return false;
  return true;
}

namespace detail {

// Reads a text of `capacity`; false when its length byte claims more.
inline bool ReadText(const uint8_t* at, std::size_t capacity, std::string& out) {
  if (at[0] > capacity) return false;
  out.assign(reinterpret_cast<const char*>(at + 1), at[0]);
  return true;
}

inline void PutText(uint8_t* at, std::size_t capacity, std::string_view text) {
  const std::size_t n = text.size() < capacity ? text.size() : capacity;
  at[0] = static_cast<uint8_t>(n);
  for (std::size_t i = 0; i < n; ++i) at[1 + i] = static_cast<uint8_t>(text[i]);
}

template <class Record, std::size_t N>
bool DecodeFields(const uint8_t* block, const FieldSpec<Record> (&fields)[N], Record& r,
                  std::string& bad) {
  for (const FieldSpec<Record>& f : fields) {
    if (f.kind != FieldKind::Text) {
      r.*f.byte = block[f.offset];
    } else if (!ReadText(block + f.offset, f.capacity, r.*f.text)) {
      bad = f.key;
      return false;
    }
  }
  return true;
}

template <class Record, std::size_t N>
void EncodeFields(const Record& r, const FieldSpec<Record> (&fields)[N], uint8_t* block) {
  for (const FieldSpec<Record>& f : fields) {
    if (f.kind == FieldKind::Text) PutText(block + f.offset, f.capacity, r.*f.text);
    else block[f.offset] = r.*f.byte;
  }
}

}  // namespace detail

// Pre: `block` holds kDefinitionSize bytes. False, with the field's key in
// `bad`, when a text's length byte exceeds its capacity or ColumnCount
// exceeds 128; the record then holds the fields read before.
inline bool DecodeDefinition(const uint8_t* block, ReportDefinition& def, std::string& bad) {
  if (!detail::DecodeFields(block, kDefinitionFields, def, bad)) return false;
  def.ColumnCount = block[kColumnCountOffset];
  if (def.ColumnCount > kMaxColumns) {
    bad = "column count";
    return false;
  }
  return true;
}

// Pre: `record` holds kColumnSize bytes. False, with the field's key in
// `bad`, when a text's length byte exceeds its capacity.
inline bool DecodeColumn(const uint8_t* record, ReportColumn& col, std::string& bad) {
  col.FieldNumber = record[kFieldNumberOffset];
  if (!detail::ReadText(record + kFieldNameOffset, kFieldNameCapacity, col.FieldName)) {
    bad = col.FieldNumber == 0 ? "expression" : "field";
    return false;
  }
  return detail::DecodeFields(record, kColumnFields, col, bad);
}

// The whole file for `def` and `columns`: ColumnCount is the number of
// columns (at most 128 are written), texts are cut to their capacity, and
// every byte that is not read is zero.
inline std::vector<uint8_t> EncodeReport(ReportVersion version, const ReportDefinition& def,
                                         const std::vector<ReportColumn>& columns) {
  const std::size_t count = columns.size() < kMaxColumns ? columns.size() : kMaxColumns;
  std::vector<uint8_t> bytes(kColumnsOffset + kColumnSize * count, 0);
  detail::PutText(bytes.data(), kSignature280.size(),
                  version == ReportVersion::V280 ? kSignature280 : kSignature250);
  uint8_t* block = bytes.data() + kDefinitionOffset;
  detail::EncodeFields(def, kDefinitionFields, block);
  block[kColumnCountOffset] = static_cast<uint8_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    uint8_t* record = bytes.data() + kColumnsOffset + kColumnSize * i;
    record[kFieldNumberOffset] = columns[i].FieldNumber;
    detail::PutText(record + kFieldNameOffset, kFieldNameCapacity, columns[i].FieldName);
    detail::EncodeFields(columns[i], kColumnFields, record);
  }
  return bytes;
}

}  // namespace report
