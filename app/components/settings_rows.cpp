/*
 * Rebuilds settings rows in place when the state value behind them changes, and decides which
 * typed text is worth storing. A `BoundRow` builds its row once at construction and again on every
 * report of its watch; the new row replaces the old one and takes over its focus place. Text rows
 * use their rule twice: the dialog's validator checks the normalised text, and the answer is
 * normalised again before it is compared and written. A write goes to the state's notifier, and
 * the row shows the new value only when the watch reports it.
 */
#include "components/settings_rows.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <QVBoxLayout>

#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/theme.h"
#include "state/providers/settings.h"

namespace veldra {

// ---- BoundRow

BoundRow::BoundRow(Build build, Watch watch, QWidget* parent) : QWidget(parent), build_(std::move(build)) {
  // The first row exists before the watch starts, so a report always has a row to replace. The
  // callback captures `this`, which is why the subscription is a member of the row.
  rebuild();
  watching_ = watch([this] { rebuild(); });
}

void BoundRow::rebuild() {
  QWidget* next = build_();
  ++builds_;
  // A choice made by keys rebuilds the row under the focus: the same control of the new row
  // takes it, so the user keeps their place.
  std::optional<std::size_t> focusedAt;
  if (row_) {
    // Read before `hide()`: Qt moves the focus away from a widget that is hidden, and the place
    // would be lost.
    focusedAt = focusPlaceIn(row_);
    // Hidden at once: until it is deleted, Tab must not land on the old row.
    row_->hide();
    // Deleted later because the change may come from a control inside this very row, whose handler
    // still has to return.
    row_->deleteLater();
  }
  row_ = next;
  if (row_) {
    // `setParent` hides a widget, so `show()` must follow it. It also makes this widget the owner
    // of the new row.
    row_->setParent(this);
    row_->setGeometry(rect());
    row_->show();
    restoreFocusPlace(row_, focusedAt);
  }
  // The new row may want another height, for instance when a value stops being empty and a
  // subtitle appears; the layout around it asks again only when told.
  updateGeometry();
}

// The place is an index, not a pointer, because the old controls are about to be deleted. With
// controls A, B, C and the focus on B the result is 1.
std::optional<std::size_t> focusPlaceIn(const QWidget* root) {
  const std::vector<QWidget*> controls = orvia::focusableInReadingOrder(root);
  const auto at = std::find(controls.begin(), controls.end(), QApplication::focusWidget());
  if (at == controls.end()) return std::nullopt;
  return std::size_t(at - controls.begin());
}

void restoreFocusPlace(QWidget* root, std::optional<std::size_t> place) {
  if (!place) return;
  const std::vector<QWidget*> controls = orvia::focusableInReadingOrder(root);
  // A rebuilt row can have fewer controls: place 2 among two controls is past the end, and the
  // focus then stays where it is.
  if (*place < controls.size()) controls[*place]->setFocus(Qt::OtherFocusReason);
}

// Without a row the size is invalid, which Qt layouts take as no preference.
QSize BoundRow::sizeHint() const { return row_ ? row_->sizeHint() : QSize(); }
int BoundRow::heightForWidth(int width) const {
  if (!row_) return 0;
  // A row of a fixed height (a card, say) has no height for a width: its own height holds.
  if (!row_->hasHeightForWidth()) return std::max(row_->sizeHint().height(), row_->minimumHeight());
  return row_->heightForWidth(width);
}
// There is no layout inside, so the row is fitted by hand here and once in `rebuild()`.
void BoundRow::resizeEvent(QResizeEvent*) {
  if (row_) row_->setGeometry(rect());
}

QWidget* settingsGroup(std::vector<QWidget*> rows, QWidget* parent) {
  auto* group = new QWidget(parent);
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const int n = int(rows.size());
  for (int i = 0; i < n; ++i) {
    QWidget* row = rows[std::size_t(i)];
    const orvia::ItemPosition position = orvia::itemPositionIn(i, n);
    if (auto* item = dynamic_cast<orvia::DecorationListItem*>(row)) {
      // The config is copied and only its position changed, so the item keeps everything else it
      // was built with.
      orvia::DecorationListItemConfig c = item->config();
      c.position = position;
      item->setConfig(c);
    } else {
      // Rows built again later find their place through the scope.
      orvia::ItemPositionProvider::provide(row, position);
    }
    // Adding the row makes `group` its parent and owner.
    column->addWidget(row);
  }
  return group;
}

// ---- text rows

std::optional<QString> normalizedConfigText(const ConfigTextRule& rule, const std::optional<QString>& text) {
  // None means that the dialog was cancelled, so it must stay distinct from an empty text.
  if (!text) return std::nullopt;
  if (!rule.normalize) return text;
  // A normaliser that returns none leaves the text as typed.
  return rule.normalize(*text).value_or(*text);
}

// Returns the error to show, or none when the text is good. Emptiness is judged after normalising:
// three spaces under a trimming rule become empty and are refused unless `allowEmpty` is set.
std::optional<QString> checkConfigText(const ConfigTextRule& rule, const QString& text, const AppLocalizations& l10n) {
  const QString normalized = normalizedConfigText(rule, text).value_or(QString());
  if (normalized.isEmpty()) {
    // An allowed empty text is accepted here and never reaches the validator.
    if (rule.allowEmpty) return std::nullopt;
    return l10n.emptyTip(rule.title);
  }
  return rule.validator ? rule.validator(normalized, l10n) : std::nullopt;
}

// With a trimming rule, a current "abc" and the answer " abc " give "abc", which equals the
// current value, so nothing is written.
std::optional<QString> configTextToWrite(const ConfigTextRule& rule, const QString& current,
                                         const std::optional<QString>& answer) {
  const std::optional<QString> normalized = normalizedConfigText(rule, answer);
  if (!normalized || *normalized == current) return std::nullopt;
  return normalized;
}

QString maskedSecret(const QString& value) {
  // The bullet count is held to 8..16, so it does not tell the length of short or long values: 3
  // characters give 8 bullets, 12 give 12 and 40 give 16.
  return value.isEmpty() ? QString() : QString(std::max<qsizetype>(8, std::min<qsizetype>(value.size(), 16)), QChar(0x2022));
}

ListItem* configTextItem(const ConfigTextItemConfig& config, const QString& value,
                         std::function<void(const QString&)> write, const AppLocalizations& l10n) {
  const ConfigTextRule rule = config.rule;
  std::optional<QString> subtitle;
  if (!value.isEmpty()) subtitle = config.secret ? maskedSecret(value) : value;
  InputAction action;
  action.dialogTitle = rule.title;
  // The dialog gets the real value even for a secret; only the subtitle is masked.
  action.value = value;
  action.maxLength = config.maxLength;
  action.keyboardType = config.keyboardType;
  action.secret = config.secret;
  // Both callbacks hold copies, since they run long after this function has returned.
  action.validator = [rule, l10n](const QString& text) { return checkConfigText(rule, text, l10n); };
  action.onChanged = [rule, value, write](std::optional<QString> answer) {
    if (auto next = configTextToWrite(rule, value, answer)) write(*next);
  };
  return ListItem::input(ListItemParts{.title = rule.title,
                                       .subtitle = subtitle,
                                       .leadingGlyph = config.leadingGlyph,
                                       .leading = config.leading ? config.leading() : nullptr},
                         std::move(action));
}

namespace {

std::optional<QString> trimmed(const QString& text) { return text.trimmed(); }

}  // namespace

BoundRow* AuthenticationAccountItem(state::Container& c) {
  return ConfigTextItem(
      c, state::networkSettingProvider, [](const NetworkProps& p) { return p.authentication.username; },
      [] {
        // Made afresh for each build, so the title is looked up again every time. The normaliser
        // turns " us:er " into "user"; a name of colons alone becomes empty and is refused.
        return ConfigTextItemConfig{
            .rule = {.title = AppLocalizations().account(),
                     .normalize = [](const QString& t) -> std::optional<QString> { return t.trimmed().remove(QLatin1Char(':')); }},
            .maxLength = 128};
      },
      [](state::Container& c, const QString& v) {
        // The update receives the whole settings value and returns it with one field changed, so
        // the other network settings are kept.
        c.notifier(state::networkSettingProvider).update([&](NetworkProps p) {
          p.authentication.username = v;
          return p;
        });
      });
}

BoundRow* AuthenticationPasswordItem(state::Container& c) {
  return ConfigTextItem(
      c, state::networkSettingProvider, [](const NetworkProps& p) { return p.authentication.password; },
      [] {
        // Only the ends are trimmed: colons and inner spaces remain part of the password.
        return ConfigTextItemConfig{.rule = {.title = AppLocalizations().password(), .normalize = trimmed},
                                    .maxLength = 512,
                                    .secret = true};
      },
      [](state::Container& c, const QString& v) {
        c.notifier(state::networkSettingProvider).update([&](NetworkProps p) {
          p.authentication.password = v;
          return p;
        });
      });
}

BoundRow* ExternalControllerSecretItem(state::Container& c) {
  return ConfigTextItem(
      c, state::patchClashConfigProvider, [](const PatchClashConfig& p) { return p.secret; },
      [] {
        return ConfigTextItemConfig{.rule = {.title = AppLocalizations().externalControllerSecret(), .normalize = trimmed},
                                    .maxLength = 512,
                                    .secret = true};
      },
      [](state::Container& c, const QString& v) {
        c.notifier(state::patchClashConfigProvider).update([&](PatchClashConfig p) {
          p.secret = v;
          return p;
        });
      });
}

// ---- SettingTextCard

namespace {

class CardText : public QWidget {
 public:
  // A new theme may change the font as well as the colours, so both the size hint and the picture
  // are refreshed.
  CardText(QString text, bool selected) : text_(std::move(text)), selected_(selected), theme_(this, [this] {
          updateGeometry();
          update();
        }) {}
  QSize sizeHint() const override {
    const orvia::TextStyle s = style();
    // Rounded up so that a fractional width is not clipped: 40.2 becomes 41.
    return QSize(int(std::ceil(orvia::textLineWidth(text_, s))), int(std::ceil(s.lineHeight())));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    orvia::drawTextLine(p, QPointF(0, 0), text_, style());
  }

 private:
  orvia::TextStyle style() const {
    const auto theme = orvia::Theme::of(theme_);
    orvia::TextStyle s = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::subheadline));
    s.color = (selected_ ? theme->colorScheme().onPrimary : theme->colorScheme().onSurface).toQColor();
    return s;
  }
  QString text_;
  // There is no setter, so showing another selection takes a new card.
  bool selected_;
  orvia::WidgetThemeContext theme_;
};

}  // namespace

QWidget* SettingTextCard(QString text, bool selected, std::function<void()> onPressed, QWidget* parent) {
  auto* card = new orvia::Card(orvia::CardConfig{.selected = selected,
                                                 .onPressed = std::move(onPressed),
                                                 .padding = QMarginsF(12, 12, 12, 12)},
                               new CardText(text, selected), parent);
  // The text is painted, not held in a label, so assistive tools learn it from this name.
  card->setAccessibleName(text);
  return card;
}

}  // namespace veldra
