// Dialogs, banners, anchored popups and menus, each opened on its own small navigator and
// settled on the gallery's clock: alert dialogs with paired, stacked and destructive actions and
// the input layout; banners of every level stacked and on the mobile layout; a menu with
// sections, glyphs, checks, subtitles, disabled and destructive rows; a menu with an open
// submenu; a context menu at a point; a plain popup anchored to a button; a long menu whose rows
// are made as it scrolls. The motion page
// stops popups anchored to a button part-way: growing out of the button's picture, folding back
// into it, with and without liquid glass.
#include <QPainter>
#include <QVBoxLayout>

#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/overlays/banner.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/popups/popup_route.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Fills three gallery pages with fixed-size panes, each a small widget with a navigator and a
// backdrop page of its own. A pane does nothing until it is first shown; it then settles the
// backdrop, runs the callback it was built with, and that callback opens a dialog, banners or a
// popup over the backdrop. The panes of the first two pages find their clock through the widget
// tree and pump it when it is a fake one. Motion panes own a fake clock and stop it a given number
// of milliseconds into opening or folding. The page builders at the end only place panes and
// choose callbacks.
class PopupGalleryTexts : public UiLocalizations {
 public:
  QString back() const override { return QStringLiteral("Back"); }
  QString cancel() const override { return QStringLiteral("Cancel"); }
  QString clearSearch() const override { return QStringLiteral("Clear search"); }
  QString close() const override { return QStringLiteral("Close"); }
  QString copy() const override { return QStringLiteral("Copy"); }
  QString cut() const override { return QStringLiteral("Cut"); }
  QString dialog() const override { return QStringLiteral("Dialog"); }
  QString hidePassword() const override { return QStringLiteral("Hide password"); }
  QString more() const override { return QStringLiteral("More"); }
  QString noSearchResults() const override { return QStringLiteral("No matching results"); }
  QString paste() const override { return QStringLiteral("Paste"); }
  QString reset() const override { return QStringLiteral("Reset"); }
  QString search() const override { return QStringLiteral("Search"); }
  QString select() const override { return QStringLiteral("Select"); }
  QString selectAll() const override { return QStringLiteral("Select all"); }
  QString showLess() const override { return QStringLiteral("Show less"); }
  QString showMore() const override { return QStringLiteral("Show more"); }
  QString showPassword() const override { return QStringLiteral("Show password"); }
  QString sort() const override { return QStringLiteral("Sort"); }
  QString submit() const override { return QStringLiteral("Submit"); }
};

// The panes hand the address of this object to setUiLocalizationsOf, so it has to outlive them.
// The static is built on the first call and then lasts until the program exits.
const PopupGalleryTexts& popupGalleryTexts() {
  static const PopupGalleryTexts texts;
  return texts;
}

// The page under a popup: a few list rows so that the veil and the plate show against content.
class PopupGalleryBackdrop : public LookedWidget {
 public:
  PopupGalleryBackdrop(QString title, QWidget* parent) : LookedWidget(parent), title_(std::move(title)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintSectionTitle(p, look, title_, 16, 12);
    TextStyle text = look.style(AppTextStyle::subheadline);
    // The step of 52 is a card of 44 and a gap of 8. The rows start at 40, 92 and so on to 300, so
    // the last card ends at 344 inside a pane 420 high.
    for (int i = 0; i < 6; ++i) {
      const double y = 40 + i * 52;
      paintCard(p, QRectF(12, y, width() - 24, 44), look, 14);
      drawTextLine(p, QPointF(28, y + 12), QStringLiteral("Proxy group %1").arg(i + 1), text);
    }
  }

 private:
  QString title_;
};

