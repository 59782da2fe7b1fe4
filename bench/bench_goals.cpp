// The performance goals of the table and index engines, side by side with
// SQLite (the sqlite3 program, when installed) and with floor loops of plain
// system calls, in one run: the same rows for every side, each operation
// timed for ours, SQLite and the floor in turn, repeated, and a table of the
// medians' ratios printed at the end (Markdown). Times are wall-clock and
// are printed only as ratios; the machine is shared and noisy.
//
//   bench_goals [--models 100000,1000000] [--repeat 3] [--keep] [--only walk,find,...]
//
// --only runs the named operations alone (walk, append, flushed, find,
// iwalk, append5, replace, pack), for working on one of them.
//
// Every side works on its own copy of the same rows in a scratch folder
// under /tmp, in the page cache (each operation runs once before it counts).
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/model.h"
#include "benchsupport.h"
#include "core/errors.h"
#include "index/index.h"
#include "modeltable.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "table/table.h"
#include "textui/textui.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// main clears HaltOnError, so a failed engine call only leaves its number in ErrorNr. Calling this
// after a group of calls turns a failure into a message and exit code 1, before any ratio is
// printed from bad data.
void Check(const char* what) {
  if (core::ErrorNr == 0) return;
  std::fprintf(stderr, "%s: error %u %s\n", what, core::ErrorNr, plat::Cp437ToUtf8(core::ErrorText).c_str());
  std::exit(1);
}

// ---- The rows -----------------------------------------------------------------

constexpr int kRecordLength = 299;
// The write floors put a header of this many bytes first and record i, counted from 0, at 577 + i
// * 299, so record 2 starts at byte 1175.
constexpr int kHeaderLength = 577;
// Entry k belongs to kKeys[k] and is opened as order k + 1, so QXMODEL0 is order 1, by model
// number. Both arrays must keep the same sequence.
const char* const kIndexNames[5] = {"QXMODEL0", "QXMODEL1", "QXMODEL2", "QXMODEL3", "QXMODEL4"};
// The catalogue's five keys (field folded and upper-cased at its full width,
// then the record number), with seven digits of record number: the
// catalogue's six would change the key length from record 1 000 000 on.
template <std::size_t N>
std::string KeyOf(const table::PString<N>& field) {
  // The field comes from the shared ModelRecord and the number from the engine's current record,
  // so a key is right only while the two belong together. The number at the end keeps equal fields
  // apart.
  return textui::Upper(idx::FoldUmlauts(field.str())) + textui::IntStr(table::RecNo(), 7);
}
std::string Key1() { return KeyOf(app::ModelRecord.MODELLNR); }
std::string Key2() { return KeyOf(app::ModelRecord.KENNUNG); }
std::string Key3() { return KeyOf(app::ModelRecord.ARCHIVIERT); }
std::string Key4() { return KeyOf(app::ModelRecord.BEZ); }
std::string Key5() { return KeyOf(app::ModelRecord.KATNR); }
const table::KeyRoutine kKeys[5] = {Key1, Key2, Key3, Key4, Key5};

// Multiplying by an odd constant modulo 2^32 maps distinct i to distinct values in a scattered but
// repeatable order; Scatter(2) is 1013904226. Duplicates arise only from the modulo the callers
// apply.
uint32_t Scatter(uint32_t i) { return i * 2654435761u; }

template <std::size_t N>
void PutNumber(table::PString<N>& s, uint32_t n) {
  // Sixteen bytes hold the ten digits of the largest uint32_t and the terminator.
  char buf[16];
  const int len = std::snprintf(buf, sizeof buf, "%u", n);
  s.assign(std::string_view(buf, static_cast<std::size_t>(len)));
}

