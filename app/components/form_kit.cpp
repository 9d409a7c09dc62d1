/*
 * Builds the parts of form pages: rows with a title and a control, text fields, an error banner,
 * the page around them and a section for batch input. `FormPage` stacks the banner and the entries
 * in a scrolling column inside a scaffold, and derives the bar's save button anew from its config
 * when the saving or enabled state changes. Heights travel upwards: a field or banner that grows
 * asks for a new layout, and its parent measures it again for the given width. The banner keeps
 * its last text while it closes, so measuring and painting still agree during the animation.
 */
#include "components/form_kit.h"
#include "components/themed_text.h"
#include "components/tooltip_text.h"
#include "orvia_ui/runtime/live_region.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "base/completion.h"
#include "components/app_glyphs.h"
#include "components/page_scaffold.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/spacing.h"

namespace veldra {

using orvia::Glyph;
using orvia::GlyphPtr;
using orvia::GlyphRole;
namespace g = orvia::glyph;

namespace {

GlyphPtr makeGlyph(std::vector<orvia::GlyphShapePtr> shapes) {
  return std::make_shared<const Glyph>(Glyph{std::move(shapes), false});
}

const GlyphPtr& circledPlus() {
  // The cross is a detail: cut out of the disc where buttons draw their glyphs solid.
  static const GlyphPtr glyph = makeGlyph({g::circle(GlyphRole::body, 12, 12, 9), g::polyline(GlyphRole::detail, {{12, 8}, {12, 16}}),
                                           g::polyline(GlyphRole::detail, {{8, 12}, {16, 12}})});
  return glyph;
}
const GlyphPtr& circledMinus() {
  static const GlyphPtr glyph =
      makeGlyph({g::circle(GlyphRole::body, 12, 12, 9), g::polyline(GlyphRole::detail, {{8, 12}, {16, 12}})});
  return glyph;
}
const GlyphPtr& alertGlyph() {
  static const GlyphPtr glyph = makeGlyph({g::circle(GlyphRole::body, 12, 12, 9), g::polyline(GlyphRole::line, {{12, 7.5}, {12, 13}}),
                                           g::circle(GlyphRole::detail, 12, 16.3, 1.1, true)});
  return glyph;
}
const GlyphPtr& eyeGlyph() {
  static const GlyphPtr glyph =
      makeGlyph({g::svg(GlyphRole::body, "M2.5 12C5 7.5 8.3 5.5 12 5.5S19 7.5 21.5 12C19 16.5 15.7 18.5 12 18.5S5 16.5 2.5 12Z"),
                 g::circle(GlyphRole::detail, 12, 12, 3)});
  return glyph;
}
const GlyphPtr& eyeSlashGlyph() {
  static const GlyphPtr glyph =
      makeGlyph({g::svg(GlyphRole::body, "M2.5 12C5 7.5 8.3 5.5 12 5.5S19 7.5 21.5 12C19 16.5 15.7 18.5 12 18.5S5 16.5 2.5 12Z"),
                 g::circle(GlyphRole::detail, 12, 12, 3), g::polyline(GlyphRole::line, {{4, 4}, {20, 20}})});
  return glyph;
}

// Without a colour the foreground is left unset, so the button's own default applies.
orvia::ButtonStyle compactStyle(std::optional<QColor> colour) {
  orvia::ButtonStyle style;
  style.padding = QMarginsF(0, 0, 0, 0);
  style.minimumSize = QSizeF(32, 32);
  style.tapTargetSize = orvia::TapTargetSize::shrinkWrap;
  if (colour) style.foregroundColor = orvia::allStates(orvia::Color::fromQColor(*colour));
  return style;
}

// The text field a row's trailing control holds: the control itself, a secret field's, or the
// one in a box beside other controls (an e-mail field with its domain picker); none otherwise.
orvia::TextField* rowFieldOf(QWidget* trailing) {
  if (!trailing) return nullptr;
  // The control itself is tried first, because the search below covers only its descendants.
  if (auto* field = dynamic_cast<orvia::TextField*>(trailing)) return field;
  // The kit's widgets have no meta object of their own: findChild would match any widget.
  for (QWidget* w : trailing->findChildren<QWidget*>()) {
    if (auto* field = dynamic_cast<orvia::TextField*>(w)) return field;
  }
  return nullptr;
}

// The title beside a trailing control: half of the room, two lines, then cut.
class FormRowContent : public QWidget {
 public:
  // Both widgets become children of this one, which places them by hand without a layout.
  FormRowContent(QWidget* title, QWidget* trailing, QWidget* parent) : QWidget(parent), title_(title), trailing_(trailing) {
    title_->setParent(this);
    if (trailing_) {
      trailing_->setParent(this);
      // A field that grows (its error shown under the value) makes the row taller.
      if (rowFieldOf(trailing_)) trailing_->installEventFilter(this);
    }
  }
  QWidget* title() const { return title_; }
  QSize sizeHint() const override {
    const QSize t = title_->sizeHint();
    const int h = std::max(t.height(), trailing_ ? kTrailingHeight : 0);
    return QSize(t.width() + (trailing_ ? 16 + trailing_->sizeHint().width() : 0), h);
  }
  bool hasHeightForWidth() const override { return true; }
  // Gives the title half of what is left after the gap of 16: at width 376 that is 180. The row is
  // as tall as the taller of the wrapped title and the trailing box.
  int heightForWidth(int width) const override {
    const int titleWidth = trailing_ ? int((width - 16) / 2.0) : width;
    const int t = title_->hasHeightForWidth() ? title_->heightForWidth(titleWidth) : title_->sizeHint().height();
    return std::max(t, trailing_ ? trailingBox(width).height() : 0);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == trailing_ && event->type() == QEvent::LayoutRequest) {
      // The trailing control has asked for a new layout, for instance to show an error line. The
      // row is told to measure again, and the children are placed at once within the present
      // height.
      updateGeometry();
      placeChildren();
    }
    return QWidget::eventFilter(watched, event);
  }
  void resizeEvent(QResizeEvent*) override { placeChildren(); }