// One pane: its own navigator with a backdrop page; `open` pushes what the pane shows.
class PopupGalleryPane : public LookedWidget {
 public:
  using Opener = std::function<void(Navigator*, QWidget* home)>;
  // The opener is only stored here and runs in showEvent. The route's builder takes a copy of the
  // title, because it may run after this constructor has returned, and it sets home_, which stays
  // null until then. The texts are put on the pane before the navigator exists, so that whatever
  // is built under it can find them.
  PopupGalleryPane(QString title, Opener open, QWidget* parent) : LookedWidget(parent), open_(std::move(open)) {
    setUiLocalizationsOf(this, &popupGalleryTexts());
    navigator_ = new Navigator(this);
    navigator_->push(std::make_unique<FadePageRoute>([this, title](QWidget* p) {
      home_ = new PopupGalleryBackdrop(title, p);
      return home_;
    }));
  }

 protected:
  // No layout manages the navigator, so this is the one place where it gets its size.
  void resizeEvent(QResizeEvent*) override { navigator_->setGeometry(rect()); }
  // A widget is shown again whenever its page comes back, and the flag keeps a second set of
  // popups from opening over the first.
  void showEvent(QShowEvent*) override {
    if (opened_) return;
    opened_ = true;
    // The cast gives null when the pane runs on a live clock. Nothing is pumped then, and the
    // motions play at their own pace.
    auto* fake = dynamic_cast<FakeFrameClock*>(&FrameClock::of(this));
    // The backdrop's entry is run through before anything opens over it. The openers need a
    // finished home: the banner ones, for example, read its rect once to size their host.
    if (fake) fake->pumpUntilIdle(fake->refreshInterval(), 60);
    open_(navigator_, home_);
    // Bounded: banners keep their timers running for seconds.
    if (fake) fake->pumpUntilIdle(fake->refreshInterval(), 60);
  }

 private:
  Opener open_;
  Navigator* navigator_;
  QWidget* home_ = nullptr;
  bool opened_ = false;
};

