// Helpers for the index engine tests: a fixture with both engines started,
// small tables of names, an independent writer of index file bytes (with a
// balanced layout computed the plain recursive way), and an independent
// checker that walks an index file and reports its keys in order.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/bytes.h"
#include "core/country.h"
#include "core/errors.h"
#include "index/engine.h"
#include "index/index.h"
#include "platform/files.h"
#include "platform/system.h"
#include "table/table.h"
#include "table/tablehelpers.h"
#include "testsupport.h"

namespace indextest {

class IndexTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    core::HaltOnError = false;
  }
  void TearDown() override {
    table::CloseDatabases();
    TempDirTest::TearDown();
  }
};

// A table with fields of the given widths, one record per row of texts.
inline void WriteTable(const std::string& file, const std::vector<int>& widths,
                       const std::vector<std::vector<std::string>>& rows,
                       const std::set<int>& deleted = {}) {
  std::vector<tabletest::Column> columns;
  for (std::size_t i = 0; i < widths.size(); ++i)
    columns.push_back({"F" + std::to_string(i + 1), 'C', static_cast<uint8_t>(widths[i])});
  std::vector<std::string> records;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::string rec = deleted.count(static_cast<int>(r + 1)) ? "*" : " ";
    for (std::size_t i = 0; i < widths.size(); ++i) {
      std::string text = i < rows[r].size() ? rows[r][i] : "";
      text.resize(static_cast<std::size_t>(widths[i]), ' ');
      rec += text;
    }
    records.push_back(rec);
  }
  qxtest::WriteFile(file, tabletest::DbfBytes(columns, records));
}

// A table N.DBF of one field of `width` characters holding `names`.
inline void WriteNames(const std::vector<std::string>& names, int width = 5,
                       const std::set<int>& deleted = {}) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& n : names) rows.push_back({n});
  WriteTable("N.DBF", {width}, rows, deleted);
}

// Key routines over the fields of the current record.
inline std::string Field1() { return table::FieldText(1); }
inline std::string Field2() { return table::FieldText(2); }

// ---- Index file bytes -----------------------------------------------------------

struct NodeSpec {
  int32_t recNo = 0, self = 0, high = 0, low = 0, parent = 0;
  std::string key;
  int keyLengthByte = -1;  // -1: the file's key length
};

inline void PutLong(std::string& s, std::size_t at, int32_t v) { core::PutU32(&s[at], static_cast<uint32_t>(v)); }
inline int32_t GetLong(const std::string& s, std::size_t at) { return static_cast<int32_t>(core::GetU32(&s[at])); }

// Header and nodes, node k at record k (nodes[k - 1]).
inline std::string IndexBytes(int keyLength, int32_t first, int32_t last, int32_t count,
                              const std::vector<NodeSpec>& nodes) {
  const std::size_t R = static_cast<std::size_t>(keyLength) + 21;
  std::string s(R * (nodes.size() + 1), '\0');
  s[0] = '1';
  s[1] = 'T';
  PutLong(s, 2, first);
  PutLong(s, 6, last);
  s[10] = static_cast<char>(keyLength);
  PutLong(s, 13, count);
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const NodeSpec& n = nodes[k];
    const std::size_t at = R * (k + 1);
    PutLong(s, at, n.recNo);
    PutLong(s, at + 4, n.self);
    PutLong(s, at + 8, n.high);
    PutLong(s, at + 12, n.low);
    PutLong(s, at + 16, n.parent);
    s[at + 20] = static_cast<char>(n.keyLengthByte < 0 ? keyLength : n.keyLengthByte);
    for (std::size_t i = 0; i < n.key.size() && i < static_cast<std::size_t>(keyLength); ++i)
      s[at + 21 + i] = n.key[i];
  }
  return s;
}

// The balanced layout of sorted (key, record) pairs: the middle of each
// range (moved down to the first of its run of equal keys) is the node, its
// children get the next two numbers when it is placed, low range first.
inline std::vector<NodeSpec> BalancedNodes(const std::vector<std::pair<std::string, int32_t>>& sorted) {
  std::vector<NodeSpec> nodes(sorted.size());
  int32_t counter = 1;
  std::function<void(int, int, int32_t, int32_t)> place = [&](int first, int last, int32_t node,
                                                              int32_t parent) {
    if (first > last) return;
    int mid = (first + last) / 2;
    while (mid > first && sorted[mid - 2].first == sorted[mid - 1].first) --mid;
    NodeSpec& n = nodes[static_cast<std::size_t>(node - 1)];
    n.recNo = sorted[static_cast<std::size_t>(mid - 1)].second;
    n.key = sorted[static_cast<std::size_t>(mid - 1)].first;
    n.self = node;
    n.parent = parent;
    n.low = mid - 1 >= first ? ++counter : 0;
    n.high = mid + 1 <= last ? ++counter : 0;
    const int32_t low = n.low, high = n.high;
    place(first, mid - 1, low, node);
    place(mid + 1, last, high, node);
  };
  place(1, static_cast<int>(sorted.size()), 1, 0);
  return nodes;
}

// A whole index file for (key, record) pairs in key order.
inline std::string BalancedIndex(int keyLength, const std::vector<std::pair<std::string, int32_t>>& sorted,
                                 int32_t count = -1) {
  if (sorted.empty()) {
    NodeSpec empty;
    empty.self = 1;
    return IndexBytes(keyLength, 0, 0, count < 0 ? 0 : count, {empty});
  }
  return IndexBytes(keyLength, sorted.front().second, sorted.back().second,
                    count < 0 ? static_cast<int32_t>(sorted.size()) : count, BalancedNodes(sorted));
}

