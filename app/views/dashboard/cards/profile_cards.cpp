/*
 * Turns a profile into the dashboard's profile card: a header, then the name and update line or a
 * supplied body, then the traffic meter or the configuration counts. Free functions derive the
 * share, expiry, remaining days and wave points, so the widgets just lay them out or paint them. A
 * change in the watched state discards the card's whole body and builds a new one, and the
 * pointers to the inner lines are reset on the way because they belong to the old body. The two
 * text lines choose what to show by measuring their text against the width at hand.
 */
#include "views/dashboard/cards/profile_cards.h"
#include "views/dashboard/cards/config_counts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "base/completion.h"
#include "components/active_polling.h"
#include "components/app_glyphs.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "models/number_format.h"
#include "net/profile_file.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/shapes/material_shapes.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "state/collections/profiles.h"
#include "state/providers/core_params.h"
#include "state/providers/progress.h"
#include "views/dashboard/dashboard_blocks.h"
#include "views/dashboard/dashboard_card.h"
#include "views/dashboard/dashboard_glyphs.h"
#include "views/profiles/custom_profile_sheet.h"

namespace veldra {

namespace {

QVBoxLayout* column(QWidget* w, int spacing = 0) {
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  return l;
}

QString sizeText(qint64 bytes) {
  const TrafficShow t = traffic(double(bytes));
  return t.value + u' ' + t.unit;
}

}  // namespace

// ---- usage, expiry, wave

std::optional<ProfileUsage> profileUsageOf(const Profile& profile) {
  // A total of zero or less means no quota: the card then shows the configuration counts, and no
  // share is taken of a zero total.
  if (!profile.subscriptionInfo || profile.subscriptionInfo->total <= 0) return std::nullopt;
  const auto& s = *profile.subscriptionInfo;
  // The plain sum, not capped at the total, so the amounts can read more used than allowed.
  const qint64 used = s.upload + s.download;
  return ProfileUsage{dashboardTrafficShare(double(used), double(s.total)), s.total, used};
}

// The expiry is stored in seconds since the epoch, hence the factor 1000. A value below 1 means no
// expiry, and the card's badge falls back to the profile's source.
std::optional<QDateTime> profileExpiryOf(const Profile& profile) {
  if (!profile.subscriptionInfo || profile.subscriptionInfo->expire < 1) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(profile.subscriptionInfo->expire * 1000).toLocalTime();
}

// Whole days, rounded down: 36 hours are 129600000 ms and give 1, 23 hours give 0. A past expiry
// is held at 0, so the result never meets the -1 that rebuild() uses for "no expiry".
int profileDaysLeft(const QDateTime& expiry, const QDateTime& now) {
  const qint64 ms = now.msecsTo(expiry);
  return int(std::max<qint64>(0, ms / 86400000));
}

QString profileSourceText(ProfileType type) {
  const AppLocalizations t;
  switch (type) {
    case ProfileType::file: return t.local();
    case ProfileType::url: return t.remote();
    case ProfileType::custom: return t.custom();
  }
  // Reached only by a value outside the cases above; the empty text makes the card leave the badge
  // out.
  return {};
}

// For width 200, height 12 and share 0.5 the wave ends at 196 * 0.5 + 2 = 100, giving 99 points
// from x = 2 with y swinging between 3 and 9. The track then runs from 110 to 188 and the dot
// shows. The insets of 2 leave room for the round caps of the 4 wide pen.
WavyProgressGeometry wavyProgressGeometry(double width, double height, double share) {
  WavyProgressGeometry g;
  const double y = height / 2;
  const double end = (width - 4) * share + 2;
  if (share > 0) {
    for (double x = 2; x <= end; x += 1) g.wave.emplace_back(x, y + 3 * std::sin(2 * M_PI * (x - 2) / 12));
  }
  // The track keeps 10 from the wave's end, of which the two round caps take 4. Near the end there
  // is no room for it: at width 200 and share 1 it would start at 208, past the limit of 194, so
  // it is left out.
  const double start = share > 0 ? end + 10 : 2;
  if (start < width - 6) g.track = std::make_pair(start, width - 12);
  g.dot = share < 1;
  return g;
}

namespace {

// Read by assistive tools as a progress bar of the traffic used.
class WavyProgress : public QWidget, public orvia::AccessibleSource {
 public:
  WavyProgress(double share, QWidget* parent = nullptr) : QWidget(parent), share_(share), theme_(this, [this] { update(); }) {
    setFixedHeight(12);
    setObjectName(QStringLiteral("profileUsageBar"));
  }
  orvia::AccessibleNode accessibleNode() const override {
    return {.role = QAccessible::ProgressBar, .name = AppLocalizations().trafficUsage(), .value = dashboardTrafficPercent(share_)};
  }