// A body for a plain anchored popup: it paints its own card.
class PopupGalleryNote : public QWidget {
 public:
  explicit PopupGalleryNote(QWidget* parent) : QWidget(parent), theme_(this) {}
  QSize sizeHint() const override { return QSize(220, 96); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The scheme is looked up at each paint and not kept, so a change of theme shows with the next
    // repaint.
    const ColorScheme scheme = colorSchemeOf(theme_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A dark scheme takes the block level for the plate and a light one the card level. The widget
    // paints nothing outside the rounded path, so its corners stay clear.
    p.fillPath(AppShape::all(24).toPath(QRectF(rect())), colorOf(scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, scheme).toQColor());
    TextStyle s = themeTextStyle(*Theme::of(theme_), AppTextStyle::subheadline, true);
    s.color = scheme.onSurface.toQColor();
    drawTextLine(p, QPointF(18, 18), QStringLiteral("Latency 42 ms"), s);
    // This replaces the whole style, colour included, so the colour has to be set again after it.
    s = themeTextStyle(*Theme::of(theme_), AppTextStyle::footnote);
    s.color = scheme.onSurfaceVariant.toQColor();
    drawTextLine(p, QPointF(18, 46), QStringLiteral("Tested 2 minutes ago"), s);
  }

 private:
  WidgetThemeContext theme_;
};

// The dialog is opened from the home widget. The builder keeps its own copy of the config, which
// therefore stays valid after this function has returned.
void openGalleryAlert(Navigator* nav, QWidget* home, AlertDialogConfig config) {
  showFloatingDialog(home, [config](QWidget* parent) { return new AlertDialog(config, parent); });
  (void)nav;
}

// Makes a new set of items at each call, so that menus in different panes share none. "Copy link"
// is the disabled row: it is given neither an onSelected nor children. "Export" begins a section
// with a title, while "Delete group" begins one with an empty PopupMenuSection, which sets it
// apart without a heading.
std::vector<PopupMenuItemPtr> galleryMenuItems() {
  return {
      PopupMenuItem::make({.label = "Test latency", .glyph = Glyphs::bolt(), .onSelected = [] {}}),
      PopupMenuItem::make({.label = "Pin to top", .glyph = Glyphs::pin(), .onSelected = [] {}, .checked = true, .keepsOpen = true}),
      PopupMenuItem::make({.label = "Auto select", .subtitle = QStringLiteral("Picks the fastest node"), .onSelected = [] {},
                           .checked = false, .keepsOpen = true}),
      PopupMenuItem::make({.label = "Export", .onSelected = [] {}, .section = PopupMenuSection{QStringLiteral("Share")}}),
      PopupMenuItem::make({.label = "Copy link"}),
      PopupMenuItem::make({.label = "Delete group", .onSelected = [] {}, .destructive = true, .section = PopupMenuSection{}}),
  };
}

// Pushes a popup route with a menu in it, settles the route, then activates a row if unfoldIndex
// names one. The anchor is a fixed rectangle that the route asks for through a callback, so no
// button widget is needed. maxVisibleItems goes to the menu unchanged.
void openGalleryMenu(Navigator* nav, QRectF anchor, PopupPlacement placement, std::vector<PopupMenuItemPtr> items,
                     std::optional<int> unfoldIndex = std::nullopt, std::optional<int> maxVisibleItems = std::nullopt) {
  // The menu is made inside the route's builder, out of reach of this function. The builder writes
  // its pointer here, and the slot stays null until it has run, which is why it is tested before
  // use.
  PopupMenu** made = new PopupMenu*(nullptr);
  nav->push(std::make_unique<AnchoredPopupRoute>(
      [anchor]() -> std::optional<QRectF> { return anchor; }, QStringLiteral("Close"),
      [items, made, maxVisibleItems](QWidget* parent) -> QWidget* {
        *made = new PopupMenu(items, maxVisibleItems, parent);
        return *made;
      },
      placement));
  // The pane pumps again after the opener returns, but that is too late for the step below: the
  // menu has to be built and open before one of its rows can be activated.
  auto* fake = dynamic_cast<FakeFrameClock*>(&FrameClock::of(nav));
  if (fake) fake->pumpUntilIdle(fake->refreshInterval(), 60);
  // Level 0 is the menu itself, not a submenu. In the submenu pane the index is 1, which picks
  // "Sort by", the row with children. Activating it only starts the unfolding; the pump that the
  // pane makes after its opener carries it to the end.
  if (unfoldIndex && *made) {
    for (PopupMenuRow* row : (*made)->rowsOf(0)) {
      if (row->index() == *unfoldIndex) row->activate();
    }
  }
  delete made;
}

QWidget* buildDialogsPage(QWidget* parent) {
  auto* page = new LookedWidget(parent);
  const QSize pane(380, 420);
  auto add = [&](int col, int row, QString title, PopupGalleryPane::Opener open) {
    auto* w = new PopupGalleryPane(std::move(title), std::move(open), page);
    // Columns are 396 apart and rows 436. The pane at column 2, row 1 starts at (808, 452) and
    // ends at (1188, 872).
    w->setGeometry(QRect(QPoint(16 + col * (pane.width() + 16), 16 + row * (pane.height() + 16)), pane));
  };
  add(0, 0, QStringLiteral("Alert, two actions"), [](Navigator* nav, QWidget* home) {
    openGalleryAlert(nav, home, AlertDialogConfig{.title = "Delete profile?",
                                                  .text = "The profile and its rules are removed from this device.",
                                                  .actions = {{"Cancel", [] {}}, {"Delete", [] {}}},
                                                  .destructive = true});
  });
  // Nothing in this config asks for stacking. The layout follows from the actions, three here
  // against two in the first pane.
  add(1, 0, QStringLiteral("Alert, stacked actions"), [](Navigator* nav, QWidget* home) {
    openGalleryAlert(nav, home, AlertDialogConfig{.title = "Save changes?",
                                                  .text = "You changed three rules. Leaving now loses them.",
                                                  .actions = {{"Cancel", [] {}}, {"Discard", [] {}}, {"Save", [] {}}}});
  });
  add(2, 0, QStringLiteral("Alert, input layout"), [](Navigator* nav, QWidget* home) {
    // The content of an input dialog: a line of text over a kit field.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    TextStyle note;
    note.fontSize = 15;
    note.height = 20.0 / 15.0;
    column->addWidget(new EmojiText(QStringLiteral("Choose a name for the new group."), note, 2, TextOverflow::ellipsis));
    TextFieldConfig field;
    // The decoration is optional and starts out empty, so it needs a value before the hint can be
    // set through it.
    field.decoration = InputDecoration{};
    field.decoration->hintText = QStringLiteral("Group name");
    auto* name = new TextField(field);
    name->setText(QStringLiteral("Streaming"));
    column->addWidget(name);
    openGalleryAlert(nav, home, AlertDialogConfig{.title = "Rename",
                                                  .content = content,
                                                  .actions = {{"Cancel", [] {}}, {"OK", [] {}}},
                                                  .inputLayout = true});
  });
  add(0, 1, QStringLiteral("Alert, one action"), [](Navigator* nav, QWidget* home) {
    openGalleryAlert(nav, home, AlertDialogConfig{.title = "Update installed",
                                                  .text = "The new core starts with the next connection.",
                                                  .actions = {{"OK", [] {}}}});
  });
  add(1, 1, QStringLiteral("Banners, desktop"), [](Navigator*, QWidget* home) {
    auto* host = new BannerHost(true, 0, home);
    // The rect is read once, so the host does not follow a later resize of the backdrop. It is a
    // child of the backdrop and goes away with it.
    host->setGeometry(home->rect());
    // BannerHost has a show of its own that takes a message and a level, and this hides the one
    // from QWidget. The qualified name reaches the plain call that makes the host visible.
    host->QWidget::show();
    host->show(QStringLiteral("Profile updated"), BannerLevel::success);
    host->show(QStringLiteral("Subscription expires in 3 days"), BannerLevel::warning);
    host->show(QStringLiteral("Copied to the clipboard"), BannerLevel::info);
  });
  // The host differs from the desktop one in its first argument alone. The message is much longer
  // than those of the desktop pane, to show how the mobile layout deals with it.
  add(2, 1, QStringLiteral("Banner, mobile"), [](Navigator*, QWidget* home) {
    auto* host = new BannerHost(false, 0, home);
    host->setGeometry(home->rect());
    host->QWidget::show();
    host->show(QStringLiteral("Could not reach the core: the connection was refused by the service"), BannerLevel::error);
  });
  return page;
}

QWidget* buildMenusPage(QWidget* parent) {
  auto* page = new LookedWidget(parent);
  const QSize pane(380, 420);
  // The row comes last and defaults to 0, so the three panes of the top row leave it out and just
  // the long list passes 1.
  auto add = [&](int col, QString title, PopupGalleryPane::Opener open, int row = 0) {
    auto* w = new PopupGalleryPane(std::move(title), std::move(open), page);
    w->setGeometry(QRect(QPoint(16 + col * (pane.width() + 16), 16 + row * (pane.height() + 16)), pane));
  };
  // The anchor's right edge is at 320 + 44 = 364, 16 short of the pane's width of 380, so the menu
  // is lined up with the end of its anchor near the right side.
  add(0, QStringLiteral("Menu over its button"), [](Navigator* nav, QWidget*) {
    openGalleryMenu(nav, QRectF(320, 40, 44, 44), PopupPlacement::overAnchorEnd, galleryMenuItems());
  });
  add(1, QStringLiteral("Submenu unfolded"), [](Navigator* nav, QWidget*) {
    auto items = std::vector<PopupMenuItemPtr>{
        PopupMenuItem::make({.label = "Open", .onSelected = [] {}}),
        PopupMenuItem::make({.label = "Sort by",
                             .glyph = Glyphs::graph(),
                             .children = {PopupMenuItem::make({.label = "Name", .onSelected = [] {}, .checked = true}),
                                          PopupMenuItem::make({.label = "Latency", .onSelected = [] {}, .checked = false}),
                                          PopupMenuItem::make({.label = "Recently used", .onSelected = [] {}, .checked = false})}}),
        PopupMenuItem::make({.label = "Refresh", .onSelected = [] {}}),
    };
    openGalleryMenu(nav, QRectF(24, 60, 44, 44), PopupPlacement::overAnchorStart, items, 1);
  });
  add(2, QStringLiteral("Context menu and anchored popup"), [](Navigator* nav, QWidget* home) {
    // The button's builder is handed a callback that opens the popup and wires it to the press, so
    // the button also works by hand in a live gallery. The shot does not press it and calls open()
    // below.
    auto* anchor = new PopupAnchor(
        [](std::function<void()> open, QWidget* parent) -> QWidget* {
          return new PressRegion(PressRegionConfig{.onPressed = open, .shape = AppShape::all(12)}, nullptr, parent);
        },
        [](QWidget* parent) -> QWidget* { return new PopupGalleryNote(parent); }, PopupPlacement::belowPoint, true, home);
    anchor->setGeometry(300, 330, 48, 40);
    anchor->show();
    // A rectangle of no size stands for a point, here (60, 96), as a context menu has at the
    // pointer.
    openGalleryMenu(nav, QRectF(60, 96, 0, 0), PopupPlacement::belowPoint,
                    {PopupMenuItem::make({.label = "Copy", .onSelected = [] {}}),
                     PopupMenuItem::make({.label = "Rename", .onSelected = [] {}}),
                     PopupMenuItem::make({.label = "Remove", .onSelected = [] {}, .destructive = true})});
    // The menu has been pushed and settled by now, so the note opens after it. Its own motion is
    // run by the pane's closing pump.
    anchor->open();
  });
  // A thousand nodes with a visible count: only the rows around the view exist, and the list
  // opens on the chosen node.
  add(0, QStringLiteral("Long list, rows made as it scrolls"), [](Navigator* nav, QWidget*) {
    std::vector<PopupMenuItemPtr> nodes;
    // The number is padded with zeros to four digits, so the labels run from "Relay 0001" to
    // "Relay 1000". Exactly one node is checked, "Relay 0512", far enough down that the list has
    // to open scrolled.
    for (int i = 1; i <= 1000; ++i) {
      nodes.push_back(PopupMenuItem::make(
          {.label = QStringLiteral("Relay %1").arg(i, 4, 10, QLatin1Char('0')), .onSelected = [] {}, .checked = i == 512}));
    }
    // Nothing is unfolded, and at most 7 rows are visible at a time.
    openGalleryMenu(nav, QRectF(320, 40, 44, 44), PopupPlacement::overAnchorEnd, nodes, std::nullopt, 7);
  }, 1);
  return page;
}

// A round "more" button to anchor a popup to.
class PopupGalleryMoreButton : public LookedWidget {
 public:
  explicit PopupGalleryMoreButton(QWidget* parent) : LookedWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GalleryLook look = this->look();
    p.setPen(Qt::NoPen);
    p.setBrush(look.scheme().secondaryContainer.toQColor());
    // The circle is drawn 1 inside the widget's edge so that its smoothed rim is not cut off.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    p.setBrush(look.scheme().onSecondaryContainer.toQColor());
    // The dots lie 8 apart around the middle. In a button 36 wide their centres are at 10, 18 and
    // 26.
    for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(width() / 2.0 + i * 8, height() / 2.0), 2.2, 2.2);
  }
};

