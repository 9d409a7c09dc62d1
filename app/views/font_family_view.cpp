#include "views/font_family_view.h"

#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/completion.h"
#include "components/app_glyphs.h"
#include "components/list_item.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"
#include "system/font_families.h"

namespace veldra {

// ---- reveal queue

struct FontReveal::Waiting {
  QPointer<QLabel> label;
  QString family;
};

FontReveal& FontReveal::instance() {
  static FontReveal reveal;
  return reveal;
}

std::vector<FontReveal::Waiting>* FontReveal::queue() {
  static std::vector<Waiting> waiting;
  return &waiting;
}

int FontReveal::waiting() const { return int(const_cast<FontReveal*>(this)->queue()->size()); }

namespace {

void applyFamily(QLabel* label, const QString& family) {
  QFont f = label->font();
  f.setFamilies({family});
  label->setFont(f);
}

bool scrolling(QWidget* label) {
  for (QWidget* w = label; w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area->verticalScrollBar()->isSliderDown();
  }
  return false;
}

}  // namespace

void FontReveal::request(QLabel* label, const QString& family) {
  if (shown_.contains(family)) {
    applyFamily(label, family);
    return;
  }
  for (const Waiting& w : *queue()) {
    if (w.label == label) return;
  }
  queue()->push_back({label, family});
  schedule();
}

void FontReveal::schedule() {
  if (scheduled_ || queue()->empty()) return;
  QLabel* first = queue()->front().label;
  if (!first) {
    showNext();
    return;
  }
  scheduled_ = true;
  orvia::FrameClock& clock = orvia::FrameClock::of(first);
  clock.addPostFrameCallback([this] { step(); });
  clock.scheduleFrame();
}

void FontReveal::step() {
  QLabel* label = queue()->empty() ? nullptr : queue()->front().label.data();
  if (label && orvia::isRouteMoving(label)) {
    // The route's own motion brings the next frame; loading a font now would stall it.
    orvia::FrameClock::of(label).addPostFrameCallback([this] { step(); });
    return;
  }
  if (label && scrolling(label)) {
    orvia::FrameClock& clock = orvia::FrameClock::of(label);
    clock.addPostFrameCallback([this] { step(); });
    clock.scheduleFrame();
    return;
  }
  scheduled_ = false;
  showNext();
  schedule();
}

bool FontReveal::showNext() {
  auto* q = queue();
  while (!q->empty()) {
    Waiting w = q->front();
    q->erase(q->begin());
    if (!w.label) continue;
    if (shown_.contains(w.family)) {
      applyFamily(w.label, w.family);
      continue;
    }
    shown_.insert(w.family);
    applyFamily(w.label, w.family);
    return true;
  }
  return false;
}

// ---- picker

FontFamilyView::FontFamilyView(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("fontFamilyView"));
  lifetime_.add(watchSelected(container_, state::themeSettingProvider, [](const ThemeProps& p) { return p.fontFamily; },
                              [this] { rebuild(); }));
  rebuild();
  QPointer<FontFamilyView> self = this;
  auto load = [](QPointer<FontFamilyView> self) -> QCoro::Task<void> {
    QStringList names = co_await loadSystemFontFamilies();
    if (!self) co_return;
    self->families_ = names;
    self->rebuild();
  };
  (void)Completion<>::from(load(self));
}

FontFamilyView::~FontFamilyView() = default;

void FontFamilyView::resizeEvent(QResizeEvent*) {
  if (scaffold_) scaffold_->setGeometry(rect());
}

void FontFamilyView::rebuild() {
  const AppLocalizations t;
  const std::optional<QString> chosen = container_.read(state::themeSettingProvider).fontFamily;
  state::Container* cp = &container_;
  const auto choose = [cp](std::optional<QString> family) {
    cp->notifier(state::themeSettingProvider).update([&](ThemeProps p) {
      p.fontFamily = family;
      return p;
    });
  };
  auto* column = new orvia::ScrollColumn;
  const auto row = [&](const QString& label, std::optional<QString> family) {
    const bool selected = family == chosen;
    ListItem* item = ListItem::plain(
        ListItemParts{.title = label, .trailing = selected ? new orvia::SelectionCheck() : nullptr, .selected = selected},
        [choose, family] { choose(family); });
    if (family) {
      if (auto* title = qobject_cast<QLabel*>(item->row()->title())) FontReveal::instance().request(title, *family);
    }
    return item;
  };
  QWidget* first = settingsGroup({row(t.defaultText(), std::nullopt)});
  first->setContentsMargins(16, 0, 16, 0);
  column->add(first, 8);
  if (!families_) {
    auto* status = new orvia::NullStatus(illustrationOf(NullStatusIllustration::fonts));
    status->setTitle(t.fontFamily());
    column->add(status, 0);
  } else if (!families_->isEmpty()) {
    std::vector<QWidget*> rows;
    for (const QString& name : *families_) rows.push_back(row(name, name));
    auto* header = new orvia::ListHeader(t.installedFonts());
    column->add(header, 0);
    QWidget* group = settingsGroup(rows);
    group->setContentsMargins(16, 0, 16, 0);
    column->add(group, 0);
  }
  if (!scaffold_) {
    scaffold_ = new Scaffold(ScaffoldConfig{.body = column, .title = t.fontFamily()}, this);
    scaffold_->setGeometry(rect());
    scaffold_->show();
  } else {
    ScaffoldConfig config = scaffold_->config();
    config.body = column;
    scaffold_->setConfig(config);
  }
}

// ---- language

const QStringList& languageTags() {
  static const QStringList tags{"en", "es", "fr", "ja", "ko", "ru", "zh_CN"};
  return tags;
}

QString languageLabel(const std::optional<QString>& tag) {
  const AppLocalizations t;
  if (!tag) return t.defaultText();
  if (*tag == u"en") return t.en();
  if (*tag == u"es") return t.es();
  if (*tag == u"fr") return t.fr();
  if (*tag == u"ja") return t.ja();
  if (*tag == u"ko") return t.ko();
  if (*tag == u"ru") return t.ru();
  if (*tag == u"zh_CN") return t.zhCN();
  return *tag;
}

std::optional<QString> shownLanguage(const std::optional<QString>& stored) {
  const std::optional<Locale> locale = getLocaleForString(stored);
  if (!locale) return std::nullopt;
  const std::optional<QString> region = locale->regionCode();
  return region && !region->isEmpty() ? locale->languageCode() + QLatin1Char('_') + *region : locale->languageCode();
}

QWidget* SettingsLanguageItem(state::Container& container, QWidget* parent) {
  std::vector<std::optional<QString>> options{std::nullopt};
  for (const QString& tag : languageTags()) options.push_back(tag);
  auto* row = ConfigOptionsItem<std::optional<QString>>(
      container, state::appSettingProvider, [](const AppSettingProps& p) { return shownLanguage(p.locale); },
      [] { return AppLocalizations().language(); }, options,
      [](const std::optional<QString>& tag) { return languageLabel(tag); },
      [](state::Container& c, const std::optional<QString>& tag) {
        c.notifier(state::appSettingProvider).update([&](AppSettingProps p) {
          p.locale = tag;
          return p;
        });
      },
      AppGlyphs::speechBubble());
  if (parent) row->setParent(parent);
  return row;
}

}  // namespace veldra
