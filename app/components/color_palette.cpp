/*
 * Picks a colour on a grid, on a spectrum or with sliders, and edits one as hex digits. A pick in
 * the body on show sets the shared `ColorValue`; the palette listens to it and `rebuild` then puts
 * in a new body drawn from the new colour, except while a slider is dragged. The palette keeps
 * hue, saturation and brightness beside the colour, because RGB loses the hue of greys and black.
 * The hex field stands apart: it reports through its callback and hears of outside changes through
 * `setColor`.
 */
#include "components/color_palette.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/slider.h"
#include "orvia_ui/hct/hct_solver.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/textinput/input_decoration.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme_data.h"

namespace veldra {

// Built on the first call and kept, so painting and picking read one table. The grey row steps
// evenly from tone 100 to 0: 100, 90.9, 81.8 and so on.
const std::vector<std::vector<QColor>>& paletteGridRows() {
  static const std::vector<std::vector<QColor>> rows = [] {
    std::vector<std::vector<QColor>> out;
    std::vector<QColor> grey;
    for (int i = 0; i < 12; ++i) grey.push_back(QColor::fromRgba(orvia::HctSolver::solveToInt(0, 0, 100 - i * 100.0 / 11)));
    out.push_back(grey);
    static const double hues[12] = {230, 262, 285, 310, 340, 20, 40, 60, 80, 100, 120, 145};
    // Tones run from 25 (r = 0) in steps of 8 to 89 (r = 8). The painting and picking code counts
    // on twelve colours in each row.
    for (int r = 0; r < 9; ++r) {
      std::vector<QColor> row;
      for (double h : hues) row.push_back(QColor::fromRgba(orvia::HctSolver::solveToInt(h, 200, 25 + 8 * r)));
      out.push_back(row);
    }
    return out;
  }();
  return rows;
}

// Gives the row first, then the column. In a 360 by 300 grid of 10 rows, (95, 290) gives column
// floor(3.17) = 3 and row floor(9.67) = 9. A point on the far edge would give column 12, so the
// clamp is needed.
std::pair<int, int> paletteGridCell(QPointF at, QSizeF size, int rows) {
  const int column = std::clamp(int(std::floor(at.x() / size.width() * 12)), 0, 11);
  const int row = std::clamp(int(std::floor(at.y() / size.height() * rows)), 0, rows - 1);
  return {row, column};
}

QColor spectrumColorAt(QPointF at, QSizeF size) {
  // Stops short of 360, which is the same red as 0, so the right edge keeps a hue of its own. In a
  // 360 by 300 area, (180, 75) gives hue 180 and lightness 0.75, a light cyan.
  const double hue = std::clamp(at.x() / size.width() * 360, 0.0, 359.99);
  const double lightness = std::clamp(1 - at.y() / size.height(), 0.0, 1.0);
  return QColor::fromHslF(float(hue / 360), 1.0f, float(lightness));
}

// The whole trimmed text must match, so three-digit short forms and eight digits with alpha are
// refused. "#1a2B3c" gives red 26, green 43, blue 60.
std::optional<QColor> parseHexColor(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
  const auto m = pattern.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  return QColor::fromRgb(m.captured(1).toUInt(nullptr, 16));
}

QString hexOf(const QColor& color) {
  // The mask drops the alpha byte, which would add two digits in front, and the padding keeps
  // leading zeros: red 0, green 10, blue 255 gives "000AFF".
  return QStringLiteral("%1").arg(color.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

namespace {

// Paints back to front: a shadow one lower and one wider, a white disc, then the colour 3 smaller,
// which leaves a white ring. With r = 14 the radii are 15, 14 and 11.
void paintThumb(QPainter& p, QPointF centre, const QColor& color, double r) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, int(255 * 0.28)));
  p.drawEllipse(centre + QPointF(0, 1), r + 1, r + 1);
  p.setBrush(Qt::white);
  p.drawEllipse(centre, r, r);
  p.setBrush(color);
  p.drawEllipse(centre, r - 3, r - 3);
}

// A pick area: a press or drag reports the clamped point.
class PickArea : public QWidget {
 public:
  PickArea(double aspect, std::function<void(QPointF, QSizeF)> onPick, QWidget* parent)
      : QWidget(parent), aspect_(aspect), onPick_(std::move(onPick)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return int(w / aspect_); }
  QSize sizeHint() const override { return QSize(360, int(360 / aspect_)); }

