/*
 * Draws the user's plan as a card and as a detail sheet, each rebuilt from scratch when the panel
 * controller notifies or the stored profile list changes. The controller's subscription comes
 * first; without one the figures come from the stored profile that the session names. The card
 * picks one of three forms from that data and usually holds a self-painted summary, whose day
 * counts are worked out from the current time at each measure and paint. A tap opens the sheet,
 * which takes its texts from planTexts, or shows the login page while there is no session. Card,
 * sheet and cell grid have no layout of their own, so they place their children by hand on resize.
 */
#include "views/zavedo/zavedo_plan_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

#include "base/clock.h"
#include "base/completion.h"
#include "components/active_polling.h"
#include "components/app_glyphs.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "components/zavedo_desktop_form.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "models/profile.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "panel/zavedo_controller.h"
#include "state/providers/core_params.h"
#include "state/providers/navigation.h"
#include "views/dashboard/cards/profile_cards.h"
#include "views/dashboard/dashboard_card.h"
#include "views/dashboard/dashboard_glyphs.h"
#include "views/zavedo/zavedo_auth_page.h"
#include "views/zavedo/zavedo_dashboard_clock.h"
#include "views/zavedo/zavedo_guidance.h"
#include "views/zavedo/zavedo_refresh_notice.h"
#include "views/zavedo/zavedo_text.h"