// Model i: its five key fields (model number, identifier, archive date,
// name, catalogue number) in no order, the other fields realistic texts.
// `ascending` gives it model number `i` itself instead.
void FillModel(app::ModelRecordLayout& rec, uint32_t i, bool ascending = false) {
  // This fills the whole record, so it has to run before the key fields are set below. The modulo
  // keeps the argument within the range of int32_t.
  qxbench::FillRecord(rec, static_cast<int32_t>(i % 0x7FFFFFFF));
  // Scattered numbers stay below 1 000 000 000, so they have at most nine digits; model 2 gets
  // 13904226.
  PutNumber(rec.MODELLNR, ascending ? i : Scatter(i) % 1000000000u);
  // The offset added to i differs from field to field, so the five keys do not follow the same
  // order.
  PutNumber(rec.KENNUNG, Scatter(i + 1000003) % 100000u);
  // With 28 days to a month and 336 to a year, any value from 0 to 3649 gives a valid date: 3649
  // becomes 10.11.2010. There are at most 3650 different dates, so in a large table many models
  // share one.
  const uint32_t day = Scatter(i + 2000003) % 3650;
  char date[16];
  std::snprintf(date, sizeof date, "%02u.%02u.%04u", day % 28 + 1, day / 28 % 12 + 1, 2000 + day / 336);
  rec.ARCHIVIERT = date;
  char name[24];
  // At most 50 000 different names, so a table of 100 000 models has duplicates in this key too.
  std::snprintf(name, sizeof name, "Lok %u", Scatter(i + 3000017) % 50000);
  rec.BEZ = name;
  PutNumber(rec.KATNR, Scatter(i + 4000037) % 1000000u);
}

// The texts of a field record as SQLite gets them: trailing blanks gone,
// UTF-8, quoted for CSV.
std::string CsvLine(const app::ModelRecordLayout& rec) {
  // Blanks are trimmed before the conversion, and a quote inside a field is doubled, as CSV
  // requires: 5"x becomes "5""x".
  const auto q = [](const auto& field) {
    std::string t = plat::Cp437ToUtf8(core::TrimRight(field.str()));
    std::string out = "\"";
    for (char c : t) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
  };
  // The import assigns values by position, so this order must match the columns of kSchema. The
  // three zeros at the end fill BEMERKUNG, STD and ERSATZ.
  std::string line = q(rec.MODELLNR) + "," + q(rec.KENNUNG) + "," + q(rec.ARCHIVIERT) + "," + q(rec.BEZ) + "," +
                     q(rec.BAUJAHR) + "," + q(rec.ANTRIEB) + "," + q(rec.LEISTUNG) + "," + q(rec.GETRIEBE) + "," +
                     q(rec.MASS) + "," + q(rec.LAENGE) + "," + q(rec.BREITE) + "," + q(rec.FARBE) + "," +
                     q(rec.HERSTELLER) + "," + q(rec.KATNR) + ",0,0,0\n";
  return line;
}

// The key columns are TEXT, so SQLite compares model numbers character by character, as string
// keys are compared, and a prefix search means the same on both sides.
const char* kSchema =
    "CREATE TABLE m(MODELLNR TEXT, KENNUNG TEXT, ARCHIVIERT TEXT, BEZ TEXT, BAUJAHR TEXT, ANTRIEB TEXT, "
    "LEISTUNG TEXT, GETRIEBE TEXT, MASS TEXT, LAENGE TEXT, BREITE TEXT, FARBE TEXT, HERSTELLER TEXT, "
    "KATNR TEXT, BEMERKUNG INTEGER, STD INTEGER, ERSATZ INTEGER);\n";
// Same five fields in the same order as kKeys. The index walk names i1 in its query, so that name
// cannot change alone.
const char* kFiveIndexes =
    "CREATE INDEX i1 ON m(MODELLNR); CREATE INDEX i2 ON m(KENNUNG); CREATE INDEX i3 ON m(ARCHIVIERT); "
    "CREATE INDEX i4 ON m(BEZ); CREATE INDEX i5 ON m(KATNR);\n";

// ---- SQLite through its command-line program ----------------------------------

bool HaveSqlite() { return std::system("command -v sqlite3 >/dev/null 2>&1") == 0; }

