// Text editing as a touch platform shows it: the edit bar over a selection and the loupe over a
// dragged caret. Both exist only when the theme's target platform is a touch one, so the page
// holds its fields under a theme for Android.
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/textinput/edit_menu.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_loupe.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

ThemeDataPtr touchTheme(bool dark) {
  return ThemeData::create({.brightness = dark ? Brightness::dark : Brightness::light,
                            .platform = TargetPlatform::android});
}

void sendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

class TouchEditingPage : public LookedWidget {
 public:
  explicit TouchEditingPage(QWidget* parent) : LookedWidget(parent) {
    resize(720, 480);  // the bar lays itself out in the space it is given
    host_ = new Theme(touchTheme(look().dark), this);
    host_->setGeometry(0, 0, 720, 480);
    auto field = [this](int y, const QString& text) {
      auto* f = new TextField({.decoration = InputDecoration{.hintText = QStringLiteral("Profile name")}}, host_);
      f->setGeometry(150, y, 420, f->sizeHint().height());
      f->setText(text);
      f->show();
      return f;
    };
    menuField_ = field(170, QStringLiteral("Home network profile"));
    loupeField_ = field(360, QStringLiteral("Drag the caret across these words"));
    host_->show();
    lookSub_ = Scope<GalleryLook>::watch(this, [this](const GalleryLook*, AspectMask) { restage(); });
    restage();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Touch editing"),
                    QStringLiteral("The edit bar and the loupe, shown only on touch platforms"));
    const TextStyle label = variant(look, AppTextStyle::footnote, true);
    drawTextLine(p, QPointF(24, 190), QStringLiteral("Edit bar"), label);
    drawTextLine(p, QPointF(24, 380), QStringLiteral("Loupe"), label);
  }

 private:
  void restage() {
    host_->setData(touchTheme(look().dark));
    // A caret drag in progress, stepped until the lens has grown.
    FieldLineEdit* drag = loupeField_->editor();
    const double y = drag->height() / 2.0;
    sendMouse(drag, QEvent::MouseButtonPress, QPointF(40, y), Qt::LeftButton);
    sendMouse(drag, QEvent::MouseMove, QPointF(150, y), Qt::LeftButton);
    if (auto* fake = dynamic_cast<FakeFrameClock*>(&FrameClock::of(this))) {
      for (int t = 0; t < 1500; t += 10) fake->pump(milliseconds(10));
    }
    // The bar last: a press elsewhere (the drag above) closes it.
    delete menu_;
    FieldLineEdit* e = menuField_->editor();
    e->setSelection(5, 7);
    const QFontMetricsF metrics(e->font());
    const double start = e->contentsRect().left() + e->textMargins().left() + 2 + metrics.horizontalAdvance(e->text().left(5));
    const QRectF selection(e->mapTo(this, QPointF(start, 0)), QSizeF(metrics.horizontalAdvance(e->selectedText()), e->height()));
    menu_ = new EditMenu(this, menuField_->selectionMenuItems(), selection);
    menu_->show();
  }

  Theme* host_ = nullptr;
  TextField* menuField_ = nullptr;
  TextField* loupeField_ = nullptr;
  QPointer<EditMenu> menu_;
  Subscription lookSub_;
};

}  // namespace

ORVIA_GALLERY_PAGE(touchediting, "Touch editing", "Controls", QSize(720, 480),
                   [](QWidget* parent) { return new TouchEditingPage(parent); });

}  // namespace orvia::gallery
