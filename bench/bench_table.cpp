// Table engine benchmarks on a table of the model table's shape (14 text
// fields, 3 memo fields, 299 bytes a record): appending, walking, random GO,
// Replace, Pack and the text search (against a plain scan of the same file
// and, when the sqlite3 program is there, SQLite's LIKE over the same rows). Every benchmark runs in its own scratch folder on the
// headless back end with the error halt off, as the program runs after its
// start-up. Times are wall-clock: the file work is what is measured.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "benchsupport.h"
#include "modeltable.h"
#include "core/country.h"
#include "core/errors.h"
#include "datetime/dates.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "table/dbf.h"
#include "app/model.h"
#include "table/fieldrecord.h"
#include "table/search.h"
#include "table/table.h"

namespace {

namespace fs = std::filesystem;

// The field record of the program's model table.
using ModelLike = app::ModelRecordLayout;

constexpr int kRecordLength = 299;  // 1 + 3 * 10 + 9 * 22 + 2 * 20 + 3 * 10
constexpr int32_t kBigTable = 100000;

void CreateTable(const std::string& fileName) { app::CreateModelTable(fileName); }

using qxbench::FillRecord;

bool Failed(benchmark::State& state, const char* what) {
  if (core::ErrorNr == 0) return false;
  state.SkipWithError((std::string(what) + ": error " + std::to_string(core::ErrorNr) + " " + core::ErrorText).c_str());
  return true;
}

void RemoveTable(const std::string& base) {
  std::error_code ec;
  fs::remove(base + ".DBF", ec);
  fs::remove(base + ".DBT", ec);
}

// Ready-made tables that several benchmarks copy into their own folder, so
// that none of them pays for building 100 000 records. Removed at exit.
class Templates {
 public:
  ~Templates() {
    if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }
  // The base path (without ".DBF") of a table of n records, every
  // `deletedEvery`-th marked deleted (0: none); empty on failure.
  std::string Get(int32_t n, int32_t deletedEvery) {
    const auto key = std::make_pair(n, deletedEvery);
    if (auto it = made_.find(key); it != made_.end()) return it->second;
    if (dir_.empty()) {
      char tmpl[] = "/tmp/qxbench-tables-XXXXXX";
      if (::mkdtemp(tmpl) == nullptr) return {};
      dir_ = tmpl;
    }
    std::string name = "T";  // appended piecewise: GCC 12 warns falsely on a + chain here
    name += std::to_string(n);
    name += '_';
    name += std::to_string(deletedEvery);
    const std::string base = (dir_ / name).string();
    core::ErrorNr = 0;
    CreateTable(base + ".DBF");
    ModelLike rec{};
    table::USE(base, &rec, sizeof rec);
    for (int32_t i = 1; i <= n && core::ErrorNr == 0; ++i) {
      FillRecord(rec, i);
      table::Append();
      if (deletedEvery > 0 && i % deletedEvery == 0) table::DeleteRec();
    }
    const bool ok = core::ErrorNr == 0;
    table::CloseArea();
    if (!ok || core::ErrorNr != 0) return {};
    made_[key] = base;
    return base;
  }