 protected:
  void mousePressEvent(QMouseEvent* e) override { pick(e->position()); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() & Qt::LeftButton) pick(e->position());
  }
  // Qt keeps sending moves to the pressed widget while the button is held, even from outside its
  // bounds, so the point is held to the edges.
  void pick(QPointF at) {
    at.setX(std::clamp(at.x(), 0.0, double(width())));
    at.setY(std::clamp(at.y(), 0.0, double(height())));
    onPick_(at, size());
  }
  double aspect_;
  std::function<void(QPointF, QSizeF)> onPick_;
};

class ColorGrid : public PickArea {
 public:
  ColorGrid(ColorValue* color, QWidget* parent)
      : PickArea(1.2, [color](QPointF at, QSizeF size) {
          const auto& rows = paletteGridRows();
          const auto [r, c] = paletteGridCell(at, size, int(rows.size()));
          // This notifies the palette, which replaces the grid while its mouse event is still
          // running; `rebuild` therefore deletes the old body later.
          color->set(rows[std::size_t(r)][std::size_t(c)]);
        }, parent), color_(color) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const auto& rows = paletteGridRows();
    const QRectF box(rect());
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(orvia::AppShape::all(8).toPath(box));
    p.setRenderHint(QPainter::Antialiasing, false);
    const double cw = box.width() / 12, ch = box.height() / rows.size();
    std::optional<QRectF> selected;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (int c = 0; c < 12; ++c) {
        const QRectF cell(c * cw, r * ch, cw + 0.5, ch + 0.5);
        p.fillRect(cell, rows[r][std::size_t(c)]);
        // Compared as RGB, because the stored colour may be in HSL or HSV form, which QColor's own
        // equality would count as different.
        if (rows[r][std::size_t(c)].rgb() == color_->value().rgb()) selected = QRectF(c * cw, r * ch, cw, ch);
      }
    }
    // Drawn after all the cells, or later ones would cover it. The inset of 1.5 is half the pen's
    // width and keeps the stroke inside the cell.
    if (selected) {
      p.setRenderHint(QPainter::Antialiasing);
      const bool dark = orvia::ThemeData::estimateBrightnessForColor(orvia::Color::fromQColor(color_->value())) == orvia::Brightness::dark;
      p.setPen(QPen(dark ? Qt::white : Qt::black, 3));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(selected->adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    }
  }

 private:
  ColorValue* color_;
};

class Spectrum : public PickArea {
 public:
  Spectrum(ColorValue* color, QWidget* parent)
      : PickArea(1.2, [this](QPointF at, QSizeF size) { picked(at, size); }, parent), color_(color) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const QPainterPath shape = orvia::AppShape::all(8).toPath(box);
    QLinearGradient hues(box.topLeft(), box.topRight());
    for (int i = 0; i <= 6; ++i) hues.setColorAt(i / 6.0, QColor::fromHsvF(float((i % 6) / 6.0), 1, 1));
    p.fillPath(shape, hues);
    // White fades out by half height and black fades in below, matching `spectrumColorAt`: a
    // quarter of the way down, half white over pure cyan is cyan at lightness 0.75.
    QLinearGradient light(box.topLeft(), box.bottomLeft());
    light.setColorAt(0, Qt::white);
    light.setColorAt(0.5, QColor(255, 255, 255, 0));
    light.setColorAt(0.5, QColor(0, 0, 0, 0));
    light.setColorAt(1, Qt::black);
    p.fillPath(shape, light);
    paintThumb(p, positionOf(), color_->value(), 14);
  }

 private:
  QPointF positionOf() const {
    if (last_ && last_->first.rgb() == color_->value().rgb()) return QPointF(last_->second.x() * width(), last_->second.y() * height());
    // The place follows from hue and lightness alone, so saturation does not move the thumb. Qt
    // gives greys the hue -1, raised here to 0, the left edge.
    const QColor c = color_->value().toHsl();
    const double hue = std::max(0.0, double(c.hslHueF()));
    return QPointF(hue * width(), (1 - c.lightnessF()) * height());
  }
  void picked(QPointF at, QSizeF size) {
    const QColor color = spectrumColorAt(at, size);
    last_ = {color, QPointF(at.x() / size.width(), at.y() / size.height())};
    // The palette's listener may replace this body before `set` returns. The `update` after it is
    // still valid, since the old body is deleted later.
    color_->set(color);
    update();
  }
  ColorValue* color_;
  std::optional<std::pair<QColor, QPointF>> last_;
};

