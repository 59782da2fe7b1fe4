// Helpers for the table engine tests: a fixture with the error halt off and
// the engine started, and an independent writer of table file bytes so that
// tests do not depend on CreateDbf to build their input.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/country.h"
#include "core/errors.h"
#include "datetime/dates.h"
#include "table/fieldrecord.h"
#include "table/table.h"
#include "testsupport.h"

namespace tabletest {

class TableTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    core::HaltOnError = false;
  }
};

// The field record of a table with all five field types: name C 12,
// price N 9.2, count N 5, date D, ok L, text M (the interop tables).
struct AllTypesRecord {
  uint8_t deleted;
  table::PString<12> name;
  table::Real48 price;
  table::Int32LE count;
  table::PString<10> date;
  uint8_t ok;
  table::Int32LE text;
};
static_assert(sizeof(AllTypesRecord) == 1 + 13 + 6 + 4 + 11 + 1 + 4);

// Creates a table of the model table's shape (14 "C" fields, 3 "M" fields).
inline void CreateModelShapedTable(const std::string& name) {
  std::vector<table::FieldDesc> fields;
  const int lengths[14] = {10, 10, 10, 22, 22, 22, 22, 22, 22, 22, 22, 22, 20, 20};
  for (int k = 0; k < 14; ++k)
    fields.push_back({"F" + std::to_string(k), 'C', uint8_t(lengths[k]), 0, 0});
  for (int k = 0; k < 3; ++k) fields.push_back({"M" + std::to_string(k), 'M', 10, 0, 0});
  table::WorkArea scratch;
  table::CreateDbf(scratch, name, 17, fields.data());
}

struct Column {
  std::string name;
  char type;
  uint8_t length;
  uint8_t decimals = 0;
};

inline void Le16(std::string& s, std::size_t at, uint32_t v) {
  core::PutU16(s.data() + at, static_cast<uint16_t>(v));
}

// A dBASE III file: header for `fields`, the given records (each the full
// record bytes, deleted flag first), the end mark; header count `count`
// (-1: the number of records).
inline std::string DbfBytes(const std::vector<Column>& fields, const std::vector<std::string>& records,
                            int count = -1, uint8_t version = 0) {
  bool memo = false;
  uint32_t recLen = 1;
  for (const auto& f : fields) {
    recLen += f.length;
    memo = memo || f.type == 'M';
  }
  const uint32_t headerLen = 32 * (static_cast<uint32_t>(fields.size()) + 1) + 1;
  std::string s(headerLen, '\0');
  s[0] = static_cast<char>(version ? version : (memo ? 131 : 3));
  s[1] = 99;
  s[2] = 12;
  s[3] = 31;
  const uint32_t n = count < 0 ? static_cast<uint32_t>(records.size()) : static_cast<uint32_t>(count);
  Le16(s, 4, n & 0xFFFF);
  Le16(s, 6, n >> 16);
  Le16(s, 8, headerLen);
  Le16(s, 10, recLen);
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const std::size_t d = 32 + 32 * k;
    for (std::size_t i = 0; i < fields[k].name.size() && i < 10; ++i) s[d + i] = fields[k].name[i];
    s[d + 11] = fields[k].type;
    s[d + 16] = static_cast<char>(fields[k].length);
    s[d + 17] = static_cast<char>(fields[k].decimals);
  }
  s[headerLen - 1] = 13;
  for (const auto& r : records) s += r;
  s += '\x1A';
  return s;
}

// A new, empty memo file: the header block (next free block 1) and the end mark.
inline std::string EmptyMemoFile() {
  std::string memo(513, '\0');
  memo[0] = 1;
  memo[512] = 26;
  return memo;
}

// Writes table file bytes; a table with memo fields (version 131) gets an
// empty memo file beside it, as a table always has one.
inline void WriteTable(const std::string& file, const std::string& bytes) {
  qxtest::WriteFile(file, bytes);
  if (!bytes.empty() && static_cast<uint8_t>(bytes[0]) == 131)
    qxtest::WriteFile(table::MemoBaseName(file) + ".DBT", EmptyMemoFile());
}

// A table NAME.DBF with one C field of 5 characters; record r holds "R<r>"
// padded; records whose number is in `deleted` carry the "*" flag.
inline void WriteLetters(const std::string& file, int records, const std::vector<int>& deleted = {}) {
  std::vector<std::string> recs;
  for (int r = 1; r <= records; ++r) {
    bool del = false;
    for (int d : deleted) del = del || d == r;
    std::string rec = std::string(del ? "*" : " ") + "R" + std::to_string(r);
    rec.resize(6, ' ');
    recs.push_back(rec);
  }
  qxtest::WriteFile(file, DbfBytes({{"NAME", 'C', 5}}, recs));
}

// The field record of a table of one C field of 5 characters.
struct LettersRecord {
  uint8_t deleted;
  table::PString<5> name;
};
static_assert(sizeof(LettersRecord) == 7);

}  // namespace tabletest
