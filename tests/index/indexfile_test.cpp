// Index files written byte by byte by the tests: opened on a table, walked in
// their order, refused when damaged, and read through the node cache.
#include <functional>
#include <string>
#include <vector>

#include "textui/textui.h"
#include "indexhelpers.h"

namespace {

using namespace indextest;
using Pairs = std::vector<std::pair<std::string, int32_t>>;

// Records 1..7; the tree of the ascending index puts them in this order:
// ANNA 4, BERT 2, CARL 6, DORA 1, EMIL 7, FINN 5, GUS 3.
const std::vector<std::string> kNames = {"DORA", "BERT", "GUS", "ANNA", "FINN", "CARL", "EMIL"};

// Pads to the five places of the key before converting it and numbers the records from 1. The
// stable sort leaves names with the same converted key in record order.
Pairs Sorted(const std::function<std::string(const std::string&)>& key) {
  Pairs p;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    std::string name = kNames[i];
    name.resize(5, ' ');
    p.emplace_back(key(name), static_cast<int32_t>(i + 1));
  }
  std::stable_sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return p;
}

// The vector comes in by value, so the caller's list keeps its order.
std::vector<int32_t> Reversed(std::vector<int32_t> v) {
  std::reverse(v.begin(), v.end());
  return v;
}

class IndexFileTest : public IndexTest {};

TEST_F(IndexFileTest, ShouldMoveInTheOrderOfAHandBuiltTree) {
  struct Case {
    const char* option;
    int keyLength;
    std::function<std::string(const std::string&)> key;
    std::vector<int32_t> order;
    std::string find;
    int32_t found;
  };
  // FIND takes less than a whole key: "C" reaches CARL, record 6. Under the soundex index "Karl"
  // reaches the same record, because the code is compared and not the spelling.
  const Case cases[] = {
      {"", 5, [](const std::string& s) { return s; }, {4, 2, 6, 1, 7, 5, 3}, "C", 6},
      {" DESCENDING", 5, idx::ComplementKey, {3, 5, 7, 1, 6, 2, 4}, "E", 7},
      {" SOUNDEX", 4, idx::SoundexCode, {5, 2, 3, 6, 1, 4, 7}, "Karl", 6},
  };
  WriteNames(kNames);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // The file comes from the test helper and not from Index_On, so reading is tested apart from
    // building.
    qxtest::WriteFile("I.IND", BalancedIndex(c.keyLength, Sorted(c.key)));
    table::USE("N", nullptr, 0);
    idx::Set_Index_To(1, std::string("I") + c.option, Field1);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    EXPECT_EQ(table::RecNo(), c.order.front()) << "opening slot 1 moves to the first key";
    EXPECT_EQ(Forward(), c.order);
    EXPECT_EQ(Backward(), Reversed(c.order));
    // Backward has left the index somewhere else, so GO must look up the node of its record before
    // SKIP can follow the tree. In the ascending case GO(6) stands on CARL and the next record is
    // 1, DORA; by record number it would be 7.
    table::GO(c.order[2]);
    table::SKIP(1);
    EXPECT_EQ(table::RecNo(), c.order[3]) << "GO finds the record's node";
    idx::FIND(c.find);
    EXPECT_TRUE(idx::FoundFlag);
    EXPECT_EQ(table::RecNo(), c.found);
    table::USE("", nullptr, 0);
  }
}

TEST_F(IndexFileTest, AnEmptyIndexOpensOnAnEmptyTable) {
  WriteNames({});
  qxtest::WriteFile("I.IND", BalancedIndex(5, {}));
  table::USE("N", nullptr, 0);
  idx::Set_Index_To(1, "I", Field1);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  const idx::IndexDescriptor& d = *idx::SlotDescriptor(1);
  // An index without keys still has a current node, number 1 with record 0, which stands for no
  // record. The table is at its beginning and its end at once, and neither GoTop nor FIND makes an
  // error of it.
  EXPECT_EQ(d.CurrentNode->SelfNode, 1);
  EXPECT_EQ(d.CurrentNode->RecNo, 0);
  EXPECT_TRUE(table::dEOF());
  EXPECT_TRUE(table::dBOF());
  table::GoTop();
  idx::FIND("A");
  EXPECT_EQ(core::ErrorNr, 0);
  EXPECT_FALSE(idx::FoundFlag);
  EXPECT_EQ(table::RecNo(), 0);
}

