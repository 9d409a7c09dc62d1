#include "views/dashboard/cards/profile_cards.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

#include "actions/proxies_action.h"
#include "components/target_icon.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/shapes/material_shapes.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/card_surface.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "state/providers/group_views.h"
#include "state/providers/runtime_providers.h"
#include "views/dashboard/dashboard_blocks.h"
#include "views/dashboard/dashboard_card.h"
#include "views/dashboard/dashboard_glyphs.h"
#include "views/proxies/proxies_view.h"

namespace veldra {

namespace {

QVBoxLayout* column(QWidget* w, int spacing = 0) {
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  return l;
}

}  // namespace

// ---- proxy groups

int timedOutGroups(state::Container& container) {
  int n = 0;
  for (const Group& g : container.read(state::currentGroupsStateProvider).value) {
    const auto delay = container.read(state::delayProvider(state::DelayKey{g.name, g.testUrl}));
    if (delay && *delay < 0) ++n;
  }
  return n;
}

void showProxiesSheet(QWidget* context, state::Container& container, std::optional<QString> groupName) {
  if (groupName) {
    auto& proxies = container.notifier(actions::proxiesActionProvider);
    proxies.updateCurrentGroupName(*groupName);
    proxies.updateCurrentUnfoldSet({*groupName});
  }
  auto& query = container.notifier(state::queryProvider(QueryTag::proxies));
  const QString remembered = query.state();
  query.setState(QString());
  state::Container* c = &container;
  auto future = orvia::showSheet(
      [c, groupName](QWidget* parent) -> QWidget* { return new ProxiesView(*c, {.groupName = groupName, .isSheet = true}, parent); },
      context);
  future.then([c, remembered](const QVariant&) { c->notifier(state::queryProvider(QueryTag::proxies)).setState(remembered); });
}

ProxyGroupsCard::ProxyGroupsCard(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("proxyGroupsCard"));
  column(this);
  lifetime_ += container_.listen(state::currentGroupsStateProvider, [this](const auto&, const auto&) { refresh(); });
  lifetime_ += container_.listen(state::coreStatusProvider, [this](const auto&, const auto&) { refresh(); });
  lifetime_ += container_.listen(state::delayDataSourceProvider, [this](const auto&, const auto&) { updateTimeouts(); });
  refresh();
}

void ProxyGroupsCard::refresh() {
  const auto groups = container_.read(state::currentGroupsStateProvider).value;
  BodyInputs inputs{.groups = int(groups.size()),
                    .connected = container_.read(state::coreStatusProvider) == CoreStatus::connected};
  for (std::size_t i = 0; i < std::min<std::size_t>(groups.size(), 4); ++i) inputs.tiles.append({groups[i].icon, groups[i].name});
  if (!body_ || inputs != inputs_) {
    inputs_ = std::move(inputs);
    rebuild();
  }
  updateTimeouts();
}

void ProxyGroupsCard::updateTimeouts() {
  const int timeouts = timedOutGroups(container_);
  timeout_ = timeouts > 0 ? AppLocalizations().groupTimeoutCount(timeouts) : QString();
  if (!timeoutChip_) return;
  timeoutChip_->set(timeout_, DashboardChipTone::warn, false);
  timeoutChip_->setVisible(timeouts > 0);
}

ProxyGroupsCard::~ProxyGroupsCard() { lifetime_.end(); }

namespace {

// The card-coloured ring around each tile, outside its shape: where tiles overlap it parts a
// tile from the one below.
constexpr int kTileRing = 3;

// A tile of side `size` with its ring outside: the widget is the ring's width larger on every
// side than the tile's shape.
class GroupTile : public QWidget {
 public:
  GroupTile(double size, QWidget* content, bool block, QWidget* parent = nullptr)
      : QWidget(parent), size_(size), block_(block), content_(content), theme_(this, [this] { update(); }) {
    setFixedSize(int(size) + 2 * kTileRing, int(size) + 2 * kTileRing);
    if (content) {
      content->setParent(this);
      const int pad = int(std::round(0.15 * size));
      content->setGeometry(kTileRing + pad, kTileRing + pad, int(size) - 2 * pad, int(size) - 2 * pad);
    }
  }
  // The tile's shape in its own coordinates.
  QRectF shapeRect() const { return QRectF(kTileRing, kTileRing, size_, size_); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const DashboardColors c = DashboardColors::of(theme->colorScheme());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const orvia::AppShape shape = orvia::AppShape::all(14);
    p.fillPath(shape.toPath(shapeRect()), (block_ ? c.block : c.inset).toQColor());
    orvia::paintShapeSide(p, shape, shapeRect(), orvia::BorderSide{c.card, kTileRing, orvia::BorderSide::Style::solid, 1.0});
    // The icon takes its colour from its palette.
    const QColor ink = theme->colorScheme().onSurfaceVariant.toQColor();
    if (content_ && content_->palette().color(QPalette::WindowText) != ink) {
      QPalette palette = content_->palette();
      palette.setColor(QPalette::WindowText, ink);
      content_->setPalette(palette);
    }
  }