// Runs `setup` untimed, then `timed` with SQLite's own timer, on database
// `db`; the milliseconds of the timed statements (their "real" time added
// up), -1 on failure.
double SqliteMs(const std::string& db, const std::string& setup, const std::string& timed) {
  {
    // The inner block closes the script, and so writes it out in full, before the shell opens it.
    // The timer is switched on after `setup`, which leaves the setup statements without a time
    // line.
    std::ofstream script("script.sql");
    script << setup << ".timer on\n" << timed << ".timer off\n";
  }
  // File names are relative, so the caller must already be in the scratch folder. Error output
  // goes to the same file as the results, so it can be shown on failure.
  const std::string command = "sqlite3 -batch " + db + " < script.sql > sqlite.out 2>&1";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "sqlite3 failed:\n");
    std::system("cat sqlite.out >&2");
    return -1;
  }
  std::ifstream out("sqlite.out");
  std::string line;
  double seconds = 0;
  while (std::getline(out, line)) {
    // SQLite prints one such line per timed statement, and 15 is the length of the searched text,
    // so atof starts at the number. Lines of 0.012 and 0.030 give 42 ms. Starting the program is
    // not counted, and an empty `timed` gives 0, not -1.
    const std::size_t at = line.find("Run Time: real ");
    if (at != std::string::npos) seconds += std::atof(line.c_str() + at + 15);
  }
  return seconds * 1000;
}

// ---- Our side ---------------------------------------------------------------------

void UseModels(const std::string& base, bool withIndexes) {
  // The engine is given ModelRecord as its field buffer, so the operations below read and set
  // fields there directly.
  table::USE(base, &app::ModelRecord, sizeof app::ModelRecord);
  Check("USE");
  if (!withIndexes) return;
  // Orders count from 1 while the arrays count from 0.
  for (int k = 0; k < 5; ++k) idx::Set_Index_To(k + 1, kIndexNames[k], kKeys[k]);
  Check("Set_Index_To");
}

// Copies the closed master table, so that an operation that changes data starts from the same
// state in every repetition. The index files are copied only when the operation will open them.
void CopyTable(const fs::path& from, const fs::path& to, bool withIndexes) {
  fs::create_directories(to);
  for (const char* ext : {".DBF", ".DBT"})
    fs::copy_file(from / (std::string("QXMODELL") + ext), to / (std::string("QXMODELL") + ext),
                  fs::copy_options::overwrite_existing);
  if (withIndexes)
    for (const char* name : kIndexNames)
      fs::copy_file(from / (std::string(name) + ".IND"), to / (std::string(name) + ".IND"),
                    fs::copy_options::overwrite_existing);
}

// ---- Measurements ---------------------------------------------------------------

// Median of each named time over the repetitions.
class Samples {
 public:
  void Add(const std::string& name, double ms) { samples_[name].push_back(ms); }
  // Returns -1 for a name without samples, which Ratio turns into a dash. It sorts a copy, so the
  // samples stay as they were taken.
  double Median(const std::string& name) const {
    auto it = samples_.find(name);
    if (it == samples_.end() || it->second.empty()) return -1;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    // With an odd count this is the middle value; with an even count it is the upper of the two
    // middle ones, the third smallest of four.
    return v[v.size() / 2];
  }

 private:
  std::map<std::string, std::vector<double>> samples_;
};

struct Setup {
  fs::path root;    // scratch folder
  fs::path master;  // our table with its five indexes
  int32_t models = 0;
  bool sqlite = false;
  std::vector<std::string> only;  // empty: every operation
  // Whether the sample `name` ("walk.ours", "append5asc.sqlite") is taken.
  bool Runs(const std::string& name) const {
    // The part before the dot is the operation, so all sides of it are chosen together. The
    // ascending append has no name of its own for --only: append5 selects both variants.
    std::string operation = name.substr(0, name.find('.'));
    if (operation == "append5asc") operation = "append5";
    return only.empty() || std::find(only.begin(), only.end(), operation) != only.end();
  }
};

constexpr int32_t kFlushedAppends = 300;
// Also the number of rows in new.csv and ascending.csv, so both sides insert equally many.
constexpr int32_t kIndexedAppends = 10000;
constexpr int32_t kReplaces = 10000;
constexpr int32_t kProbes = 100000;

