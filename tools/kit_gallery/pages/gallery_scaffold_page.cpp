// The scaffold: a mobile page whose rows scroll under the floating bar (leading button, title,
// a plain, a selected and a loading action, the loading bar under the edge) with a section
// header carrying actions, and beside it a bottom sheet holding a compact scaffold (drag handle,
// 48 px bar, foot actions) that shrinks to its content.
#include <QPainter>

#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/sheets/sheet.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Rows of cards from `top`, painted as a scrolled list that runs under the bar.
class ScaffoldRows : public LookedWidget {
 public:
  ScaffoldRows(double top, int rows, QWidget* parent = nullptr) : LookedWidget(parent), top_(top), rows_(rows) {}
  QSize sizeHint() const override { return QSize(360, int(top_) + rows_ * 56); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GalleryLook look = this->look();
    const TextStyle text = look.style(AppTextStyle::body);
    const TextStyle caption = variant(look, AppTextStyle::footnote);
    double y = top_;
    for (int i = 0; i < rows_; ++i, y += 56) {
      paintCard(p, QRectF(16, y, width() - 32, 48), look, 14);
      drawTextLine(p, QPointF(32, y + 6), QStringLiteral("Profile %1").arg(i + 1), text);
      drawTextLine(p, QPointF(32, y + 26), QStringLiteral("Updated %1 h ago").arg(i + 2), caption);
    }
  }

 private:
  double top_;
  int rows_;
};

class ScaffoldPage : public LookedWidget {
 public:
  explicit ScaffoldPage(QWidget* parent) : LookedWidget(parent) {
    page_ = new QWidget(this);
    ViewScope::provide(page_, ViewFacts{QSizeF(420, 720), true, QSizeF(0, 0)});
    // A status area over the page, as a phone has one: the bar's scrim is solid over it.
    Scope<ViewPadding>::provide(page_, ViewPadding{QMarginsF(0, 24, 0, 0), 0});
    ScaffoldBar::Config bar;
    bar.builder = [](QWidget* host) -> QWidget* {
      auto* app = new AppBar(host);
      app->setLeading(new AppBarActionButton(IconButtonData{Glyphs::globe(), [] {}, QStringLiteral("Home")}));
      app->setTitle(QStringLiteral("Profiles"));
      app->setActions(genActions({
          new AppBarActionButton(IconButtonData{Glyphs::search(), [] {}, QStringLiteral("Search")}),
          new AppBarActionButton(IconButtonData{Glyphs::pin(), [] {}, QStringLiteral("Pinned"), false, true}),
          new AppBarActionButton(IconButtonData{Glyphs::bolt(), [] {}, QStringLiteral("Update"), true}),
      }));
      return app;
    };
    scaffoldBar_ = new ScaffoldBar(bar);
    scaffold_ = new OrviaScaffold(scaffoldBar_, page_);
    auto* body = new QWidget;
    // Kit buttons take their styles from the themes above them when made: build in place.
    scaffold_->setBody(body);
    // The list is scrolled: its first rows pass under the bar.
    const double top = 24 + 72 + 12 - 84;
    header_ = new ListHeader(QStringLiteral("Subscriptions"),
                             std::vector<IconButtonData>{{Glyphs::check(), [] {}, QStringLiteral("Select")},
                                                         {Glyphs::heart(), [] {}, QStringLiteral("Favourites")},
                                                         {Glyphs::info(), [] {}, QStringLiteral("About")}},
                             nullptr, body);
    above_ = new ScaffoldRows(0, 2, body);
    rows_ = new ScaffoldRows(0, 12, body);
    rowsTop_ = top;
    body_ = body;

    sheetArea_ = new QWidget(this);
    sheet_ = new QWidget(sheetArea_);
    ViewScope::provide(sheetArea_, ViewFacts{QSizeF(420, 720), true, QSizeF(0, 0)});
    SheetProvider::provide(sheet_, SheetProvider{SheetType::bottomSheet});
    ScaffoldBar::Config compact;
    compact.compact = true;
    compact.builder = [](QWidget* host) -> QWidget* {
      auto* app = new AppBar(host);
      app->setToolbarHeight(AppBar::kCompactHeight);
      app->setTitle(QStringLiteral("Add rule"));
      app->setActions(genActions({new AppBarActionButton(IconButtonData{Glyphs::check(), [] {}, QStringLiteral("Done")})}));
      return app;
    };
    sheetBar_ = new ScaffoldBar(compact);
    sheetScaffold_ = new OrviaScaffold(sheetBar_, sheet_);
    sheetScaffold_->setBody(new ScaffoldRows(OrviaScaffold::kCompactTop, 3));
    sheet_->show();
    auto* actions = new QWidget(sheetScaffold_);
    auto* cancel = makeTextButton(LabelButtonConfig{.label = QStringLiteral("Cancel"), .onPressed = [] {}}, actions);
    auto* save = makeFilledButton(LabelButtonConfig{.label = QStringLiteral("Save"), .onPressed = [] {}}, actions);
    actions->setMinimumHeight(64);
    cancel->setGeometry(180, 12, 100, 40);
    save->setGeometry(292, 12, 112, 40);
    sheetScaffold_->setFootActions(actions);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int half = width() / 2;
    page_->setGeometry(0, 0, half, height());
    scaffold_->setGeometry(page_->rect());
    const int headerHeight = header_->heightForWidth(half);
    above_->setGeometry(0, int(rowsTop_), half, 2 * 56);
    header_->setGeometry(0, int(rowsTop_) + 2 * 56, half, headerHeight);
    rows_->setGeometry(0, int(rowsTop_) + 2 * 56 + headerHeight, half, height());
    sheetArea_->setGeometry(half, 0, width() - half, height());
    const int sheetHeight = sheetScaffold_->sizeHint().height();
    sheet_->setGeometry(0, height() - sheetHeight, sheetArea_->width(), sheetHeight);
    sheetScaffold_->setGeometry(sheet_->rect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    // The page behind the sheet, dimmed by the sheet's scrim.
    QRectF behind(width() / 2.0, 0, width() / 2.0, height());
    p.fillRect(behind, look.background());
    p.fillRect(behind, QColor(0, 0, 0, look.dark ? 120 : 80));
  }
  void showEvent(QShowEvent*) override {
    if (shown_) return;
    shown_ = true;
    scaffoldBar_->setLoading(true);
    if (auto* fake = dynamic_cast<FakeFrameClock*>(&FrameClock::of(this))) {
      for (int i = 0; i < 30; ++i) fake->pump();  // the loading bar grows in and runs a little
    }
  }

 private:
  QWidget* page_;
  ScaffoldBar* scaffoldBar_;
  OrviaScaffold* scaffold_;
  QWidget* body_;
  ListHeader* header_;
  ScaffoldRows* above_;
  ScaffoldRows* rows_;
  double rowsTop_ = 0;
  QWidget* sheetArea_;
  QWidget* sheet_;
  ScaffoldBar* sheetBar_;
  OrviaScaffold* sheetScaffold_;
  bool shown_ = false;
};

}  // namespace

ORVIA_GALLERY_PAGE(scaffold, "Scaffold", "Navigation", QSize(840, 720),
                   [](QWidget* parent) { return new ScaffoldPage(parent); });

}  // namespace orvia::gallery