// Key functions for the next test: this one gives an empty key for any record, Wide gives the
// whole first field.
std::string Nothing() { return {}; }
std::string Wide() { return table::FieldText(1); }

TEST_F(IndexFileTest, KeysOfLengthZeroAndHundredGiveRecordsOf21And121Bytes) {
  // Length 0: every key is equal, so the tree is a chain in record order.
  WriteNames({"A", "B", "C"});
  qxtest::WriteFile("I.IND", BalancedIndex(0, {{"", 1}, {"", 2}, {"", 3}}));
  table::USE("N", nullptr, 0);
  idx::Set_Index_To(1, "I", Nothing);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(Forward(), (std::vector<int32_t>{1, 2, 3}));
  table::GO(2);
  table::SKIP(1);
  EXPECT_EQ(table::RecNo(), 3);
  // A node has 21 bytes ahead of its key, and the header takes the room of one node. With no key
  // bytes, the header and three nodes make 84.
  EXPECT_EQ(qxtest::ReadFile("I.IND").size(), 4u * 21);
  table::USE("", nullptr, 0);

  // a and z agree in their first 99 bytes, so the hundredth decides their order and a comparison
  // that stops short would fail. b has 99 characters and is filled up in the table, hence the
  // extra blank in its index key.
  const std::string a(100, 'a'), b(99, 'b'), z = std::string(99, 'a') + "b";
  WriteTable("W.DBF", {100}, {{b}, {a}, {z}});
  qxtest::WriteFile("W.IND", BalancedIndex(100, {{a, 2}, {z, 3}, {b + " ", 1}}));
  table::USE("W", nullptr, 0);
  idx::Set_Index_To(1, "W", Wide);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(Forward(), (std::vector<int32_t>{2, 3, 1}));
  EXPECT_EQ(idx::SlotDescriptor(1)->NodeSize, 121);
}

// The ascending tree of kNames, node by node:
//   1 DORA(1) low 2 high 3;  2 BERT(2) low 4 high 5;  3 FINN(5) low 6 high 7;
//   4 ANNA(4); 5 CARL(6); 6 EMIL(7); 7 GUS(3).  R = 26.
std::string Ascending() { return BalancedIndex(5, Sorted([](const std::string& s) { return s; })); }
// The 21 bytes ahead of the key plus 5 for the key itself.
constexpr std::size_t R = 26;
// The header fills place 0, so node n begins at n * 26. Node 2 begins at 52, and its low link, 12
// bytes further on, at 64.
std::size_t Node(int n) { return R * static_cast<std::size_t>(n); }

// One way to spoil a good file. harm changes the bytes in place, and error is the number the index
// code must then report.
struct Damage {
  const char* name;
  std::function<void(std::string&)> harm;
  uint16_t error;
  std::string text;  // the message begins with it (before the file name)
};

// Opening follows the low links from the root to the first key, through nodes 1, 2 and 4, so
// damage there is met at once. In a node the record number is at +0, the own number at +4, high at
// +8, low at +12, the parent at +16, the key length at +20 and the key from +21. In the header,
// byte 1 belongs to the version, byte 10 is the key length, and the record count begins at 13.
std::vector<Damage> DamageCases() {
  return {
      {"wrong version", [](std::string& s) { s[1] = 'U'; }, 223, "Inkorrekte Indexversion: "},
      {"record count", [](std::string& s) { PutLong(s, 13, 6); }, 222, "Beschädigte Indexdatei. \r\n"_cp},
      {"no parent below the root", [](std::string& s) { PutLong(s, Node(2) + 16, 0); }, 254,
       "Beschädigte Indexdatei: Knoten 2 hat keinen Vorgänger. "_cp},
      {"link past the end", [](std::string& s) { PutLong(s, Node(2) + 12, 99); }, 100,
       "Fehler beim Lesen der Indexdatei: "},
      {"own number", [](std::string& s) { PutLong(s, Node(4) + 4, 5); }, 254,
       "Beschädigte Indexdatei: Knoten 4 trägt die Nummer 5. "_cp},
      {"circle", [](std::string& s) { PutLong(s, Node(4) + 12, 2); }, 254,
       "Beschädigte Indexdatei: Knoten 2 passt nicht unter Knoten 4. "_cp},
      {"key length byte", [](std::string& s) { s[Node(2) + 20] = 7; }, 254,
       "Beschädigte Indexdatei: Knoten 2 hat die Schlüssellänge 7. "_cp},
      {"key length above 100", [](std::string& s) { s[10] = static_cast<char>(150); }, 254,
       "Beschädigte Indexdatei: Schlüssellänge 150. "_cp},
      {"record beyond the table", [](std::string& s) { PutLong(s, Node(4), 9); }, 254,
       "Beschädigte Indexdatei: Knoten 4 nennt den Datensatz 9. "_cp},
      {"shorter than its header", [](std::string& s) { s.resize(10); }, 100, "Fehler beim Lesen der Indexdatei: "},
      {"empty file", [](std::string& s) { s.clear(); }, 100, "Fehler beim Lesen der Indexdatei: "},
  };
}