// Builds what the repetitions start from: the master table with its indexes and, when SQLite is
// present, plain.db and indexed.db with the same rows. The CSV line is written from the same
// filled buffer that Append stores, which keeps the two sides equal.
void Prepare(Setup& s) {
  s.master = s.root / "master";
  fs::create_directories(s.master);
  // The table and index files are named without a folder, so the current directory decides where
  // they are created.
  fs::current_path(s.master);
  core::ErrorNr = 0;
  app::CreateModelTable(app::kModelTable);
  UseModels("QXMODELL", false);
  std::ofstream csv(s.root / "rows.csv");
  std::ofstream fresh(s.root / "new.csv");
  std::ofstream ascending(s.root / "ascending.csv");
  for (int32_t i = 1; i <= s.models; ++i) {
    FillModel(app::ModelRecord, static_cast<uint32_t>(i));
    csv << CsvLine(app::ModelRecord);
    table::Append();
  }
  Check("building the table");
  // These models are written only to the CSV files, not to our table. Their numbers continue after
  // the last model, and RunOnce generates the same ones again for our appends.
  for (int32_t i = 1; i <= kIndexedAppends; ++i) {
    FillModel(app::ModelRecord, static_cast<uint32_t>(s.models + i));
    fresh << CsvLine(app::ModelRecord);
    FillModel(app::ModelRecord, static_cast<uint32_t>(s.models + i), true);
    // Replaces the number set by `ascending`. From 1000000001 to 1000010000 every number has ten
    // digits, so their order as text is also their numeric order.
    PutNumber(app::ModelRecord.MODELLNR, 1000000000u + static_cast<uint32_t>(i));
    ascending << CsvLine(app::ModelRecord);
  }
  // The indexes are built after the rows are in, while the table is still open.
  for (int k = 0; k < 5; ++k) idx::Index_On(kIndexNames[k], kKeys[k]);
  Check("Index_On");
  table::CloseArea();
  // sqlite3 reads these files as a separate process, so buffered lines must be written out first.
  csv.close();
  fresh.close();
  ascending.close();
  if (!s.sqlite) return;
  fs::current_path(s.root);
  // WHERE 0 copies the columns without any row. Because the tables exist before the import, SQLite
  // takes the first CSV line as data, not as column names.
  const std::string import = std::string(kSchema) +
                             ".mode csv\n.import rows.csv m\n"
                             "CREATE TABLE fresh AS SELECT * FROM m WHERE 0;\n.import new.csv fresh\n"
                             "CREATE TABLE ascending AS SELECT * FROM m WHERE 0;\n.import ascending.csv ascending\n";
  if (SqliteMs("plain.db", import, "") < 0) std::exit(1);
  // The indexed database starts as a copy of the plain one, so both hold the same rows under the
  // same rowids.
  fs::copy_file("plain.db", "indexed.db", fs::copy_options::overwrite_existing);
  if (SqliteMs("indexed.db", kFiveIndexes, "") < 0) std::exit(1);
}

// Random record numbers 1..models, the same for every side.
std::vector<int32_t> Picks(int32_t models, int32_t count, uint32_t seed) {
  std::vector<int32_t> out;
  out.reserve(static_cast<std::size_t>(count));
  // The remainder is 0 to models - 1, and adding 1 makes it a record number. `models` must be at
  // least 1, as it is the divisor. The same seed gives the same picks in each repetition, and a
  // record may occur twice.
  for (int32_t i = 0; i < count; ++i) out.push_back(static_cast<int32_t>(Scatter(seed + static_cast<uint32_t>(i)) % static_cast<uint32_t>(models)) + 1);
  return out;
}

// Writes no header line and no quoting, so the items must be free of commas and quotes.
void WriteLines(const fs::path& file, const std::vector<std::string>& lines) {
  std::ofstream out(file);
  for (const std::string& l : lines) out << l << "\n";
}

