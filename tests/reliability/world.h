// The catalogue in small, for the fault sweeps and the kill trials: a table
// MODELLE.DBF (NAME C 10, NR N 5, TEXT M) with its memo file and two
// indexes, NAME.IND and NR.IND; the steps that change it (append, replace,
// memo edit, delete, recall, pack, index build), each both on the files and
// on a model of what they must then hold; and a reader that opens the files
// again and tells what they hold and whether the indexes are right.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "table/fieldrecord.h"

namespace reliability {

// One record as the model knows it; names are unique.
struct Entry {
  std::string name;
  int32_t nr = 0;
  bool deleted = false;
  std::string text;  // memo lines joined by "|", "" for none
  bool operator==(const Entry&) const = default;
};
using State = std::vector<Entry>;
std::string Show(const State& state);

enum class Op { Append, Replace, EditText, Delete, Recall, Pack, BuildIndex };
const char* OpName(Op op);

// One change: the operation, the record it works on (1-based; unused for
// Append, Pack and BuildIndex) and the serial that makes its new values.
struct Step {
  Op op = Op::Append;
  int record = 1;
  int serial = 1;
};

// What a step does to the model.
void Apply(State& state, const Step& step);
// A step the model allows, chosen by `rng` (a plain LCG state).
Step ChooseStep(uint32_t& rng, const State& state, int serial);

// Four models, the third marked deleted, every one with a text; and the
// world's files for it, built once by the engine. With `models` below four,
// the first that many of them: the smallest index trees.
State StartState(int models = 4);
using Files = std::map<std::string, std::string>;
const Files& StartFiles(int models = 4);

// Files of the world, name to bytes.
Files SaveFiles();
void RestoreFiles(const Files& files);

// Makes the files for `state` with the engine (every index built). Needs the
// program started and HaltOnError off; closes everything afterwards.
void Build(const State& state);
// Opens the table and both indexes into area 1, every write flushed as in
// the catalogue; ErrorNr as left.
void Open();
// Does the step on the opened world; ErrorNr as the operation left it.
void Perform(const Step& step);

// What the files hold, read back with the engine.
struct Reading {
  bool opened = false;
  State state;
  int indexesRebuilt = 0;  // indexes refused at open and rebuilt
  std::string problem;     // empty when all is right
};
// Opens the files afresh and reads every record and text; opens each index,
// rebuilding one that is refused, and walks it: its keys must be those of
// the table's records in order. Closes everything.
Reading Read();
// The independent reader's view of the table (names and deleted flags) set
// against `state`: empty when they agree or the reader is missing.
std::string CheckWithReader(const State& state);

// `actual` keeps every live record of `before` in order and nothing else but
// records of `before` marked deleted: a pack that completed or not.
bool PackedOrNot(const State& before, const State& actual);

}  // namespace reliability
