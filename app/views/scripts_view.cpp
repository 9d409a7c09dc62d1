/*
 * Shows the stored scripts as a painted, reorderable list and offers the ways to add, edit, sync
 * and delete them. State reaches the rows through rebuild(), which the listeners on scripts and
 * updating keys, a minute timer and theme changes call; it gives the list new options and
 * refreshes the bar. The rows paint from one shared look, which holds colours, fonts and the clock
 * behind spinners and fades. A fast timer repaints them only while something moves. Dialogs, file
 * picking and downloads go through replaceable callables.
 */
#include "views/scripts_view.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include "actions/action_env.h"
#include "actions/provider_action.h"
#include "actions/resource_action.h"
#include "base/common_print.h"
#include "components/app_glyphs.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "net/request.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/indicators/indicator_painters.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/textinput/text_form_field.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/null_status.h"
#include "pages/editor_page.h"
#include "pages/editor_view.h"
#include "state/collections/resources.h"
#include "state/providers/progress.h"

namespace veldra {

namespace {

AppLocalizations texts() { return AppLocalizations(); }

constexpr int kScriptNameLimit = 64;
constexpr double kSpinnerEdge = 24;
constexpr qint64 kSpinnerPeriodMs = 3200;

}  // namespace

// The rows share one look through a raw pointer, so it must outlive them. rebuild() refreshes it
// in place, and existing rows pick up new colours and fonts without being made again.
struct ScriptRowLook {
  QColor card, onSurface, caption, divider, accent, focusRing;
  QFont titleFont, subtitleFont;
  double titleLine = 22, subtitleLine = 18;
  double devicePixelRatio = 2;
  bool calm = false;
  // Switch times and the end of a fade are offsets on this clock, so restarting it would make them
  // meaningless.
  QElapsedTimer clock;
  double fadeMs = 300;  // the spinner and the update time cross-fade (0: switch at once)