// One repetition of every operation, each side in turn.
void RunOnce(const Setup& s, Samples& t) {
  const fs::path work = s.root / "work";
  // Runs one sample of our side. Only `body` is timed: copying, opening in `setup`, and closing
  // the files stay outside. With `copy` false the operation works on the master itself, so its
  // body must only read.
  const auto ours = [&](const std::string& name, bool indexes, bool copy, const std::function<void()>& setup,
                        const std::function<void()>& body) {
    if (!s.Runs(name)) return;
    if (copy) {
      fs::remove_all(work);
      CopyTable(s.master, work, indexes);
      fs::current_path(work);
    } else {
      fs::current_path(s.master);
    }
    core::ErrorNr = 0;
    if (setup) setup();
    const auto start = Clock::now();
    body();
    t.Add(name, MsSince(start));
    // The error check comes after the clock is read, so it adds nothing to the time, and before
    // the files are closed.
    Check(name.c_str());
    table::CloseDatabases();
  };
  // The counterpart for SQLite. `copy` is needed whenever the statements write, and that includes
  // a setup that only creates a helper table, as find does.
  const auto sqlite = [&](const std::string& name, const std::string& db, bool copy, const std::string& setup,
                          const std::string& timed) {
    if (!s.sqlite || !s.Runs(name)) return;
    fs::current_path(s.root);
    std::string file = db;
    if (copy) {
      file = "copy.db";
      fs::copy_file(db, file, fs::copy_options::overwrite_existing);
    }
    t.Add(name, SqliteMs(file, setup, timed));
  };

  // Walk in record order, one field read.
  int64_t sum = 0;
  // The field lengths go into `sum`, which is looked at after the last operation, so the compiler
  // cannot drop the reads.
  ours("walk.ours", false, false, [] { UseModels("QXMODELL", false); }, [&] {
    for (table::GoTop(); !table::dEOF(); table::SKIP(1)) sum += app::ModelRecord.BEZ.len;
  });
  sqlite("walk.sqlite", "plain.db", false, "", "SELECT sum(length(BEZ)) FROM m;\n");
  if (s.Runs("walk.floor")) {
    fs::current_path(s.master);
    const int fd = ::open("QXMODELL.DBF", O_RDONLY);
    std::vector<char> block(64 * 1024);
    const auto start = Clock::now();
    int64_t touched = 0;
    off_t at = 0;
    // Advances by the bytes actually read, so a short read loses nothing, and stops at the end of
    // the file or on an error. One byte is touched every 299 bytes, counted anew in each block:
    // 220 in a full block of 65 536.
    for (ssize_t n; (n = ::pread(fd, block.data(), block.size(), at)) > 0; at += n)
      for (ssize_t i = 0; i < n; i += kRecordLength) touched += block[static_cast<std::size_t>(i)];
    t.Add("walk.floor", MsSince(start));
    ::close(fd);
    // Using the result keeps the loop above from being optimized away.
    if (touched == 42) std::puts("");
  }

  // Append, no flush, into an empty table.
  ours("append.ours", false, true, [] {
    // The copy brings a full table, so its .DBF is replaced by a newly created one. The record is
    // filled once here, and the timed loop then changes only the model number, which keeps the
    // cost of making up rows out of the time.
    fs::remove("QXMODELL.DBF");
    app::CreateModelTable(app::kModelTable);
    UseModels("QXMODELL", false);
    FillModel(app::ModelRecord, 1);
  }, [&] {
    for (int32_t i = 1; i <= s.models; ++i) {
      PutNumber(app::ModelRecord.MODELLNR, static_cast<uint32_t>(i));
      table::Append();
    }
  });
  // The target table is created untimed; the timed insert also reads its rows from m.
  sqlite("append.sqlite", "plain.db", true, "CREATE TABLE m2 AS SELECT * FROM m WHERE 0;\n",
         "INSERT INTO m2 SELECT * FROM m;\n");
  // Least work for an append: one header, then one pwrite per record at its computed offset, with
  // an fsync after each when `sync` is set.
  const auto pwriteFloor = [&](const std::string& name, int32_t count, bool sync) {
    if (!s.Runs(name)) return;
    fs::create_directories(work);
    fs::current_path(work);
    const int fd = ::open("FLOOR.DBF", O_RDWR | O_CREAT | O_TRUNC, 0644);
    std::vector<char> header(kHeaderLength, 0), rec(kRecordLength, ' ');
    const auto start = Clock::now();
    if (::pwrite(fd, header.data(), header.size(), 0) < 0) std::exit(1);
    for (int32_t i = 0; i < count; ++i) {
      // The counter makes the records differ; byte 0 keeps its blank.
      std::memcpy(rec.data() + 1, &i, sizeof i);
      // The cast comes before the multiplication, because from about 7.2 million records on the
      // offset no longer fits in 32 bits.
      if (::pwrite(fd, rec.data(), rec.size(), kHeaderLength + static_cast<off_t>(i) * kRecordLength) < 0) std::exit(1);
      if (sync) ::fsync(fd);
    }
    t.Add(name, MsSince(start));
    ::close(fd);
    fs::remove("FLOOR.DBF");
  };
  pwriteFloor("append.floor", s.models, false);

  // Append with a flush per record.
  ours("flushed.ours", false, true, [] {
    UseModels("QXMODELL", false);
    FillModel(app::ModelRecord, 1);
    // A global switch, set only after the table is open.
    table::FlushAfterWrite = true;
  }, [&] {
    for (int32_t i = 1; i <= kFlushedAppends; ++i) {
      PutNumber(app::ModelRecord.MODELLNR, static_cast<uint32_t>(i));
      table::Append();
    }
  });
  // Must be reset here, or the later operations would flush each write as well.
  table::FlushAfterWrite = false;
  pwriteFloor("flushed.floor", kFlushedAppends, true);

  // FIND by prefix, five indexes open, ordered by model number.
  std::vector<std::string> prefixes;
  // The probes are collected untimed from existing records, so each prefix has at least one match.
  // The table is opened without indexes here because GO needs only the record number.
  if (s.Runs("find.ours")) {
    fs::current_path(s.master);
    UseModels("QXMODELL", false);
    for (int32_t r : Picks(s.models, kProbes, 77)) {
      table::GO(r);
      // Up to six leading digits: 13904226 gives 139042, and a shorter number is used whole.
      prefixes.push_back(core::TrimRight(app::ModelRecord.MODELLNR.str()).substr(0, 6));
    }
    table::CloseDatabases();
    fs::current_path(s.root);
    // The SQLite side imports this file, so it has to exist before its find runs.
    WriteLines("probes.csv", prefixes);
  }
  int32_t found = 0;
  ours("find.ours", true, false, [] { UseModels("QXMODELL", true); }, [&] {
    for (const std::string& p : prefixes) {
      idx::FIND(p);
      found += idx::FoundFlag;
    }
  });
  // For each probe the subquery takes the first model number not below the prefix, one search in
  // the index. Summing the rowids makes SQLite evaluate every probe.
  sqlite("find.sqlite", "indexed.db", true, "CREATE TABLE probes(k TEXT);\n.mode csv\n.import probes.csv probes\n",
         "SELECT sum((SELECT rowid FROM m WHERE MODELLNR >= k ORDER BY MODELLNR LIMIT 1)) FROM probes;\n");

  // Walk in index order, one field read.
  ours("iwalk.ours", true, false, [] {
    UseModels("QXMODELL", true);
    // Order 1 is QXMODEL0, the model number, matching index i1 in the SQLite query.
    idx::SET_ORDER_TO(1);
  }, [&] {
    for (table::GoTop(); !table::dEOF(); table::SKIP(1)) sum += app::ModelRecord.BEZ.len;
  });
  // INDEXED BY forces the walk through i1. BEZ is not part of that index, so SQLite must also
  // fetch each row from the table.
  sqlite("iwalk.sqlite", "indexed.db", false, "",
         "SELECT sum(length(BEZ)) FROM (SELECT BEZ FROM m INDEXED BY i1 ORDER BY MODELLNR);\n");

  // Append with five open indexes: keys in no order, and ascending model numbers.
  for (const bool asc : {false, true}) {
    const std::string name = asc ? "append5asc" : "append5";
    ours(name + ".ours", true, true, [] { UseModels("QXMODELL", true); }, [&] {
      for (int32_t i = 1; i <= kIndexedAppends; ++i) {
        // Produces the rows that Prepare wrote to new.csv or ascending.csv. This happens inside
        // the timed loop, so our time includes filling the records.
        FillModel(app::ModelRecord, static_cast<uint32_t>(s.models + i), asc);
        if (asc) PutNumber(app::ModelRecord.MODELLNR, 1000000000u + static_cast<uint32_t>(i));
        table::Append();
      }
    });
    sqlite(name + ".sqlite", "indexed.db", true, "",
           std::string("INSERT INTO m SELECT * FROM ") + (asc ? "ascending" : "fresh") + ";\n");
  }

  // Replace 10 000 names (the key of index 4), five indexes open.
  const std::vector<int32_t> picks = Picks(s.models, kReplaces, 1234);
  // GO loads the record before its name is changed, so Replace writes the other fields back
  // unchanged. The new name depends only on the record number, so a record picked twice gets the
  // same name again.
  ours("replace.ours", true, true, [] { UseModels("QXMODELL", true); }, [&] {
    for (int32_t r : picks) {
      table::GO(r);
      char name[24];
      std::snprintf(name, sizeof name, "Neu %d", r);
      app::ModelRecord.BEZ = name;
      table::Replace();
    }
  });
  {
    std::vector<std::string> lines;
    for (int32_t r : picks) lines.push_back(std::to_string(r));
    fs::current_path(s.root);
    WriteLines("picks.csv", lines);
  }
  // The rows were imported in record order into an empty table, so a rowid equals our record
  // number and the new names agree on both sides.
  sqlite("replace.sqlite", "indexed.db", true, "CREATE TABLE picks(r INTEGER);\n.mode csv\n.import picks.csv picks\n",
         "UPDATE m SET BEZ = 'Neu ' || rowid WHERE rowid IN (SELECT r FROM picks);\n");

  // Mark every tenth deleted, pack, rebuild the five indexes.
  ours("pack.ours", true, true, [] { UseModels("QXMODELL", true); }, [&] {
    // Marks records 10, 20, 30 and so on, the same ones as rowid % 10 = 0 in the SQLite statement.
    for (int32_t r = 10; r <= s.models; r += 10) {
      table::GO(r);
      table::DeleteRec();
    }
    table::Pack();
  });
  sqlite("pack.sqlite", "indexed.db", true, "", "DELETE FROM m WHERE rowid % 10 = 0;\nVACUUM;\n");
  // Leaves the work folder before it is deleted, so the current directory still exists afterwards.
  fs::current_path(s.root);
  fs::remove_all(work);
  if (sum == 42 && found == 42) std::puts("");
}

