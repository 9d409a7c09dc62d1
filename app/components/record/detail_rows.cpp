/*
 * Builds label and value rows, groups them into titled cards and stacks the cards in a scrolling
 * page. Values are made before they have a parent, so the text value and the chip value find their
 * row later and follow its resizes through an event filter to cap their own width. The chip value
 * does its geometry in one routine, run dry to measure and applied to place, and paints its arrows
 * from the points the last applied run recorded.
 */
#include "components/record/detail_rows.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "components/list_item.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/record/record_copy.h"
#include "components/settings_rows.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/emoji_text.h"

namespace veldra {

namespace {

// A value's style, the subheadline in the secondary (or the error) colour of the theme the row
// is shown under. Rows are made before they have a parent: the style is taken again once the
// value is shown, and on every change of that theme. A long value (a URL on a narrow window)
// takes at most its share of the row, so that the label stays; it is cut, and copies whole.
class DetailValueLook : public QObject {
 public:
  DetailValueLook(orvia::EmojiText* text, bool error)
      : QObject(text), text_(text), error_(error), theme_(text, [this] { apply(); }) {
    text->installEventFilter(this);
    apply();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == text_ && event->type() == QEvent::Show) {
      apply();
      // The parent found at Show is the row whose width sets the cap. A text moved to another row
      // drops the filter on the old one first, so only the current row's resizes count.
      if (QWidget* row = text_->parentWidget(); row && row != row_) {
        if (row_) row_->removeEventFilter(this);
        row_ = row;
        row_->installEventFilter(this);
        bound();
      }
    } else if (watched == row_ && event->type() == QEvent::Resize) {
      bound();
    }
    // Only observes: returning true would keep the Show or Resize from the widget it was meant
    // for.
    return false;
  }

 private:
  void apply() {
    const orvia::ThemeDataPtr theme = orvia::Theme::of(theme_);
    orvia::TextStyle s = orvia::themeTextStyle(*theme, orvia::AppTextStyle::subheadline);
    s.color = (error_ ? theme->colorScheme().error : theme->colorScheme().onSurfaceVariant).toQColor();
    text_->setStyle(s);
  }
  void bound() {
    // A 400 px row leaves the value 240; a 120 px row would give 72, so the floor of 80 applies.
    const int most = std::max(80, int(row_->width() * kValueShare));
    if (text_->maximumWidth() != most) text_->setMaximumWidth(most);
  }
  static constexpr double kValueShare = 0.6;
  orvia::EmojiText* text_;
  QPointer<QWidget> row_;
  bool error_;
  orvia::WidgetThemeContext theme_;
};

}  // namespace

QWidget* detailRow(const DetailRowData& data, QWidget* parent) {
  QWidget* trailing = data.valueWidget;
  if (trailing == nullptr && !data.value.isEmpty()) {
    auto* text = new orvia::EmojiText(data.value, std::nullopt, 2);
    text->setObjectName(QStringLiteral("detailValue"));
    new DetailValueLook(text, data.error);
    trailing = text;
  }
  std::function<void()> onTap;
  if (data.copyText) {
    const QString copy = *data.copyText;
    const bool captured = data.captured;
    // The tap closure is made before the row it refers to, so both share a pointer that is filled
    // once the row exists. It reads null after the row is gone, and the text is then copied
    // without a banner.
    auto holder = std::make_shared<QPointer<QWidget>>();
    onTap = [holder, copy, captured] {
      if (captured) {
        copyCapturedText(*holder, copy);
      } else {
        copyRecordText(holder->data(), copy);
      }
    };
    ListItem* row = ListItem::plain(ListItemParts{.title = data.label, .trailing = trailing}, onTap, parent);
    *holder = row;
    return row;
  }
  return ListItem::plain(ListItemParts{.title = data.label, .trailing = trailing}, {}, parent);
}

QWidget* detailSection(const QString& title, std::vector<QWidget*> rows) {
  // DetailPage skips null sections, so a caller can pass this result on unchecked.
  if (rows.empty()) return nullptr;
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (!title.isEmpty()) layout->addWidget(new orvia::ListHeader(title));
  layout->addWidget(settingsGroup(std::move(rows)));
  return box;
}

DetailPage::DetailPage(const QString& title, std::vector<QWidget*> sections, QWidget* parent,
                       std::vector<std::function<QWidget*(QWidget*)>> actions)
    : QWidget(parent) {
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
  for (QWidget* s : sections) {
    if (s != nullptr) column->add(s, 8);
  }
  scaffold_ = new Scaffold(ScaffoldConfig{.body = column, .title = title, .extraActions = std::move(actions)}, this);
}

void DetailPage::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

// ---- chip wrap

namespace {
constexpr double kChipGap = 6, kChipLineGap = 4, kChipValueShare = 0.6;
}  // namespace