  // Resolves the theme and the text scale into plain values, so that paint() needs no lookups.
  // Line heights come from the same styles as the fonts, which keeps layout() and paint() in
  // agreement.
  void follow(const orvia::ThemeContext& context) {
    const orvia::ThemeData& theme = *orvia::Theme::of(context);
    const auto& s = theme.colorScheme();
    card = orvia::colorOf(orvia::SurfaceLevel::card, s).toQColor();
    onSurface = s.onSurface.toQColor();
    caption = s.onSurfaceVariant.toQColor();
    divider = s.outlineVariant.toQColor();
    accent = s.primary.toQColor();
    focusRing = orvia::focusRingSide(s).color.toQColor();
    const auto title = orvia::laidOutTextStyle(context, orvia::themeTextStyle(theme, orvia::AppTextStyle::body));
    const auto subtitle = orvia::laidOutTextStyle(context, orvia::themeTextStyle(theme, orvia::AppTextStyle::caption1));
    titleFont = title.toFont();
    subtitleFont = subtitle.toFont();
    titleLine = title.lineHeight();
    subtitleLine = subtitle.lineHeight();
  }
  double spinnerProgress() const {
    // The phase within the period: at 4000 ms the remainder is 800, and 800 / 3200 gives 0.25. As
    // the clock is shared, the spinners of all rows turn in step.
    return double(clock.isValid() ? clock.elapsed() % kSpinnerPeriodMs : 0) / double(kSpinnerPeriodMs);
  }
};

namespace {

// A painted script row: label, "Remote" or "Local", and at its end the relative update time or,
// while a sync runs, the spinner.
class ScriptRow : public orvia::ListItem {
 public:
  explicit ScriptRow(const ScriptRowLook* look) : look_(look) {}
  // `switchedAt`: when the row began to or stopped updating, on the look's clock (-1: long ago).
  void set(QString title, QString subtitle, QString trailing, bool updating, qint64 switchedAt, orvia::ItemPosition position) {
    title_ = std::move(title);
    subtitle_ = std::move(subtitle);
    trailing_ = std::move(trailing);
    updating_ = updating;
    switchedAt_ = switchedAt;
    position_ = position;
    // Marked without comparing old and new values, since a recycled item may have shown another
    // script.
    markNeedsPaint();
  }
  // How much of the spinner shows (the update time shows the rest).
  double spinnerShare() const {
    const double target = updating_ ? 1.0 : 0.0;
    // Without a switch time, a fade length or a running clock the final value is used at once.
    // This also keeps a zero fade length out of the division below.
    if (switchedAt_ < 0 || look_->fadeMs <= 0 || !look_->clock.isValid()) return target;
    // 75 ms into a 300 ms fade t is 0.25: a row that began to update returns 0.25, one that
    // stopped returns 0.75. The clamp holds the end value once the fade is over.
    const double t = std::clamp(double(look_->clock.elapsed() - switchedAt_) / look_->fadeMs, 0.0, 1.0);
    return updating_ ? t : 1.0 - t;
  }
  // The width does not matter because both lines are elided and never wrap. Line heights of 22 and
  // 18 give 60, so the minimum of 64 applies; at 30 and 24 the row grows to 74.
  double layout(double) override { return std::max(64.0, look_->titleLine + look_->subtitleLine + 20); }
  void paint(QPainter& p, const QRectF& rect) const override {
    const ScriptRowLook& look = *look_;
    p.save();
    p.translate(rect.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, rect.width(), rect.height());
    // A dragged row is away from its neighbours, so it is drawn as a single item with both ends
    // rounded.
    const auto position = dragged() ? orvia::ItemPosition::startAndEnd : position_;
    p.fillPath(orvia::roundedItemPath(box, orvia::listItemRadiusOf(position)), look.card);
    if (keyboardFocused()) orvia::paintRowFocusRing(p, box, orvia::listItemRadiusOf(position), look.focusRing);
    double end = box.width() - 16;
    const double spinner = spinnerShare();
    // Room kept at the end of the row for the spinner or the time, whichever needs more. In a fade
    // both are drawn: the spinner needs 24 + 12 = 36, a time 50 wide needs 62, and 62 is kept.
    double reserved = 0;
    if (spinner > 0) {
      p.save();
      p.setOpacity(p.opacity() * spinner);
      p.translate(end - kSpinnerEdge, (box.height() - kSpinnerEdge) / 2);
      orvia::paintArcIndicator(p, QSizeF(kSpinnerEdge, kSpinnerEdge), look.spinnerProgress(), look.accent, look.calm);
      p.restore();
      reserved = kSpinnerEdge + 12;
    }
    // The opacities of the spinner and the time add up to 1, so one replaces the other smoothly.
    // At a full share the time is skipped altogether.
    if (spinner < 1 && !trailing_.isEmpty()) {
      const double w = QFontMetricsF(look.subtitleFont).horizontalAdvance(trailing_);
      p.save();
      p.setOpacity(p.opacity() * (1 - spinner));
      p.setFont(look.subtitleFont);
      p.setPen(look.caption);
      p.drawText(QRectF(end - w, 0, w + 1, box.height()), Qt::AlignVCenter | Qt::AlignRight, trailing_);
      p.restore();
      reserved = std::max(reserved, w + 12);
    }
    end -= reserved;
    // In a row 400 wide with only the spinner, `end` is 384 - 36 = 348 and the text gets 332. The
    // lower bound of 0 keeps a very narrow row from passing a negative width to the elision.
    const double width = std::max(0.0, end - 16);
    const double total = look.titleLine + look.subtitleLine;
    double y = (box.height() - total) / 2;
    p.setFont(look.titleFont);
    p.setPen(look.onSurface);
    p.drawText(QRectF(16, y, width, look.titleLine), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(look.titleFont).elidedText(title_, Qt::ElideRight, width));
    y += look.titleLine;
    p.setFont(look.subtitleFont);
    p.setPen(look.caption);
    p.drawText(QRectF(16, y, width, look.subtitleLine), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(look.subtitleFont).elidedText(subtitle_, Qt::ElideRight, width));
    if (orvia::separatorShown(orvia::itemDrawsSeparator(position, dragged()), keyboardFocused(), false)) {
      // Without antialiasing the thin line fills whole device pixels instead of blurring across
      // two.
      p.setRenderHint(QPainter::Antialiasing, false);
      p.fillRect(orvia::separatorRect(box.size(), 16, look.devicePixelRatio, 0, false), look.divider);
    }
    p.restore();
  }