TEST_F(IndexFileTest, DamagedFilesAreRefusedAndNothingStaysOpen) {
  WriteNames(kNames);
  table::USE("N", nullptr, 0);
  // Counted with the table already open, so this is the level that each refused index must return
  // to. The table stays open throughout the loop, and a descriptor lost in one case would still
  // show in the next.
  const int descriptors = OpenDescriptors();
  // The circle case links node 4 down to node 2. Opening follows the link, sees that node 2 names
  // node 1 as its parent and not node 4, and stops instead of going round.
  for (const Damage& c : DamageCases()) {
    SCOPED_TRACE(c.name);
    std::string bytes = Ascending();
    c.harm(bytes);
    qxtest::WriteFile("I.IND", bytes);
    idx::Set_Index_To(1, "I", Field1);
    EXPECT_EQ(core::ErrorNr, c.error) << core::ErrorText;
    EXPECT_EQ(core::ErrorText.substr(0, c.text.size()), c.text);
    EXPECT_NE(core::ErrorText.find(plat::FullPath("I.IND")), std::string::npos) << core::ErrorText;
    // A refusal has to undo the whole opening: no order is selected and both node buffers are
    // gone.
    EXPECT_EQ(idx::CurrentOrder(), 0);
    EXPECT_EQ(idx::CurrentIndexes().NodeCache, nullptr);
    EXPECT_EQ(idx::CurrentIndexes().ScratchNode, nullptr);
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
  // The count text names both files.
  std::string bytes = Ascending();
  // Six in the header against the seven records of the table.
  PutLong(bytes, 13, 6);
  qxtest::WriteFile("I.IND", bytes);
  idx::Set_Index_To(1, "I", Field1);
  EXPECT_EQ(core::ErrorText, "Beschädigte Indexdatei. \r\nUnstimmigkeit beim Datensatz-Zählen zwischen "_cp +
                           plat::FullPath("I.IND") + " und " + table::CurrentDbf());
}

TEST_F(IndexFileTest, DamageMetWhileLeafingEndsTheWalkWithAnError) {
  // Nodes 1, 2 and 4 stay whole here, so opening succeeds and the damage waits in nodes 3, 5, 6
  // and 7. With node 6 linked up to 3, the way forward leads past records 4, 2, 6, 1 and 7 to node
  // 3, whose parent is 1 and not 6. "AAAAA" in node 7 hangs on the high side of FINN but is lower.
  // The texts are empty because this test checks the number alone.
  const Damage cases[] = {
      {"own number", [](std::string& s) { PutLong(s, Node(7) + 4, 3); }, 254, ""},
      {"link up into a circle", [](std::string& s) { PutLong(s, Node(6) + 8, 3); }, 254, ""},
      {"key out of order", [](std::string& s) { s.replace(Node(7) + 21, 5, "AAAAA"); }, 254, ""},
      {"parent that does not link back", [](std::string& s) { PutLong(s, Node(5) + 16, 3); }, 254, ""},
      {"link past the end", [](std::string& s) { PutLong(s, Node(3) + 8, 40); }, 100, ""},
  };
  WriteNames(kNames);
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = Ascending();
    c.harm(bytes);
    qxtest::WriteFile("I.IND", bytes);
    table::USE("N", nullptr, 0);
    idx::Set_Index_To(1, "I", Field1);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    // The limit of 50 ends the walk even if a circle goes unnoticed. Fewer than seven records show
    // that it stopped at the damage.
    const std::vector<int32_t> forward = Forward(50);
    EXPECT_EQ(core::ErrorNr, c.error) << core::ErrorText;
    EXPECT_LT(forward.size(), 7u);
    // The same damage is met from the other end: a spoilt node 7 holds the last key, so here it
    // comes first.
    const std::vector<int32_t> backward = Backward(50);
    EXPECT_EQ(core::ErrorNr, c.error) << core::ErrorText;
    EXPECT_LT(backward.size(), 7u);
    table::USE("", nullptr, 0);
  }
}