 protected:
  // The geometry is worked out from the current width at every paint, so a resize needs no
  // handling of its own. Without a theme there are no colours and nothing is drawn.
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    // The bar and its dot turn orange from a share of 0.9 on; 0.89 still has the primary colour.
    const QColor progress = share_ >= 0.9 ? QColor(0xFF, 0x95, 0x00) : theme->colorScheme().primary.toQColor();
    const QColor track = DashboardColors::of(theme->colorScheme()).inset.toQColor();
    const auto g = wavyProgressGeometry(width(), height(), share_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(progress, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (!g.wave.empty()) {
      p.setPen(pen);
      p.drawPolyline(g.wave.data(), int(g.wave.size()));
    }
    if (g.track) {
      pen.setColor(track);
      p.setPen(pen);
      p.drawLine(QPointF(g.track->first, height() / 2.0), QPointF(g.track->second, height() / 2.0));
    }
    if (g.dot) {
      // Without this the 4 wide outline would add 2 to the dot's radius and double its size.
      p.setPen(Qt::NoPen);
      p.setBrush(progress);
      p.drawEllipse(QPointF(width() - 4, height() / 2.0), 2, 2);
    }
  }

 private:
  double share_;
  orvia::WidgetThemeContext theme_;
};

orvia::TextStyle figure3(const orvia::ThemeData& th) {
  orvia::TextStyle s = DashboardText::figure(th, orvia::AppTextStyle::title3);
  s.letterSpacing = 0;
  return s;
}

// Measures a given text in the line's style, which need not be the text it shows: the update line
// has to measure its long form while the short one is up.
double lineWidthOf(const DashboardLine* line, const QString& text) {
  return text.isEmpty() ? 0 : QFontMetricsF(line->resolvedStyle().toFont()).horizontalAdvance(text);
}

}  // namespace

// "Updated {time}" when it fits beside the badge, else the time alone; the badge at the end.
class ProfileUpdateLine : public QWidget {
 public:
  // The badge may be null. Otherwise the layout makes it a child of this line, which then owns it.
  ProfileUpdateLine(QString shortText, QString longText, DashboardLine* badge, QWidget* parent = nullptr)
      : QWidget(parent), short_(std::move(shortText)), long_(std::move(longText)), badge_(badge), theme_(this, [this] { choose(); }) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(orvia::space::md);
    when_ = new DashboardLine(long_, DashboardText::label);
    l->addWidget(when_, 1);
    if (badge_) l->addWidget(badge_);
  }
  QString shown() const { return when_->text(); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    choose();
    QWidget::resizeEvent(e);
  }

 private:
  // Chosen again when the width or the text scale changes.
  void choose() {
    (void)theme_.textScale();
    // The long text is measured whichever one is showing, so the choice depends on the width alone
    // and cannot flip back and forth. With a long text of 120 and a badge of 60 the need is 192: a
    // width of 192 takes the long text, 191 the short one.
    const double needed = lineWidthOf(when_, long_) + 12 + (badge_ ? lineWidthOf(badge_, badge_->text()) : 0);
    when_->setText(needed <= width() ? long_ : short_);
  }
  QString short_, long_;
  DashboardLine* badge_;
  DashboardLine* when_;
  orvia::WidgetThemeContext theme_;
};

// The percentage, " used" after it when the line has room for it, and the amounts at the end.
class ProfileUsageLine : public QWidget {
 public:
  ProfileUsageLine(const ProfileUsage& usage, QWidget* parent = nullptr) : QWidget(parent) {
    const AppLocalizations t;
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    percent_ = new DashboardLine(dashboardTrafficPercent(usage.share), figure3);
    // The space before the word is part of the text because the layout's spacing is 0; it is
    // measured and hidden together with the word.
    used_ = new DashboardLine(u' ' + t.usedShort(),
                              [](const orvia::ThemeData& th) { return DashboardText::unit(th, orvia::AppTextStyle::footnote); });
    amount_ = new DashboardLine(sizeText(usage.used) + QStringLiteral(" / ") + sizeText(usage.total), [](const orvia::ThemeData& th) {
      orvia::TextStyle s = orvia::themeTextStyle(th, orvia::AppTextStyle::footnote).toTabular();
      s.color = th.colorScheme().onSurfaceVariant.toQColor();
      return s;
    });
    // The label stretches over the rest of the row, so the text itself has to be aligned to reach
    // the right end.
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The parts sit on the bottom of the line, near a common baseline.
    l->addWidget(percent_, 0, Qt::AlignBottom);
    l->addWidget(used_, 0, Qt::AlignBottom);
    l->addSpacing(orvia::space::md);
    l->addWidget(amount_, 1, Qt::AlignBottom);
  }
  // Asks for the explicit hidden flag, since isVisible() would also be false while a parent is not
  // on screen.
  bool usedShown() const { return !used_->isHidden(); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    // The word is counted even while it is hidden, so it comes back once the line is wide enough.
    // Parts of 40, 30 and 100 need 182.
    const double needed = lineWidthOf(percent_, percent_->text()) + lineWidthOf(used_, used_->text()) + 12 +
                          lineWidthOf(amount_, amount_->text());
    used_->setVisible(needed <= width());
    QWidget::resizeEvent(e);
  }