namespace veldra {
namespace {

using orvia::AppTextStyle;

// The session holds only a profile id, so the record is looked up afresh in the current list on
// each call. The result is empty without a session, and callers must also expect it to be empty
// when the list has no such profile.
std::optional<Profile> managedProfile(state::Container& c, const ZAvedoController& controller) {
  const auto session = controller.session();
  if (!session) return std::nullopt;
  return getProfile(c.read(state::profilesStateProvider).profiles, session->profileId);
}

// A missing name, an empty one and one of blanks only all end up as the "no data" text, so the
// callers never show an empty title.
QString trimmedName(const std::optional<QString>& name) {
  const QString t = name.value_or(QString()).trimmed();
  return t.isEmpty() ? AppLocalizations().noData() : t;
}

// The text with the first occurrence of the number in the emphasised weight.
void drawEmphasised(QPainter& p, QPointF topLeft, const QString& text, qint64 number, const orvia::TextStyle& style,
                    double width) {
  // The number is found by searching the finished sentence, because a translation may put it
  // anywhere. With 12 in "Still 12 days" the pieces are "Still ", "12" and " days", and only the
  // middle one is semi-bold.
  const QString digits = QString::number(number);
  const int at = text.indexOf(digits);
  QFont normal = style.toFont();
  QFont strong = normal;
  strong.setWeight(QFont::DemiBold);
  const QFontMetricsF fm(normal);
  // Centres the font's own height in the style's line height: with a line height of 20, a font
  // height of 16 and an ascent of 12 the baseline lies 2 + 12 = 14 below the top.
  const double baseline = topLeft.y() + (style.lineHeight() - fm.height()) / 2 + fm.ascent();
  p.setPen(style.color.value_or(Qt::black));
  // Text without the number is drawn in one piece, and this is the only path that shortens it to
  // the width. The split path below relies on the caller having reserved enough room through
  // emphasisedWidthOf.
  if (at < 0) {
    p.setFont(normal);
    p.drawText(QPointF(topLeft.x(), baseline), fm.elidedText(text, Qt::ElideRight, width));
    return;
  }
  // Each piece moves x on by its own advance in its own font, so the semi-bold digits push the
  // rest of the sentence to the right instead of overlapping it.
  double x = topLeft.x();
  const auto piece = [&](const QString& s, const QFont& f) {
    p.setFont(f);
    p.drawText(QPointF(x, baseline), s);
    x += QFontMetricsF(f).horizontalAdvance(s);
  };
  piece(text.left(at), normal);
  piece(digits, strong);
  piece(text.mid(at + digits.size()), normal);
}

double widthOf(const QString& text, const orvia::TextStyle& style) { return QFontMetricsF(style.toFont()).horizontalAdvance(text); }

// The width of the text as drawEmphasised draws it: the number in the semi-bold weight is wider
// than in the regular one.
double emphasisedWidthOf(const QString& text, std::optional<qint64> number, const orvia::TextStyle& style) {
  // Splits the text at the same place as drawEmphasised and must stay in step with it. Otherwise
  // the dates block is reserved too narrow and its end is cut off at the widget's right edge.
  const QString digits = number ? QString::number(*number) : QString();
  const int at = number ? text.indexOf(digits) : -1;
  if (at < 0) return widthOf(text, style);
  QFont strong = style.toFont();
  strong.setWeight(QFont::DemiBold);
  return widthOf(text.left(at), style) + QFontMetricsF(strong).horizontalAdvance(digits) + widthOf(text.mid(at + digits.size()), style);
}

}  // namespace

std::optional<ZAvedoSubscription> zavedoPlanDetailSubscription(const std::optional<ZAvedoSubscription>& subscription,
                                                               const std::optional<Profile>& profile) {
  // The controller's subscription is passed through untouched, even when it has gaps; the two
  // sources are never mixed field by field.
  if (subscription) return subscription;
  if (!profile || !profile->subscriptionInfo) return std::nullopt;
  const SubscriptionInfo& info = *profile->subscriptionInfo;
  ZAvedoSubscription out;
  out.planName = profile->realLabel();
  out.upload = info.upload;
  out.download = info.download;
  out.transferEnable = info.total;
  // The stored expiry is in whole seconds while Qt wants milliseconds, hence the factor 1000.
  // Values below 1 mean no expiry and leave expiresAt empty; converting 0 would give a date in
  // 1970. The next reset is not filled in here, so the sheet shows it as not scheduled.
  if (info.expire >= 1) out.expiresAt = QDateTime::fromMSecsSinceEpoch(info.expire * 1000).toLocalTime();
  return out;
}

// Sixteen characters end just after the minutes, so seconds and any zone suffix fall away. An
// invalid time gives an empty string.
QString zavedoPlanTime(const QDateTime& time) { return time.toLocalTime().toString(Qt::ISODate).left(16).replace(u'T', u' '); }

// ---- summary --------------------------------------------------------------------------

ZAvedoPlanSummary::ZAvedoPlanSummary(Values values, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), theme_(this, [this] {
        // A theme change can alter the fonts and so the height, which is why the parent is asked
        // to lay out again before the repaint.
        updateGeometry();
        update();
      }) {
  setObjectName(QStringLiteral("zavedo-plan-summary"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Under the home page's clock the clock's minute drives it; alone it ticks itself.
  QPointer<ZAvedoPlanSummary> self(this);
  // A tick only needs a repaint, since paintEvent works out the day counts and the stacking anew.
  // The QPointer turns a tick that arrives after the widget's end into a no-op.
  ticker_ = std::make_unique<TickBuilder>(this, TickBuilder::Config{.onTick = [self](int) {
                                                                        if (self) self->update();
                                                                      }});
}

ZAvedoPlanSummary::~ZAvedoPlanSummary() = default;

// All day counts of the summary go through this one reading, so an enclosing dashboard clock and
// the lines painted under it agree on the time.
QDateTime ZAvedoPlanSummary::now() const {
  if (const auto t = ZAvedoDashboardClock::maybeOf(this)) return *t;
  return appClock().now();
}

// An empty day count selects the "no expiry" sentence. paintEvent computes the same count again to
// find the digits to emphasise, so both must use the same date and the same now().
QString ZAvedoPlanSummary::validityText() const {
  const AppLocalizations l10n;
  const auto days = subscriptionDaysUntil(values_.expiry, now());
  return days ? l10n.zavedoPlanDaysLeft(*days) : l10n.zavedoNoExpiry();
}

QString ZAvedoPlanSummary::resetText() const {
  const AppLocalizations l10n;
  const auto days = subscriptionDaysUntil(values_.nextReset, now());
  return days ? l10n.zavedoResetDaysLeft(*days) : l10n.zavedoResetNotScheduled();
}

// Either part may be missing: a failure without a known update time gives just the bracketed text,
// and neither gives an empty string. An empty result also removes the second line from the height,
// the painting and the accessible text.
QString ZAvedoPlanSummary::statusText() const {
  const AppLocalizations l10n;
  QStringList parts;
  if (values_.updated) parts << l10n.profileUpdatedAt(getLastUpdateTimeDesc(*values_.updated));
  if (values_.stale) parts << u'(' + l10n.delayFailed() + u')';
  return parts.join(u' ');
}

// Measured with the plain label style even when the validity line is painted as a warning. That
// holds because the warning changes only the colour, not the font.
double ZAvedoPlanSummary::datesWidth(const orvia::TextStyle& label) const {
  const auto now = this->now();
  return std::max(emphasisedWidthOf(validityText(), subscriptionDaysUntil(values_.expiry, now), label),
                  emphasisedWidthOf(resetText(), subscriptionDaysUntil(values_.nextReset, now), label));
}

orvia::AccessibleNode ZAvedoPlanSummary::accessibleNode() const {
  QStringList lines{values_.name};
  if (const QString status = statusText(); !status.isEmpty()) lines << status;
  lines << validityText() << resetText();
  return {.role = QAccessible::StaticText, .name = lines.join(QStringLiteral(", "))};
}

// True from seven days down, including zero and negative counts; 8 days is not yet a warning. A
// plan without an expiry date never warns.
bool ZAvedoPlanSummary::warning() const {
  const auto days = subscriptionDaysUntil(values_.expiry, now());
  return days && *days <= 7;
}

bool ZAvedoPlanSummary::stacksAt(int width) const {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return false;
  const orvia::TextStyle headline = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, AppTextStyle::headline, true));
  const orvia::TextStyle label = orvia::laidOutTextStyle(theme_, DashboardText::label(*theme));
  // Measures the full, unshortened name and status. A long name therefore makes the blocks stack
  // before anything is cut off with an ellipsis.
  const double left = std::max(widthOf(values_.name, headline), widthOf(statusText(), label));
  // 16 is the least gap between the two blocks. With a left block of 120 and dates of 150 the sum
  // is 286: at width 286 they still stand side by side, at 285 they stack.
  return left + 16 + datesWidth(label) > width;
}

// Repeats the vertical measures of paintEvent: 2 above the status line, 4 between the date lines,
// 8 between stacked blocks. With line heights of 22 and 16 and a status, the left block is 40 and
// the dates 36, so the result is 40 side by side and 84 stacked. A change to a gap in one method
// must be made in the other too. Without a theme a fixed 60 is returned.
int ZAvedoPlanSummary::heightForWidth(int width) const {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return 60;
  const double headline = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, AppTextStyle::headline, true)).lineHeight();
  const double label = orvia::laidOutTextStyle(theme_, DashboardText::label(*theme)).lineHeight();
  const double leftH = headline + (statusText().isEmpty() ? 0 : 2 + label);
  const double datesH = label * 2 + 4;
  return int(std::ceil(stacksAt(width) ? leftH + 8 + datesH : std::max(leftH, datesH)));
}

