/*
 * Provides the font family picker and the language row of the settings, and spreads the cost of
 * showing many fonts over frames. The picker's title builder hands its labels to FontReveal, which
 * queues them and gives at most one new family per step, after a frame. A step is put off while
 * the label's route moves or its list scrolls. The picker opens with the default choice and a
 * loading status, and a coroutine fills in the installed families later. Both settings treat an
 * absent value as the default.
 */
#include "views/font_family_view.h"

#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QScroller>

#include <limits>
#include <QVBoxLayout>

#include "base/completion.h"
#include "components/app_glyphs.h"
#include "components/list_item.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/selection_sheet.h"
#include "components/settings_rows.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"
#include "system/font_families.h"
#include "orvia_ui/focus/focus_coordinator.h"

namespace veldra {

// ---- reveal queue

struct FontReveal::Waiting {
  // Turns null when the label is destroyed, which is how the queue recognises entries that need no
  // font any more.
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

// A wheel turn moves the list in steps with no press held: a move within this time still counts
// as scrolling.
constexpr orvia::Duration kWheelQuiet = orvia::milliseconds(120);
// Serves twice: as the property on a scroll bar that holds the time, and as the object name under
// which a list's ListMoves child is found.
const char* const kMovedAt = "fontRevealMovedAt";

// The nearest scrollable around the label: a scroll area or the kit's list view (the picker's).
struct Scroller {
  QAbstractScrollArea* area = nullptr;
  orvia::OrviaListView* list = nullptr;
};

// Climbs from the label itself through its parents and stops at the first match, so at most one of
// the two pointers is set. With neither found, the label counts as not scrolling.
Scroller scrollerOf(QWidget* label) {
  for (QWidget* w = label; w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return {area, nullptr};
    if (auto* list = dynamic_cast<orvia::OrviaListView*>(w)) return {nullptr, list};
  }
  return {};
}

// The frame time of a list view's last move, noted from its first look on.
class ListMoves : public QObject {
 public:
  // Keeps one tracker per list, as a direct child that dies with it. The static_cast relies on no
  // other direct child carrying this object name.
  static ListMoves* of(orvia::OrviaListView* list) {
    if (QObject* found = list->findChild<QObject*>(QString::fromLatin1(kMovedAt), Qt::FindDirectChildrenOnly))
      return static_cast<ListMoves*>(found);
    return new ListMoves(list);
  }
  // Stands for "no move seen". Half the minimum leaves room to subtract it from the current frame
  // time without overflow, and the huge difference reads as long quiet.
  qint64 movedAt = std::numeric_limits<qint64>::min() / 2;

