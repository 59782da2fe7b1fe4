// ReportForm: the option text, the set-up of a run, the record loop with its
// groups, and the two endings. The lines themselves are built in lines.cpp.
#include "report/report.h"

#include "core/errors.h"
#include "core/restore.h"
#include "memo/memo.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "report/format.h"
#include "report/internal.h"
#include "report/lines.h"
#include "report/output.h"
#include "report/printer.h"
#include "screen/messages.h"
#include "table/table.h"
#include "textui/textui.h"

namespace report {

namespace {

// The hooks and results of report runs; a fresh object holds their values
// at program start.
struct Settings {
  TextHook reportExpression = nullptr;
  std::string expressionName;
  uint8_t expressionWidth = 0;
  bool (*reportNewPage)() = nullptr;
  TextHook reportLineBefore = nullptr;
  TextHook reportGroupHook = nullptr;
  TextHook reportSubgroupHook = nullptr;
  TextHook reportPageHeading = nullptr;
  uint16_t reportAborted = 0;
};
Settings gSettings;

}  // namespace

TextHook& ReportExpression = gSettings.reportExpression;
std::string& ExpressionName = gSettings.expressionName;
uint8_t& ExpressionWidth = gSettings.expressionWidth;
bool (*&ReportNewPage)() = gSettings.reportNewPage;
TextHook& ReportLineBefore = gSettings.reportLineBefore;
TextHook& ReportGroupHook = gSettings.reportGroupHook;
TextHook& ReportSubgroupHook = gSettings.reportSubgroupHook;
TextHook& ReportPageHeading = gSettings.reportPageHeading;
uint16_t& ReportAborted = gSettings.reportAborted;

namespace {

constexpr std::size_t kMaxMessage = 80;
constexpr std::size_t kMaxName = 79;
constexpr std::size_t kMaxValue = 10;
constexpr uint32_t kTotalsBytes = 128 * 6;  // 128 reals
constexpr uint32_t kMemoLineBytes = 255;
// The message's colours: blinking blue on light cyan (0xB1) with BLINK, else
// light cyan on blue (0x1B), as foreground and background for ColorArea.
constexpr int kBlinkFg = 1, kBlinkBg = 11, kPlainFg = 11, kPlainBg = 1;

using detail::gRun;

// ---- Option text ------------------------------------------------------------------

void Collapse(std::string& text, std::string_view pair, std::size_t blankAt) {
  for (std::size_t p; (p = text.find(pair)) != std::string::npos;) text.erase(p + blankAt, 1);
}

// Upper case outside double quotes; the quotes stay.
void UpperOutsideQuotes(std::string& text) {
  bool inside = false;
  for (char& c : text) {
    if (c == '"') inside = !inside;
    else if (!inside) c = textui::UpChar(c);
  }
}

// The value in quotes after `keyword`: the character after the keyword
// opens it, the next double quote closes it. Keyword, quotes and value are
// taken out of `text`; without a closing quote the value is empty and only
// the keyword and the character after it go.
std::string QuotedOption(std::string& text, std::string_view keyword) {
  const std::size_t at = text.find(keyword);
  if (at == std::string::npos) return {};
  const std::size_t open = at + keyword.size();
  const std::size_t close = open < text.size() ? text.find('"', open + 1) : std::string::npos;
  if (close == std::string::npos) {
    text.erase(at, keyword.size() + 1);
    return {};
  }
  std::string value = text.substr(open + 1, close - open - 1);
  text.erase(at, close + 1 - at);
  return value;
}

// Takes `keyword` out of `text`; true when it was there.
bool TakeWord(std::string& text, std::string_view keyword) {
  const std::size_t at = text.find(keyword);
  if (at == std::string::npos) return false;
  text.erase(at, keyword.size());
  return true;
}

// The value after `keyword` up to the next blank (at most 10 characters);
// keyword and value are taken out. False when the keyword is absent.
bool TakeValue(std::string& text, std::string_view keyword, std::string& value) {
  const std::size_t at = text.find(keyword);
  if (at == std::string::npos) return false;
  const std::size_t start = at + keyword.size();
  const std::size_t blank = text.find(' ', start);
  value = text.substr(start, std::min(kMaxValue, (blank == std::string::npos ? text.size() : blank) - start));
  text.erase(at, keyword.size() + value.size());
  return true;
}

uint16_t PortOf(const std::string& value) {
  if (value.rfind("LPT", 0) != 0) return 0;
  const int port = textui::ValInt(value.substr(3, 1)) - 1;
  return port >= 0 && port <= 3 ? static_cast<uint16_t>(port) : 0;
}

// Reads the option text into the run and the channel settings; returns the
// report file's name, or false after raising an error.
bool ParseReportOptions(std::string text, std::string& reportName) {
  OutputFileName.clear();
  if (textui::RTrim(text).empty()) {
    core::RaiseError(220, "RPT Datei nicht angegeben. (ReportForm)");
    return false;
  }
  Collapse(text, "  ", 0);
  Collapse(text, " =", 0);
  Collapse(text, "= ", 1);
  UpperOutsideQuotes(text);
  text += ' ';
  const std::size_t blank = text.find(' ');
  reportName = text.substr(0, std::min(blank, kMaxName));
  text.erase(0, blank + 1);

  gRun.messageX = plat::WhereX();
  gRun.messageY = plat::WhereY();
  gRun.message = QuotedOption(text, "MESSAGE=").substr(0, kMaxMessage);
  gRun.extraHeading = QuotedOption(text, "HEADING=");
  gRun.preCode = QuotedOption(text, "PRECODE=");
  gRun.postCode = QuotedOption(text, "POSTCODE=");
  gRun.blink = TakeWord(text, "BLINK");

  std::string value;
  ReportPrinterPort = TakeValue(text, "PRINTER=", value) ? PortOf(value) : 0;
  ToPrinter = TakeWord(text, "TO PRINT");
  ToScreen = TakeWord(text, "TO SCREEN");
  ToFile = false;
  if (const std::size_t at = text.find("TO FILE "); at != std::string::npos) {
    ToFile = true;
    const std::size_t start = at + 8;
    std::string name = text.substr(start, kMaxName);
    name = name.substr(0, name.find(' '));
    text.erase(at, 8 + name.size());
    if (name.find('.') == std::string::npos) name = textui::RTrim(name) + ".TXT";
    OutputFileName = name;
    if (!table::ValidFileName(OutputFileName)) {
      core::RaiseError(220, OutputFileName + " ungültiger DOS Dateiname (ReportForm)"_cp);
      return false;
    }
  }
  if (!ToScreen && !ToPrinter && !ToFile) ToScreen = true;
  if (ToScreen) {
    plat::ClrScr();
    plat::GotoXY(1, 1);
  }
  PageNumber = 1;
  if (TakeValue(text, "PAGE=", value)) {
    PageNumber = static_cast<uint16_t>(textui::ValInt(value));
    if (PageNumber == 0) PageNumber = 1;
  }
  AppendToFile = TakeWord(text, " APPEND");
  return true;
}

// ---- Set-up -------------------------------------------------------------------------

bool AnyTotal() {
  for (const ReportColumn& c : Columns)
    if (c.Total) return true;
  return false;
}

// Memo columns need a line buffer each and the table's memo file.
void PrepareMemoColumns() {
  bool any = false;
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    if (gRun.columns[i].type != 'M') continue;
    if (plat::MaxAvail() < kMemoLineBytes) {
      core::RaiseError(217, "Memos können nicht gedruckt werden "_cp + memo::MemoFileName() + " [ReportForm]");
      throw detail::ReportAbort{};
    }
    any = true;
  }
  if (any && !detail::OpenMemoReader()) {
    core::RaiseError(220,
                     "Report enthält Memo Felder, aber Memo-Unit MEMO ist nicht eingebunden. [ReportForm]"_cp);
    throw detail::ReportAbort{};
  }
}

// Pre: no page heading printed yet. Decides how the records are grouped and
// allocates the totals of each level.
void SetUpGrouping() {
  if (ReportSubgroupHook && !ReportGroupHook) {
    ReportGroupHook = ReportSubgroupHook;
    ReportSubgroupHook = nullptr;
  }
  detail::Run& r = gRun;
  r.hookGrouping = ReportGroupHook != nullptr;
  if (!r.hookGrouping) {
    r.group = detail::GroupOf(Definition.GroupField);
    r.subgroup = detail::GroupOf(Definition.SubgroupField);
    // A subgroup without a group is the group.
    if (!r.group.active && r.subgroup.active) {
      r.group = r.subgroup;
      r.group.heading = Definition.SubgroupHeading;
      r.subgroup = {};
    } else {
      r.group.heading = Definition.GroupHeading;
      r.subgroup.heading = Definition.SubgroupHeading;
    }
  }
  const bool totals = AnyTotal();
  const bool groupLevel = !Definition.GroupField.empty() || ReportGroupHook;
  const bool subgroupLevel = !Definition.SubgroupField.empty() || ReportSubgroupHook;
  if (totals && groupLevel) {
    if (plat::MaxAvail() < kTotalsBytes) throw detail::ReportAbort{};
    r.groupTotals.assign(kMaxColumns, 0.0);
  }
  if (totals && subgroupLevel) {
    if (plat::MaxAvail() < kTotalsBytes) throw detail::ReportAbort{};
    r.subgroupTotals.assign(kMaxColumns, 0.0);
  }
  r.lastGroup.clear();
  r.lastSubgroup.clear();
  r.firstGroup = true;
}

// ---- Groups -------------------------------------------------------------------------

std::string HookText(TextHook hook) {
  std::string t = hook();
  std::string out;
  const std::string indent = textui::Spaces(Definition.LeftMargin - 1);
  for (const char c : t) {
    if (c == ';') out += "\r\n" + indent;
    else out += c;
  }
  return out;
}

void GroupLine(const std::string& text) {
  ReportWriteLn(textui::Spaces(Definition.LeftMargin - 1) + text);
  if (Definition.DoubleSpacing) ReportWriteLn();
}

void HookGroupStep() {
  const std::string t = HookText(ReportGroupHook);
  if (!t.empty()) {
    if (!gRun.firstGroup) {
      if (ReportSubgroupHook) detail::SubgroupTotals();
      detail::GroupTotals();
      if (Definition.EjectAfterGroup) detail::NewPage();
    }
    gRun.firstGroup = false;
    GroupLine(t);
  }
  if (!ReportSubgroupHook) return;
  const std::string u = HookText(ReportSubgroupHook);
  if (u.empty()) return;
  if (t.empty()) detail::SubgroupTotals();
  GroupLine(u);
}

void FieldGroupStep() {
  detail::Run& r = gRun;
  if (r.subgroup.active) {
    const std::string v = detail::GroupValue(r.subgroup);
    if (v != r.lastSubgroup && detail::GroupValue(r.group) == r.lastGroup && !r.lastSubgroup.empty())
      detail::SubgroupTotals();
  }
  if (r.group.active) {
    const std::string g = detail::GroupValue(r.group);
    if (g != r.lastGroup) {
      if (r.subgroup.active && !r.lastSubgroup.empty()) detail::SubgroupTotals();
      if (!r.lastGroup.empty()) {
        detail::GroupTotals();
        if (Definition.EjectAfterGroup) detail::NewPage();
      }
      r.lastGroup = g;
      r.lastSubgroup.clear();
      ReportWriteLn();
      GroupLine("** " + textui::RTrim(r.group.heading) + " " + g);
    }
  }
  if (r.subgroup.active) {
    const std::string v = detail::GroupValue(r.subgroup);
    if (v != r.lastSubgroup) {
      r.lastSubgroup = v;
      ReportWriteLn();
      GroupLine("* " + textui::RTrim(r.subgroup.heading) + " " + v);
    }
  }
}

// ---- The run ------------------------------------------------------------------------

void RecordLines() {
  const std::string line = detail::DetailLine();
  if (Definition.SummaryOnly) return;
  if (ReportNewPage && ReportNewPage()) detail::NewPage();
  if (ReportLineBefore) {
    const std::string before = ReportLineBefore();
    if (!before.empty()) ReportWriteLn(before);
  }
  ReportWriteLn(line);
  while (gRun.moreLines) ReportWriteLn(detail::ContinuationLine());
  if (Definition.DoubleSpacing) ReportWriteLn();
}

// SKIP(1), or the end of the run when the table engine cannot move on (its
// error stays in ErrorNr).
void NextRecord() {
  const int32_t before = table::RecNo();
  table::SKIP(1);
  if (core::ErrorNr != 0 || (!table::dEOF() && table::RecNo() == before)) throw detail::ReportAbort{};
}

void RawCodes(const std::string& codes, bool formFeed) {
  RawOutput = true;
  ReportWrite(ExpandControlCodes(codes));
  if (formFeed) ReportWrite("\f");
  RawOutput = false;
}

void FinalTotals() {
  const detail::Run& r = gRun;
  if (r.hookGrouping) {
    if (ReportSubgroupHook) detail::SubgroupTotals();
    detail::GroupTotals();
  } else if (r.group.active) {
    if (r.subgroup.active) detail::SubgroupTotals();
    detail::GroupTotals();
  }
  detail::GrandTotals();
}

void ShowMessage() {
  if (ToScreen || gRun.message.empty()) return;
  detail::ShowRunMessage();
}

void PrintReport(const std::string& options) {
  if (table::NoTableOpen("ReportForm")) throw detail::ReportAbort{};
  RawOutput = false;
  std::string reportName;
  if (!ParseReportOptions(options, reportName)) throw detail::ReportAbort{};
  LoadReportFile(reportName);
  if (!ReportLoaded) throw detail::ReportAbort{};
  // The output file is opened only once the report can run, so that a
  // missing or damaged report never empties an existing output file.
  OpenReportOutput();
  gRun.outputOpen = true;
  detail::PrepareColumns();
  PrepareMemoColumns();

  LineCounter = 1;
  LinesPerPage = static_cast<int16_t>(Definition.PageLength - Definition.BottomLines);
  // A page without room for a line could never be filled.
  NoPaging = Definition.PageLength == 0 || LinesPerPage < 1;
  ShowMessage();
  RawCodes(gRun.preCode, Definition.EjectBefore);
  detail::PageHeading();
  if (AnyTotal()) {
    if (plat::MaxAvail() < kTotalsBytes) throw detail::ReportAbort{};
    gRun.grandTotals.assign(kMaxColumns, 0.0);
  }
  SetUpGrouping();

  while (!table::dEOF()) {
    if (gRun.hookGrouping) HookGroupStep();
    else FieldGroupStep();
    detail::StartMemos();
    RecordLines();
    NextRecord();
  }
  FinalTotals();
  RawCodes(gRun.postCode, false);
  if (Definition.EjectAfter) ReportWrite("\f");
  if (ToScreen) {
    plat::GotoXY(1, ReportScreenRows());
    plat::Write("Ende des Reports. Weiter: Taste drücken..."_cp);
    textui::PromptKey("");
  }
}

void ClearMessageArea() {
  if (gRun.message.empty()) return;
  detail::HideRunMessage();
  textui::ColorArea(gRun.messageX, gRun.messageY, static_cast<int>(gRun.message.size()), 7, 0);
}

// A print command (a spooler) can fail after it took the whole job; the
// report did not reach the paper then, and the user must know.
void ReportFailedJob(uint16_t err) {
  if (err == 0 || ReportAborted) return;
  screen::MessageBox("Der Druckauftrag an LPT"_cp + std::to_string(ReportPrinterPort + 1) +
                         " ist fehlgeschlagen.;Bitte eine Taste... CENTERTEXT",
                     "");
  ReportAborted = 1;
}

void EndRun() {
  ClearMessageArea();
  if (gRun.outputOpen) ReportFailedJob(CloseReportOutput());
  detail::CloseMemoReader();
  ReleaseColumns();
  gRun = detail::Run{};
  ReportPrinterPort = 0;
}

}  // namespace

namespace detail {

Run gRun;

void HideRunMessage() {
  if (!gRun.message.empty())
    textui::SayAt(gRun.messageX, gRun.messageY, textui::Spaces(static_cast<int>(gRun.message.size())));
}

void ShowRunMessage() {
  if (gRun.message.empty()) return;
  textui::SayAt(gRun.messageX, gRun.messageY, gRun.message);
  textui::ColorArea(gRun.messageX, gRun.messageY, static_cast<int>(gRun.message.size()),
                    gRun.blink ? kBlinkFg : kPlainFg, gRun.blink ? kBlinkBg : kPlainBg);
}

}  // namespace detail

void ReportForm(std::string_view options) {
  const core::Restore<bool> rowColMode(textui::RowColMode, false);
  gRun = detail::Run{};
  gRun.callerRowColMode = rowColMode.Saved();
  ReportAborted = 0;
  ReleaseColumns();
  try {
    PrintReport(std::string(options));
  } catch (const detail::ReportAbort&) {
    ReportAborted = 1;
  }
  EndRun();
}

void StartReports() {
  StartPrinterChannel();
  detail::ResetOutput();
  detail::ResetFormat();
  gSettings = Settings{};
}

}  // namespace report
