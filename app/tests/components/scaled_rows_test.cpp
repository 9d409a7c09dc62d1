// Rows and texts the screens lay out or paint themselves follow the frame's text scale live:
// the editors' painted rows, the options row's value, the rule presets, the rules help, the
// detail chips and the record rows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include <memory>

#include "components/components_test_support.h"
#include "components/list_item.h"
#include "components/record/detail_rows.h"
#include "components/record/record_rows.h"
#include "components/record/record_table.h"
#include "components/rule_presets.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "pages/edit_views.h"
#include "state/container/provider.h"
#include "views/added_rules_view.h"
#include "components/text_scale_probe.h"

using namespace veldra;

namespace {

// A host at a scale showing `widget` at the top of a column, or a page filling it.
struct Hosts {
  test::ScaledHosts hosts;
  QWidget* column(double scale, QWidget* widget) {
    return hosts.open(scale, QSize(440, 760), [widget](QWidget*) {
      auto* column = new QWidget;
      auto* layout = new QVBoxLayout(column);
      layout->addWidget(widget);
      layout->addStretch(1);
      return column;
    });
  }
  QWidget* page(double scale, const std::function<QWidget*(QWidget*)>& make) { return hosts.open(scale, QSize(440, 760), make); }
};

// Holds a record look that follows its theme and text scale, as the record screens do.
class LookHolder : public QWidget {
 public:
  LookHolder() { theme_ = followRecordLook(this, look, {}); }
  RecordLook look;

 private:
  std::unique_ptr<orvia::WidgetThemeContext> theme_;
};

}  // namespace

TEST(ScaledRows, PaintedRowsAndTextsFollowTheTextScaleLive) {
  state::Container c;
  Hosts hosts;
  const std::vector<test::TextScaleProbe> probes{
      {.name = "map editor rows",
       .open = [&](double s) {
         return hosts.page(s, [&](QWidget* host) {
           return MapEditView(c, QStringLiteral("Hosts"), std::nullopt, {{"a.test", "10.0.0.1"}, {"b.test", "10.0.0.2"}}, {}, {}, host);
         });
       },
       .measure = [](QWidget* host) -> std::vector<double> {
         auto* view = test::childOf<EditView>(host);
         return {test::rowHeightOf(view->list(), 0), test::rowHeightOf(view->list(), 1)};
       }},
      {.name = "options row value",
       .open = [&](double s) {
         return hosts.column(s, ListItem::options({.title = QStringLiteral("Theme")}, {QStringLiteral("Auto"), QStringLiteral("Light")}, 0,
                                                  QStringLiteral("Auto"), {}));
       },
       .measure = [](QWidget* host) -> std::vector<double> { return {double(test::childOf<orvia::PopupAnchor>(host)->width())}; }},
      {.name = "rule presets",
       .open = [&](double s) { return hosts.page(s, [](QWidget* host) { return new RulePresetSheet({}, {}, host); }); },
       .measure = [](QWidget* host) -> std::vector<double> {
         // The preset's rule lines are painted below its title: the row grows with them.
         return {double(host->findChild<QWidget*>(QStringLiteral("preset_0"))->height())};
       }},
      {.name = "rules help",
       .open = [&](double s) { return hosts.page(s, [](QWidget* host) { return buildAddedRulesHelp(host); }); },
       .measure = [](QWidget* host) -> std::vector<double> {
         // The column of help cards, as the scroll column placed it.
         auto* scroll = test::childOf<orvia::ScrollColumn>(host);
         QWidget* entry = test::childOf<QLabel>(scroll->column());
         while (entry && entry->parentWidget() != scroll->column()) entry = entry->parentWidget();
         return {entry ? double(entry->height()) : -1};
       }},
      {.name = "detail chips",
       .open = [&](double s) { return hosts.column(s, new DetailChipWrap({QStringLiteral("DIRECT"), QStringLiteral("Proxy")}, true)); },
       .measure = [](QWidget* host) -> std::vector<double> {
         auto* wrap = test::childOf<DetailChipWrap>(host);
         // The arrow laid out between the two chips.
         return {double(wrap->height()), double(wrap->chips()[1]->x() - wrap->chips()[0]->geometry().right())};
       }},
      {.name = "record rows",
       .open = [&](double s) { return hosts.column(s, new LookHolder); },
       .measure = [](QWidget* host) -> std::vector<double> {
         auto* holder = test::childOf<LookHolder>(host);
         RecordCardItem card(&holder->look);
         RecordCardItem::Data d;
         d.header = {RecordRun::plain(QStringLiteral("12:00:00"), true), RecordRun::label(QStringLiteral("DIRECT"), RecordTone::neutral)};
         d.title = {RecordRun::plain(QStringLiteral("www.example.org"))};
         card.set(d, false);
         return {card.layout(400), recordHeaderWidth(holder, QStringLiteral("Host"))};
       }},
  };
  for (const auto& probe : probes) test::expectFollowsTextScale(probe);
}

// The added-rules guide's rows keep room for their texts at every scale on a narrow window: a
// path that could not break was wider than its column and squeezed the rows of its card.
TEST(ScaledRows, TheRulesGuideGivesEveryTextItsHeightOnANarrowWindow) {
  Hosts hosts;
  for (const double scale : {1.0, 1.4}) {
    for (const int width : {400, 1280}) {
      SCOPED_TRACE(std::to_string(scale) + " at " + std::to_string(width));
      QWidget* host = hosts.hosts.open(scale, QSize(width, 2400), [](QWidget* h) { return buildAddedRulesHelp(h); });
      test::settleScreen(300);
      bool path = false;
      for (const QLabel* label : host->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        EXPECT_LE(label->minimumSizeHint().width(), label->width()) << label->text().toStdString();
        if (label->accessibleName() == QStringLiteral("C:\\Apps\\Chrome\\chrome.exe")) {
          path = true;
          EXPECT_EQ(QString(label->text()).remove(QChar(0x200B)), label->accessibleName());
        }
      }
      EXPECT_TRUE(path) << "the path example is shown";
    }
  }
}