 private:
  explicit ListMoves(orvia::OrviaListView* list) : QObject(list) {
    setObjectName(QString::fromLatin1(kMovedAt));
    // Cancelled with this object; the position may already be gone then, which is harmless.
    moves_ = list->position().listen([this, list] { movedAt = orvia::FrameClock::of(list).currentFrameTime().count(); });
  }
  Subscription moves_;
};

// Notes the frame time of every move of the list around the label from now on.
void watchMoves(QWidget* label) {
  const Scroller around = scrollerOf(label);
  if (around.list) {
    (void)ListMoves::of(around.list);
    return;
  }
  QAbstractScrollArea* area = around.area;
  if (!area) return;
  QScrollBar* bar = area->verticalScrollBar();
  // A valid property means this bar is already connected; without the test each request would add
  // another connection.
  if (bar->property(kMovedAt).isValid()) return;
  // Set before a move happens, so that scrolling() reads a usable time instead of 0 from a missing
  // property.
  bar->setProperty(kMovedAt, QVariant::fromValue<qint64>(std::numeric_limits<qint64>::min() / 2));
  QObject::connect(bar, &QScrollBar::valueChanged, bar, [bar, area] {
    bar->setProperty(kMovedAt, QVariant::fromValue<qint64>(orvia::FrameClock::of(area).currentFrameTime().count()));
  });
}

// Whether the nearest scrollable around the label is moving: dragged (by its bar or the
// pointer), flung (kinetic scrolling), or turned by the wheel a moment ago.
bool scrolling(QWidget* label) {
  const Scroller around = scrollerOf(label);
  if (around.list) {
    if (around.list->position().isScrolling()) return true;
    const qint64 movedAt = ListMoves::of(around.list)->movedAt;
    // The comparison is strict: a move 119 ms before the current frame still counts as scrolling,
    // one 120 ms before does not.
    return orvia::FrameClock::of(around.list).currentFrameTime().count() - movedAt < kWheelQuiet.count();
  }
  QAbstractScrollArea* area = around.area;
  if (!area) return false;
  QScrollBar* bar = area->verticalScrollBar();
  if (bar->isSliderDown()) return true;
  // hasScroller comes first because QScroller::scroller would create a scroller for a viewport
  // that has none.
  if (QScroller::hasScroller(area->viewport()) && QScroller::scroller(area->viewport())->state() != QScroller::Inactive)
    return true;
  // Covers a label that got its scroll area after request(): tracking starts here, and this first
  // look finds no earlier move.
  watchMoves(label);
  const qint64 movedAt = bar->property(kMovedAt).value<qint64>();
  return orvia::FrameClock::of(area).currentFrameTime().count() - movedAt < kWheelQuiet.count();
}

}  // namespace

// Applies a family that has been shown before at once, as its font was already set on a label. A
// new one joins the queue and waits for its step.
void FontReveal::request(QLabel* label, const QString& family) {
  if (shown_.contains(family)) {
    applyFamily(label, family);
    return;
  }
  for (const Waiting& w : *queue()) {
    if (w.label == label) return;
  }
  queue()->push_back({label, family});
  // A label already in its list watches the list's moves from now (others from their first look).
  watchMoves(label);
  schedule();
}

// Clears the front of the queue alone; entries gone further back are dropped when they get there.
void FontReveal::dropGone() {
  auto* q = queue();
  while (!q->empty() && !q->front().label) q->erase(q->begin());
}

// Keeps a single chain of steps alive through scheduled_. The frame is requested as well, because
// an idle window might not draw one and the callback would wait.
void FontReveal::schedule() {
  if (scheduled_) return;
  // Labels gone meanwhile wait for nothing: the step waits for the first one still shown.
  dropGone();
  if (queue()->empty()) return;
  QLabel* first = queue()->front().label;
  scheduled_ = true;
  orvia::FrameClock& clock = orvia::FrameClock::of(first);
  clock.addPostFrameCallback([this] { step(); });
  clock.scheduleFrame();
}

// Re-registers itself while the label's route or list is moving, and leaves scheduled_ set
// meanwhile, so that a request() in between doesn't start a second chain.
void FontReveal::step() {
  dropGone();
  QLabel* label = queue()->empty() ? nullptr : queue()->front().label.data();
  if (label && orvia::isRouteMoving(label)) {
    // The route's own motion brings the next frame; loading a font now would stall it.
    orvia::FrameClock::of(label).addPostFrameCallback([this] { step(); });
    return;
  }
  if (label && scrolling(label)) {
    orvia::FrameClock& clock = orvia::FrameClock::of(label);
    clock.addPostFrameCallback([this] { step(); });
    // The scroll may already have ended, so no frame is sure to follow unless it is requested
    // here.
    clock.scheduleFrame();
    return;
  }
  // Has to be cleared before schedule() below, which returns at once while it is set, leaving the
  // rest of the queue waiting.
  scheduled_ = false;
  showNext();
  schedule();
}

// Takes entries until one brings a new family. For a queue of a gone label, shown family A, new B
// and new C, it drops the first, applies A, applies B and returns true; C waits for the next step.
// False means the queue ran out without a new family.
bool FontReveal::showNext() {
  auto* q = queue();
  while (!q->empty()) {
    // Copied out first, as the erase invalidates a reference to the front entry.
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

namespace {

// The default font's option: no family is named by an empty text.
const QString kDefaultChoice;

}  // namespace

FontFamilyView::FontFamilyView(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("fontFamilyView"));
  const AppLocalizations t;
  // The sheet's callbacks capture the container's address and not the view.
  state::Container* cp = &container_;
  auto* loading = new orvia::NullStatus(illustrationOf(NullStatusIllustration::fonts));
  loading->setTitle(t.fontFamily());
  sheet_ = new SelectionSheet(
      SelectionSheetConfig{
          .title = t.fontFamily(),
          .sections = sections(),
          .labelOf = [](const QString& v) { return v.isEmpty() ? AppLocalizations().defaultText() : v; },
          .selected = [cp] { return std::optional<QString>(cp->read(state::themeSettingProvider).fontFamily.value_or(kDefaultChoice)); },
          .onSelected =
              [cp](const QString& v) {
                cp->notifier(state::themeSettingProvider).update([&](ThemeProps p) {
                  // Turns the empty default choice back into an absent family, the reverse of the
                  // value_or in `selected`.
                  p.fontFamily = v.isEmpty() ? std::nullopt : std::optional<QString>(v);
                  return p;
                });
              },
          // Each family's name in its own font, once its turn in the reveal queue comes.
          .titleBuilder = [](const QString& v, QWidget* label) -> QWidget* {
            // The default option has no family to show and keeps the label's own font.
            if (auto* text = qobject_cast<QLabel*>(label); text && !v.isEmpty()) FontReveal::instance().request(text, v);
            return label;
          },
          .status = loading},
      this);
  sheet_->setGeometry(rect());
  QPointer<SelectionSheet> sheet = sheet_;
  // Watches just the family out of the theme settings, and refreshes the sheet so its selection
  // mark follows a change made elsewhere.
  lifetime_.add(watchSelected(container_, state::themeSettingProvider, [](const ThemeProps& p) { return p.fontFamily; },
                              [sheet] {
                                if (sheet) sheet->refresh();
                              }));
  QPointer<FontFamilyView> self = this;
  // Takes the view as a parameter and captures nothing: parameters are copied into the coroutine's
  // frame, while captures would live in the lambda, which is gone once the constructor returns.
  auto load = [](QPointer<FontFamilyView> self) -> QCoro::Task<void> {
    QStringList names = co_await loadSystemFontFamilies();
    // The picker may have been closed while the families loaded.
    if (!self) co_return;
    self->families_ = names;
    // families_ is filled first because sections() reads it; the loading status goes last, with
    // the options in place.
    self->sheet_->setSections(self->sections());
    self->sheet_->setStatus(nullptr);
  };
  (void)Completion<>::from(load(self));
}

FontFamilyView::~FontFamilyView() = default;

Scaffold* FontFamilyView::scaffold() const { return sheet_->scaffold(); }

void FontFamilyView::resizeEvent(QResizeEvent*) { sheet_->setGeometry(rect()); }

// Puts the default choice first. The installed section appears once families have loaded and there
// is at least one, so the constructor gets the default alone.
std::vector<SelectionSection> FontFamilyView::sections() const {
  std::vector<SelectionSection> out{{std::nullopt, {kDefaultChoice}, {}}};
  if (families_ && !families_->isEmpty())
    out.push_back({AppLocalizations().installedFonts(), std::vector<QString>(families_->begin(), families_->end()), {}});
  return out;
}

// ---- language

const QStringList& languageTags() {
  // These tags are the language row's options in this order. A new one also needs a branch in
  // languageLabel, or its raw tag is shown.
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

// Rebuilds the stored text in the form of languageTags(), so the current option can be matched.
// Language zh with region CN gives "zh_CN"; en without a region, or with an empty one, gives "en".
// Text that yields no locale shows as the default.
std::optional<QString> shownLanguage(const std::optional<QString>& stored) {
  const std::optional<Locale> locale = getLocaleForString(stored);
  if (!locale) return std::nullopt;
  const std::optional<QString> region = locale->regionCode();
  return region && !region->isEmpty() ? locale->languageCode() + QLatin1Char('_') + *region : locale->languageCode();
}

QWidget* SettingsLanguageItem(state::Container& container, QWidget* parent) {
  // The leading nullopt is the default option; choosing it stores an absent locale.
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
  orvia::setFocusId(row, QStringLiteral("settings/language"));
  if (parent) row->setParent(parent);
  return row;
}

}  // namespace veldra