QSize ZAvedoPlanSummary::sizeHint() const { return QSize(320, heightForWidth(320)); }

// Keeps stacked() right between a resize and the next paint.
void ZAvedoPlanSummary::resizeEvent(QResizeEvent*) { stacked_ = stacksAt(width()); }

void ZAvedoPlanSummary::paintEvent(QPaintEvent*) {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Decided again here because a clock tick or a theme change can alter the text widths without
  // any resize.
  stacked_ = stacksAt(width());
  orvia::TextStyle headline = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, AppTextStyle::headline, true));
  headline.color = theme->colorScheme().onSurface.toQColor();
  const orvia::TextStyle label = orvia::laidOutTextStyle(theme_, DashboardText::label(*theme));
  orvia::TextStyle validity = label;
  if (warning()) validity.color = DashboardColors::of(theme->colorScheme()).warning.toQColor();
  const QString status = statusText();
  double leftWidth = width();
  const double datesWidth = std::ceil(this->datesWidth(label));
  // What remains for the name and status beside the dates: 320 wide with dates of 150 leaves 154.
  // The lower bound of 0 keeps a very narrow widget from passing a negative width to the text
  // shortening.
  if (!stacked_) leftWidth = std::max(0.0, width() - 16 - datesWidth);
  // Left block.
  p.setFont(headline.toFont());
  p.setPen(*headline.color);
  const QFontMetricsF hm(headline.toFont());
  p.drawText(QPointF(0, (headline.lineHeight() - hm.height()) / 2 + hm.ascent()), hm.elidedText(values_.name, Qt::ElideRight, leftWidth));
  double y = headline.lineHeight();
  if (!status.isEmpty()) {
    const QFontMetricsF lm(label.toFont());
    p.setFont(label.toFont());
    p.setPen(label.color.value_or(Qt::gray));
    p.drawText(QPointF(0, y + 2 + (label.lineHeight() - lm.height()) / 2 + lm.ascent()), lm.elidedText(status, Qt::ElideRight, leftWidth));
    // y now marks the bottom of the left block, which is where stacked dates start, 8 lower.
    // Without a status it stays at the end of the name line.
    y += 2 + label.lineHeight();
  }
  // Dates block.
  const double dx = stacked_ ? 0 : width() - datesWidth;
  const double dy = stacked_ ? y + 8 : 0;
  const auto now = this->now();
  const auto daysLeft = subscriptionDaysUntil(values_.expiry, now);
  const auto daysReset = subscriptionDaysUntil(values_.nextReset, now);
  // Without a date the number passed is -1, which is meant not to occur in the sentence, so the
  // line is drawn whole in the normal weight. The second line is placed by the label's line
  // height, which the validity style shares.
  drawEmphasised(p, QPointF(dx, dy), validityText(), daysLeft.value_or(-1), validity, width() - dx);
  drawEmphasised(p, QPointF(dx, dy + label.lineHeight() + 4), resetText(), daysReset.value_or(-1), label, width() - dx);
}

// ---- card -----------------------------------------------------------------------------