 private:
  const ScriptRowLook* look_;
  QString title_, subtitle_, trailing_;
  bool updating_ = false;
  qint64 switchedAt_ = -1;
  orvia::ItemPosition position_ = orvia::ItemPosition::startAndEnd;
};

// A read-only, highlighted view of a downloaded script inside the review question.
QWidget* scriptPreview(const QString& text) {
  // Created without a parent, so the dialog that asks for this content has to adopt it.
  auto* view = new EditorView(Language::javaScript, EditorSchema::config, true, nullptr);
  view->setDocument(makeTextDocument(text));
  view->setSettled(true);
  view->setMinimumSize(280, 220);
  view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  return view;
}

}  // namespace

QString scriptTemplate() { return QStringLiteral("const main = (config) => {\n  return config;\n}"); }

// Cuts at the last dot, so "rules.min.js" gives "rules.min". A name whose only dot comes first,
// such as ".js", stays whole instead of becoming empty, and so does a name without a dot.
QString scriptNameStem(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.left(dot) : name;
}

// Takes the last non-empty segment of the decoded path, without any query: the path
// "/a/my%20rule.js" gives "my rule.js". An invalid address or one without a path gives an empty
// name.
QString scriptNameOfUrl(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid()) return {};
  const QStringList segments = parsed.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
  return segments.isEmpty() ? QString() : segments.last();
}

