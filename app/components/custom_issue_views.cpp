/*
 * Turns lists of custom-profile issues into banners, buttons and alerts, and checks group filters
 * after a pause in typing. The pinned banner lies over a scrolling column whose first entry is an
 * empty spacer, and `place` keeps the spacer as tall as the banner at each step of its animation.
 * The filter check goes from `request` through a timer to `run`, and a shared counter decides
 * whether an answer still counts.
 */
#include "components/custom_issue_views.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/lists/scroll_column.h"

#include "base/completion.h"
#include "components/app_glyphs.h"
#include "components/page_bits.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "models/custom_issue_text.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/surfaces/card.h"

namespace veldra {

namespace {

std::optional<QString> issuesText(const QList<CustomIssue>& issues) {
  if (issues.isEmpty()) return std::nullopt;
  return customIssuesMessage(issues, AppLocalizations());
}


// The box outline is left open at the upper right, where the pencil crosses it.
const orvia::GlyphPtr& pencilOnBox() {
  static const orvia::GlyphPtr glyph = std::make_shared<const orvia::Glyph>(orvia::Glyph{
      {orvia::glyph::polyline(orvia::GlyphRole::line, {{11, 4.5}, {6, 4.5, 2}, {4.5, 6}, {4.5, 18, 2}, {6, 19.5}, {18, 19.5, 2}, {19.5, 18}, {19.5, 13}}),
       orvia::glyph::polyline(orvia::GlyphRole::body, {{17, 3.5, 1}, {20.5, 7, 1}, {13, 14.5, 0.5}, {9.5, 14.5, 0.5}, {9.5, 11, 0.5}}, true)},
      false});
  return glyph;
}

}  // namespace

CustomIssuesBanner::CustomIssuesBanner(const QList<CustomIssue>& issues, QWidget* parent)
    : ErrorBanner(issuesText(issues), parent) {}

void CustomIssuesBanner::setIssues(const QList<CustomIssue>& issues) { setMessage(issuesText(issues)); }

SliverCustomIssuesBanner::SliverCustomIssuesBanner(const QList<CustomIssue>& issues, QWidget* parent) : QWidget(parent) {
  column_ = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16}, this);
  // The spacer must be the column's first entry, since it holds the later ones clear of the
  // banner. The banner itself is a child of the page, raised above the column, so it does not
  // scroll.
  room_ = new QWidget;
  room_->setFixedHeight(0);
  column_->add(room_);
  banner_ = new CustomIssuesBanner(issues, this);
  banner_->raise();
  place();
}

void SliverCustomIssuesBanner::setIssues(const QList<CustomIssue>& issues) {
  banner_->setIssues(issues);
  place();
}

void SliverCustomIssuesBanner::resizeEvent(QResizeEvent*) { place(); }

bool SliverCustomIssuesBanner::event(QEvent* event) {
  // The banner grows and shrinks over 300 ms, asking its parent for a new layout at each
  // step; the room under it follows.
  if (event->type() == QEvent::LayoutRequest) place();
  return QWidget::event(event);
}

// At a width of 360 the banner gets 360 - 32 = 328, 16 from either side. The spacer is touched
// only when the height differs, so a pass that changes nothing asks for no new layout.
void SliverCustomIssuesBanner::place() {
  column_->setGeometry(rect());
  const int width = std::max(0, this->width() - 32);
  const int top = int(std::lround(orvia::contentTopPaddingOf(this)));
  const int height = banner_->heightForWidth(width);
  banner_->setGeometry(16, top, width, height);
  if (room_->height() != height) room_->setFixedHeight(height);
}

InfoMessageButton* customIssueButton(const QList<CustomIssue>& issues, QWidget* parent) {
  return new InfoMessageButton(customIssuesMessage(issues, AppLocalizations()), parent);
}

QCoro::Task<void> showSaveBlocked(QString message) {
  (void)co_await manager::dialogs().showAlert(std::move(message), AppLocalizations().cannotSave());
}

std::optional<QString> joinFilterParts(const QStringList& parts) {
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QLatin1Char('`'));
}

QWidget* filterRegexText(const QString& text, QWidget* parent) {
  return monospaceValueText(text, orvia::AppTextStyle::footnote, false, parent);
}

orvia::IconButtonData customSaveAction(std::function<void()> onPressed) {
  return orvia::IconButtonData{.glyph = orvia::Glyphs::check(), .onPressed = std::move(onPressed), .tooltip = AppLocalizations().save()};
}

orvia::IconButtonData customQuickEditAction(std::function<void()> onPressed) {
  return orvia::IconButtonData{.glyph = pencilOnBox(), .onPressed = std::move(onPressed), .tooltip = AppLocalizations().quickEdit()};
}

FilterCheck::FilterCheck(Check check, std::function<void(std::optional<QMap<int, QString>>)> onResult, int delayMs)
    : check_(std::move(check)), onResult_(std::move(onResult)) {
  timer_.setSingleShot(true);
  timer_.setInterval(delayMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] { run(); });
}

// A running check holds its own share of the counter, so after this step its answer no longer
// matches and `onResult` is not called.
FilterCheck::~FilterCheck() { ++*generation_; }

void FilterCheck::request(QStringList filters) {
  pending_ = std::move(filters);
  ++*generation_;  // an answer on its way is now stale
  timer_.start();
}

void FilterCheck::run() {
  // Takes a number for this run. If it is 2 and a new request raises the counter to 3, the answer
  // to run 2 finds 3 and is dropped.
  const int mine = ++*generation_;
  auto generation = generation_;
  auto onResult = onResult_;
  // The lambda captures nothing: a coroutine outlives the lambda object it started from, while
  // parameters are kept in its own frame. It does not use `this`, so it can finish after the check
  // is gone.
  auto task = [](Check check, QStringList filters, std::shared_ptr<int> generation, int mine,
                 std::function<void(std::optional<QMap<int, QString>>)> onResult) -> QCoro::Task<void> {
    auto answer = co_await check(std::move(filters));
    if (*generation != mine) co_return;
    if (onResult) onResult(std::move(answer));
  };
  (void)Completion<>::from(task(check_, pending_, generation, mine, onResult));
}

}  // namespace veldra