class HsvSliders : public QWidget {
 public:
  // `settled` is told when a drag ends: the numbers beside the sliders stand still while it lasts.
  HsvSliders(Palette* palette, std::function<void(QWidget*)> settled, QWidget* parent)
      : QWidget(parent), theme_(this, [this] { update(); }) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(orvia::space::lg, orvia::space::lg, orvia::space::lg, 20);
    column->setSpacing(20);
    const AppLocalizations t;
    const double h = palette->hue(), s = palette->saturation(), v = palette->brightness();
    const auto add = [&](const QString& label, QString valueText, double value, double max, std::function<void(double)> change) {
      auto* box = new QWidget;
      auto* l = new QVBoxLayout(box);
      l->setContentsMargins(0, 0, 0, 0);
      l->setSpacing(10);
      auto* row = new QWidget;
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, 0, 0, 0);
      auto* name = new QLabel(label);
      auto* number = new QLabel(valueText);
      rl->addWidget(name, 1);
      rl->addWidget(number);
      l->addWidget(row);
      l->addWidget(new orvia::Slider(orvia::SliderConfig{.value = value,
                                                         .onChanged = std::move(change),
                                                         .onChangeEnd = [this, settled](double) { settled(this); },
                                                         .min = 0,
                                                         .max = max}));
      column->addWidget(box);
    };
    // The callbacks do nothing once the palette is gone. They ask it for the other two values at
    // each call, because `h`, `s` and `v` go stale while a drag keeps this body.
    QPointer<Palette> p = palette;
    add(t.hue(), QString::number(std::lround(h)) + QChar(0xB0), h, 360, [p](double x) {
      if (p) p->pickHsv(x, p->saturation(), p->brightness());
    });
    add(t.saturation(), QString::number(std::lround(s * 100)) + QLatin1Char('%'), s, 1, [p](double x) {
      if (p) p->pickHsv(p->hue(), x, p->brightness());
    });
    add(t.brightness(), QString::number(std::lround(v * 100)) + QLatin1Char('%'), v, 1, [p](double x) {
      if (p) p->pickHsv(p->hue(), p->saturation(), x);
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto scheme = orvia::colorSchemeOf(theme_);
    p.fillPath(orvia::AppShape::all(24).toPath(QRectF(rect())),
               orvia::colorOf(orvia::raisedSurfaceLevel(orvia::SurfaceScope::of(this)), scheme).toQColor());
  }

 private:
  orvia::WidgetThemeContext theme_;
};

// By the slider's own type: the kit's slider has no meta-object of its own, so Qt's typed child
// lookup would take any widget inside for one.
bool holdsSlider(const QWidget* body) {
  const QList<QWidget*> inside = body->findChildren<QWidget*>();
  return std::any_of(inside.begin(), inside.end(), [](QWidget* w) { return dynamic_cast<orvia::Slider*>(w); });
}

}  // namespace

Palette::Palette(ColorValue* color, QWidget* parent) : QWidget(parent), color_(color) {
  syncHsv();
  listening_ = color_->listen([this] {
    // Tells slider picks from outside changes: after `pickHsv` the kept values already give the
    // colour's RGB and stay, while a different RGB is read in anew.
    const QColor before = QColor::fromHsvF(float(hue_ / 360), float(saturation_), float(value_));
    if (before.rgb() != color_->value().rgb()) syncHsv();
    rebuild();
  });
  const AppLocalizations t;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(orvia::space::lg);
  // The numbers are cast to `Mode`, so they must follow the enum's order.
  segments_ = new orvia::SegmentedControl<int>({{0, t.grid()}, {1, t.spectrum()}, {2, t.sliders()}}, 0,
                                               [this](int m) { setMode(Mode(m)); });
  layout->addWidget(segments_);
  rebuild();
}

Palette::~Palette() = default;

void Palette::syncHsv() {
  const QColor c = color_->value().toHsv();
  // Qt reports the hue of greys as -1, which becomes 0 here.
  hue_ = std::max(0.0, c.hsvHueF() * 360.0);
  saturation_ = c.hsvSaturationF();
  value_ = c.valueF();
}