// The page under a glass popup: rows in strong colours, so that the glass shows what it bends.
class PopupGalleryVividBackdrop : public LookedWidget {
 public:
  PopupGalleryVividBackdrop(QString title, QWidget* parent) : LookedWidget(parent), title_(std::move(title)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintSectionTitle(p, look, title_, 16, 12);
    // The loop below indexes this array by row, so it needs at least as many colours as there are
    // rows, six of each now.
    const QColor hues[] = {QColor(0xe5, 0x39, 0x35), QColor(0xfb, 0x8c, 0x00), QColor(0x43, 0xa0, 0x47),
                           QColor(0x1e, 0x88, 0xe5), QColor(0x8e, 0x24, 0xaa), QColor(0x00, 0x89, 0x7b)};
    TextStyle text = look.style(AppTextStyle::subheadline, true);
    // The row colours are fixed and do not follow the theme, so the text is fixed to white as
    // well.
    text.color = Qt::white;
    for (int i = 0; i < 6; ++i) {
      // The rows have the same places and corner radius as in the plain backdrop, which lets a
      // glass pane be compared with a plain one at the same moment.
      const QRectF row(12, 40 + i * 52, width() - 24, 44);
      QPainterPath path;
      path.addRoundedRect(row, 14, 14);
      p.fillPath(path, hues[i]);
      drawTextLine(p, QPointF(28, row.top() + 12), QStringLiteral("Proxy group %1").arg(i + 1), text);
    }
  }

