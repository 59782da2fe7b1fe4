// The file picker: reads the option words of a mask, lists the matching
// directory entries through the pick list and gives back the chosen name.
#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "picker/internal.h"
#include "picker/picker.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/system.h"
#include "table/table.h"
#include "textui/textui.h"

namespace picker {
namespace {

constexpr std::size_t kMaxSeed = 79;
// A file node of the list: its name, and the links of the list it was in.
constexpr uint32_t kFileNodeBytes = 22;
constexpr std::size_t kMaxFiles = 0xFFFF;  // the list counts its items in 16 bits
// Inner widths for 8.3 names: a blank, the name, a blank.
constexpr int kInnerWidth = 14, kInnerWidthNoExtension = 10;
constexpr char kCutMark = static_cast<char>(175);  // », ends a name cut to fit

// Highlighted first by the next PickFile; a mask without options keeps it.
std::string gSeedName;

struct FileQuery {
  std::string directory;  // up to and including the last separator, as given
  std::string mask;
  uint8_t filter = 0;  // the DOS attribute bits asked for
  bool normalToo = false;
  bool noExtension = false;
};

std::string Raised(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = textui::UpChar(c);
  return out;
}

bool Has(std::string_view options, std::string_view word) {
  return options.find(word) != std::string_view::npos;
}

// Takes "SEED=name" out of the options (upper-cased in `raised`, as given in
// `given`), so that a seed such as "SYSTEM.INI" is not read as option words.
std::string TakeSeed(std::string& raised, std::string_view given) {
  const std::size_t at = raised.find("SEED=");
  if (at == std::string::npos) return {};
  std::size_t begin = at + 5;
  while (begin < given.size() && given[begin] == ' ') ++begin;
  std::size_t end = given.find(' ', begin);
  if (end == std::string::npos) end = given.size();
  raised.erase(at, end - at);
  return std::string(given.substr(begin, std::min(end - begin, kMaxSeed)));
}

void ReadOptions(std::string_view given, FileQuery& query) {
  std::string raised = Raised(given);
  gSeedName = TakeSeed(raised, given);
  query.noExtension = Has(raised, "NOEXTENSION");
  query.normalToo = Has(raised, "NORMAL");
  if (Has(raised, "READONLY")) query.filter |= plat::kAttrReadOnly;
  if (Has(raised, "HIDDEN")) query.filter |= plat::kAttrHidden;
  if (Has(raised, "DIRECTORY")) query.filter |= plat::kAttrDirectory;
  if (Has(raised, "SYSTEM")) query.filter |= plat::kAttrSystem;
  if (Has(raised, "ANYFILE")) query.filter = plat::kAttrAnyFile;
}

// The directory part ends at the last "\" or "/", or after a drive prefix.
void SplitDirectory(FileQuery& query) {
  std::size_t cut = query.mask.find_last_of("\\/");
  if (cut != std::string::npos) {
    ++cut;
  } else if (query.mask.size() >= 2 && query.mask[1] == ':') {
    cut = 2;
  } else {
    return;
  }
  query.directory = query.mask.substr(0, cut);
  query.mask.erase(0, cut);
}

FileQuery ReadMask(std::string_view mask) {
  const std::string trimmed = textui::LTrim(textui::RTrim(mask));
  FileQuery query;
  const std::size_t blank = trimmed.find(' ');
  query.mask = trimmed.substr(0, blank);
  if (blank != std::string::npos) ReadOptions(std::string_view(trimmed).substr(blank + 1), query);
  SplitDirectory(query);
  return query;
}

// Whether an entry is listed, by its attribute bits (the archive bit does
// not count).
bool Taken(uint8_t attributes, const FileQuery& query) {
  const uint8_t a = attributes & 0x1F;
  if (a == 0) return query.filter == 0 || query.normalToo;
  return (a & query.filter) != 0;
}

std::vector<std::string> ScanDirectory(const FileQuery& query) {
  std::vector<std::string> names;
  plat::SearchRec entry;
  for (uint16_t err = plat::FindFirst(query.directory + query.mask, query.filter, entry); err == 0;
       err = plat::FindNext(entry)) {
    table::ActivityStep();
    if (!Taken(entry.attributes, query)) continue;
    if (plat::MaxAvail() <= kFileNodeBytes) {
      core::RaiseError(217, "[PickFile]");
      break;
    }
    names.push_back(entry.name);
    if (names.size() == kMaxFiles) break;
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The seed's place in the list: the name as given, else the same name in
// other case (the options may have been typed in either).
int StartItem(const std::vector<std::string>& names) {
  if (gSeedName.empty()) return 1;
  auto it = std::find(names.begin(), names.end(), gSeedName);
  if (it == names.end()) {
    const std::string seed = Raised(gSeedName);
    it = std::find_if(names.begin(), names.end(),
                      [&](const std::string& n) { return Raised(n) == seed; });
  }
  return it == names.end() ? 1 : static_cast<int>(it - names.begin()) + 1;
}

// The name as listed: with NOEXTENSION without its (last) extension.
std::string ShownName(const std::string& name, bool noExtension) {
  if (!noExtension) return name;
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The window fits the list: no more item rows than files, as wide as the
// names need (a blank on either side) but for a longer title, and never past
// the screen's edge.
void FitWindow(const std::vector<std::string>& shown, bool noExtension, uint8_t configuredRight) {
  PickWindowSettings& w = PickWindow;
  const auto count = static_cast<int>(shown.size());
  if (count != 0 && count < w.Bottom - w.Top) w.Bottom = static_cast<uint8_t>(w.Top + count + 1);
  std::size_t longest = 0;
  for (const std::string& s : shown) longest = std::max(longest, s.size());
  const int inner = std::max<int>(noExtension ? kInnerWidthNoExtension : kInnerWidth,
                                  static_cast<int>(longest) + 2);
  int right = w.Left + inner + 1;
  if (static_cast<int>(w.Title.size()) > right - w.Left - 1)
    right = std::max<int>(right, configuredRight);
  w.Right = static_cast<uint8_t>(std::min(right, 79));
}

// A blank, the name and blanks to the inner width; a name too long for the
// window ends in a cut mark.
std::string ItemLine(const std::string& shown) {
  const auto room = static_cast<std::size_t>(std::max(PickWidth() - 2, 1));
  std::string name = shown;
  if (name.size() > room) {
    name.resize(room - 1);
    name += kCutMark;
  }
  name.resize(room, ' ');
  return " " + name + " ";
}

// Without a directory part the file layer would take "LPT1" or "PRN" for a
// printer port and "C:x" for a drive prefix; "./" keeps them names.
std::string ResultName(const FileQuery& query, const std::string& name) {
  const bool drivePrefix = name.size() >= 2 && name[1] == ':';
  if (query.directory.empty() && (plat::PrinterPortOf(name) != 0 || drivePrefix))
    return "./" + name;
  return query.directory + name;
}

}  // namespace

std::string PickFile(std::string_view mask) {
  const FileQuery query = ReadMask(mask);
  const std::vector<std::string> names = ScanDirectory(query);
  if (names.empty()) {
    detail::ShowNoFilesBox();
    return {};
  }
  std::vector<std::string> shown;
  shown.reserve(names.size());
  for (const std::string& n : names) shown.push_back(ShownName(n, query.noExtension));

  const PickWindowSettings configured = PickWindow;
  FitWindow(shown, query.noExtension, configured.Right);
  const int32_t chosen =
      PickList([&](int32_t item) { return ItemLine(shown[static_cast<std::size_t>(item - 1)]); }, 1,
               static_cast<int32_t>(names.size()), StartItem(names));
  PickWindow.Bottom = configured.Bottom;
  PickWindow.Right = configured.Right;
  if (chosen <= 0) return {};
  return ResultName(query, names[static_cast<std::size_t>(chosen - 1)]);
}

}  // namespace picker