// Records 1..300 named by number; the tree has 300 nodes.
void WriteNumbered(const std::string& index) {
  std::vector<std::string> names;
  Pairs sorted;
  for (int i = 1; i <= 300; ++i) {
    // Nothing sorts these pairs, so the numbers set in five places have to compare as bytes in the
    // order of their values, and a change of format here could spoil the tree.
    const std::string name = textui::IntStr(i, 5);
    names.push_back(name);
    sorted.emplace_back(name, i);
  }
  WriteNames(names);
  qxtest::WriteFile(index, BalancedIndex(5, sorted));
}

uint64_t ReadsToLoad(int order, int32_t node) {
  return CallsDuring(plat::FileOp::Read, [&] {
    // Guarded answers false when LoadNode fails and leaves the number and text in core. Without
    // this check a failed load could pass for a cheap one.
    EXPECT_TRUE(idx::Guarded([&] { idx::LoadNode(order, node); })) << core::ErrorText;
  });
}

TEST_F(IndexFileTest, TheControllingIndexReadsNodesUpTo256OnceThroughItsCache) {
  WriteNumbered("A.IND");
  // The copy has the same node numbers as A. A cache still filled from A would answer for node 3
  // of B, and the missing read would be the one sign of it.
  qxtest::WriteFile("B.IND", qxtest::ReadFile("A.IND"));
  table::USE("N", nullptr, 0);
  idx::Set_Index_To(1, "A", Field1);
  idx::Set_Index_To(2, "B", Field1);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(ReadsToLoad(1, 3), 1u);
  EXPECT_EQ(ReadsToLoad(1, 3), 0u);
  EXPECT_EQ(ReadsToLoad(1, 256), 1u);
  EXPECT_EQ(ReadsToLoad(1, 256), 0u);
  // Node 257 lies just past the range of the cache, so the second load costs a read like the
  // first.
  EXPECT_EQ(ReadsToLoad(1, 257), 1u);
  EXPECT_EQ(ReadsToLoad(1, 257), 1u);
  EXPECT_EQ(ReadsToLoad(2, 3), 1u) << "other slots have no cache";
  EXPECT_EQ(ReadsToLoad(2, 3), 1u);
  // This brings B into slot 1. The cache has to be emptied with the change, so node 3 costs one
  // read again and then none.
  idx::SET_ORDER_TO(2);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(ReadsToLoad(1, 3), 1u) << "the cache held the other index's nodes";
  EXPECT_EQ(ReadsToLoad(1, 3), 0u);

  idx::CloseAllIndexes(table::CurrentArea);
  idx::Set_Index_To(1, "A NOCACHE", Field1);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(idx::CurrentIndexes().NodeCache, nullptr);
  EXPECT_EQ(ReadsToLoad(1, 3), 1u);
  EXPECT_EQ(ReadsToLoad(1, 3), 1u);
}