 private:
  double size_;
  bool block_;
  QPointer<QWidget> content_;
  orvia::WidgetThemeContext theme_;
};

// The tiles from the start edge, each `s` wide and overlapping the one before by 8. The "+n"
// count is centred on the last tile over the whole of it, not the icons' inset; wider than the
// tile at a large text scale it runs past the tile's sides unclipped, and the stack widens
// to the right for it.
// The stack takes its room in the layout; its tiles, whose rings reach past that room (and past
// the card's content at its end), stand on a face over the nearest ancestor with room for them.
class GroupStack : public QWidget {
 public:
  explicit GroupStack(double s) : s_(s), face_(new QWidget) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    face_->setObjectName(QStringLiteral("groupStackFace"));
    face_->setAttribute(Qt::WA_TransparentForMouseEvents);
    face_->hide();
    face_->installEventFilter(this);
  }
  ~GroupStack() override { delete face_.data(); }
  void addTile(GroupTile* tile) {
    tile->setParent(face_);
    tiles_.push_back(tile);
  }
  // Over the last tile added.
  void setCount(DashboardLine* count) {
    count->setParent(face_);
    count_ = count;
  }
  QSize sizeHint() const override {
    const int k = int(tiles_.size());
    const int base = k > 0 ? int(k * s_ - (k - 1) * 8) : 0;
    const QRect count = countRect();
    return QSize(std::max(base, count.isNull() ? 0 : count.right() + 1), int(s_));
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  bool event(QEvent* event) override {
    switch (event->type()) {
      case QEvent::LayoutRequest:
        // The count's width follows the text scale.
        updateGeometry();
        place();
        break;
      case QEvent::Move:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ParentChange:
        follow();
        break;
      default:
        break;
    }
    return QWidget::event(event);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The count asks its parent, the face, for room.
    if (watched == face_.data() && event->type() == QEvent::LayoutRequest) {
      updateGeometry();
      place();
    }
    return false;
  }
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  QRect countRect() const {
    if (!count_ || tiles_.empty()) return {};
    const int tile = int(std::round((int(tiles_.size()) - 1) * (s_ - 8)));
    const int w = std::max(int(s_), count_->sizeHint().width());
    return QRect(tile + int(s_) / 2 - w / 2, 0, w, int(s_));
  }
  // In the face's coordinates, which start the ring's width before the stack's.
  void place() {
    for (std::size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->move(int(std::round(double(i) * (s_ - 8))), 0);
    if (count_) {
      count_->setGeometry(countRect().translated(kTileRing, kTileRing));
      count_->raise();
    }
    follow();
  }
  // Onto the nearest ancestor with room, looked for again whenever the stack moves or shows
  // (its column is put into the card after it is built).
  void follow() {
    if (!face_ || !parentWidget()) return;
    QWidget* host = orvia::overhangHostFor(this, kTileRing);
    const bool moved = face_->parentWidget() != host;
    if (moved) face_->setParent(host);
    face_->setGeometry(QRect(mapTo(host, QPoint(0, 0)), size()).adjusted(-kTileRing, -kTileRing, kTileRing, kTileRing));
    face_->raise();
    face_->setVisible(!isHidden());
    // In its new place the count may be laid out at another text scale.
    if (moved) updateGeometry();
  }
  double s_;
  QPointer<QWidget> face_;
  std::vector<GroupTile*> tiles_;
  DashboardLine* count_ = nullptr;
};

}  // namespace

void ProxyGroupsCard::rebuild() {
  if (body_) body_->deleteLater();
  const AppLocalizations t;
  const auto groups = container_.read(state::currentGroupsStateProvider).value;
  groups_ = int(groups.size());
  const bool connected = inputs_.connected;
  auto* content = new QWidget;
  auto* l = column(content, 0);
  // Always there, shown while some group timed out (`updateTimeouts`).
  timeoutChip_ = new DashboardChip(QString(), DashboardChipTone::warn);
  std::vector<QWidget*> trailing{timeoutChip_};
  l->addWidget(dashboardCardHeader({.glyph = DashboardGlyphs::layers(), .title = t.proxyGroup(), .titleTrailing = trailing,
                                    .showChevron = groups_ > 0},
                                   content));
  l->addSpacing(orvia::space::md);
  emptyTitle_.clear();
  tiles_ = 0;
  more_.clear();
  if (groups_ > 0) {
    auto* row = new QHBoxLayout;
    row->setSpacing(orvia::space::sm);
    auto* figure = new QHBoxLayout;
    figure->setSpacing(0);
    auto* count = new DashboardLine(QString::number(groups_), [](const orvia::ThemeData& th) {
      return DashboardText::figure(th, orvia::AppTextStyle::display);
    });
    // Short of room at a large text scale the unit is cut, never the count.
    count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    figure->addWidget(count);
    figure->addWidget(new DashboardLine(u' ' + t.groupCountUnit(), [](const orvia::ThemeData& th) {
      return DashboardText::unit(th);
    }), 0, Qt::AlignBottom);
    figure->addStretch(1);
    row->addLayout(figure, 1);
    // Up to four icons overlapping by 8, then a "+n" tile.
    const double s = 40;
    const int n = std::min(groups_, 4);
    const int more = groups_ - n;
    tiles_ = n + (more > 0 ? 1 : 0);
    auto* stack = new GroupStack(s);
    for (int i = 0; i < n; ++i) {
      const Group& g = groups[std::size_t(i)];
      stack->addTile(new GroupTile(s, new CommonTargetIcon(g.icon, g.name), false));
    }
    if (more > 0) {
      more_ = QStringLiteral("+") + QString::number(more);
      auto* label = new DashboardLine(more_, [](const orvia::ThemeData& th) {
        orvia::TextStyle st = orvia::themeTextStyle(th, orvia::AppTextStyle::caption1, true).toTabular();
        st.color = th.colorScheme().onSurfaceVariant.toQColor();
        return st;
      });
      label->setAlignment(Qt::AlignCenter);
      stack->addTile(new GroupTile(s, nullptr, true));
      stack->setCount(label);
    }
    row->addWidget(stack, 0, Qt::AlignVCenter);
    l->addLayout(row);
    l->addSpacing(orvia::space::md);
  } else {
    emptyTitle_ = connected ? t.nullTip(t.proxyGroup()) : t.memoryCoreNotRunning();
    auto* glyph = new orvia::GlyphIcon(DashboardGlyphs::layers());
    glyph->setIconSize(26);
    auto* badge = new ShapeBadge({orvia::shapes::MaterialShapes::cookie9Sided(), QColor(), 64, 0, {}}, glyph);
    if (const auto theme = orvia::Theme::of(theme_)) {
      badge->setConfig({orvia::shapes::MaterialShapes::cookie9Sided(), DashboardColors::of(theme->colorScheme()).block.toQColor(), 64, 0, {}});
    }
    l->addSpacing(orvia::space::md);
    l->addWidget(badge, 0, Qt::AlignHCenter);
    l->addSpacing(orvia::space::md);
    auto* title = new DashboardLine(emptyTitle_, DashboardText::mobileCardTitle);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    l->addWidget(title);
    if (!connected) {
      auto* detail = new DashboardLine(t.proxyGroupsAfterStart(), DashboardText::label);
      detail->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
      l->addSpacing(6);
      l->addWidget(detail);
    }
    l->addSpacing(orvia::space::xl);
  }
  DashboardCardConfig config{.semanticLabel = t.proxyGroup()};
  if (groups_ > 0) config.onTap = [this] { showProxiesSheet(this, container_); };
  body_ = new DashboardCard(config, content);
  layout()->addWidget(body_);
  updateGeometry();
}

}  // namespace veldra