 private:
  static constexpr int kTrailingHeight = 44;
  // A title takes no more than it needs. At width 376 a title 90 wide gets 90, which leaves more
  // to the field, while one 250 wide is held to 180 and wraps.
  int titleWidthFor(int w) const {
    const int titleMax = int((w - 16) / 2.0);
    return std::min(titleMax, title_->sizeHint().width());
  }
  // The trailing part at width `w`, in a box of the content's height: a row's height, or the
  // field's own when its error lines need more, so the typed value stays whole above them.
  QRect trailingBox(int w, int boxHeight = -1) const {
    const int x = titleWidthFor(w) + 16;
    // Fields (and boxes that hold one) take the rest of the row, so an address shows whole; a
    // control of its own size (a switch) sits at the end.
    const bool fills = rowFieldOf(trailing_) != nullptr;
    // With a width of 376 and a title 90 wide, x is 106 and the room is 270. A field gets all 270;
    // a control 52 wide keeps its 52 and sits at the right end, from 324.
    const int room = std::max(0, w - x);
    const int width = fills ? room : std::min(room, trailing_->sizeHint().width());
    int height = kTrailingHeight;
    if (fills) {
      // Measured at the final width, because error lines may wrap differently at another one. The
      // result can raise the height above 44 but not lower it.
      const int wanted = trailing_->hasHeightForWidth() ? trailing_->heightForWidth(width) : trailing_->sizeHint().height();
      height = std::max(height, wanted);
    }
    // A negative box height means the caller only wants the size, so the offset is 0. In a box of
    // 60, a control 44 high starts at (60 - 44) / 2 = 8.
    const int box = boxHeight < 0 ? height : boxHeight;
    return QRect(w - width, (box - height) / 2, width, height);
  }
  void placeChildren() {
    const int w = width();
    if (!trailing_) {
      title_->setGeometry(0, 0, w, height());
      return;
    }
    const int titleWidth = titleWidthFor(w);
    // A title with no height for its width answers -1 in Qt and then gets the full height.
    // Otherwise it is centred, and cut when it would be taller than the row.
    const int titleHeight = std::min(height(), title_->heightForWidth(titleWidth) > 0 ? title_->heightForWidth(titleWidth) : height());
    title_->setGeometry(0, (height() - titleHeight) / 2, titleWidth, titleHeight);
    trailing_->setGeometry(trailingBox(w, height()));
  }