ZAvedoProfileCard::ZAvedoProfileCard(state::Container& container, std::shared_ptr<ZAvedoController> controller, QWidget* parent)
    : QWidget(parent), container_(container), controller_(std::move(controller)) {
  setObjectName(QStringLiteral("zavedo-profile-card"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Both sources are watched because the card can show data from either: the controller gives
  // subscription, busy state and failure, the list gives the stored profile. The listeners are in
  // place before the first build.
  controllerWatch_ = controller_->listen([this] { rebuild(); });
  lifetime_ += container_.listen(state::profilesStateProvider, [this](const auto&, const auto&) { rebuild(); });
  rebuild();
}

ZAvedoProfileCard::~ZAvedoProfileCard() = default;

void ZAvedoProfileCard::open() { showZAvedoPlanDetail(this, container_, controller_); }

// The record the usage form draws its meter from: never stored.
Profile zavedoTransientPlanProfile(const ZAvedoController& controller, const ZAvedoSubscription& sub, QString name,
                                   std::optional<QDateTime> updated) {
  Profile p;
  // Without a session the id is 0. The address is left empty and automatic updates are off, so the
  // record carries only what the usage display needs.
  p.id = controller.session() ? controller.session()->profileId : 0;
  p.type = ProfileType::url;
  p.label = std::move(name);
  p.url.clear();
  p.ageSecretKey.clear();
  p.lastUpdateDate = std::move(updated);
  p.autoUpdate = false;
  p.autoUpdateDuration = Micros(0);
  p.extendType = ExtendType::standard;
  // The inverse of the conversion in zavedoPlanDetailSubscription: milliseconds back to whole
  // seconds, with 0 standing for no expiry.
  p.subscriptionInfo = SubscriptionInfo{.upload = sub.upload,
                                        .download = sub.download,
                                        .total = sub.transferEnable,
                                        .expire = sub.expiresAt ? sub.expiresAt->toMSecsSinceEpoch() / 1000 : 0};
  return p;
}

// Replaces the whole card instead of updating it. Gathers the data, picks the form, and then
// builds either the dashboard's profile card, when there is a profile to draw it over, or a simple
// card with a header and one line of content.
void ZAvedoProfileCard::rebuild() {
  const AppLocalizations l10n;
  ZAvedoController& c = *controller_;
  const auto profile = managedProfile(container_, c);
  // The stored profile's own update time wins; the controller's refresh time fills in only when
  // the profile or its date is missing.
  std::optional<QDateTime> updated = profile && profile->lastUpdateDate ? profile->lastUpdateDate : c.refreshedAt();
  // A failure alone does not mark the plan as stale; the controller must also be running on the
  // saved profile.
  const bool stale = c.failure().has_value() && c.usingSavedProfile();
  const auto& sub = c.subscription();
  const auto status = sub ? std::optional(sub->statusAt(appClock().now())) : std::nullopt;

  // The action: a spinner while busy, else the refresh button (disabled without a session).
  QPointer<ZAvedoProfileCard> self(this);
  // A builder rather than a ready widget, since ProfilesCard takes a function for its trailing
  // widget. The busy and signed-in flags are copied at this moment, so a change of either shows
  // only after the next rebuild.
  const auto makeAction = [self, this, busy = c.busy(), signedIn = bool(c.session())]() -> QWidget* {
    const AppLocalizations t;
    QWidget* action = nullptr;
    if (busy) {
      auto* box = new QWidget;
      box->setFixedSize(32, 32);
      auto* spinner = new orvia::ActivityIndicator(false, box);
      // Centres the 18-pixel spinner in the 32-pixel box: 7 + 18 + 7.
      spinner->setGeometry(7, 7, 18, 18);
      action = box;
    } else {
      std::function<void()> refresh;
      if (signedIn) {
        auto controller = controller_;
        // The callback holds its own shared reference to the controller, so the controller
        // outlives the card if the card goes away during a refresh.
        refresh = [controller] { (void)Completion<>::from(controller->refresh()); };
      }
      action = dashboardIconButton(AppGlyphs::refresh(), t.updateNodes(), refresh);
    }
    action->setObjectName(QStringLiteral("zavedo-plan-refresh"));
    if (self) self->action_ = action;
    return action;
  };
  const auto opener = [self] {
    if (self) self->open();
  };

  ZAvedoPlanSummary::Values values;
  values.stale = stale;
  values.updated = updated;
  std::optional<Profile> shown;  // the profile the dashboard's card is drawn over
  // Cleared first, because only the branch that builds a ProfilesCard sets it again; otherwise a
  // plain card would go on reporting the previous meter.
  usage_.reset();
  // With no subscription from the controller the stored profile itself is shown. It has no next
  // reset date, so that line reads as not scheduled.
  if (!sub && profile) {
    form_ = Form::storedProfile;
    values.name = profile->realLabel();
    if (profile->subscriptionInfo && profile->subscriptionInfo->expire >= 1) values.expiry = profile->subscriptionInfo->expireDate();
    shown = profile;
  } else {
    // The meter needs a total to divide by, so a plan with a transfer allowance below 1 gets the
    // plain form, just like a missing subscription or the noPlan status. For an allowance of 0 on
    // an existing plan the plain card still shows the summary.
    form_ = (!sub || status == ZAvedoSubscriptionStatus::noPlan || sub->transferEnable < 1) ? Form::plain : Form::usage;
    values.name = trimmedName(sub ? sub->planName : std::nullopt);
    if (sub) {
      values.expiry = sub->expiresAt;
      values.nextReset = sub->nextResetAt;
      if (form_ == Form::usage) shown = zavedoTransientPlanProfile(c, *sub, values.name, updated);
    }
  }
  // Must be cleared before the card is built, because the body function below sets it again. The
  // branch without a plan leaves it null, so users of summary() have to check.
  summary_ = nullptr;
  QWidget* card = nullptr;
  if (shown) {
    // The dashboard's profile card with the plan's summary: its usage meter, or the stored
    // profile's configuration counts.
    auto* profiles = new ProfilesCard(container_,
                                      ProfilesCardOptions{.profile = shown,
                                                          .onTap = opener,
                                                          .trailing = makeAction,
                                                          .switchAllowed = false,
                                                          .title = l10n.zavedoMyPlan(),
                                                          .body = [self, values]() -> QWidget* {
                                                            auto* summary = new ZAvedoPlanSummary(values);
                                                            if (self) self->summary_ = summary;
                                                            return summary;
                                                          }},
                                      this);
    usage_ = profiles->usageShown();
    card = profiles;
  } else {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(dashboardCardHeader({.glyph = DashboardGlyphs::document(), .title = l10n.zavedoMyPlan(), .actions = {makeAction()},
                                           .showChevron = true,
                                           .onChevron = opener,
                                           .chevronLabel = l10n.details(l10n.zavedoMyPlan())}));
    column->addSpacing(orvia::space::md);
    // The plain form covers two cases: no plan, which shows one sentence, and a plan without an
    // allowance, which shows the full summary.
    if (!sub || status == ZAvedoSubscriptionStatus::noPlan) {
      column->addWidget(new ZAvedoText(l10n.zavedoNoSubscription(), AppTextStyle::headline, true));
    } else {
      summary_ = new ZAvedoPlanSummary(values);
      column->addWidget(summary_);
    }
    card = new DashboardCard({.onTap = opener, .semanticLabel = l10n.zavedoMyPlan()}, content, this);
  }
  // Deletion is deferred because the rebuild can be triggered from a press on the old card's own
  // refresh button, whose handler is then still running.
  if (card_) card_->deleteLater();
  card_ = card;
  card_->setGeometry(rect());
  card_->show();
  // The forms differ in height, so the parent has to ask heightForWidth again.
  updateGeometry();
}

QSize ZAvedoProfileCard::sizeHint() const { return QSize(360, heightForWidth(360)); }

// Tries the ways of measuring in order: the card's own answer, its layout, then the content of a
// DashboardCard. In the last case the padding is taken off the width and added to the height: with
// 16 on each side a width of 360 measures the content at 328. Before the first card exists the
// height is 0.
int ZAvedoProfileCard::heightForWidth(int width) const {
  if (!card_) return 0;
  if (card_->hasHeightForWidth()) return card_->heightForWidth(width);
  if (card_->layout() && card_->layout()->hasHeightForWidth()) return card_->layout()->totalHeightForWidth(width);
  const auto* dc = dynamic_cast<const DashboardCard*>(card_);
  if (!dc) return card_->sizeHint().height();
  const QMarginsF pad = dc->padding();
  QWidget* child = dc->child();
  const int inner = int(width - pad.left() - pad.right());
  const int h = child->layout() && child->layout()->hasHeightForWidth() ? child->layout()->totalHeightForWidth(inner)
                                                                          : child->sizeHint().height();
  return int(std::ceil(h + pad.top() + pad.bottom()));
}

void ZAvedoProfileCard::resizeEvent(QResizeEvent*) {
  if (card_) card_->setGeometry(rect());
}

bool ZAvedoProfileCard::event(QEvent* e) {
  // Runs ahead of the normal handling and does not consume the event; QWidget still receives each
  // one.
  childAskedForSize(this, e);
  return QWidget::event(e);
}

// ---- detail sheet ---------------------------------------------------------------------

ZAvedoPlanDetailSheet::ZAvedoPlanDetailSheet(state::Container& container, std::shared_ptr<ZAvedoController> controller,
                                             QWidget* parent)
    : QWidget(parent), container_(container), controller_(std::move(controller)) {
  setObjectName(QStringLiteral("zavedo-plan-detail"));
  // The controller also decides between login page and plan, so signing in or out while the sheet
  // is open swaps the content through this same rebuild.
  controllerWatch_ = controller_->listen([this] { rebuild(); });
  lifetime_ += container_.listen(state::profilesStateProvider, [this](const auto&, const auto&) { rebuild(); });
  rebuild();
}

ZAvedoPlanDetailSheet::~ZAvedoPlanDetailSheet() = default;

namespace {

// The sheet's texts and figures gathered in one place, so that trafficText() and usageShown()
// follow the same rules as the widgets on screen.
struct PlanTexts {
  QString name, remaining, expiry, reset, traffic;
  double usage = 0;
  bool resetOffered = false;
  std::optional<QDateTime> updated;
};

PlanTexts planTexts(state::Container& container, const ZAvedoController& c) {
  const AppLocalizations l10n;
  const auto profile = managedProfile(container, c);
  const auto sub = zavedoPlanDetailSubscription(c.subscription(), profile);
  const QDateTime now = appClock().now().toLocalTime();
  // A subscription can exist and still count as no plan. Its validity and expiry then read "no
  // data", while the name, reset and traffic below are still taken from it.
  const bool hasPlan = sub && sub->statusAt(now) != ZAvedoSubscriptionStatus::noPlan;
  PlanTexts t;
  t.name = trimmedName(sub ? sub->planName : std::nullopt);
  if (!hasPlan) {
    t.remaining = t.expiry = l10n.noData();
  } else if (!sub->expiresAt) {
    t.remaining = t.expiry = l10n.zavedoNoExpiry();
  } else {
    // If no count of remaining days is available, 0 is shown; the expiry date beside it still
    // appears.
    t.remaining = l10n.zavedoDays(sub->remainingDaysAt(now).value_or(0));
    t.expiry = zavedoPlanTime(*sub->expiresAt);
  }
  // Three outcomes: no subscription gives "no data", a known date is formatted, and a subscription
  // without a date reads as not scheduled.
  t.reset = !sub ? l10n.noData() : sub->nextResetAt ? zavedoPlanTime(*sub->nextResetAt) : l10n.zavedoResetNotScheduled();
  if (sub) {
    t.traffic = dashboardTraffic(double(sub->upload + sub->download)) + QStringLiteral(" / ") + dashboardTraffic(double(sub->transferEnable));
    // Without an allowance the share keeps its initial 0, so the bar stays empty and nothing is
    // divided by zero.
    if (sub->transferEnable >= 1) t.usage = dashboardTrafficShare(double(sub->upload + sub->download), double(sub->transferEnable));
    // Offered strictly above nine tenths: 90 used of 100 does not offer it, 91 does. The test for
    // a positive allowance comes first and guards the division.
    t.resetOffered = sub->transferEnable > 0 && double(sub->upload + sub->download) / double(sub->transferEnable) > 0.9;
  } else {
    t.traffic = l10n.noData();
  }
  t.updated = profile && profile->lastUpdateDate ? profile->lastUpdateDate : c.refreshedAt();
  return t;
}

// The four plan cells, two to a row, 8 apart, all as tall as the tallest at the cell width.
class PlanGrid : public QWidget {
 public:
  static constexpr int kGap = 8;
  static constexpr int kPadH = 16, kPadV = 14;
  // Takes each card as its child, so the grid owns them; the second pointer of a pair is only used
  // for measuring and belongs to the card.
  explicit PlanGrid(std::vector<std::pair<QWidget*, QWidget*>> cells) : cells_(std::move(cells)) {
    for (const auto& [card, content] : cells_) card->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    // Rounds up, so an odd last cell gets a row of its own: 4 cells make 2 rows, 5 make 3.
    const int rows = int(cells_.size() + 1) / 2;
    return rows * cellHeight(w) + std::max(0, rows - 1) * kGap;
  }
  QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
  // The minimum width of 0 lets the grid shrink freely, while the minimum height follows the
  // current width. At least 1 is used before the first resize.
  QSize minimumSizeHint() const override { return QSize(0, heightForWidth(std::max(1, width()))); }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  bool event(QEvent* event) override {
    // A value changed its height: every cell follows the tallest.
    if (event->type() == QEvent::LayoutRequest) {
      updateGeometry();
      place();
    }
    return QWidget::event(event);
  }

 private:
  static int cellWidth(int w) { return std::max(0, (w - kGap) / 2); }
  int cellHeight(int w) const {
    // Measures the text inside the card padding. At a grid width of 400 a cell is (400 - 8) / 2 =
    // 196 wide and its content 164; a content height of 40 then gives a cell of 68 and a grid of 2
    // * 68 + 8 = 144. The padding constants must match those set on the card, which is why
    // gridCell uses the same ones.
    const int inner = std::max(0, cellWidth(w) - 2 * kPadH);
    int h = 0;
    for (const auto& [card, content] : cells_) {
      QLayout* l = content->layout();
      const int natural = l && l->hasHeightForWidth() ? l->totalHeightForWidth(inner) : content->sizeHint().height();
      h = std::max(h, natural + 2 * kPadV);
    }
    return h;
  }
  void place() {
    const int cw = cellWidth(width()), ch = cellHeight(width());
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      // Fills row by row: index 2 lands in the first column of the second row, index 3 to its
      // right.
      cells_[i].first->setGeometry(int(i % 2) * (cw + kGap), int(i / 2) * (ch + kGap), cw, ch);
    }
  }
  std::vector<std::pair<QWidget*, QWidget*>> cells_;  // each card and its content
};

QWidget* gridCell(const QString& id, const QString& label, const QString& value) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  // Equal stretches above and below keep the two lines centred when the grid makes this cell as
  // tall as a neighbour with longer text.
  column->addStretch(1);
  auto* v = new ZAvedoText(value, AppTextStyle::subheadline);
  v->setObjectName(QStringLiteral("zavedo-plan-value"));
  auto* l = new ZAvedoText(label, AppTextStyle::footnote, false, ZAvedoText::Ink::secondary);
  column->addWidget(v);
  column->addWidget(l);
  column->addStretch(1);
  orvia::CardConfig config;
  config.padding = QMarginsF(PlanGrid::kPadH, PlanGrid::kPadV, PlanGrid::kPadH, PlanGrid::kPadV);
  config.radius = 20;
  config.childFills = true;
  auto* card = new orvia::Card(config, content);
  // cell() finds the card again by this prefix and id, and the value by its own object name, so
  // these names must change together.
  card->setObjectName(QStringLiteral("zavedo-plan-") + id);
  return card;
}

}  // namespace