// Keeps the values before setting the colour, so the listener finds them matching. Dragging
// brightness to 0 at hue 210 makes the colour black, yet `hue_` stays 210 and comes back with the
// brightness. A hue of 360 is kept too; only the colour gets the value just below.
void Palette::pickHsv(double h, double s, double v) {
  hue_ = h;
  saturation_ = s;
  value_ = v;
  color_->set(QColor::fromHsvF(float(std::clamp(h, 0.0, 359.999) / 360), float(s), float(v)));
}

void Palette::setMode(Mode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  rebuild();
}

void Palette::rebuild() {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  if (!layout) return;
  if (body_) {
    // Sliders being dragged keep their widgets: only the other bodies are rebuilt on a change.
    if (mode_ == Mode::sliders && dynamic_cast<HsvSliders*>(body_) && holdsSlider(body_) &&
        QApplication::mouseButtons() != Qt::NoButton) {
      // The numbers wait for the end of the drag; `settled` then calls this again with the button
      // up.
      return;
    }
    // The old body's own mouse handler may be what led here, so it leaves the layout now and is
    // deleted once the event loop runs again.
    layout->removeWidget(body_);
    body_->deleteLater();
  }
  switch (mode_) {
    case Mode::grid: body_ = new ColorGrid(color_, this); break;
    case Mode::spectrum: body_ = new Spectrum(color_, this); break;
    case Mode::sliders:
      // A key press has rebuilt the body already; a drag has kept it and is shown now.
      body_ = new HsvSliders(this, [this](QWidget* sliders) { if (sliders == body_) rebuild(); }, this);
      break;
  }
  layout->addWidget(body_);
  updateGeometry();
}

void Palette::resizeEvent(QResizeEvent*) {}

// ---- hex field

namespace {
// The field's look: a filled pill with "#" before the digits and the "Hex" hint, outlined only
// while focused or invalid (an empty error mark).
orvia::InputDecoration hexDecoration(bool invalid) {
  orvia::InputDecoration d{.hintText = AppLocalizations().hex(), .prefixText = QStringLiteral("#")};
  d.contentPadding = QMarginsF(16, 12, 16, 12);
  d.filled = true;
  const orvia::InputBorder pill = orvia::InputBorder::defaultOutline().withRadius(1000);
  d.border = pill;
  d.enabledBorder = pill.withSide(orvia::BorderSide::none());
  if (invalid) d.errorText = QString();
  return d;
}
}  // namespace

HexColorField::HexColorField(QColor color, std::function<void(QColor)> onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
  orvia::TextFieldConfig config;
  config.decoration = hexDecoration(false);
  config.lengthLimit = 7;
  // Digits are written in capitals, as the field shows a colour.
  config.inputFormatters.push_back([](const QString&, const QString& after) { return after.toUpper(); });
  config.inputHints = Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText;
  config.onChanged = [this](const QString& text) { onEdited(text); };
  field_ = new orvia::TextField(config, this);
  field_->setText(hexOf(color));
  field_->setAccessibleName(AppLocalizations().hex());
}

// Compares colours, not texts, so "#1A2B3C" keeps its "#" when the same colour comes back.
// Unfinished text gives no colour and is replaced, along with its error mark.
void HexColorField::setColor(QColor color) {
  const std::optional<QColor> shown = parseHexColor(field_->text());
  if (shown && shown->rgb() == color.rgb()) return;
  field_->setText(hexOf(color));
  invalid_ = false;
  field_->setDecoration(hexDecoration(false));
}

// The decoration changes only when validity flips, not at each key. "1A2B3" is invalid and reports
// nothing; a sixth digit makes it valid and reports the colour. Empty text is invalid too.
void HexColorField::onEdited(const QString& text) {
  const std::optional<QColor> color = parseHexColor(text);
  const bool invalid = !color;
  if (invalid != invalid_) {
    invalid_ = invalid;
    field_->setDecoration(hexDecoration(invalid));
  }
  if (color && onChanged_) onChanged_(*color);
}

QSize HexColorField::sizeHint() const { return field_->sizeHint(); }
void HexColorField::resizeEvent(QResizeEvent*) { field_->setGeometry(rect()); }

}  // namespace veldra