  QWidget* title_;
  QWidget* trailing_;
};

// The title takes the row's text style from the row (font and palette pass down): two lines at
// most, then cut, with the whole title as a tooltip.
QLabel* formRowTitle(const QString& text) {
  auto* label = new TooltipText(text, 2);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

}  // namespace

// ---- EntryButton, InfoMessageButton ----

EntryButton::EntryButton(std::function<void()> onPressed, bool isAdd, QWidget* parent) : QWidget(parent), isAdd_(isAdd) {
  const AppLocalizations t;
  orvia::IconButtonConfig config{.onPressed = std::move(onPressed),
                                 .icon = isAdd ? circledPlus() : circledMinus(),
                                 .tooltip = isAdd ? t.add() : t.remove(),
                                 .iconSize = 24,
                                 .padding = QMarginsF(0, 0, 0, 0),
                                 .style = compactStyle(std::nullopt)};
  button_ = new orvia::IconButton(std::move(config));
  // The button is shown through the press wrapper, so `resizeEvent` gives the geometry to the
  // wrapper and not to the button.
  press_ = new orvia::ElasticPress(button_, {}, this);
}

QSize EntryButton::sizeHint() const { return QSize(32, 32); }

void EntryButton::resizeEvent(QResizeEvent*) {
  if (auto* press = static_cast<orvia::ElasticPress*>(press_)) press->setLayoutGeometry(rect());
}

InfoMessageButton::InfoMessageButton(QString message, QWidget* parent, double glyphSize)
    : orvia::IconButton(orvia::IconButtonConfig{}, parent), message_(std::move(message)), glyphSize_(glyphSize),
      theme_(this, [this] { applyTheme(); }) {
  applyTheme();
}

// The error colour is the one of the theme the button is shown under: it is often made before
// it joins its window, and the theme may change while it shows.
void InfoMessageButton::applyTheme() {
  const AppLocalizations t;
  // The press callback holds a copy of the text and passes it on as a coroutine parameter, so the
  // open alert does not depend on this button still being there.
  const QString text = message_;
  const QColor error = orvia::colorSchemeOf(theme_).error.toQColor();
  setIconConfig(orvia::IconButtonConfig{.onPressed =
                                            [text] {
                                              (void)Completion<>::from([](QString text) -> QCoro::Task<void> {
                                                (void)co_await manager::dialogs().showAlert(text);
                                              }(text));
                                            },
                                        .icon = orvia::Glyphs::info(),
                                        .tooltip = t.tip(),
                                        .iconSize = glyphSize_,
                                        .padding = QMarginsF(0, 0, 0, 0),
                                        .style = compactStyle(error)});
}

// ---- ErrorBanner ----

ErrorBanner::ErrorBanner(std::optional<QString> message, QWidget* parent)
    : QWidget(parent), message_(std::move(message)), theme_(this, [this] {
        updateGeometry();
        update();
      }) {
  // The value is the share of the full height on show, from 0 to 1. It starts at 1 when there is a
  // message, so a banner created with one opens without animation.
  size_ = std::make_unique<orvia::AnimationController>(orvia::FrameClock::of(this),
                                                       orvia::AnimationController::Options{
                                                           .duration = orvia::milliseconds(300),
                                                           .value = message_ ? 1.0 : 0.0});
  // `message_` is the present state, `painted_` the text to draw. They part when the message is
  // cleared: the old text stays until the banner has closed.
  painted_ = message_.value_or(QString());
  // The text is painted: readers get it as the banner's name.
  setAccessibleName(message_.value_or(QString()));
  // At each step the parent is asked for a new height, and the action is placed again because it
  // shows only while the banner is open.
  sizeSub_ = size_->listen([this] {
    updateGeometry();
    placeAction();
    update();
  });
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// The banner takes ownership: the action it held is deleted, and null just removes it. The early
// return matters, since passing the same widget again would otherwise delete the one being set.
void ErrorBanner::setAction(QWidget* action) {
  if (action == action_) return;
  delete action_;
  action_ = action;
  if (action_) action_->setParent(this);
  updateGeometry();
  placeAction();
  update();
}

// The 8 is the gap between text and action. An action 80 wide takes 88 from the text, in measuring
// and in painting alike.
double ErrorBanner::actionWidth() const { return action_ ? action_->sizeHint().width() + 8 : 0; }

void ErrorBanner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeAction();
}

void ErrorBanner::placeAction() {
  if (!action_) return;
  const bool visible = size_->value() > 0 && !painted_.isEmpty();
  action_->setVisible(visible);
  if (!visible) return;
  // Placed by the full height, not the animated one, so the action stands still while the banner
  // opens over it. With a full height of 96 the box is 72 high, and an action 32 high starts at 8
  // + (72 - 32) / 2 = 28.
  const double full = fullHeight(width());
  const QSize hint = action_->sizeHint();
  const double boxTop = 8, boxHeight = full - 8 - 16;
  action_->setGeometry(int(width() - 8 - hint.width()), int(boxTop + (boxHeight - hint.height()) / 2), hint.width(),
                       hint.height());
}

ErrorBanner::~ErrorBanner() = default;

double ErrorBanner::shown() const { return size_->value(); }

// Only going from no message to one, or back, runs the animation. A change from one text to
// another keeps the banner open and just measures and paints it again.
void ErrorBanner::setMessage(std::optional<QString> message) {
  if (message == message_) return;
  const bool had = message_.has_value();
  message_ = std::move(message);
  if (message_) painted_ = *message_;
  // Set before the announcement below, since the name is what a screen reader gets in place of the
  // painted text.
  setAccessibleName(message_.value_or(QString()));
  if (message_) {
    // An error that appears is read out where it stands.
    orvia::announceLiveRegion(this);
  }
  // Asked for at each change, so a theme or motion setting that has changed since the last message
  // takes effect.
  const auto duration = orvia::motionDuration(theme_, orvia::milliseconds(300));
  size_->setDuration(duration);
  if (message_ && !had) {
    // With a duration of zero the end value is set directly, so no animation has to run for the
    // banner to appear.
    if (duration.count() == 0) size_->setValue(1);
    else size_->forward();
  } else if (!message_ && had) {
    if (duration.count() == 0) size_->setValue(0);
    else size_->reverse();
  }
  updateGeometry();
  update();
}

// Measures the open banner, margins included, whatever the animation's state. With text 40 high it
// gives 8 + 16 + 40 + 16 + 16 = 96; text lower than the glyph counts as 20.
double ErrorBanner::fullHeight(double width) const {
  // Margin 8 above and 16 below, 16 inside on all sides, the 20 glyph beside the text.
  const auto theme = orvia::Theme::of(theme_);
  const orvia::TextStyle style = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::subheadline));
  // This width must equal that of `textBox` in `paintEvent`, or lines would wrap differently from
  // what was measured. At width 400 without an action it is 340. The lower bound of 10 keeps the
  // measuring box usable in a very narrow banner.
  const double textWidth = std::max(10.0, width - 32 - 20 - 8 - actionWidth());
  const QFontMetricsF metrics(style.toFont());
  const QRectF bounds = metrics.boundingRect(QRectF(0, 0, textWidth, 10000), Qt::TextWordWrap, painted_);
  return 8 + 16 + std::max(20.0, bounds.height()) + 16 + 16;
}

