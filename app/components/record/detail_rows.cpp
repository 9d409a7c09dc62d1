#include "components/record/detail_rows.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "components/record/record_copy.h"
#include "components/settings_rows.h"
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
      if (QWidget* row = text_->parentWidget(); row && row != row_) {
        if (row_) row_->removeEventFilter(this);
        row_ = row;
        row_->installEventFilter(this);
        bound();
      }
    } else if (watched == row_ && event->type() == QEvent::Resize) {
      bound();
    }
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

}  // namespace veldra