 private:
  QString title_;
};

// One pane stopped part-way through a popup's motion, on a clock of its own so that the other
// panes' settling does not move it.
class PopupMotionPane : public LookedWidget {
 public:
  // Runs the motion up to where the pane shows it.
  using Stage = std::function<void(PopupAnchor* anchor, FakeFrameClock& clock)>;
  // The texts, the clock and the glass setting are put on the pane before the navigator is made,
  // so that what is built under it finds this pane's own and not those of the gallery around it. A
  // plain pane provides the glass setting too, as false. With glass on, the navigator goes inside
  // a glass host; otherwise it sits directly on the pane.
  PopupMotionPane(QString title, bool glass, Stage stage, QWidget* parent)
      : LookedWidget(parent), stage_(std::move(stage)) {
    setUiLocalizationsOf(this, &popupGalleryTexts());
    setFrameClockOf(this, &clock_);
    LiquidGlassScope::provide(this, glass, LiquidGlassQuality::ultra);
    QWidget* holder = this;
    if (glass) {
      host_ = new LiquidGlassHost(this);
      holder = host_;
    }
    navigator_ = new Navigator(holder);
    navigator_->push(std::make_unique<FadePageRoute>([this, title, glass](QWidget* p) -> QWidget* {
      QWidget* home = glass ? static_cast<QWidget*>(new PopupGalleryVividBackdrop(title, p))
                            : static_cast<QWidget*>(new PopupGalleryBackdrop(title, p));
      // The callback that opens the popup is ignored and the button takes no presses, so the popup
      // opens when the stage calls open() on the anchor.
      anchor_ = new PopupAnchor([](std::function<void()>, QWidget* parent) -> QWidget* {
        return new PopupGalleryMoreButton(parent);
      },
                                [](QWidget* parent) -> QWidget* { return new PopupMenu(galleryMenuItems(), std::nullopt, parent); },
                                PopupPlacement::overAnchorEnd, false, home);
      // The button spans 44 to 80 in height, centred on the first row, which spans 40 to 84.
      anchor_->setGeometry(320, 44, 36, 36);
      return home;
    }));
  }