// ---- Report -----------------------------------------------------------------------

std::string Ratio(double a, double b) {
  // A dash stands for a side that was not measured, since a missing median is -1. The test on b
  // also prevents a division by zero.
  if (a < 0 || b <= 0) return "–";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", a / b);
  return buf;
}

void Report(const Setup& s, const Samples& t, double peakMiB) {
  // Scales a time to 100 000 models: at 1 000 000 the factor is 0.1, so a walk of 500 ms counts as
  // 50 ms and gives 0.50 against the goal of 100.
  const double per100k = 100000.0 / s.models;
  // Microseconds per step: 100 000 probes in 150 ms are 1.5 µs each, 0.75 of the 2 µs goal. A
  // missing median stays -1, so that Ratio still prints a dash.
  const auto us = [&](const std::string& name, int32_t count) {
    const double ms = t.Median(name);
    return ms < 0 ? -1 : ms * 1000 / count;
  };
  std::printf("\n### %d models\n\n", s.models);
  std::printf("| operation | goal | ours ÷ SQLite | ours ÷ floor | ours ÷ goal |\n| --- | --- | --- | --- | --- |\n");
  std::printf("| walk in record order reading one field | ahead of SQLite, within 3 × the 64 KiB read | %s | %s | |\n",
              Ratio(t.Median("walk.ours"), t.Median("walk.sqlite")).c_str(),
              Ratio(t.Median("walk.ours"), t.Median("walk.floor")).c_str());
  std::printf("| append, flush off | within 1.3 × one pwrite per record | %s | %s | |\n",
              Ratio(t.Median("append.ours"), t.Median("append.sqlite")).c_str(),
              Ratio(t.Median("append.ours"), t.Median("append.floor")).c_str());
  std::printf("| append, one flush per record (%d) | within 1.1 × pwrite + fsync | | %s | |\n", kFlushedAppends,
              Ratio(t.Median("flushed.ours"), t.Median("flushed.floor")).c_str());
  std::printf("| FIND by prefix, five indexes (%d probes) | at most 2 µs a probe | %s | | %s |\n", kProbes,
              Ratio(t.Median("find.ours"), t.Median("find.sqlite")).c_str(),
              Ratio(us("find.ours", kProbes), 2.0).c_str());
  std::printf("| walk in index order reading one field | at most 100 ms per 100 000 | %s | | %s |\n",
              Ratio(t.Median("iwalk.ours"), t.Median("iwalk.sqlite")).c_str(),
              Ratio(t.Median("iwalk.ours") * per100k, 100.0).c_str());
  std::printf("| append with five indexes, keys in no order (%d) | at most 25 µs a record | %s | | %s |\n",
              kIndexedAppends, Ratio(t.Median("append5.ours"), t.Median("append5.sqlite")).c_str(),
              Ratio(us("append5.ours", kIndexedAppends), 25.0).c_str());
  std::printf("| append with five indexes, ascending model numbers (%d) | at most 25 µs a record | %s | | %s |\n",
              kIndexedAppends, Ratio(t.Median("append5asc.ours"), t.Median("append5asc.sqlite")).c_str(),
              Ratio(us("append5asc.ours", kIndexedAppends), 25.0).c_str());
  std::printf("| replace %d keys, five indexes | ahead of SQLite UPDATE | %s | | |\n", kReplaces,
              Ratio(t.Median("replace.ours"), t.Median("replace.sqlite")).c_str());
  std::printf("| mark 10 %% deleted, pack, rebuild five indexes | at most 0.5 × DELETE + VACUUM | %s | | |\n",
              Ratio(t.Median("pack.ours"), t.Median("pack.sqlite")).c_str());
  std::printf("| peak memory of the whole run | at most 32 MiB at 1 000 000 | | | %s |\n",
              Ratio(peakMiB, 32.0).c_str());
  std::fflush(stdout);
}