 private:
  DashboardLine* percent_;
  DashboardLine* used_;
  DashboardLine* amount_;
};

// ---- sync and sheets

void showProfileDetailSheet(QWidget* context, state::Container& container) {
  // The sheet holds the container by reference, so the container has to outlive it.
  state::Container* c = &container;
  orvia::showSheet([c](QWidget* parent) -> QWidget* { return new ProfileDetailSheet(*c, parent); }, context);
}

// ---- profiles card

ProfilesCard::ProfilesCard(state::Container& container, bool switchAllowed, QWidget* parent)
    : ProfilesCard(container, ProfilesCardOptions{.switchAllowed = switchAllowed}, parent) {}

ProfilesCard::ProfilesCard(state::Container& container, ProfilesCardOptions options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
  setObjectName(QStringLiteral("profilesCard"));
  // The layout must be in place before the first rebuild(), which adds the body through layout().
  auto* l = column(this);
  (void)l;
  // A profile given in the options is fixed for the card's life, so the current one is watched
  // only without it.
  if (!options_.profile) lifetime_ += container_.listen(state::currentProfileProvider, [this](const auto&, const auto&) { rebuild(); });
  // Watches whether there are several profiles, not the list: going from one to two matters for
  // the switch button, going from two to three does not.
  lifetime_ += container_.listen(state::select(state::profilesProvider, [](const state::ProfileList& p) { return p.size() > 1; }),
                                 [this](const auto&, const auto&) { rebuild(); });
  rebuild();
}

std::optional<Profile> ProfilesCard::shownProfile() const {
  return options_.profile ? options_.profile : container_.read(state::currentProfileProvider);
}

// The listeners call rebuild() on this card, so they are ended before its members go.
ProfilesCard::~ProfilesCard() {
  bodyWatch_.end();
  lifetime_.end();
}

QString ProfilesCard::nameShown() const { return name_; }
bool ProfilesCard::switchShown() const { return switch_; }
bool ProfilesCard::syncShown() const { return sync_; }
QString ProfilesCard::updateTextShown() const { return updateLine_ ? updateLine_->shown() : QString(); }
bool ProfilesCard::usedShown() const { return usageLine_ && usageLine_->usedShown(); }

// A given tap handler replaces the card's own choice entirely. Otherwise a missing profile leads
// to the profiles sheet, a custom one to its editor and the rest to the detail sheet.
void ProfilesCard::open() {
  if (options_.onTap) {
    options_.onTap();
    return;
  }
  const auto profile = shownProfile();
  if (!profile) {
    showProfilesSheet(this, container_);
    return;
  }
  if (profile->type == ProfileType::custom) {
    showCustomProfileSheet(this, container_, profile->id);
    return;
  }
  showProfileDetailSheet(this, container_);
}

// Below the name or the given body: the usage meter, or the configuration counts in its place.
void ProfilesCard::addFigures(QVBoxLayout* l, const std::optional<ProfileUsage>& usage) {
  l->addSpacing(14);
  if (usage) {
    // Set only in this branch; rebuild() clears it beforehand, so an empty share means the counts
    // are showing.
    usageShare_ = usage->share;
    usageLine_ = new ProfileUsageLine(*usage);
    l->addWidget(usageLine_);
    l->addSpacing(orvia::space::sm);
    l->addWidget(new WavyProgress(usage->share));
  } else {
    l->addWidget(new ConfigStatsRow(container_));
  }
}

void ProfilesCard::rebuild() {
  bodyWatch_.end();
  // Deleted later, not at once: a click on the old body's own update button can start the update
  // that leads here, and the button must survive its signal.
  if (body_) body_->deleteLater();
  const AppLocalizations t;
  const auto profile = shownProfile();
  const bool several = container_.read(state::profilesProvider).size() > 1;
  const auto usage = profile ? profileUsageOf(*profile) : std::nullopt;
  const auto expiry = profile ? profileExpiryOf(*profile) : std::nullopt;

  auto* content = new QWidget;
  auto* l = column(content, 0);
  std::vector<QWidget*> actions;
  // Set again only where the update button is really placed, so it stays false while the activity
  // indicator stands in for it.
  sync_ = false;
  // A given builder takes the update button's place even when it returns null, and the updating
  // state is then not watched.
  if (options_.trailing) {
    if (QWidget* trailing = options_.trailing()) actions.push_back(trailing);
  } else if (profile && profile->type == ProfileType::url) {
    const QString key = profileUpdatingKey(profile->id);
    const bool busy = container_.read(state::isUpdatingProvider(key));
    // Kept apart from the card's lasting listeners because the key belongs to the shown profile:
    // the next rebuild() drops it and watches the key that is right by then.
    bodyWatch_ += container_.listen(state::isUpdatingProvider(key), [this](const auto&, const auto&) { rebuild(); });
    if (busy) {
      // The 18 wide indicator sits centred in the 32 box, (32 - 18) / 2 = 7. With no button there,
      // a second update cannot be started from this card.
      auto* box = new QWidget;
      box->setFixedSize(32, 32);
      auto* spin = new orvia::ActivityIndicator(box);
      spin->setGeometry(7, 7, 18, 18);
      actions.push_back(box);
    } else {
      // The click takes the container and a copy of the profile, not the card, which may be
      // rebuilt or gone before the update ends.
      state::Container* c = &container_;
      const Profile p = *profile;
      actions.push_back(dashboardIconButton(AppGlyphs::refresh(), t.update(), [c, p] { (void)Completion<>::from(syncProfile(*c, p)); }));
      sync_ = true;
    }
  }
  const QString title = options_.title.value_or(t.profile());
  DashboardCardHeaderConfig header{.glyph = DashboardGlyphs::document(), .title = title, .actions = actions, .showChevron = true};
  if (options_.onTap) {
    // A card of its own place opens by its chevron from the keyboard too.
    header.onChevron = [this] { open(); };
    header.chevronLabel = t.details(title);
  }
  l->addWidget(dashboardCardHeader(std::move(header), content));
  l->addSpacing(orvia::space::md);
  usageShare_.reset();
  if (options_.body) {
    // The name is not drawn here but is kept for nameShown().
    name_ = profile ? profile->realLabel() : QString();
    switch_ = false;
    badge_.clear();
    updateLine_ = nullptr;
    usageLine_ = nullptr;
    // A builder may return null; the figures then follow the header directly.
    if (QWidget* given = options_.body()) l->addWidget(given);
    if (profile) addFigures(l, usage);
    body_ = new DashboardCard({.onTap = [this] { open(); }, .semanticLabel = title}, content);
    layout()->addWidget(body_);
    updateGeometry();
    return;
  }

  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(orvia::space::xs);
  name_ = profile ? profile->realLabel() : t.addProfile();
  nameRow->addWidget(new DashboardLine(name_, [](const orvia::ThemeData& th) {
    orvia::TextStyle s = orvia::themeTextStyle(th, orvia::AppTextStyle::headline, true);
    s.color = th.colorScheme().onSurface.toQColor();
    return s;
  }), 1);
  // Switching needs permission, a shown profile and another one to switch to.
  switch_ = options_.switchAllowed && profile && several;
  if (switch_) nameRow->addWidget(dashboardIconButton(DashboardGlyphs::swap(), t.switchProfile(), [this] { showProfilesSheet(this, container_); }));
  l->addLayout(nameRow);

  badge_.clear();
  // -1 stands for no expiry, as 0 is a real result for a profile on its last day or past it.
  int daysLeft = -1;
  if (expiry) {
    daysLeft = profileDaysLeft(*expiry, QDateTime::currentDateTime());
    badge_ = t.profileDaysLeft(daysLeft);
  } else if (profile) {
    badge_ = profileSourceText(profile->type);
  }
  updateLine_ = nullptr;
  usageLine_ = nullptr;
  if (profile) {
    const QString shortText = profile->lastUpdateDate ? getLastUpdateTimeDesc(*profile->lastUpdateDate) : QString();
    const QString longText = profile->lastUpdateDate ? t.profileUpdatedAt(shortText) : QString();
    DashboardLine* badge = nullptr;
    if (!badge_.isEmpty()) {
      // Warns from 0 to 7 days, so an expired profile warns too; 8 days do not, nor does a source
      // badge with its -1.
      const bool warn = daysLeft >= 0 && daysLeft <= 7;
      badge = new DashboardLine(badge_, [warn](const orvia::ThemeData& th) {
        orvia::TextStyle s = DashboardText::label(th);
        if (warn) s.color = DashboardColors::of(th.colorScheme()).warning.toQColor();
        return s;
      });
      // The first ten characters of the ISO form are the date, so the time is cut off.
      if (expiry) badge->setToolTip(t.profileExpiresIn(expiry->toString(Qt::ISODate).left(10), daysLeft));
    }
    updateLine_ = new ProfileUpdateLine(shortText, longText, badge);
    l->addWidget(updateLine_);
    addFigures(l, usage);
  }
  body_ = new DashboardCard({.onTap = [this] { open(); }, .semanticLabel = title}, content);
  layout()->addWidget(body_);
  // Tells the parent layout that the new body may want a different size.
  updateGeometry();
}

}  // namespace veldra