  // The routes stop their tickers on this pane's clock: they go first.
  ~PopupMotionPane() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // A plain pane has no host. With one, the navigator is its child and fills it, so the same
    // rectangle, which starts at 0, 0, fits both.
    if (host_) host_->setGeometry(rect());
    navigator_->setGeometry(rect());
  }
  void showEvent(QShowEvent*) override {
    if (staged_) return;
    staged_ = true;
    // The entry of the backdrop has to be over first, or its fade would still be running in the
    // shot. The stage also needs anchor_, which the route's builder sets. After the stage nothing
    // in this class moves the clock, so the pane stays at that moment in a live gallery too.
    clock_.pumpUntilIdle(clock_.refreshInterval(), 60);
    stage_(anchor_, clock_);
  }

 private:
  Stage stage_;
  FakeFrameClock clock_;
  LiquidGlassHost* host_ = nullptr;
  Navigator* navigator_;
  PopupAnchor* anchor_ = nullptr;
  bool staged_ = false;
};

// Steps the clock until at least the given time has passed. It stops at the first step on or after
// the end, so it can run over by less than one step: with steps of 16 ms, 50 ms would end at 64.
void pumpFor(FakeFrameClock& clock, int milliseconds) {
  const Duration until = clock.now() + orvia::milliseconds(milliseconds);
  while (clock.now() < until) {
    // When pump() reports that it had nothing to run, the time is moved on by hand; otherwise the
    // loop would not reach its end once the motion is over.
    if (!clock.pump()) clock.advance(clock.refreshInterval());
  }
}