// An empty string gives an empty list, which Setup::Runs takes as every operation.
std::vector<std::string> SplitList(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string item; std::getline(in, item, ',');) out.push_back(item);
  return out;
}

std::vector<int32_t> ParseList(const std::string& s) {
  std::vector<int32_t> out;
  for (const std::string& item : SplitList(s)) out.push_back(std::atoi(item.c_str()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int32_t> sizes = {100000, 1000000};
  int repeat = 3;
  bool keep = false;
  std::vector<std::string> only;
  // An option that needs a value matches only if another argument follows, so a missing value ends
  // in the usage message with exit code 2. The repeat count is raised to at least 1.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--models" && i + 1 < argc) sizes = ParseList(argv[++i]);
    else if (a == "--repeat" && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
    else if (a == "--keep") keep = true;
    else if (a == "--only" && i + 1 < argc) only = SplitList(argv[++i]);
    else {
      std::fprintf(stderr, "usage: bench_goals [--models 100000,1000000] [--repeat 3] [--keep] [--only walk,find,...]\n");
      return 2;
    }
  }
  // As the catalogue runs after its start-up: headless screen, failures kept
  // in ErrorNr, German country settings.
  plat::StartHeadless();
  // Set before the engines start, so failures are left for Check to report.
  core::HaltOnError = false;
  table::StartTableEngine();
  idx::StartIndexEngine();
  textui::SetCountry(5);
  const bool sqlite = HaveSqlite();
  if (!sqlite) std::fprintf(stderr, "sqlite3 is not installed: its columns stay empty\n");
  for (int32_t models : sizes) {
    Setup s;
    s.models = models;
    s.sqlite = sqlite;
    s.only = only;
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/qxgoals-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return 1;
    s.root = tmpl;
    std::fprintf(stderr, "%d models in %s: preparing\n", models, tmpl);
    Prepare(s);
    // The warm-up run stores its times in `warm`, which is never reported, so only the repetitions
    // count towards the medians.
    Samples t, warm;
    std::fprintf(stderr, "warming up\n");
    RunOnce(s, warm);
    for (int r = 1; r <= repeat; ++r) {
      std::fprintf(stderr, "repetition %d of %d\n", r, repeat);
      RunOnce(s, t);
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, hence the division. It is the peak since the process started,
    // so a later size also carries the peak of earlier ones. The sqlite3 processes are not
    // included.
    Report(s, t, static_cast<double>(usage.ru_maxrss) / 1024.0);
    // Steps out of the scratch folder before it is removed.
    fs::current_path("/tmp");
    if (!keep) fs::remove_all(s.root);
  }
  table::CloseDatabases();
  return 0;
}