QString ZAvedoPlanDetailSheet::cell(const QString& id) const {
  const auto* card = findChild<QWidget*>(QStringLiteral("zavedo-plan-") + id);
  const auto* value = card ? card->findChild<ZAvedoText*>(QStringLiteral("zavedo-plan-value")) : nullptr;
  // An id with no matching card gives an empty string instead of an error.
  return value ? value->text() : QString();
}

// Computed from the current state rather than read from a widget, so it also answers while the
// login page is shown.
QString ZAvedoPlanDetailSheet::trafficText() const { return planTexts(container_, *controller_).traffic; }
double ZAvedoPlanDetailSheet::usageShown() const { return planTexts(container_, *controller_).usage; }
bool ZAvedoPlanDetailSheet::resetOffered() const { return findChild<QWidget*>(QStringLiteral("zavedo-plan-reset-traffic")) != nullptr; }

void ZAvedoPlanDetailSheet::rebuild() {
  const AppLocalizations l10n;
  ZAvedoController& c = *controller_;
  QWidget* body = nullptr;
  if (!c.session()) {
    body = new ZAvedoAuthPage(controller_, ZAvedoAuthMode::login, QString());
  } else {
    const PlanTexts t = planTexts(container_, c);
    auto* list = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.top = std::nullopt, .bottom = 20, .sides = 16});
    list->add(new ZAvedoRefreshNotice(controller_), 0);
    std::vector<std::pair<QWidget*, QWidget*>> cells;
    for (QWidget* card : {gridCell(QStringLiteral("name"), l10n.zavedoPlan(), t.name),
                          gridCell(QStringLiteral("remaining"), l10n.zavedoValidity(), t.remaining),
                          gridCell(QStringLiteral("expiry"), l10n.zavedoExpiryDate(), t.expiry),
                          gridCell(QStringLiteral("reset"), l10n.zavedoNextTrafficReset(), t.reset)}) {
      // The cast holds because gridCell creates an orvia::Card behind its QWidget pointer. The
      // grid needs the inner content as well, because it measures that and not the card.
      cells.emplace_back(card, static_cast<orvia::Card*>(card)->child());
    }
    list->add(new PlanGrid(std::move(cells)), 12);
    auto* email = new ZAvedoText(c.session()->email, AppTextStyle::subheadline, false, ZAvedoText::Ink::secondary);
    email->setObjectName(QStringLiteral("zavedo-plan-account-details"));
    email->setContentsMargins(orvia::space::lg, 0, orvia::space::lg, 0);
    list->add(email, 8);
    auto* traffic = new QWidget;
    traffic->setObjectName(QStringLiteral("zavedo-plan-traffic"));
    auto* tc = new QVBoxLayout(traffic);
    tc->setContentsMargins(orvia::space::lg, orvia::space::md, orvia::space::lg, orvia::space::md);
    tc->setSpacing(orvia::space::xs);
    auto* row = new QHBoxLayout;
    row->setSpacing(orvia::space::md);
    auto* amount = new ZAvedoText(t.traffic, AppTextStyle::subheadline);
    amount->setObjectName(QStringLiteral("zavedo-plan-traffic-text"));
    const QString when = t.updated ? getLastUpdateTimeDesc(*t.updated) : l10n.noData();
    auto* updated = new ZAvedoText(l10n.lastUpdated() + QStringLiteral(" · ") + when, AppTextStyle::footnote, false,
                                   ZAvedoText::Ink::secondary);
    updated->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(amount, 1);
    row->addWidget(updated, 1);
    tc->addLayout(row);
    auto* bar = new orvia::LinearProgressIndicator(t.usage);
    bar->setAccessibleName(l10n.trafficUsage());
    bar->setObjectName(QStringLiteral("zavedo-plan-usage-bar"));
    bar->setMinHeight(4);
    tc->addWidget(bar);
    list->add(settingsGroup({traffic}), 20);
    const bool busy = c.busy();
    auto controller = controller_;
    QPointer<ZAvedoPlanDetailSheet> self(this);
    auto* renew = new orvia::LabelButton(orvia::LabelButtonKind::filled,
                                         {.label = l10n.zavedoRenewPlan(),
                                          .onPressed = busy ? std::function<void()>() : [self, controller] {
                                            if (self) zavedoOpenPlanPurchase(self, controller, false, true, true);
                                          }});
    renew->setObjectName(QStringLiteral("zavedo-plan-renew"));
    renew->setMinimumSize(64, 48);
    list->add(renew, 10);
    if (t.resetOffered) {
      auto* reset = new orvia::LabelButton(orvia::LabelButtonKind::filled,
                                           {.label = l10n.zavedoResetTraffic(),
                                            .onPressed = busy ? std::function<void()>() : [self, controller] {
                                              if (self) zavedoOpenPlanPurchase(self, controller, true, false);
                                            }});
      reset->setObjectName(QStringLiteral("zavedo-plan-reset-traffic"));
      reset->setMinimumSize(64, 48);
      list->add(reset, 0);
    } else {
      auto* gap = new QWidget;
      // As high as the reset button's minimum height, so the list keeps about the same length
      // whether or not the reset is offered.
      gap->setFixedHeight(48);
      list->add(gap, 0);
    }
    ScaffoldConfig config{.body = list, .title = l10n.zavedoMyPlan()};
    config.actions.push_back(orvia::IconButtonData{AppGlyphs::refresh(),
                                                   busy || !c.session() ? std::function<void()>() : [controller] {
                                                     (void)Completion<>::from(controller->refresh());
                                                   },
                                                   l10n.updateNodes(), busy});
    body = new Scaffold(config);
  }
  // Deferred for the same reason as in the card: a button inside the old content may have started
  // this rebuild.
  if (content_) content_->deleteLater();
  content_ = body;
  content_->setParent(this);
  content_->setGeometry(rect());
  // Setting a parent leaves a widget hidden, so the new content has to be shown explicitly, also
  // when the sheet is already visible.
  content_->show();
}