// Opens the anchor's popup and runs it `ms` milliseconds.
PopupMotionPane::Stage openedFor(int ms) {
  // The stage runs when its pane is first shown, long after this function has returned, so the
  // time is captured by value.
  return [ms](PopupAnchor* anchor, FakeFrameClock& clock) {
    anchor->open();
    pumpFor(clock, ms);
  };
}
// Opens it, lets it settle, closes it and runs the fold back `ms` milliseconds.
PopupMotionPane::Stage foldedFor(int ms) {
  return [ms](PopupAnchor* anchor, FakeFrameClock& clock) {
    anchor->open();
    clock.pumpUntilIdle(clock.refreshInterval(), 60);
    // The time is counted from here, not from the opening. Without a route there is nothing to
    // dismiss, and the clock simply runs on.
    if (anchor->route()) anchor->route()->dismiss();
    pumpFor(clock, ms);
  };
}

QWidget* buildMotionPage(QWidget* parent) {
  auto* page = new LookedWidget(parent);
  const QSize pane(380, 420);
  auto add = [&](int col, int row, QString title, bool glass, PopupMotionPane::Stage stage) {
    auto* w = new PopupMotionPane(std::move(title), glass, std::move(stage), page);
    w->setGeometry(QRect(QPoint(16 + col * (pane.width() + 16), 16 + row * (pane.height() + 16)), pane));
  };
  add(0, 0, QStringLiteral("Opening, 50 ms"), false, openedFor(50));
  add(1, 0, QStringLiteral("Opening, 120 ms"), false, openedFor(120));
  add(2, 0, QStringLiteral("Folding back, 150 ms"), false, foldedFor(150));
  add(0, 1, QStringLiteral("Glass, opening, 50 ms"), true, openedFor(50));
  add(1, 1, QStringLiteral("Glass, opening, 120 ms"), true, openedFor(120));
  add(2, 1, QStringLiteral("Glass, folding back, 150 ms"), true, foldedFor(150));
  add(0, 2, QStringLiteral("Folding back, 300 ms"), false, foldedFor(300));
  // This pane calls no settling step. It counts as open because 600 ms is given to the motion,
  // against 50 and 120 in the panes caught half-way.
  add(1, 2, QStringLiteral("Glass, open"), true, openedFor(600));
  add(2, 2, QStringLiteral("Glass, folding back, 300 ms"), true, foldedFor(300));
  return page;
}

}  // namespace

// Three columns end at 1188 and two rows at 872, so the size leaves 20 on the right and 16 below.
// It has to grow with the grid in the page builder.
ORVIA_GALLERY_PAGE(popup_dialogs, "Dialogs and banners", "Overlays", QSize(1208, 888),
                   [](QWidget* parent) { return buildDialogsPage(parent); });
ORVIA_GALLERY_PAGE(popup_menus, "Popups and menus", "Overlays", QSize(1208, 888),
                   [](QWidget* parent) { return buildMenusPage(parent); });
// Three rows of panes need 16 + 3 * 436 = 1324.
ORVIA_GALLERY_PAGE(popup_motion, "Popup motion", "Overlays", QSize(1208, 1324),
                   [](QWidget* parent) { return buildMotionPage(parent); });

}  // namespace orvia::gallery
