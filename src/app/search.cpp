#include "app/search.h"

#include <string>

#include "app/freetexts.h"
#include "app/model.h"
#include "app/modelindex.h"
#include "app/recordform.h"
#include "forms/gets.h"
#include "forms/pictures.h"
#include "forms/readgets.h"
#include "index/index.h"
#include "platform/cp437.h"
#include "screen/library.h"
#include "screen/menus.h"
#include "screen/messages.h"
#include "screen/windows.h"
#include "table/search.h"
#include "table/table.h"
#include "textui/textui.h"

namespace app {

table::PString<255> SearchTerm;
table::PString<33> FilterValue;
int32_t LastHit = 0;

namespace {

constexpr int kGlobalSearchChoice = 6;
constexpr char kAnyKey[] = "";

bool InputCancelled() { return forms::SGResult >= 1; }

// Declares the input of row 25: upper case, cleared by the first key typed.
template <std::size_t N>
void AskOnRow25(const std::string& prompt, table::PString<N>& variable, int width, int decimals) {
  forms::SayGet(1, 25, prompt, &variable, forms::GetType::Text, static_cast<uint8_t>(width),
                static_cast<uint8_t>(decimals));
  forms::PICTURE("@!");
  forms::SetClearOnType();
}

bool HasNoModels() {
  if (table::RecCount() != 0) return false;
  EmptyTableMessage();
  return true;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The field of ModelRecord that the order sorts by.
std::string OrderField(int order) {
  switch (order) {
    case 1: return ModelRecord.MODELLNR.str();
    case 2: return ModelRecord.KENNUNG.str();
    case 3: return ModelRecord.ARCHIVIERT.str();
    case 4: return ModelRecord.BEZ.str();
    case 5: return ModelRecord.KATNR.str();
    default: return {};
  }
}

bool IsRecord(int32_t recNo) { return recNo >= 1 && recNo <= table::RecCount(); }

}  // namespace

void ResetSearchTexts() {
  SearchTerm = "";
  FilterValue = "";
  LastHit = 0;
}

void EmptyTableMessage() { screen::MessageBox("Datenbank ist leer.  Bitte eine Taste..."_cp, kAnyKey); }

void SearchCommand() {
  screen::PushWindow(1, 1, 80, 23);
  screen::PushMenu();
  screen::PopLib(1, "SCR2");
  if (screen::MenuChoice == kGlobalSearchChoice) {
    screen::PopWindow();
    GlobalSearch();
  } else if (screen::MenuLastKey != 27) {
    ChooseOrder();
    KeySearch();
    // The order labels and the index position follow the model found.
    SelectOrder(ModelOrder);
    table::GO(table::RecNo());
  }
  screen::DiscardWindows();
  screen::PopMenu();
}

void KeySearch() {
  if (HasNoModels()) return;
  textui::PushColors();
  textui::SetColors(7, 0, 0, 7);
  textui::ClearEol(1, 25);
  AskOnRow25(" Bitte Suchbegriff eingeben : ", SearchTerm, 30, 0);
  forms::ReadGets();
  SearchTerm = textui::RTrim(SearchTerm.str());
  textui::PopColors();
  textui::ClearEol(1, 25);
  if (InputCancelled() || SearchTerm.len == 0) return;

  const int32_t shown = table::RecNo();
  SelectOrder(ModelOrder);
  table::GO(shown);
  const int32_t before = table::RecNo();
  // The keys are folded and upper-cased alike, so "MÜLLER" finds "Müller".
  idx::FIND(textui::Upper(idx::FoldUmlauts(SearchTerm.str())));
  if (!idx::FoundFlag) {
    screen::MessageBox(Quoted(textui::RTrim(SearchTerm.str())) + " nicht gefunden.  Bitte eine Taste...",
                       kAnyKey);
    table::GO(before);
  }
}

void GlobalSearch() {
  if (HasNoModels()) return;
  // The text stays on row 25 while the search runs.
  textui::ClearEol(1, 25);
  AskOnRow25(" (Durchsuchen aller Felder) Suchbegriff : ", SearchTerm, 20, 1);
  textui::ClearNoRedisplay();
  forms::ReadGets();
  textui::SetNoRedisplay();
  if (InputCancelled() || SearchTerm.len == 0) {
    textui::ClearEol(1, 25);
    return;
  }

  const int32_t start = table::RecNo();
  table::SetSearchHook(ConfirmHit);
  LastHit = 0;
  uint8_t field = 0;
  table::Search(SearchTerm.str(), field, true);
  const bool stoppedByEsc = forms::SGLastKey == 27;
  textui::ClearEol(1, 25);
  if (field == 0) {
    screen::MessageBox(Quoted(SearchTerm.str()) + " nicht gefunden .  Bitte eine Taste...", kAnyKey);
    if (LastHit != 0) {
      table::GO(LastHit);
    } else if (stoppedByEsc && IsRecord(start)) {
      // Esc leaves the table where the scan last looked, on a model that was
      // never shown (perhaps one that is hidden): back to the one shown before.
      table::GO(start);
    }
  }
  table::SetSearchHook(nullptr);
}

void ConfirmHit() {
  RecordForm(FormMode::Show);
  ShowTechnicalData();  // the hit's own, not the text of the model shown before
  table::SearchStop = screen::MessageBox("Weitersuchen ? [j/N]", "JN\r\x1b") != 'J';
  LastHit = table::RecNo();
}

FilterOutcome FilterSearch() {
  if (HasNoModels()) return FilterOutcome::EmptyTable;
  table::PString<33> value = FilterValue;
  textui::PushColors();
  textui::SetColors(7, 0, 0, 7);
  textui::ClearEol(1, 25);
  AskOnRow25(" Bitte Filterwert für FILM eingeben : "_cp, value, 8, 1);
  forms::ReadGets();
  textui::PopColors();
  textui::ClearEol(1, 25);
  if (InputCancelled() || value.len == 0) {
    table::Set_Filter_To(nullptr);
    return FilterOutcome::Removed;
  }

  FilterValue = value;
  screen::MessageBox("Suche ersten Datensatz auf den der Filterwert zutrifft...",
                     std::string(1, screen::MsgNoWait));
  table::Set_Filter_To(ModelFilter);
  table::GoTop();
  screen::CloseMessage();
  if (!table::dEOF()) return FilterOutcome::Set;
  screen::MessageBox("Keinen entsprechenden Datensatz gefunden.;Bitte eine Taste... CENTERTEXT", kAnyKey);
  table::Set_Filter_To(nullptr);
  table::GoTop();
  return FilterOutcome::NoMatch;
}

bool ModelFilter() {
  if (ModelOrder < 1 || ModelOrder > 5) return false;
  // Both sides upper-cased alike, so a typed ß meets the SS of Upper.
  return textui::Upper(OrderField(ModelOrder)).starts_with(textui::Upper(FilterValue.str()));
}

}  // namespace app