// A banner not yet laid out may be very narrow, which would wrap the text into a great height, so
// at least 200 is assumed.
QSize ErrorBanner::sizeHint() const { return QSize(200, heightForWidth(std::max(200, width()))); }

// A closed banner takes no height, margins included. While it opens, the full height is scaled: 96
// at a value of 0.25 gives 24. Rounding up keeps a fraction of a pixel from cutting the text.
int ErrorBanner::heightForWidth(int width) const {
  if (size_->value() <= 0) return 0;
  return int(std::ceil(fullHeight(width) * size_->value()));
}

void ErrorBanner::paintEvent(QPaintEvent*) {
  if (size_->value() <= 0 || painted_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipRect(rect());
  const auto theme = orvia::Theme::of(theme_);
  const auto& scheme = theme->colorScheme();
  const QColor background = scheme.errorContainer.toQColor();
  const QColor foreground = scheme.onErrorContainer.toQColor();
  // The whole banner is painted at its full height, and the clip to the widget shows the part that
  // is open. The text therefore does not wrap or move during the animation.
  const double full = fullHeight(width());
  const QRectF box(0, 8, width(), full - 8 - 16);
  QPainterPath path;
  path.addRoundedRect(box, 24, 24);
  p.fillPath(path, background);
  orvia::TextStyle style = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::subheadline));
  p.save();
  p.translate(box.left() + 16, box.top() + 16);
  orvia::paintGlyph(p, QSizeF(20, 20), *alertGlyph(), 0, foreground);
  p.restore();
  p.setPen(foreground);
  p.setFont(style.toFont());
  // The text starts after the inner margin of 16, the glyph of 20 and the gap of 8, and ends
  // before the action.
  const QRectF textBox(box.left() + 16 + 20 + 8, box.top() + 16, box.width() - 32 - 28 - actionWidth(), box.height() - 32);
  p.drawText(textBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, painted_);
}

