// Sheets: a snapping bottom sheet over a list (resting at its lower, floating detent), a side
// sheet, a paged bottom sheet with a second page pushed, and a desktop form sheet whose form is
// the first page of its nested navigator. The pages step the screenshot's fake clock themselves.
#include <QPainter>
#include <QResizeEvent>

#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/side_sheet.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/textinput/text_form_field.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Shows four kinds of sheet, each pushed on a navigator over the same list page. The shared host
// creates the navigator and its first page, and at the first resize calls the subclass's open()
// and then runs the fake clock until nothing moves. Without a fake clock the settling does nothing
// and the sheets animate in real time. The sheet contents are painted rows or a small form, which
// measure themselves for the sheets.
void settleSheetGallery(const QWidget* widget) {
  if (auto* fake = dynamic_cast<FakeFrameClock*>(&FrameClock::of(widget))) fake->pumpUntilIdle();
}

// Rows of a list drawn as grouped cards under a title.
class SheetGalleryRows : public LookedWidget {
 public:
  SheetGalleryRows(QString title, QString subtitle, int rows, QWidget* parent, double top = 0)
      : LookedWidget(parent), title_(std::move(title)), subtitle_(std::move(subtitle)), rows_(rows), top_(top) {
    // Lets the rows take whatever height the sheet or page offers beyond their size hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  }
  // With 12 rows and a top of 12 this asks for 12 + 90 + 672 = 774 px.
  QSize sizeHint() const override { return QSize(360, int(top_ + 90 + rows_ * 56)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GalleryLook look = this->look();
    double y = paintPageHeader(p, look, title_, subtitle_, 24, top_ + 20);
    const TextStyle body = look.style(AppTextStyle::body);
    const TextStyle detail = variant(look, AppTextStyle::subheadline);
    // The rows stand on one card.
    paintCard(p, QRectF(16, y, width() - 32, rows_ * 56.0), this, 24);
    // Stops early once a row would start below the widget, so a short sheet paints only what it
    // can show.
    for (int i = 0; i < rows_ && y < height(); ++i, y += 56) {
      drawTextLine(p, QPointF(32, y + 8), QStringLiteral("Proxy group %1").arg(i + 1), body);
      drawTextLine(p, QPointF(32, y + 30), QStringLiteral("%1 nodes · %2 ms").arg(3 + i * 2).arg(40 + i * 17), detail);
    }
  }

 private:
  QString title_, subtitle_;
  int rows_;
  double top_;
};

// A form page: fields over cards, and a row that opens a picker page inside the sheet.
class SheetGalleryForm : public LookedWidget {
 public:
  explicit SheetGalleryForm(QWidget* parent) : LookedWidget(parent) {
    // Trimming makes a name of spaces count as empty; nullopt means the text is accepted.
    auto required = [](const QString& text) -> std::optional<QString> {
      if (text.trimmed().isEmpty()) return QStringLiteral("A name is required");
      return std::nullopt;
    };
    name_ = field(QStringLiteral("Home server"), required);
    server_ = field(QStringLiteral("proxy.example.net:443"), {});
  }
  QSize sizeHint() const override { return QSize(440, 370); }
  bool hasHeightForWidth() const override { return true; }
  // The height is the same for any width and repeats the size hint. The last card ends at 290 + 56
  // = 346, which leaves 24 px below it, so new content needs both numbers raised.
  int heightForWidth(int) const override { return 370; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The tops of 112 and 200 belong to the section titles painted at 90 and 178; move each pair
    // together.
    name_->setGeometry(16, 112, width() - 32, name_->sizeHint().height());
    server_->setGeometry(16, 200, width() - 32, server_->sizeHint().height());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GalleryLook look = this->look();
    paintPageHeader(p, look, QStringLiteral("Edit proxy"), QStringLiteral("Unsaved changes ask before closing"), 24,
                    24);
    paintSectionTitle(p, look, QStringLiteral("Name"), 32, 90);
    paintSectionTitle(p, look, QStringLiteral("Server"), 32, 178);
    paintCard(p, QRectF(16, 290, width() - 32, 56), this, 24);
    drawTextLine(p, QPointF(32, 306), QStringLiteral("Cipher  ›"), look.style(AppTextStyle::body));
  }

 private:
  TextFormField* field(const QString& value, TextValidator validator) {
    TextFormFieldConfig config;
    config.initialValue = value;
    config.validator = std::move(validator);
    config.autovalidateMode = AutovalidateMode::onUserInteraction;
    config.field.decoration = InputDecoration{};
    // The form is the parent and owns the field; its place comes from resizeEvent(), as there is
    // no layout.
    return new TextFormField(std::move(config), this);
  }
  TextFormField* name_;
  TextFormField* server_;
};

class SheetGalleryHost : public LookedWidget {
 public:
  explicit SheetGalleryHost(QWidget* parent) : LookedWidget(parent) {
    navigator_ = new Navigator(this);
    // Pushed here so that a page already lies under the sheet when open() adds its route.
    navigator_->push(std::make_unique<CardPageRoute>([](QWidget* p) {
      return new SheetGalleryRows(QStringLiteral("Connections"), QStringLiteral("The page under the sheet"), 14, p);
    }));
  }

 protected:
  // Called from the first resize and not from the constructor, where the subclass's override could
  // not yet be reached.
  virtual void open(Navigator* navigator) = 0;
  void resizeEvent(QResizeEvent*) override {
    navigator_->setGeometry(rect());
    if (opened_) return;
    // Set before open(), so that a resize arriving while the sheet is built or settled cannot open
    // a second one.
    opened_ = true;
    open(navigator_);
    settleSheetGallery(this);
  }
  // Read when a sheet is opened and handed over as a plain colour.
  QColor scrim() const { return look().scheme().alertScrim().toQColor(); }

 private:
  Navigator* navigator_;
  bool opened_ = false;
};

class SnapSheetGallery : public SheetGalleryHost {
 public:
  using SheetGalleryHost::SheetGalleryHost;

 protected:
  void open(Navigator* nav) override {
    // The builder ignores the scroll controller, since its rows are painted at their full length
    // and do not scroll by themselves.
    nav->push(std::make_unique<SnapSheetRoute>(
        [](QWidget* p, SheetScrollController*) {
          return new SheetGalleryRows(QStringLiteral("Proxy groups"), QStringLiteral("Drag up to open, down to close"),
                                      12, p, 12);
        },
        scrim(), QStringLiteral("Close")));
  }
};

class SideSheetGallery : public SheetGalleryHost {
 public:
  using SheetGalleryHost::SheetGalleryHost;

 protected:
  void open(Navigator* nav) override {
    nav->push(std::make_unique<ModalSideSheetRoute>(
        [](QWidget* p) {
          return new SheetGalleryRows(QStringLiteral("Details"), QStringLiteral("A side sheet from the right"), 6, p);
        },
        std::nullopt, scrim(), QStringLiteral("Close")));
  }
};

// Opens in two stages: the sheet with its first page, and then a second page inside it.
class PagedSheetGallery : public SheetGalleryHost {
 public:
  using SheetGalleryHost::SheetGalleryHost;

 protected:
  void open(Navigator* nav) override {
    // Filled in by the route's builder, which captures it by reference. The builder therefore has
    // to run before open() returns, and before the pointer is used below.
    NestedPagedSheet* paged = nullptr;
    SnapSheetOptions o;
    o.fitsContent = true;
    nav->push(std::make_unique<SnapSheetRoute>(
        [&paged](QWidget* p, SheetScrollController*) {
          paged = new NestedPagedSheet([](QWidget* page) {
            return new SheetGalleryRows(QStringLiteral("Rules"), QStringLiteral("First page"), 4, page, 12);
          }, {}, {}, p);
          return paged;
        },
        scrim(), QStringLiteral("Close"), o));
    // The sheet comes to rest with its first page before the next one is pushed. The host's own
    // settling after open() then finishes the inner transition.
    settleSheetGallery(this);
    // The current page is passed so that the new one opens in this sheet's nested navigator. The
    // size hint falls from 12 + 90 + 224 = 326 px for four rows to 270 px for three.
    showInSheet([](QWidget* page) {
      return new SheetGalleryRows(QStringLiteral("Rule"), QStringLiteral("Pushed inside the sheet"), 3, page, 12);
    }, paged->pages()->current()->page());
  }
};

class FormSheetGallery : public SheetGalleryHost {
 public:
  using SheetGalleryHost::SheetGalleryHost;

 protected:
  void open(Navigator* nav) override {
    NestedPagedSheet* paged = nullptr;
    // The form becomes the first page of the nested navigator, and nothing further is pushed.
    nav->push(std::make_unique<FormSheetRoute>(scrim(), QStringLiteral("Close"), [&paged](QWidget* p) {
      paged = new NestedPagedSheet([](QWidget* page) { return new SheetGalleryForm(page); }, {}, {}, p);
      return paged;
    }));
    (void)paged;
  }
};

}  // namespace

// Each sheet has its own entry and size: the snap and paged sheets use a narrow 400 px window, the
// side and form sheets one 1000 px wide.
ORVIA_GALLERY_PAGE(sheet_snap, "Snap sheet", "Sheets", QSize(400, 800),
                   [](QWidget* parent) -> QWidget* { return new SnapSheetGallery(parent); });
ORVIA_GALLERY_PAGE(sheet_side, "Side sheet", "Sheets", QSize(1000, 700),
                   [](QWidget* parent) -> QWidget* { return new SideSheetGallery(parent); });
ORVIA_GALLERY_PAGE(sheet_paged, "Paged sheet", "Sheets", QSize(400, 800),
                   [](QWidget* parent) -> QWidget* { return new PagedSheetGallery(parent); });
ORVIA_GALLERY_PAGE(sheet_form, "Form sheet", "Sheets", QSize(1000, 800),
                   [](QWidget* parent) -> QWidget* { return new FormSheetGallery(parent); });

}  // namespace orvia::gallery