DetailChipWrap::DetailChipWrap(const QStringList& labels, bool arrows, QWidget* parent)
    : QWidget(parent), arrowsBetween_(arrows), theme_(this, [this] {
        updateGeometry();
        update();
      }) {
  for (const QString& label : labels) chips_.push_back(new orvia::MetaChip(label, this));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int DetailChipWrap::heightForWidth(int width) const { return int(std::ceil(place(width, false))); }

QSize DetailChipWrap::sizeHint() const {
  // One line's width, unless the maximum set by bound() is smaller; the height is then that of the
  // wrapped lines.
  const int w = std::min(maximumWidth(), int(std::ceil(lineWidth())));
  return QSize(w, heightForWidth(w));
}

bool DetailChipWrap::event(QEvent* e) {
  // Show also covers a parent passed to the constructor, whose change this override could not see.
  if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) watchRow();
  // The chips are placed by hand: one that asks for a new size (a new text scale) is placed again.
  if (e->type() == QEvent::LayoutRequest) {
    updateGeometry();
    place(width(), true);
    update();
  }
  return QWidget::event(e);
}

bool DetailChipWrap::eventFilter(QObject* watched, QEvent* e) {
  if (watched == row_ && e->type() == QEvent::Resize) bound();
  return false;
}

void DetailChipWrap::resizeEvent(QResizeEvent*) { place(width(), true); }

void DetailChipWrap::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const orvia::TextStyle s = arrowStyle();
  for (const QPointF& at : arrows_) orvia::drawTextLine(p, at, QStringLiteral("→"), s);
}

orvia::TextStyle DetailChipWrap::arrowStyle() const {
  const orvia::ThemeDataPtr theme = orvia::Theme::of(theme_);
  orvia::TextStyle s = toJetBrainsMono(orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote)));
  s.color = theme->colorScheme().onSurfaceVariant.toQColor();
  return s;
}

double DetailChipWrap::arrowWidth() const {
  return arrowsBetween_ ? QFontMetricsF(arrowStyle().toFont()).horizontalAdvance(QStringLiteral("→")) : 0.0;
}

double DetailChipWrap::lineWidth() const {
  // Has to add up as place() does, or a line that fits would wrap. Chips of 40 and 30 with an
  // arrow of 8 give 40 + 20 + 30 = 90; x there goes 40, 54, 90.
  const double between = arrowsBetween_ ? 2 * kChipGap + arrowWidth() : kChipGap;
  double w = 0;
  for (std::size_t i = 0; i < chips_.size(); ++i) w += (i > 0 ? between : 0) + chips_[i]->sizeHint().width();
  return w;
}

double DetailChipWrap::place(int width, bool apply) const {
  struct Run {
    orvia::MetaChip* chip;  // none: an arrow
    double w, h;
  };
  const double aw = arrowWidth(), ah = arrowStyle().lineHeight();
  std::vector<std::vector<Run>> lines(1);
  double x = 0;
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    std::vector<Run> runs;
    // The arrow is a run of its own, so a line may break before or after it.
    if (i > 0 && arrowsBetween_) runs.push_back({nullptr, aw, ah});
    runs.push_back({chips_[i], std::min<double>(width, chips_[i]->sizeHint().width()), double(chips_[i]->sizeHint().height())});
    for (const Run& r : runs) {
      // The first run of a line is taken whatever its width, so no line stays empty. At width 100,
      // chips of 40, 40 and 30 bring x to 40, then 86; 86 + 6 + 30 = 122 sends the third to a new
      // line.
      if (x > 0 && x + kChipGap + r.w > width) {
        lines.emplace_back();
        x = 0;
      }
      x += (x > 0 ? kChipGap : 0) + r.w;
      lines.back().push_back(r);
    }
  }
  // A measuring run must leave alone the points that the next paint uses.
  if (apply) arrows_.clear();
  double y = 0;
  for (const auto& line : lines) {
    if (line.empty()) continue;
    double lineW = 0, lineH = 0;
    for (const Run& r : line) {
      lineW += (lineW > 0 ? kChipGap : 0) + r.w;
      lineH = std::max(lineH, r.h);
    }
    // The slack goes to the left: at width 100 a line of 86 starts at 14 and one of 30 at 70.
    double at = std::max(0.0, width - lineW);
    for (const Run& r : line) {
      const double top = y + (lineH - r.h) / 2;
      if (apply) {
        if (r.chip) r.chip->setGeometry(QRectF(at, top, r.w, r.h).toAlignedRect());
        else arrows_.push_back(QPointF(at, top));
      }
      at += r.w + kChipGap;
    }
    y += lineH + kChipLineGap;
  }
  // Takes off the gap added after the last line; without chips y is 0 and the result stays 0, not
  // -4.
  return std::max(0.0, y - kChipLineGap);
}

void DetailChipWrap::watchRow() {
  QWidget* row = parentWidget();
  if (row == row_) return;
  if (row_) row_->removeEventFilter(this);
  row_ = row;
  if (row_) {
    row_->installEventFilter(this);
    bound();
  }
}

void DetailChipWrap::bound() {
  const int most = std::max(80, int(row_->width() * kChipValueShare));
  if (maximumWidth() != most) {
    setMaximumWidth(most);
    // sizeHint() is limited by the maximum, so the layout has to ask for it again.
    updateGeometry();
  }
}

}  // namespace veldra