// The lambdas here that are coroutines capture nothing and take their arguments by value.
// Parameters live in the coroutine's frame, while captures would live in the lambda object, which
// may be gone when the coroutine resumes.
ScriptsViewEnv ScriptsViewEnv::processDefaults() {
  ScriptsViewEnv env;
  env.showMessage = [](QString message, manager::MessageOptions options) {
    return manager::dialogs().showMessage(std::move(message), std::move(options));
  };
  env.showAlert = [](QString message, QString title) -> QCoro::Task<void> {
    co_await manager::dialogs().showAlert(std::move(message), std::move(title));
  };
  env.showError = [](QString text) { manager::dialogs().showBanner(text, manager::BannerLevel::error); };
  env.askName = [](std::function<std::optional<QString>(const QString&)> check) -> QCoro::Task<std::optional<QString>> {
    const auto t = texts();
    orvia::InputDialogConfig config;
    config.title = t.save();
    config.hintText = t.pleaseEnterScriptName();
    config.maxLength = kScriptNameLimit;
    config.validator = check;
    const QVariant result = co_await manager::dialogs().showCommonDialog([config](QWidget* parent) -> QWidget* {
      // The result callback needs the dialog widget, which does not exist until the constructor
      // has returned. Both share this box, which is filled right afterwards.
      auto dialog = std::make_shared<QPointer<QWidget>>();
      auto* input = new orvia::InputDialog(config, [dialog](std::optional<QString> text) {
        // A cancelled dialog closes with an invalid QVariant, which is how it differs from an
        // empty text: that one is still valid.
        manager::closeDialogOf(*dialog, text ? QVariant(*text) : QVariant());
      }, parent);
      *dialog = input;
      return input;
    });
    if (!result.isValid()) co_return std::nullopt;
    const QString name = result.toString().trimmed();
    // A name of spaces alone counts as no name, so saveFromEditor() treats it like a cancelled
    // question.
    co_return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
  };
  env.askUrl = [](QString title, QString value, std::optional<QString> failure) -> QCoro::Task<std::optional<QString>> {
    const auto t = texts();
    orvia::InputDialogConfig config;
    config.title = std::move(title);
    config.value = value;
    config.labelText = t.url();
    config.maxLength = manager::kUrlInputLimit;
    config.validator = [t, value, failure](const QString& text) -> std::optional<QString> {
      if (text.isEmpty()) return t.emptyTip(t.value());
      if (!isUrl(text)) return t.urlTip(t.value());
      // The download error is shown only while the field still holds the address that failed. Once
      // the text differs, just the two checks above apply.
      if (failure && text == value) return failure;
      return std::nullopt;
    };
    const bool showFailure = failure.has_value();
    const QVariant result = co_await manager::dialogs().showCommonDialog([config, showFailure](QWidget* parent) -> QWidget* {
      auto dialog = std::make_shared<QPointer<QWidget>>();
      auto* input = new orvia::InputDialog(config, [dialog](std::optional<QString> text) {
        manager::closeDialogOf(*dialog, text ? QVariant(*text) : QVariant());
      }, parent);
      *dialog = input;
      // The failed address comes back with its error under the field.
      if (showFailure) input->formField()->validate();
      return input;
    });
    if (!result.isValid()) co_return std::nullopt;
    co_return result.toString();
  };
  env.pickFile = [] { return manager::Picker::instance().pickerFile(); };
  env.download = [](QString url) -> QCoro::Task<QString> {
    // Scripts come over https only, as their syncs do: a plain address is refused before it is asked.
    actions::requireHttpsAddress(url);
    const HttpResponse response = co_await request().getTextResponseForUrl(url, DownloadTransport::httpsOnly);
    co_return response.text();
  };
  env.reviewText = [](QString title, QString text) -> QCoro::Task<bool> {
    const auto t = texts();
    manager::MessageOptions options;
    options.title = std::move(title);
    options.confirmText = t.confirm();
    options.cancelText = t.cancel();
    // A factory rather than a widget, so the preview is built when the dialog asks for it.
    options.content = [text]() -> QWidget* { return scriptPreview(text); };
    const std::optional<bool> answer = co_await manager::dialogs().showMessage(QString(), std::move(options));
    // A dismissed review counts as a refusal, the same as a cancelled one.
    co_return answer == std::optional<bool>(true);
  };
  return env;
}

ScriptsView::ScriptsView(state::Container& container, QWidget* parent)
    : ScriptsView(container, ScriptsViewEnv{}, parent) {}