void ZAvedoPlanDetailSheet::resizeEvent(QResizeEvent*) {
  if (content_) content_->setGeometry(rect());
}

void showZAvedoPlanDetail(QWidget* context, state::Container& container, std::shared_ptr<ZAvedoController> controller) {
  // The builder keeps a plain pointer to the container but a shared one to the controller, so the
  // container must outlive the open sheet.
  state::Container* c = &container;
  const auto builder = [c, controller](QWidget* parent) -> QWidget* { return new ZAvedoPlanDetailSheet(*c, controller, parent); };
  if (container.read(state::isMobileViewProvider)) {
    orvia::Navigator* navigator = orvia::sheetNavigatorOf(context);
    // Without a navigator around the context nothing opens on the narrow layout; there is no
    // fallback to the desktop form.
    if (!navigator) return;
    const double screen = context->window() ? std::max(1, context->window()->height()) : 800;
    // The first stop aims at a height of 464 pixels as a share of the window: 0.58 at 800. The cap
    // of 0.8 takes over below a height of 580 and keeps this stop under the second one at 0.9.
    const double first = std::clamp(464.0 / screen, 0.0, 0.8);
    const orvia::WidgetThemeContext theme(context);
    const auto data = orvia::Theme::of(theme);
    // Without a theme the backdrop is black at 51 of 255, which is 20 percent.
    const QColor scrim = data ? data->colorScheme().alertScrim().toQColor() : QColor(0, 0, 0, 51);
    const orvia::UiLocalizations* texts = theme.uiLocalizations();
    (void)navigator->push(std::make_unique<orvia::SnapSheetRoute>(
        [builder](QWidget* parent, orvia::SheetScrollController*) -> QWidget* { return builder(parent); }, scrim,
        texts ? texts->close() : QStringLiteral("Close"), orvia::SnapSheetOptions{.detents = {first, 0.9}}));
    return;
  }
  (void)Completion<>::from(ZAvedoDesktopForm::create(container, context, builder, true)->show());
}

}  // namespace veldra
