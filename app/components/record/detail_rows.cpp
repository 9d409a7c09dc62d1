#include "components/record/detail_rows.h"

#include <QPointer>
#include <QVBoxLayout>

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

QWidget* detailRow(const DetailRowSpec& spec, QWidget* parent) {
  QWidget* trailing = spec.valueWidget;
  if (trailing == nullptr && !spec.value.isEmpty()) {
    auto* text = new orvia::EmojiText(spec.value, std::nullopt, 2);
    text->setObjectName(QStringLiteral("detailValue"));
    if (spec.error) {
      orvia::WidgetThemeContext ctx(text);
      orvia::TextStyle s = orvia::themeTextStyle(*orvia::Theme::of(ctx), orvia::AppTextStyle::subheadline);
      s.color = orvia::colorSchemeOf(ctx).error.toQColor();
      text->setStyle(s);
    }
    trailing = text;
  }
  std::function<void()> onTap;
  if (spec.copyText) {
    const QString copy = *spec.copyText;
    const bool captured = spec.captured;
    auto holder = std::make_shared<QPointer<QWidget>>();
    onTap = [holder, copy, captured] {
      if (captured) {
        copyCapturedText(*holder, copy);
      } else {
        copyRecordText(holder->data(), copy);
      }
    };
    ListItem* row = ListItem::plain(ListItemParts{.title = spec.label, .trailing = trailing}, onTap, parent);
    *holder = row;
    return row;
  }
  return ListItem::plain(ListItemParts{.title = spec.label, .trailing = trailing}, {}, parent);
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