// ---- FormRow ----

FormRow::FormRow(FormRowConfig config, QWidget* parent)
    : orvia::DecorationListItem(new FormRowContent(config.titleInk ? new ThemedText(config.title, orvia::AppTextStyle::body, false, config.titleInk)
                                                                  : formRowTitle(config.title),
                                                   config.trailing, nullptr),
                                orvia::DecorationListItemConfig{.error = config.invalid,
                                                                .horizontalTitleGap = config.leading ? std::optional<double>(12) : std::nullopt,
                                                                .onTap = config.onTap},
                                parent),
      trailing_(config.trailing),
      invalid_(config.invalid) {
  // The content was created in the base class call above, so it is fetched back from the row to
  // reach the title. The cast relies on nothing else being set as the row's title.
  auto* content = static_cast<FormRowContent*>(row()->title());
  title_ = content->title();
  if (config.leading) row()->setLeading(config.leading);
  // A row without a tap of its own hands a click on its title (or anywhere beside its field) to
  // the field, so what the user types next goes into it. The title and the content around it get
  // such presses first; the field keeps its own.
  if (!config.onTap && rowFieldOf(trailing_)) {
    // Both are watched, since a press beside the title lands on the content and one on the text
    // lands on the title.
    title_->installEventFilter(this);
    content->installEventFilter(this);
  }
}

bool FormRow::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == title_ || watched == row()->title()) && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // A disabled or hidden field lets the press go on as usual. Otherwise the field gets the focus
    // and the press is used up here, so it does not reach the row.
    if (orvia::TextField* field = rowFieldOf(trailing_); field && field->isEnabled() && field->isVisible()) {
      field->setFocus(Qt::MouseFocusReason);
      return true;
    }
  }
  return orvia::DecorationListItem::eventFilter(watched, event);
}

// Changes only the error mark on a copy of the current config, so the tap handler and the title
// gap stay as they are.
void FormRow::setInvalid(bool invalid) {
  if (invalid == invalid_) return;
  invalid_ = invalid;
  auto c = this->config();
  c.error = invalid;
  setConfig(c);
}

// ---- Text fields ----

orvia::TextField* formRowTextField(FormFieldConfig config, QWidget* parent) {
  orvia::InputDecoration decoration;
  decoration.hintText = config.hint;
  decoration.hintMaxLines = 1;
  decoration.isCollapsed = true;
  decoration.contentPadding = QMarginsF(0, 0, 3, 0);
  // The border is switched off for every state, error included, because the row around the field
  // shows errors itself.
  decoration.border = orvia::InputBorder::noBorder();
  decoration.enabledBorder = orvia::InputBorder::noBorder();
  decoration.focusedBorder = orvia::InputBorder::noBorder();
  decoration.errorBorder = orvia::InputBorder::noBorder();
  decoration.focusedErrorBorder = orvia::InputBorder::noBorder();
  orvia::TextFieldConfig field{.decoration = decoration,
                               .lengthLimit = config.maxLength,
                               .inputFormatters = std::move(config.inputFormatters),
                               .textAlign = Qt::AlignTrailing,
                               .obscureText = config.obscureText,
                               .autocorrect = config.autocorrect,
                               .enableSuggestions = config.enableSuggestions,
                               .autofocus = config.autofocus,
                               .inputHints = config.inputHints,
                               .onChanged = config.onChanged,
                               .onSubmitted = config.onSubmitted};
  auto* out = new orvia::TextField(std::move(field), parent);
  if (!config.text.isEmpty()) out->setText(config.text);
  return out;
}