ScriptsView::ScriptsView(state::Container& container, ScriptsViewEnv env, QWidget* parent)
    : QWidget(parent), container_(container), env_(std::move(env)), look_(std::make_unique<ScriptRowLook>()) {
  setObjectName(QStringLiteral("scriptsView"));
  const ScriptsViewEnv defaults = ScriptsViewEnv::processDefaults();
  // Each empty slot is filled on its own, so a caller can replace a single step, such as the
  // download, and keep the rest.
  if (!env_.showMessage) env_.showMessage = defaults.showMessage;
  if (!env_.showAlert) env_.showAlert = defaults.showAlert;
  if (!env_.showError) env_.showError = defaults.showError;
  if (!env_.askName) env_.askName = defaults.askName;
  if (!env_.askUrl) env_.askUrl = defaults.askUrl;
  if (!env_.pickFile) env_.pickFile = defaults.pickFile;
  if (!env_.download) env_.download = defaults.download;
  if (!env_.reviewText) env_.reviewText = defaults.reviewText;
  // Started before the first rebuild(), which reads it to time the fades.
  look_->clock.start();
  // A new theme repaints the rows in its colours; a new text scale lays them out again.
  theme_ = std::make_unique<orvia::WidgetThemeContext>(this, [this] {
    // The list is made further down, so a theme notice that comes earlier has nothing to refresh.
    if (list_) rebuild();
  });

  const auto t = texts();
  orvia::OrviaReorderableListView::Options options;
  options.estimatedItemExtent = 64;
  list_ = new orvia::OrviaReorderableListView(options);
  list_->view().onTap = [this](std::size_t index) {
    // The index is checked against rows_ before use, since it comes from the list, which keeps its
    // own item count.
    if (index < std::size_t(rows_.size())) openEditor(rows_[qsizetype(index)]);
  };
  list_->view().onActivate = list_->view().onTap;
  // A long press is the row's menu, as a right-click is.
  list_->view().onLongPress = [this](std::size_t row, QPointF at) { openMenu(row, at); };
  menuRegion_ = new orvia::ContextMenuRegion({}, list_);
  // As a filter this screen sees the list's mouse and key events first, which is how eventFilter()
  // keeps a right-click from becoming a tap.
  list_->view().installEventFilter(this);
  auto* empty = new orvia::NullStatus(illustrationOf(NullStatusIllustration::scripts));
  empty->setTitle(t.nullTip(t.script()));
  switcher_ = new orvia::NullStatusSwitcher(orvia::NullStatusSwitcher::State{.isLoading = true}, false,
                                            orvia::NullStatusSwitcher::Views{.emptyState = empty, .content = menuRegion_});
  scaffold_ = new Scaffold(ScaffoldConfig{.body = switcher_, .title = t.script()}, this);

  spinner_ = new QTimer(this);
  // Roughly 60 repaints a second. The timer is not started here: rebuild() starts it when a row is
  // syncing or fading.
  spinner_->setInterval(16);
  connect(spinner_, &QTimer::timeout, this, [this] { tickSpinners(); });
  // Relative times move on while the screen is open.
  minute_ = new QTimer(this);
  minute_->setInterval(60 * 1000);
  connect(minute_, &QTimer::timeout, this, [this] { rebuild(); });
  minute_->start();

  watching_ = container_.listen(state::scriptsProvider, [this](const auto&, const auto&) { rebuild(); });
  watchingKeys_ = container_.listen(state::updatingKeysProvider, [this](const auto&, const auto&) { rebuild(); });
  // The loading flag appears only in the bar, so the rows are left alone.
  watchingLoading_ = container_.listen(state::loadingProvider(LoadingTag::scripts),
                                       [this](const auto&, const auto&) { rebuildBar(); });

  // A changed download of a script is taken only after the user has read it.
  QPointer<ScriptsView> self(this);
  // The notifier keeps this callback and may call it when the screen is gone, so the screen is
  // held weakly. In that case the answer is no, and the change is not taken.
  container_.notifier(actions::scriptsActionProvider).setConfirmChange([self](actions::ScriptChange change) -> QCoro::Task<bool> {
    if (!self) co_return false;
    const auto review = self->env_.reviewText;
    co_return co_await review(change.script.label, change.next);
  });
  rebuild();
}

ScriptsView::~ScriptsView() {
  // Comes first, so that flows still waiting on a dialog or a download find the screen dead when
  // they resume and leave its members alone.
  lifetime_.end();
  // Takes back the callback that the constructor left on the notifier.
  container_.notifier(actions::scriptsActionProvider).setConfirmChange({});
}

void ScriptsView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

AppPath& ScriptsView::paths() const {
  // Paths from the action environment win when it has them, so this screen uses the same files as
  // the actions; otherwise the process-wide paths serve.
  if (const auto* env = container_.read(actions::actionEnvProvider); env && env->paths) return *env->paths;
  return appPath();
}

// A copy read from the notifier now and not from rows_, so a label check also sees scripts that
// rebuild() has not shown yet.
std::vector<Script> ScriptsView::scripts() const {
  const auto all = container_.notifier(state::scriptsProvider).value();
  return std::vector<Script>(all.begin(), all.end());
}

