// The text editor on a text of 1 000 lines of 200 characters, as the memo
// layer hands a text over, on the headless back end: page down through the
// whole text, reformat it as one paragraph, and type into its middle. Each
// benchmark measures a floor in the same run, the least work of the same
// kind (cells written for each page, a plain greedy word wrap of the same
// words, one character inserted and one row written per key), and reports
// the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/start.h"
#include "benchsupport.h"
#include "core/errors.h"
#include "editor/editor.h"
#include "editor/internal.h"
#include "memo/lines.h"
#include "memo/memo.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keys.h"

namespace {

constexpr int kLines = 1000, kLineLength = 200;
constexpr int kRows = 22, kColumns = 78;  // the text area of the whole-screen window
constexpr int kWrapWidth = 76;
constexpr int kTypedKeys = 2000;

std::vector<std::string> Text() {
  std::vector<std::string> lines;
  for (int n = 0; n < kLines; ++n) {
    std::string line;
    for (int w = 0; line.size() < kLineLength; ++w) line += "Wort" + std::to_string((n * 31 + w) % 997) + " ";
    line.resize(kLineLength);
    if (line.back() == ' ') line.back() = 'x';
    lines.push_back(line);
  }
  return lines;
}

void FillLineList(const std::vector<std::string>& lines) {
  memo::AllocateLines();
  for (std::size_t i = 0; i < lines.size(); ++i) memo::StoreLine(lines[i], static_cast<uint16_t>(i + 1));
  memo::LineCount = static_cast<uint16_t>(lines.size());
}

// Runs the editor on the text with `keys` typed; its nanoseconds.
double EditOnce(const std::vector<std::string>& lines, const std::string& command,
                const std::function<void()>& script) {
  // A fresh back end: the headless one counts the polls of a whole run, and
  // would take the reformat's questions for a key wait that never ends.
  plat::StartHeadless();
  FillLineList(lines);
  script();
  memo::MemoEditing = true;
  const auto start = std::chrono::steady_clock::now();
  editor::RunEditor(command);
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  memo::MemoEditing = false;
  memo::FreeLines(true);
  return ns;
}


void Report(benchmark::State& state, int64_t steps, double editorNs, double floorNs) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * steps);
  state.counters["editor_ns"] = editorNs;
  state.counters["floor_ns"] = floorNs;
  state.counters["ratio"] = editorNs / floorNs;
}

// Writes the page that starts at `top` into the text area's cells.
void WriteRow(const std::string& line, int row);
void WritePage(const std::vector<std::string>& lines, int top) {
  static const std::string empty;
  for (int row = 0; row < kRows; ++row)
    WriteRow(top + row < kLines ? lines[static_cast<std::size_t>(top + row)] : empty, row);
}

// PgDn from the first line to the last: every key a new page of 22 rows.
void BM_EditorPageDown(benchmark::State& state) {
  const std::vector<std::string> lines = Text();
  const int pages = kLines / kRows + 1;
  std::string keys;
  for (int i = 0; i < pages; ++i) keys += plat::Ext(plat::scan::PgDn);
  keys += "\x1b";
  double total = 0;
  for (auto _ : state) total += EditOnce(lines, "", [&] { plat::headless::Type(keys); });
  const double floor = qxbench::FloorNs([&] {
                         for (int page = 0; page < pages; ++page) WritePage(lines, page * kRows);
                         benchmark::ClobberMemory();
                       }) / pages;
  Report(state, pages, total / static_cast<double>(state.iterations()) / pages, floor);
}

// Greedy word wrap of the words of `lines` into lines of at most `width`.
std::vector<std::string> PlainWrap(const std::vector<std::string>& lines, std::size_t width) {
  std::vector<std::string> out;
  std::string current;
  for (const std::string& line : lines) {
    std::size_t start = 0;
    while (start < line.size()) {
      const std::size_t end = std::min(line.find(' ', start), line.size());
      const std::string_view word(line.data() + start, end - start);
      if (!word.empty()) {
        if (!current.empty() && current.size() + 1 + word.size() > width) {
          out.push_back(std::move(current));
          current.clear();
        }
        if (!current.empty()) current += ' ';
        current += word;
      }
      start = end + 1;
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// Ctrl-B on line 1: the whole text is one paragraph, filled to 76 columns.
void BM_EditorReformat(benchmark::State& state) {
  const std::vector<std::string> lines = Text();
  const std::size_t expected = PlainWrap(lines, kWrapWidth).size();
  double total = 0;
  for (auto _ : state) {
    memo::MaxLines = 8192;  // room for the wrapped text
    total += EditOnce(lines, "WRAP=76", [] {
      plat::headless::Type(std::string(1, 2));  // Ctrl-B
      plat::headless::Then([] {});              // no key waits during the reformat
      plat::headless::Type("\x1bj");
    });
    if (editor::detail::R().curLine != expected) {
      state.SkipWithError(("reformatted into " + std::to_string(editor::detail::R().curLine) + " lines, not " +
                           std::to_string(expected)).c_str());
      break;
    }
  }
  memo::MaxLines = memo::kDefaultMaxLines;
  const double floor = qxbench::FloorNs([&] { benchmark::DoNotOptimize(PlainWrap(lines, kWrapWidth)); });
  Report(state, 1, total / static_cast<double>(state.iterations()), floor);
  state.counters["lines"] = static_cast<double>(expected);
}

// Writes line `n` of `lines` into text row `row`, as one typed key needs.
void WriteRow(const std::string& line, int row) {
  uint8_t* cell = plat::VideoMemory() + plat::CellIndex(2, 3 + row) * 2;
  for (int c = 0; c < kColumns; ++c) {
    cell[2 * c] = static_cast<uint8_t>(c < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(c)] : ' ');
    cell[2 * c + 1] = 0x0E;
  }
}

// 2 000 characters typed over line 500 (overwriting 50 at a time from its
// start, so the line keeps its length): each key changes one line and draws
// one row. Floor: one character stored and one row written per key.
void BM_EditorTyping(benchmark::State& state) {
  const std::vector<std::string> lines = Text();
  std::string keys = "\x0fn500\r" + plat::Ext(plat::scan::Ins);  // Ctrl-O N: go to line 500
  for (int i = 0; i < kTypedKeys / 50; ++i) keys += std::string(50, 'a') + plat::Ext(plat::scan::Home);
  keys += plat::Ext(plat::scan::Ins) + "\x1bj";
  double total = 0;
  for (auto _ : state) total += EditOnce(lines, "", [&] { plat::headless::Type(keys); });
  std::string line = lines[499];
  const double floor = qxbench::FloorNs([&] {
                         for (int i = 0; i < kTypedKeys; ++i) {
                           line[static_cast<std::size_t>(i % 50)] = 'a';
                           WriteRow(line, 0);
                         }
                         benchmark::ClobberMemory();
                       }) / kTypedKeys;
  Report(state, kTypedKeys, total / static_cast<double>(state.iterations()) / kTypedKeys, floor);
}

BENCHMARK(BM_EditorPageDown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditorReformat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditorTyping)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  plat::StartHeadless();
  app::StartSubsystems();
  core::HaltOnError = false;
  return qxbench::RunBenchmarks(argc, argv);
}