TEST_F(IndexFileTest, EveryNodeWriteRewritesTheHeaderAtClose) {
  WriteNames(kNames);
  std::string bytes = Ascending();
  bytes[17] = 'x';  // reserved bytes are not read, and written as zero
  qxtest::WriteFile("I.IND", bytes);
  table::USE("N", nullptr, 0);
  idx::Set_Index_To(1, "I", Field1);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  // A rewritten header would turn the x into zero, so its survival shows that opening and closing
  // alone write nothing.
  table::USE("", nullptr, 0);
  EXPECT_EQ(qxtest::ReadFile("I.IND"), bytes) << "nothing changed, nothing written";

  table::USE("N", nullptr, 0);
  idx::Set_Index_To(1, "I", Field1);
  ASSERT_TRUE(idx::Guarded([] {
    // Node 4 is loaded and written back unchanged, so whatever differs in the file afterwards
    // comes from the header.
    idx::LoadNode(1, 4);
    idx::WriteCurrentNode(1);
  }));
  // The count on disk is -1 until the close puts the real one back. It can match no table, so a
  // file left in this state is refused like one with a wrong count.
  EXPECT_EQ(GetLong(qxtest::ReadFile("I.IND"), 13), -1) << "open with unsaved changes";
  table::USE("", nullptr, 0);
  bytes[17] = 0;
  EXPECT_EQ(qxtest::ReadFile("I.IND"), bytes);
}

}  // namespace

namespace {

using namespace indextest;

TEST_F(IndexFileTest, NodeAndOpenFailuresNameTheFile) {
  struct Case {
    const char* name;
    std::function<void()> act;
    uint16_t error;
    std::string text;  // then the file name
  };
  const std::string file = plat::FullPath("I.IND");
  const std::string missing = plat::FullPath("MISSING.IND") + " zu öffnen"_cp;
  // A fault counts calls from the moment it is set. In the write cases LoadNode comes first, so
  // its own seek is not counted and call 2 falls on the node. Three bytes written with error code
  // 0 make a short write, which is reported as 101.
  const Case cases[] = {
      {"missing file", [] { idx::Set_Index_To(1, "MISSING", Field1); }, 2, "Unfähig die Indexdatei: "_cp},
      {"node 0", [] { idx::LoadNode(1, 0); }, 254, "Ungültige Knotennummer (0) im DBF Arbeitsbereich 1, Order 1 "_cp},
      {"read", [] {
         plat::InjectFault(plat::FileOp::Read, 1, 5);
         idx::LoadNode(1, 3);
       }, 5, "Fehler beim Lesen der Indexdatei: "},
      {"position for a write", [] {
         idx::LoadNode(1, 3);
         plat::InjectFault(plat::FileOp::Seek, 2, 6);  // the node's, after the header's
         idx::WriteCurrentNode(1);
       }, 6, "Fehler beim Lesen der Indexdatei: "},
      {"write", [] {
         idx::LoadNode(1, 3);
         plat::InjectFault(plat::FileOp::Write, 2, 0, 3);  // the node, after the header
         idx::WriteCurrentNode(1);
       }, 101, "Fehler beim Schreiben der Indexdatei: "},
      {"commit", [] {
         // With this set, WriteCurrentNode commits the file too, which gives the fault a call to
         // hit.
         idx::ImmediateFlush = true;
         idx::LoadNode(1, 3);
         plat::InjectFault(plat::FileOp::Commit, 1, 5);
         idx::WriteCurrentNode(1);
       }, 5, "Ausschreibung(flush) unmöglich für die Datei  [Index4.FlushFile]"_cp},
  };
  WriteNames(kNames);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, because a failed write can leave the header or the node half
    // done.
    qxtest::WriteFile("I.IND", Ascending());
    table::USE("N", nullptr, 0);
    idx::Set_Index_To(1, "I NOCACHE", Field1);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    // The result is not used, since a failure is what each case wants; the checks below read core
    // instead.
    idx::Guarded(c.act);
    // The fault and the flush setting must be gone before USE closes the index, which may write
    // the header, and before the next case begins.
    plat::ClearFaults();
    idx::ImmediateFlush = false;
    EXPECT_EQ(core::ErrorNr, c.error) << core::ErrorText;
    EXPECT_EQ(core::ErrorText.substr(0, c.text.size()), c.text);
    // A text that ends in a blank is followed by the file name. The commit text is whole without
    // one and skips this check. Number 2 belongs to the missing file, whose message names another
    // path and adds words after it.
    if (c.text.back() == ' ') {
      EXPECT_EQ(core::ErrorText.substr(c.text.size()), c.error == 2 ? missing : file);
    }
    table::USE("", nullptr, 0);
  }
}

}  // namespace