// Starts from the scaffold's present configuration and replaces what depends on state, so the body
// and title set in the constructor stay. It reads rows_, so rebuild() calls it after updating
// them.
void ScriptsView::rebuildBar() {
  const auto t = texts();
  QPointer<ScriptsView> self(this);
  ScaffoldConfig config = scaffold_->config();
  config.isLoading = container_.read(state::loadingProvider(LoadingTag::scripts));
  // Sorting is offered from two rows up, as there is nothing to reorder with fewer.
  config.sortable = rows_.size() > 1;
  // The menu may outlive the screen, hence the weak pointer. A QCoro task starts at once and keeps
  // running when its Task object is dropped, which the casts to void rely on.
  const std::vector<orvia::PopupMenuItemPtr> items{
      orvia::PopupMenuItem::make({.label = t.startFromScratch(), .glyph = AppGlyphs::pencil(),
                                  .onSelected = [self] { if (self) self->openEditor(std::nullopt); }}),
      orvia::PopupMenuItem::make({.label = t.importUrl(), .glyph = orvia::Glyphs::globe(),
                                  .onSelected = [self] { if (self) (void)self->importFromUrl(); }}),
      orvia::PopupMenuItem::make({.label = t.importFile(), .glyph = orvia::Glyphs::inbox(),
                                  .onSelected = [self] { if (self) (void)self->importFromFile(); }})};
  const QString tooltip = t.add();
  config.extraActions = {[items, tooltip](QWidget* parent) -> QWidget* {
    return new orvia::PopupAnchor(
        [tooltip](std::function<void()> open, QWidget* host) -> QWidget* {
          return new orvia::IconButton(orvia::IconButtonConfig{.onPressed = open, .icon = AppGlyphs::plus(), .tooltip = tooltip}, host);
        },
        [items](QWidget* host) -> QWidget* { return new orvia::PopupMenu(items, std::nullopt, host); },
        orvia::PopupPlacement::overAnchorEnd, false, parent);
  }};
  config.menuItems.clear();
  scaffold_->setConfig(std::move(config));
}