FormRowSecretTextField::FormRowSecretTextField(FormFieldConfig config, QWidget* parent) : QWidget(parent) {
  // These four settings hold whatever the caller asked for, so a secret starts hidden and is kept
  // from correction and suggestions.
  config.obscureText = true;
  config.autofocus = false;
  config.autocorrect = false;
  config.enableSuggestions = false;
  field_ = formRowTextField(std::move(config), this);
  const AppLocalizations t;
  toggle_ = new orvia::IconButton(orvia::IconButtonConfig{.onPressed = [this] { flip(); },
                                                          .icon = eyeGlyph(),
                                                          .tooltip = t.showPassword(),
                                                          .iconSize = 20,
                                                          .style = compactStyle(std::nullopt)},
                                  this);
}

void FormRowSecretTextField::flip() {
  // The flag, the field and the button change together. The icon shows the present state and the
  // tooltip names what a press will do: hidden text has the plain eye and "show".
  obscured_ = !obscured_;
  field_->setObscureText(obscured_);
  const AppLocalizations t;
  auto c = toggle_->iconConfig();
  c.icon = obscured_ ? eyeGlyph() : eyeSlashGlyph();
  c.tooltip = obscured_ ? t.showPassword() : t.hidePassword();
  toggle_->setIconConfig(c);
}

// The extra 40 is the button's 36 and the gap of 4, the same as in `resizeEvent`.
QSize FormRowSecretTextField::sizeHint() const { return QSize(field_->sizeHint().width() + 40, 44); }

void FormRowSecretTextField::resizeEvent(QResizeEvent*) {
  const int side = 36;
  // At a width of 300 the field gets 260 and the button starts at 264. Below 40 the field shrinks
  // to nothing and the button keeps its size.
  field_->setGeometry(0, 0, std::max(0, width() - side - 4), height());
  toggle_->setGeometry(width() - side, (height() - side) / 2, side, side);
}

// ---- FormPage ----

std::optional<orvia::IconButtonData> formSaveAction(const FormPageConfig& config) {
  // No action at all means the bar has no save button. While saving, or when saving is not
  // enabled, the button stays but its callback is empty, so a press cannot start a second save.
  if (!config.showSave) return std::nullopt;
  const AppLocalizations t;
  return orvia::IconButtonData{.glyph = orvia::Glyphs::check(),
                               .onPressed = config.saving || !config.saveEnabled ? std::function<void()>() : config.onSave,
                               .tooltip = config.saveLabel.value_or(t.save()),
                               .isLoading = config.saving};
}

FormPage::FormPage(FormPageConfig config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
  // With a button at the foot the column needs no bottom padding, as the foot brings its own
  // margin of 20.
  column_ = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = config_.bottomButton ? 0.0 : 20.0, .sides = 16});
  banner_ = new ErrorBanner(config_.errorMessage);
  banner_->setObjectName(QStringLiteral("formErrorBanner"));
  // The banner goes in before the children, so it is at the very top, where `revealBanner` scrolls
  // to.
  column_->add(banner_);
  for (QWidget* child : config_.children) column_->add(child, 0);
  QWidget* body = column_;
  if (config_.bottomButton) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the column stretches. The foot stands outside it, so the button stays in view while the
    // entries scroll.
    layout->addWidget(column_, 1);
    auto* foot = new QWidget;
    auto* footLayout = new QVBoxLayout(foot);
    footLayout->setContentsMargins(orvia::space::lg, orvia::space::lg, orvia::space::lg, 20);
    footLayout->addWidget(config_.bottomButton);
    layout->addWidget(foot);
    body = box;
  }
  scaffold_ = new Scaffold(ScaffoldConfig{.body = body, .title = config_.title, .actions = config_.actions,
                                          .confirmAction = formSaveAction(config_)},
                           this);
}

void FormPage::applyBar() {
  // Starts from the scaffold's present config and replaces only the save action, so the title and
  // the other actions are kept.
  ScaffoldConfig c = scaffold_->config();
  c.confirmAction = formSaveAction(config_);
  scaffold_->setConfig(std::move(c));
}

void FormPage::setErrorMessage(std::optional<QString> message) {
  // Copied into the config before the message is moved into the banner; the other order would
  // store a value already moved from.
  config_.errorMessage = message;
  banner_->setMessage(std::move(message));
}

void FormPage::revealBanner() { column_->verticalScrollBar()->setValue(column_->verticalScrollBar()->minimum()); }

