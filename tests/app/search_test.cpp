// The filter command, called as the options and print menus call it: which
// models leafing sees afterwards, and what the command left in force.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model.h"
#include "app/modelindex.h"
#include "app/search.h"
#include "app/start.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "table/table.h"
#include "testsupport.h"
#include "textui/textui.h"

namespace {

using plat::headless::Type;

class FilterTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    app::CreateModelTable(app::kModelTable);
    table::USE("QXMODELL", &app::ModelRecord, sizeof app::ModelRecord);
    const char* const models[][2] = {
        {"AB-1", "Lok"}, {"ab-2", "Straßenbahn"}, {"XAB", "Walze"}, {"Abc", "Tender"}, {"CD", "STRASSENWALZE"}};
    for (const auto& m : models) {
      table::ClearRecord();
      app::ModelRecord.KENNUNG = plat::Utf8ToCp437(m[0]);
      app::ModelRecord.BEZ = plat::Utf8ToCp437(m[1]);
      table::Append();
    }
    table::USE("", nullptr, 0);
    app::StartApplication();
  }

  // The identifiers leafing shows, from the first on.
  static std::vector<std::string> Visible() {
    std::vector<std::string> seen;
    for (table::GoTop(); !table::dEOF(); table::SKIP(1))
      seen.push_back(textui::RTrim(app::ModelRecord.KENNUNG.str()));
    return seen;
  }
};

TEST_F(FilterTest, AFilterLeavesOnlyTheModelsWhoseFieldOfTheOrderBeginsWithTheValue) {
  using Outcome = app::FilterOutcome;
  struct Case {
    int order;
    std::string keys;  // typed into the filter input (UTF-8)
    Outcome outcome;
    std::vector<std::string> visible;
  };
  const std::vector<std::string> all = {"AB-1", "ab-2", "Abc", "CD", "XAB"};  // by identifier
  const Case cases[] = {
      {2, "ab\r", Outcome::Set, {"AB-1", "ab-2", "Abc"}},  // any case; in the order of the identifiers
      {4, "straß\r", Outcome::Set, {"ab-2", "CD"}},        // ß and SS alike
      {2, " \r", Outcome::Removed, all},                    // emptied input (the last value stood in it)
      {2, "ab\x1b", Outcome::Removed, all},                 // cancelled
      {2, "zz\r ", Outcome::NoMatch, all},                  // the message, then a key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    app::ModelOrder = c.order;
    app::SelectOrder(c.order);
    Type(plat::Utf8ToCp437(c.keys));
    EXPECT_EQ(app::FilterSearch(), c.outcome);
    if (c.outcome == Outcome::Set) {
      EXPECT_EQ(textui::RTrim(app::ModelRecord.KENNUNG.str()), c.visible.front()) << "on the first that passes";
    }
    EXPECT_EQ(Visible(), c.visible);
    table::Set_Filter_To(nullptr);
  }
  EXPECT_EQ(plat::headless::PendingKeys(), 0u);
}

TEST_F(FilterTest, TheValueIsOfferedAgainAndFollowsTheOrder) {
  app::ModelOrder = 2;
  app::SelectOrder(2);
  Type("ab\r");
  ASSERT_EQ(app::FilterSearch(), app::FilterOutcome::Set);
  EXPECT_EQ(app::FilterValue.str(), "AB");
  app::ModelOrder = 4;  // as a later choice of the order leaves it
  app::SelectOrder(4);
  EXPECT_EQ(Visible(), std::vector<std::string>{}) << "no name begins with AB";
  app::ModelOrder = 2;
  app::SelectOrder(2);
  Type("\r");  // the old value stands in the field: Enter keeps it
  EXPECT_EQ(app::FilterSearch(), app::FilterOutcome::Set);
  EXPECT_EQ(Visible(), (std::vector<std::string>{"AB-1", "ab-2", "Abc"}));
}

}  // namespace