void ScriptsView::rebuild() {
  const auto t = texts();
  const auto state = container_.read(state::scriptsProvider);
  // Loading means that no value has arrived yet. A list that arrived empty is not loading and
  // leads to the empty state.
  const bool loading = !state.valueOrNull().has_value();
  rows_ = state.valueOrNull().value_or(state::ScriptList{});
  const QSet<QString> keys = container_.read(state::updatingKeysProvider);
  // Kept to find the rows whose state flipped since the last rebuild.
  const QSet<QString> wasUpdating = updating_;
  updating_.clear();
  shown_.clear();
  for (const Script& script : rows_) {
    shown_ << script.label;
    // Only keys of listed scripts are taken over, so a key without a row here cannot keep the
    // spinner timer running.
    if (keys.contains(script.updatingKey())) updating_.insert(script.updatingKey());
  }
  // The look is refreshed before the list gets its new options, so the rows are measured with the
  // new fonts.
  look_->follow(*theme_);
  look_->devicePixelRatio = devicePixelRatioF();
  look_->calm = orvia::AnimationSwitch::animationsDisabled();
  look_->fadeMs = double(orvia::AnimationSwitch::apply(std::chrono::milliseconds(300)).count());
  // Rows that began or stopped updating cross-fade from now.
  const qint64 now = look_->clock.elapsed();
  // The keys in exactly one of the two sets: with A and B before and B and C now, A and C have
  // switched and start a fade, while B keeps its earlier time.
  const QSet<QString> switched = (updating_ - wasUpdating) + (wasUpdating - updating_);
  for (const QString& key : switched) {
    // The end time only moves forward, so a second switch during a fade prolongs the repainting
    // and never cuts it short.
    if (fadeUntil_ < now + qint64(look_->fadeMs)) fadeUntil_ = now + qint64(look_->fadeMs);
    switchedAt_.insert(key, now);
  }

  // The list callbacks work on these copies and not on the members. A row built later then still
  // matches the item count given here, even if rows_ has changed since.
  const QList<Script> rows = rows_;
  const QSet<QString> updating = updating_;
  const QHash<QString, qint64> switchedAt = switchedAt_;
  const std::size_t count = std::size_t(rows.size());
  const ScriptRowLook* look = look_.get();
  const QString remote = t.remote(), local = t.local();
  auto options = list_->options();
  options.itemCount = count;
  options.padding = QMarginsF(16, orvia::contentTopPaddingOf(list_), 16, orvia::bottomInsetWithPaddingOf(list_) + 16);
  options.itemBuilder = [rows, updating, switchedAt, count, look, remote, local](std::size_t i,
                                                                                std::unique_ptr<orvia::ListItem> recycled) {
    std::unique_ptr<ScriptRow> row(dynamic_cast<ScriptRow*>(recycled.release()));
    // New or recycled, the row gets all its content from set(), so nothing of an earlier script is
    // left in it.
    if (!row) row = std::make_unique<ScriptRow>(look);
    const Script& s = rows[qsizetype(i)];
    const bool busy = updating.contains(s.updatingKey());
    // A row that has not switched while this screen was open passes -1 and shows its final state
    // without a fade.
    row->set(s.label, s.url ? remote : local, getLastUpdateTimeDesc(s.lastUpdateTime, true), busy,
             switchedAt.value(s.updatingKey(), -1), orvia::itemPositionIn(int(i), int(count)));
    return std::unique_ptr<orvia::ListItem>(std::move(row));
  };
  // The key is the script's id and not its place, so a row can be recognised after the order has
  // changed.
  options.keyOf = [rows](std::size_t i) { return orvia::ItemKey(rows[qsizetype(i)].id); };
  // The reverse of keyOf, by a search through the copied rows; a script that is no longer listed
  // gives no index.
  options.indexOfKey = [rows](orvia::ItemKey key) -> std::optional<std::size_t> {
    for (qsizetype i = 0; i < rows.size(); ++i) {
      if (orvia::ItemKey(rows[i].id) == key) return std::size_t(i);
    }
    return std::nullopt;
  };
  state::Container* c = &container_;
  // Only the provider is told of the move. The new order comes back through the scripts listener,
  // which rebuilds the rows.
  options.onReorderItem = [c](std::size_t from, std::size_t to) {
    c->notifier(state::scriptsProvider).order(int(from), int(to));
  };
  list_->setOptions(std::move(options));
  // The spinners repaint every row while a sync runs or a row cross-fades; otherwise rows are cached.
  const bool moving = !updating_.isEmpty() || fadeUntil_ > now;
  list_->view().setRowRasters(!moving);
  if (!moving) spinner_->stop();
  else if (!spinner_->isActive()) spinner_->start();
  switcher_->setState(loading, rows_.isEmpty(), false);
  rebuildBar();
}

void ScriptsView::tickSpinners() {
  // Both conditions are needed: when the last sync has just ended, no row is updating but its fade
  // still has to finish.
  if (updating_.isEmpty() && look_->clock.elapsed() >= fadeUntil_) {
    spinner_->stop();
    // Settled: the rows paint once more in their final look and are cached again.
    list_->view().setRowRasters(true);
    list_->view().dataChanged();
    return;
  }
  // A repaint is enough, without new data: rebuild() has turned the row cache off, so paint() runs
  // and reads the clock again.
  list_->view().update();
}

// Forces the pending layout first, so that the rows match the latest options. The result is -1
// when the script has no laid-out row, for example when it is scrolled far out of view.
double ScriptsView::spinnerShare(const Script& script) const {
  list_->view().layoutIfNeeded();
  for (const orvia::ListChild& c : list_->view().list().children()) {
    if (c.index < std::size_t(rows_.size()) && rows_[qsizetype(c.index)].id == script.id) {
      if (auto* row = dynamic_cast<ScriptRow*>(c.item.get())) return row->spinnerShare();
    }
  }
  return -1;
}

// Gives the time texts as they are once fades have ended: an updating row has an empty text here
// even while paint() still draws part of the old time.
QStringList ScriptsView::shownTrailing() const {
  QStringList out;
  for (const Script& s : rows_) out << (updating_.contains(s.updatingKey()) ? QString() : getLastUpdateTimeDesc(s.lastUpdateTime, true));
  return out;
}