void FormPage::reveal(QWidget* entry) {
  // A null entry, or one that is not inside the scrolled content, is ignored.
  if (!entry || !column_->widget()->isAncestorOf(entry)) return;
  // After the layout that places an entry just shown.
  QPointer<QWidget> target(entry);
  // The call runs later from the event loop, and by then the column or the entry may be deleted.
  // The guarded pointers turn null in that case, and an entry hidden in the meantime is left
  // alone.
  QPointer<orvia::ScrollColumn> column(column_);
  QMetaObject::invokeMethod(
      column_, [column, target] {
        if (column && target && target->isVisible()) column->ensureWidgetVisible(target, 0, 8);
      },
      Qt::QueuedConnection);
}

void FormPage::setSaving(bool saving) {
  // An unchanged state returns early and spares the bar a new config.
  if (config_.saving == saving) return;
  config_.saving = saving;
  applyBar();
}

void FormPage::setSaveEnabled(bool enabled) {
  if (config_.saveEnabled == enabled) return;
  config_.saveEnabled = enabled;
  applyBar();
}

QSize FormPage::sizeHint() const { return QSize(440, 560); }

void FormPage::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

// ---- Batch input

BatchSection::BatchSection(BatchSectionConfig config, QWidget* parent) : QWidget(parent), onChanged_(std::move(config.onChanged)) {
  const AppLocalizations t;
  orvia::InputDecoration decoration;
  decoration.hintText = config.hint.value_or(t.batchUrlInputTip());
  decoration.isCollapsed = true;
  decoration.contentPadding = QMarginsF(0, 0, 0, 0);
  decoration.border = orvia::InputBorder::noBorder();
  decoration.enabledBorder = orvia::InputBorder::noBorder();
  decoration.focusedBorder = orvia::InputBorder::noBorder();
  decoration.errorBorder = orvia::InputBorder::noBorder();
  decoration.focusedErrorBorder = orvia::InputBorder::noBorder();
  field_ = new orvia::TextField(orvia::TextFieldConfig{.decoration = decoration,
                                                       .autocorrect = false,
                                                       .enableSuggestions = true,
                                                       .autofocus = true,
                                                       .maxLines = std::nullopt,
                                                       .minLines = 4,
                                                       .inputHints = Qt::ImhMultiLine,
                                                       .onChanged = [this](const QString& text) {
                                                         // The footer is refreshed before the caller hears of
                                                         // the text. If the caller then brings new counts
                                                         // through `setCounts`, the footer is built once more
                                                         // with them.
                                                         refreshFooter();
                                                         if (onChanged_) onChanged_(text);
                                                       }});
  if (!config.text.isEmpty()) field_->setText(config.text);
  auto* row = new orvia::DecorationListItem(field_, orvia::DecorationListItemConfig{});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(orvia::generateGroup({row}));
  footerSlot_ = new QWidget(this);
  auto* footerLayout = new QVBoxLayout(footerSlot_);
  footerLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(footerSlot_);
  // Brings the slot to its first state. Without counts that is hidden.
  refreshFooter();
}

void BatchSection::setCounts(std::optional<std::pair<int, int>> counts) {
  counts_ = counts;
  refreshFooter();
}

std::optional<QString> BatchSection::footerText() const {
  // Without counts there is nothing to preview, and text of spaces or line breaks alone counts as
  // empty, even if counts from earlier text are still stored.
  if (!counts_ || field_->text().trimmed().isEmpty()) return std::nullopt;
  return AppLocalizations().batchPreviewTip(counts_->first, counts_->second);
}

void BatchSection::refreshFooter() {
  // The constructor sets the field's text before it creates the slot, so a refresh that comes from
  // the edit callback in between has to be ignored.
  if (!footerSlot_) return;
  const auto text = footerText();
  if (footer_) {
    // The footer is replaced and not edited. The pointer is cleared at once, so a second refresh
    // before the deferred delete does not touch the old one.
    footer_->deleteLater();
    footer_ = nullptr;
  }
  if (text) {
    footer_ = new orvia::ListFooter(*text, footerSlot_);
    footerSlot_->layout()->addWidget(footer_);
  }
  // An empty slot is hidden, so the layout gives it no room under the field.
  footerSlot_->setVisible(text.has_value());
}

}  // namespace veldra
