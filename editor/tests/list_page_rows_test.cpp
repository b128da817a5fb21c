// A list page's rows, its saved column widths and its Load Defaults question.
#include <gtest/gtest.h>

#include "list_page_fixture.h"
#include "winplat/transcript.h"

namespace list_page_rows_test {

namespace {

using winplat::Ui;

HostOptions Remembering(bool remember) {
  HostOptions options;
  options.rememberLayout = remember;
  return options;
}

// Widths the user set are written when the window closes, named by the page's context
// name, and come back in the next window; without the option nothing is written.
TEST(ListPageRows, ColumnWidthsOutliveTheWindowWhenRemembered) {
  for (bool remember : {true, false}) {
    SCOPED_TRACE(remember ? "remembered" : "not remembered");
    ListPageWindow w(Remembering(remember));
    ListPage& page = w.Select(w.Settings().server.bindings);
    ASSERT_TRUE(SendMessageA(page.ListView(), LVM_SETCOLUMNWIDTH, 0, 200));
    w.Close();
    EXPECT_EQ(SavedLayoutHex("Bindings"), remember ? "000000c800000078" : "no key");
    w.Reopen(Remembering(remember));
    EXPECT_EQ(ColumnWidths(w.Select(w.Settings().server.bindings).ListView()),
              (remember ? std::vector<int>{200, 120} : std::vector<int>{120, 120}));
  }
}

TEST(ListPageRows, SavedWidthsThatDoNotFitGive120) {
  const struct {
    const char* why;
    bool remember;
    const char* saved;
    std::vector<int> widths;
  } cases[] = {
      {"one column saved", true, "000000c8", {120, 120}},
      {"three columns saved", true, "000000c8000000c8000000c8", {120, 120}},
      {"a saved zero", true, "00000000000000c8", {120, 200}},
      {"the option off", false, "000000c8000000c8", {120, 120}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ListPageWindow w;
    ASSERT_TRUE(SaveLayoutHex("Bindings", c.saved));
    w.Reopen(Remembering(c.remember));
    EXPECT_EQ(ColumnWidths(w.Select(w.Settings().server.bindings).ListView()), c.widths);
  }
}

// Load Defaults asks first: a list with a default entry is set back to it, one without
// is emptied; Cancel changes nothing.
TEST(ListPageRows, LoadDefaultsAsksBeforeTheReset) {
  const std::vector<std::vector<std::string>> defaultBinding{{"0.0.0.0", "22"}};
  const std::vector<std::vector<std::string>> none;
  const char* const setDefault =
      "Confirm Set Default Entry | Do you want to replace all current entries with a default entry? | 0x00000021";
  const char* const removeAll = "Confirm Remove Entries | Do you want to remove all current entries? | 0x00000021";
  const struct {
    const char* list;
    int answer;
    const char* box;
    bool reset;
  } cases[] = {
      {"bindings", IDOK, setDefault, true},
      {"bindings", IDCANCEL, setDefault, false},
      {"domainOrder", IDOK, removeAll, true},
      {"domainOrder", IDCANCEL, removeAll, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list) + (c.answer == IDOK ? " OK" : " Cancel"));
    ListPageWindow w;
    SettingsRoot& settings = w.Settings();
    const bool bindings = std::string(c.list) == "bindings";
    SortedListEvaluatorBase& list = bindings ? static_cast<SortedListEvaluatorBase&>(settings.server.bindings)
                                             : static_cast<SortedListEvaluatorBase&>(settings.domainOrder);
    if (bindings)
      w.Run({u"server.bindings.New.port 2222", u"server.bindings.NewCommit"});
    else
      w.Run({u"domainOrder.New.domain \"corp\"", u"domainOrder.NewCommit"});
    ListPage& page = w.Select(list);
    const std::vector<std::vector<std::string>> before = RowTexts(page.ListView());
    ASSERT_EQ(before.size(), bindings ? 2u : 1u);

    winplat::Transcript().Clear();
    Ui().AnswerMessageBoxes({c.answer});
    Ui().Click(w.State().m_loadDefaults);
    EXPECT_EQ(winplat::Transcript().Texts("MessageBox"), std::vector<std::string>{c.box});
    EXPECT_EQ(RowTexts(page.ListView()), !c.reset ? before : bindings ? defaultBinding : none);
    EXPECT_EQ(list.EntryCount(), !c.reset ? before.size() : bindings ? 1u : 0u);
    EXPECT_EQ(w.State().m_modified, c.reset);
    EXPECT_EQ(IsWindowEnabled(w.State().m_okButton) != FALSE, c.reset);
    // The buttons follow the rows: nothing to edit in an emptied list.
    EXPECT_EQ(IsWindowEnabled(page.ButtonWindow(ListPage::kEditButton)) != FALSE, SelectedRow(page.ListView()) != -1);
  }

  // While editing is disabled (an entry dialog is open) nothing is asked or changed.
  ListPageWindow w;
  ListPage& page = w.Select(w.Settings().server.bindings);
  w.Root().Window().m_editingEnabled = false;
  winplat::Transcript().Clear();
  page.ConfirmSetDefaults();
  EXPECT_TRUE(winplat::Transcript().Texts("MessageBox").empty());
  EXPECT_FALSE(w.State().m_modified);
}

// Rows follow the entries in list order, each carrying its element, its texts in the
// ANSI code page.
TEST(ListPageRows, RowsAreTheEntriesInAnsiTexts) {
  ListPageWindow w;
  DomainOrderList& order = w.Settings().domainOrder;
  ListPage& page = w.Select(order);
  ASSERT_EQ(ColumnHeaders(page.ListView()).size(), 2u);
  EXPECT_TRUE(RowTexts(page.ListView()).empty());
  w.Run({u"domainOrder.New.priority 300", u"domainOrder.New.domain \"Z\u00fcrich\"", u"domainOrder.NewCommit",
         u"domainOrder.New.priority 200", u"domainOrder.New.domain \"corp\"", u"domainOrder.NewCommit"});
  const winplat::ListViewInfo view = Ui().ListView(page.ListView());
  ASSERT_EQ(view.rows.size(), 2u);
  EXPECT_EQ(view.rows[0].texts, (std::vector<std::string>{"200", "corp"}));
  EXPECT_EQ(view.rows[1].texts, (std::vector<std::string>{"300", "Z\xfcrich"}));
  for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(view.rows[i].lParam, reinterpret_cast<LPARAM>(&order.EntryAt(i)));
}

// The ports column of the rows, top to bottom.
std::vector<std::string> Ports(HWND listView) {
  std::vector<std::string> ports;
  for (const std::vector<std::string>& row : RowTexts(listView)) ports.push_back(row.at(1));
  return ports;
}

// Clicks a header item in its middle.
void ClickColumn(HWND listView, int column) {
  HWND header = reinterpret_cast<HWND>(SendMessageA(listView, LVM_GETHEADER, 0, 0));
  RECT item{};
  ASSERT_TRUE(SendMessageA(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&item)));
  Ui().Click(header, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
}

// Rows filled again after a header click are sorted again in the direction last chosen.
TEST(ListPageRows, ARefreshKeepsTheSortOrder) {
  HostOptions options;
  options.useBalloons = true;
  ListPageWindow w(options);
  BindingsList& bindings = w.Settings().server.bindings;
  w.Run({u"server.bindings.New.port 2222", u"server.bindings.NewCommit", u"server.bindings.New.port 80",
         u"server.bindings.NewCommit"});
  HWND list = w.Select(bindings).ListView();
  ASSERT_EQ(Ports(list), (std::vector<std::string>{"22", "80", "2222"}));
  ClickColumn(list, 1);
  const std::vector<std::string> first = Ports(list);
  ClickColumn(list, 1);
  const std::vector<std::string> second = Ports(list);
  ASSERT_EQ(second, (std::vector<std::string>(first.rbegin(), first.rend())));
  const bool descending = second.front() == "2222";

  w.Run({u"server.bindings.New.port 443", u"server.bindings.NewCommit"});
  EXPECT_EQ(Ports(list), descending ? (std::vector<std::string>{"2222", "443", "80", "22"})
                                    : (std::vector<std::string>{"22", "80", "443", "2222"}));
  w.Run({});
  EXPECT_EQ(Ports(list).front(), descending ? "2222" : "22") << "a second refresh keeps it too";
}

}  // namespace

}  // namespace list_page_rows_test