bool ScriptsView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &list_->view()) return QWidget::eventFilter(watched, event);
  // The list taps on any button: a right-click is the row's menu instead, and the menu region
  // around the list never opens on its own (its items are the last row's).
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(event);
      // False lets the list handle the event as usual; true keeps it from the list.
      if (me->button() != Qt::RightButton) return false;
      // The menu opens on release, but the press and the double-click are held back as well, or
      // the list would take them for a tap.
      if (event->type() == QEvent::MouseButtonRelease) {
        if (const auto row = list_->view().indexAt(me->position())) openMenu(*row, me->globalPosition());
      }
      return true;
    }
    case QEvent::ContextMenu:
      return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(event);
      const bool menuKey = ke->key() == Qt::Key_Menu || (ke->key() == Qt::Key_F10 && (ke->modifiers() & Qt::ShiftModifier));
      if (!menuKey) return false;
      // Only the first press opens the menu. Repeats from a held key and the release are
      // swallowed, so the menu does not open again and the list sees no part of the keystroke.
      if (event->type() == QEvent::KeyPress && !ke->isAutoRepeat()) {
        if (const auto row = list_->view().focusedIndex()) {
          const auto rect = list_->view().itemRect(*row);
          // Opens below the start of the focused row, converted from the view's coordinates to
          // global ones. If the row has no rectangle, the view's top left corner is used.
          openMenu(*row, list_->view().mapToGlobal(rect ? rect->bottomLeft() : QPointF(0, 0)));
        }
      }
      return true;
    }
    default:
      return false;
  }
}

std::vector<orvia::PopupMenuItemPtr> ScriptsView::menuItemsOf(const Script& script) const {
  // A script that is being synced gets no menu, so it cannot be edited or deleted from here
  // meanwhile; openMenu() takes the empty result as a reason not to open.
  if (container_.read(state::updatingKeysProvider).contains(script.updatingKey())) return {};
  const auto t = texts();
  // The entries start flows that are not const, so the pointer has to drop the const of this
  // method. Nothing is changed while the menu is being built.
  QPointer<ScriptsView> self(const_cast<ScriptsView*>(this));
  // Each entry keeps its own copy of the script, so it acts on the row it was opened for even if
  // the list changes under the open menu.
  std::vector<orvia::PopupMenuItemPtr> items{orvia::PopupMenuItem::make(
      {.label = t.edit(), .glyph = AppGlyphs::pencil(), .onSelected = [self, script] { if (self) self->openEditor(script); }})};
  // A local script has no address to edit or to sync from, so its menu holds just edit and delete.
  if (script.url) {
    items.push_back(orvia::PopupMenuItem::make(
        {.label = t.url(), .glyph = orvia::Glyphs::globe(), .onSelected = [self, script] { if (self) (void)self->editUrl(script); }}));
    items.push_back(orvia::PopupMenuItem::make(
        {.label = t.sync(), .glyph = AppGlyphs::refresh(), .onSelected = [self, script] { if (self) (void)self->syncScript(script); }}));
  }
  items.push_back(orvia::PopupMenuItem::make({.label = t.delete_(), .glyph = AppGlyphs::bin(),
                                              .onSelected = [self, script] { if (self) (void)self->handleDelete(script); },
                                              .destructive = true}));
  return items;
}

void ScriptsView::openMenu(std::size_t row, QPointF globalPosition) {
  // A row number past the end is ignored, and while the list is being sorted a press belongs to
  // the dragging.
  if (row >= std::size_t(rows_.size()) || list_->sorting()) return;
  auto items = menuItemsOf(rows_[qsizetype(row)]);
  if (items.empty()) return;
  // The region serves the whole list, so it gets this row's items just before it opens.
  menuRegion_->setItems(std::move(items));
  menuRegion_->openAt(globalPosition, false);
}

}  // namespace veldra