// ---- Reading an index file back ----------------------------------------------------

struct WalkedIndex {
  int keyLength = 0;
  int32_t first = 0, last = 0, count = 0;
  std::vector<std::pair<std::string, int32_t>> order;  // keys and records in key order
  int32_t nodes = 0;                                   // nodes the file holds
  std::string problem;                                 // empty for a valid tree
};

// Walks the tree from node 1 and checks every link: own numbers, key
// lengths, parents, low keys below and high keys at or above each node, no
// node met twice, first and last record of the header.
inline WalkedIndex WalkIndexFile(const std::string& path) {
  WalkedIndex w;
  const std::string s = qxtest::ReadFile(path);
  if (s.size() < 21 || s[0] != '1' || s[1] != 'T') {
    w.problem = "no index header";
    return w;
  }
  w.keyLength = static_cast<uint8_t>(s[10]);
  const std::size_t R = static_cast<std::size_t>(w.keyLength) + 21;
  w.first = GetLong(s, 2);
  w.last = GetLong(s, 6);
  w.count = GetLong(s, 13);
  w.nodes = static_cast<int32_t>(s.size() / R) - 1;
  auto fail = [&](const std::string& what) {
    if (w.problem.empty()) w.problem = what;
  };
  std::set<int32_t> seen;
  // Explicit stack: (node, parent, low bound or none, high bound or none, expanded).
  struct Item {
    int32_t node, parent;
    std::string lo, hi;
    bool hasLo, hasHi, expanded;
    std::string key;
    int32_t recNo;
  };
  if (w.nodes < 1) {
    fail("no node 1");
    return w;
  }
  const int32_t root = GetLong(s, R);
  std::vector<Item> stack{{1, 0, "", "", false, false, false, "", 0}};
  if (root == 0) {  // an empty index: node 1 without a record
    if (GetLong(s, R + 8) || GetLong(s, R + 12) || GetLong(s, R + 16)) fail("empty root with links");
    if (w.first || w.last) fail("empty index with first/last");
    return w;
  }
  while (!stack.empty() && w.problem.empty()) {
    Item& it = stack.back();
    if (it.expanded) {
      w.order.emplace_back(it.key, it.recNo);
      const int32_t at = it.node;
      const std::size_t base = R * static_cast<std::size_t>(at);
      const int32_t high = GetLong(s, base + 8);
      const std::string key = it.key;
      const std::string hi = it.hi;
      const bool hasHi = it.hasHi;
      stack.pop_back();
      if (high) stack.push_back({high, at, key, hi, true, hasHi, false, "", 0});
      continue;
    }
    if (it.node < 1 || it.node > w.nodes) {
      fail("link to node " + std::to_string(it.node));
      break;
    }
    if (!seen.insert(it.node).second) {
      fail("node " + std::to_string(it.node) + " met twice");
      break;
    }
    const std::size_t base = R * static_cast<std::size_t>(it.node);
    if (GetLong(s, base + 4) != it.node) fail("node " + std::to_string(it.node) + " has a wrong own number");
    if (GetLong(s, base + 16) != it.parent) fail("node " + std::to_string(it.node) + " has a wrong parent");
    if (static_cast<uint8_t>(s[base + 20]) != w.keyLength) fail("wrong key length byte");
    it.key = s.substr(base + 21, static_cast<std::size_t>(w.keyLength));
    it.recNo = GetLong(s, base);
    if (it.hasLo && !(it.lo <= it.key)) fail("key below its low bound at node " + std::to_string(it.node));
    if (it.hasHi && !(it.key < it.hi)) fail("key not below its high bound at node " + std::to_string(it.node));
    it.expanded = true;
    const int32_t low = GetLong(s, base + 12);
    if (low) {
      const Item child{low, it.node, it.lo, it.key, it.hasLo, true, false, "", 0};
      stack.push_back(child);
    }
  }
  if (w.problem.empty() && !w.order.empty()) {
    if (w.order.front().second != w.first) fail("header first record");
    if (w.order.back().second != w.last) fail("header last record");
  }
  return w;
}

// In-order record numbers of a walked index.
inline std::vector<int32_t> Records(const WalkedIndex& w) {
  std::vector<int32_t> r;
  for (const auto& e : w.order) r.push_back(e.second);
  return r;
}

// Calls of a file operation while `body` runs.
inline uint64_t CallsDuring(plat::FileOp op, const std::function<void()>& body) {
  const uint64_t before = plat::CallCount(op);
  body();
  return plat::CallCount(op) - before;
}

// Open file descriptors of this process.
inline int OpenDescriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d) != nullptr) ++n;
    ::closedir(d);
  }
  return n;
}

// The records met by GoTop and SKIP(1) until the end (at most `limit`).
inline std::vector<int32_t> Forward(int limit = 100000) {
  std::vector<int32_t> r;
  table::GoTop();
  while (core::ErrorNr == 0 && !table::dEOF() && static_cast<int>(r.size()) < limit) {
    r.push_back(table::RecNo());
    table::SKIP(1);
  }
  return r;
}

// The records met by GoBottom and SKIP(-1) until the beginning.
inline std::vector<int32_t> Backward(int limit = 100000) {
  std::vector<int32_t> r;
  table::GoBottom();
  while (core::ErrorNr == 0 && !table::dEOF() && static_cast<int>(r.size()) < limit) {
    r.push_back(table::RecNo());
    table::SKIP(-1);
    if (table::dBOF()) break;
  }
  return r;
}

}  // namespace indextest