 private:
  fs::path dir_;
  std::map<std::pair<int32_t, int32_t>, std::string> made_;
};

Templates& TemplateTables() {
  static Templates t;
  return t;
}

// Copies a template table into the current folder as BENCH.DBF/.DBT.
bool CopyTemplate(benchmark::State& state, int32_t n, int32_t deletedEvery) {
  const std::string base = TemplateTables().Get(n, deletedEvery);
  if (base.empty()) {
    state.SkipWithError(("building the template table failed: " + core::ErrorText).c_str());
    return false;
  }
  fs::copy_file(base + ".DBF", "BENCH.DBF", fs::copy_options::overwrite_existing);
  fs::copy_file(base + ".DBT", "BENCH.DBT", fs::copy_options::overwrite_existing);
  return true;
}

// A copy of the template table of `n` records opened as BENCH with `rec` as
// its field record; false (the benchmark skipped) when that fails.
bool OpenTemplateCopy(benchmark::State& state, int32_t n, int32_t deletedEvery, ModelLike& rec) {
  if (!CopyTemplate(state, n, deletedEvery)) return false;
  core::ErrorNr = 0;
  table::USE("BENCH", &rec, sizeof rec);
  return !Failed(state, "USE");
}

void SetTableCounters(benchmark::State& state, int64_t recordsPerIteration) {
  const int64_t records = static_cast<int64_t>(state.iterations()) * recordsPerIteration;
  state.SetItemsProcessed(records);
  state.SetBytesProcessed(records * kRecordLength);
  state.counters["rss_KiB"] = qxbench::ResidentKiB();
}

// ---- Append ---------------------------------------------------------------------

// range(0) records appended to a new empty table; range(1) = 1 with
// SetFlushOn (every write committed to the disk, as the program runs).
void BM_Append(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const bool flush = state.range(1) != 0;
  qxbench::ScratchDir dir;
  ModelLike rec{};
  for (auto _ : state) {
    state.PauseTiming();
    core::ErrorNr = 0;
    CreateTable("BENCH.DBF");
    table::USE("BENCH", &rec, sizeof rec);
    if (Failed(state, "USE")) break;
    table::FlushAfterWrite = flush;
    state.ResumeTiming();
    for (int32_t i = 1; i <= n; ++i) {
      FillRecord(rec, i);
      table::Append();
      if (core::ErrorNr != 0) break;
    }
    state.PauseTiming();
    table::FlushAfterWrite = false;
    const bool failed = Failed(state, "Append") || table::RecCount() != n;
    table::CloseArea();
    RemoveTable("BENCH");
    state.ResumeTiming();
    if (failed) {
      if (core::ErrorNr == 0) state.SkipWithError("Append left the wrong record count");
      break;
    }
  }
  SetTableCounters(state, n);
}
BENCHMARK(BM_Append)
    ->ArgNames({"records", "flush"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- Navigation -------------------------------------------------------------------

// GoTop, then SKIP(1) until dEOF over 100 000 records of which every tenth
// is marked deleted; range(0) = 1 hides the deleted ones (SetDeletedOn, as
// the program runs). Items are the records visited, bytes the file read.
void BM_Walk(benchmark::State& state) {
  qxbench::ScratchDir dir;
  ModelLike rec{};
  if (!OpenTemplateCopy(state, kBigTable, 10, rec)) return;
  table::HideDeleted = state.range(0) != 0;
  int32_t visited = 0;
  for (auto _ : state) {
    visited = 0;
    table::GoTop();
    while (!table::dEOF()) {
      ++visited;
      table::SKIP(1);
    }
    benchmark::DoNotOptimize(rec);
    if (Failed(state, "SKIP")) break;
  }
  table::HideDeleted = false;
  table::CloseArea();
  const int64_t walks = static_cast<int64_t>(state.iterations());
  state.SetItemsProcessed(walks * visited);
  state.SetBytesProcessed(walks * kBigTable * kRecordLength);
  state.counters["visited"] = visited;
  state.counters["rss_KiB"] = qxbench::ResidentKiB();
}
BENCHMARK(BM_Walk)->ArgName("hide_deleted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Random record numbers 1..100 000, the same every run.
const std::vector<int32_t>& RandomRecords() {
  static const std::vector<int32_t> numbers = [] {
    std::mt19937 gen(4711);
    std::uniform_int_distribution<int32_t> pick(1, kBigTable);
    std::vector<int32_t> v(4096);
    for (auto& x : v) x = pick(gen);
    return v;
  }();
  return numbers;
}

// GO to random records of a 100 000-record table (a read and the field
// record filled each time).
void BM_RandomGo(benchmark::State& state) {
  qxbench::ScratchDir dir;
  ModelLike rec{};
  if (!OpenTemplateCopy(state, kBigTable, 0, rec)) return;
  const auto& numbers = RandomRecords();
  std::size_t i = 0;
  for (auto _ : state) {
    table::GO(numbers[i++ & 4095]);
    benchmark::DoNotOptimize(rec);
  }
  Failed(state, "GO");
  table::CloseArea();
  SetTableCounters(state, 1);
}
BENCHMARK(BM_RandomGo)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- Updates ----------------------------------------------------------------------

// Replace of the current record after a change of one field; every 256
// replacements the benchmark moves to another random record. range(0) = 1
// with SetFlushOn: the program's cost of saving one changed model.
void BM_Replace(benchmark::State& state) {
  qxbench::ScratchDir dir;
  ModelLike rec{};
  if (!OpenTemplateCopy(state, kBigTable, 0, rec)) return;
  table::FlushAfterWrite = state.range(0) != 0;
  const auto& numbers = RandomRecords();
  std::size_t i = 0;
  for (auto _ : state) {
    if ((i & 255) == 0) table::GO(numbers[(i >> 8) & 4095]);
    rec.FARBE = (i & 1) ? std::string_view("grün"_cp) : std::string_view("blau");
    table::Replace();
    ++i;
    if (core::ErrorNr != 0) break;
  }
  table::FlushAfterWrite = false;
  Failed(state, "Replace");
  table::CloseArea();
  SetTableCounters(state, 1);
}
BENCHMARK(BM_Replace)->ArgName("flush")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Pack of a 100 000-record table with every tenth record marked deleted
// (range(0) = 10), or only its first record (range(0) = 0: the gap stays one
// record wide, so the pack notes its progress before every move); items and
// bytes count the records before the pack.
void BM_Pack(benchmark::State& state) {
  qxbench::ScratchDir dir;
  ModelLike rec{};
  const auto every = static_cast<int32_t>(state.range(0));
  const int32_t deleted = every > 0 ? kBigTable / every : 1;
  for (auto _ : state) {
    state.PauseTiming();
    if (!OpenTemplateCopy(state, kBigTable, every, rec)) break;
    if (every == 0) {
      table::GO(1);
      table::DeleteRec();
    }
    state.ResumeTiming();
    table::Pack();
    state.PauseTiming();
    const bool failed = Failed(state, "Pack");
    const int32_t kept = table::RecCount();
    table::CloseArea();
    state.ResumeTiming();
    if (failed) break;
    if (kept != kBigTable - deleted) {
      state.SkipWithError("Pack kept the wrong number of records");
      break;
    }
  }
  SetTableCounters(state, kBigTable);
}
BENCHMARK(BM_Pack)->ArgName("deletedEvery")->Arg(10)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Search -----------------------------------------------------------------------

// The texts searched: one no record holds (the whole file is scanned) and
// one that every odd-numbered model holds in its designation.
constexpr const char* kMissingText = "Zahnradbahn";
constexpr const char* kFrequentText = "dampflok";

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The floor: one pass over the table file in 64 KiB reads, each byte folded
// to upper case and compared with the first letter of the text; seconds.
// The count is per read in 32 bits, which the compiler turns into vector
// code, and it is kept alive: a count nobody uses lets the compiler drop
// the scan and leave only the reads.
double ScanFloorPass(const std::string& file, const char* text) {
  std::vector<unsigned char> buf(64 * 1024);
  unsigned char first = static_cast<unsigned char>(text[0]);
  if (first >= 'a' && first <= 'z') first = static_cast<unsigned char>(first - 32);
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  int64_t matches = 0;
  for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) {
    uint32_t count = 0;
    for (ssize_t i = 0; i < n; ++i) {
      unsigned char c = buf[i];
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
      count += c == first;
    }
    matches += count;
  }
  ::close(fd);
  benchmark::DoNotOptimize(matches);
  return Seconds(std::chrono::steady_clock::now() - start);
}

bool HaveSqlite() { return std::system("command -v sqlite3 >/dev/null 2>&1") == 0; }

std::string RunAndRead(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// An SQLite database beside the template table with the same n rows (the
// same values FillRecord gives), built once per run.
std::string SqliteTable(int32_t n) {
  static std::map<int32_t, std::string> made;
  if (auto it = made.find(n); it != made.end()) return it->second;
  const std::string base = TemplateTables().Get(n, 0);
  if (base.empty()) return {};
  const std::string db = base + ".sqlite";
  const std::string sql =
      "CREATE TABLE m(modellnr TEXT, kennung TEXT, archiviert TEXT, bez TEXT, baujahr TEXT, "
      "antrieb TEXT, leistung TEXT, getriebe TEXT, mass TEXT, laenge TEXT, breite TEXT, farbe TEXT, "
      "hersteller TEXT, katnr TEXT);"
      "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
      std::to_string(n) +
      ") INSERT INTO m SELECT i, i * 7 % 100000, '22.12.2026', "
      "CASE WHEN i % 2 = 1 THEN 'Dampflok BR 01' ELSE 'Kranwagen' END, '1936', 'Elektro, 12 V', "
      "'2240 PS', 'Schnecke', '1:87', '27,4 cm', '3,6 cm', 'schwarz/rot', 'Märklin', "
      "30000 + i % 5000 FROM c;";
  RunAndRead("rm -f '" + db + "'; sqlite3 '" + db + "' \"" + sql + "\"");
  made[n] = db;
  return db;
}

// SQLite's time for LIKE '%text%' over every text column, counting the rows
// (its own ".timer", so process start and opening are left out); best of
// three, in seconds, or 0 when sqlite3 is missing or failed.
double SqliteLikeSeconds(int32_t n, const char* text, int64_t& rows) {
  if (!HaveSqlite()) return 0;
  const std::string db = SqliteTable(n);
  if (db.empty()) return 0;
  std::string where;
  for (const char* column : {"modellnr", "kennung", "archiviert", "bez", "baujahr", "antrieb", "leistung",
                             "getriebe", "mass", "laenge", "breite", "farbe", "hersteller", "katnr"}) {
    if (!where.empty()) where += " OR ";
    where += std::string(column) + " LIKE '%" + text + "%'";
  }
  // The timer reports only for commands read from standard input.
  const std::string script = db + ".sql";
  if (FILE* f = std::fopen(script.c_str(), "w")) {
    std::fprintf(f, ".timer on\nSELECT count(*) FROM m WHERE %s;\n", where.c_str());
    std::fclose(f);
  }
  double best = 0;
  for (int pass = 0; pass < 3; ++pass) {
    const std::string out = RunAndRead("sqlite3 '" + db + "' < '" + script + "'");
    const auto at = out.find("real ");
    if (at == std::string::npos) return 0;
    rows = std::atoll(out.c_str());
    const double t = std::atof(out.c_str() + at + 5);
    best = pass == 0 ? t : std::min(best, t);
  }
  return best;
}

int32_t gHits = 0;
void CountHitAndGoOn() {
  ++gHits;
  table::SearchStop = false;
}

// One search from the top; false when it found other records than expected.
bool SearchOnce(const char* text, bool frequent, int32_t n) {
  gHits = 0;
  uint8_t field = 0;
  table::Search(text, field, true);
  return core::ErrorNr == 0 && field == 0 && gHits == (frequent ? (n + 1) / 2 : 0);
}

// range(0) records; range(1) 0: a text no record holds, 1: a text in every
// second record, each hit confirmed by a hook that searches on (as the
// catalogue's global search does when the user answers "j" every time).
// x_floor: the search's time over the scan floor's, both the best of nine
// passes taken in turn (so that the load of the machine hits both alike);
// x_sqlite: the search's best over SQLite's best of three.
void BM_Search(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const bool frequent = state.range(1) != 0;
  const char* text = frequent ? kFrequentText : kMissingText;
  const std::string base = TemplateTables().Get(n, 0);
  if (base.empty()) {
    state.SkipWithError("building the template table failed");
    return;
  }
  ModelLike rec{};
  core::ErrorNr = 0;
  table::USE(base, &rec, sizeof rec);
  if (Failed(state, "USE")) return;
  table::SetSearchHook(frequent ? CountHitAndGoOn : nullptr);
  for (auto _ : state) {
    if (!SearchOnce(text, frequent, n)) {
      state.SkipWithError(("Search found the wrong records: " + core::ErrorText).c_str());
      break;
    }
  }
  double bestSearch = 1e9, bestFloor = 1e9;
  int64_t rows = 0;
  for (int pass = 0; pass < 9; ++pass) {
    bestFloor = std::min(bestFloor, ScanFloorPass(base + ".DBF", text));
    const auto start = std::chrono::steady_clock::now();
    SearchOnce(text, frequent, n);
    bestSearch = std::min(bestSearch, Seconds(std::chrono::steady_clock::now() - start));
  }
  table::SetSearchHook(nullptr);
  table::CloseArea();
  SetTableCounters(state, n);
  state.counters["hits"] = frequent ? (n + 1) / 2 : 0;
  state.counters["floor_ms"] = bestFloor * 1000;
  state.counters["x_floor"] = bestSearch / bestFloor;
  const double sqlite = SqliteLikeSeconds(n, text, rows);
  if (sqlite > 0 && rows == (frequent ? (n + 1) / 2 : 0)) {
    state.counters["sqlite_ms"] = sqlite * 1000;
    state.counters["x_sqlite"] = bestSearch / sqlite;
  }
}
BENCHMARK(BM_Search)
    ->ArgNames({"records", "frequent"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // As the program runs after its start-up: headless screen, failures kept
  // in ErrorNr, German dates with the century.
  plat::StartHeadless();
  core::HaltOnError = false;
  core::ErrorNr = 0;
  core::DateFormat = 4;
  datetime::SetCenturyOn();
  table::StartTableEngine();
  const int result = qxbench::RunBenchmarks(argc, argv);
  table::CloseDatabases();
  return result;
}
