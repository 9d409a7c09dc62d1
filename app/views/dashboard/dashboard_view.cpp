/*
 * Shows the dashboard page and the editor that adds, removes and reorders its cards. DashboardView
 * filters the stored list by what is available and fills one scaffold with either a plain stack of
 * cards or a DashboardEditor. In the editor, rebuild() brings the frames in line with the card
 * list, and place() turns heights, running entries and exits and the current drag into geometry.
 * Mouse and key input reaches it through an event filter on the frames. Edits are saved to the
 * settings, whose notification comes back through setCards() and is ignored when it matches what
 * is shown.
 */
#include "views/dashboard/dashboard_view.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

#include "components/app_glyphs.h"
#include "components/page_scaffold.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/dashboard/dashboard_blocks.h"
#include "views/dashboard/dashboard_card.h"
#include "views/dashboard/dashboard_glyphs.h"
#include "views/dashboard/dashboard_registry.h"

namespace veldra {

namespace {

constexpr int kMaxColumn = 560;
// Of the 460 ms run, 13/23 is 260 ms for the room and the remaining 200 ms for the card. roomAt()
// and appearAt() both split the run here, so the two phases meet without overlapping.
constexpr double kRoomShare = 13.0 / 23.0;  // of the presence run: room grows, then the card appears
constexpr auto kPresenceRun = orvia::milliseconds(460);
constexpr auto kSwayPeriod = orvia::milliseconds(3600);
constexpr double kEdge = 48;          // the band near an edge where a held card scrolls the page
constexpr double kEdgeScalar = 50;    // pixels per 1/60 s at the very edge

// The kit's icon button, 28 × 28 and round, with a filled background and a 16-pixel glyph:
// the error container for remove, the primary colour for add.
class RoundButton : public orvia::IconButton {
 public:
  RoundButton(orvia::GlyphPtr glyph, QString tooltip, bool danger, std::function<void()> onPressed, QWidget* parent = nullptr)
      : orvia::IconButton({.onPressed = std::move(onPressed), .icon = std::move(glyph), .tooltip = std::move(tooltip), .iconSize = 16},
                          parent),
        danger_(danger),
        theme_(this, [this] { restyle(); }) {
    setFixedSize(28, 28);
    restyle();
  }

 private:
  void restyle() {
    const auto theme = orvia::Theme::of(theme_);
    // Without a theme the button keeps the configuration it has; the theme context calls restyle()
    // again later.
    if (!theme) return;
    const auto& s = theme->colorScheme();
    // Starts from the current configuration, so the handler, glyph and tooltip given to the
    // constructor survive and just the style is replaced.
    orvia::IconButtonConfig c = iconConfig();
    c.style = orvia::ButtonStyle::from({.foregroundColor = danger_ ? s.onErrorContainer : s.onPrimary,
                                        .backgroundColor = danger_ ? s.errorContainer : s.primary,
                                        .shape = orvia::AppShape::all(14),
                                        .padding = QMarginsF(0, 0, 0, 0),
                                        .minimumSize = QSizeF(28, 28),
                                        .fixedSize = QSizeF(28, 28),
                                        .iconSize = 16,
                                        .tapTargetSize = orvia::TapTargetSize::shrinkWrap,
                                        // On its accent fill a ring inside would not show.
                                        .ringStandsOff = true});
    setIconConfig(c);
  }
  bool danger_;
  orvia::WidgetThemeContext theme_;
};

// The card in the editor: drawn as usual, ignoring input; a remove button at its top end.
class EditableFrame : public QWidget {
 public:
  // Takes over both widgets as children; `removeButton` may be null for a card that cannot be
  // removed. With the card transparent to the mouse, a press on it lands on this frame, where the
  // editor's event filter starts the drag, while the remove button still gets its own clicks.
  EditableFrame(QWidget* card, QWidget* removeButton, QWidget* parent = nullptr) : QWidget(parent), card_(card), remove_(removeButton) {
    card_->setParent(this);
    card_->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (remove_) remove_->setParent(this);
    // The editor paints the frame's ring in the gap around it.
    ring_ = std::make_unique<orvia::FocusRingRule>(this, [this] {
      if (parentWidget()) parentWidget()->update();
    });
  }
  // The ring rule's callback uses the frame's parent, so it ends while the frame is still whole,
  // before the QWidget part is taken down.
  ~EditableFrame() override { ring_.reset(); }
  QWidget* card() const { return card_; }
  bool ringShown() const { return ring_->shown(); }
  // The card keeps its full height while the frame's room is smaller (anchored at the top).
  void setFullHeight(int h) {
    // `full_` stays 0 until the editor sets a height, and the card then simply fills the frame.
    // With a full height of 200 and a frame of 100, the card is still laid out at 200 and the
    // frame cuts off its lower half, so its contents do not squeeze while the room changes.
    if (h == full_) return;
    full_ = h;
    card_->setGeometry(0, 0, width(), full_ > 0 ? full_ : height());
  }
  // Asks the card first, then its layout. When the layout's answer for this width is zero or less,
  // the size hint counts instead, and the minimum size hint is the floor for both.
  int heightFor(int width) const {
    if (card_->hasHeightForWidth()) return card_->heightForWidth(width);
    const QSize hint = card_->layout() ? card_->layout()->totalHeightForWidth(width) > 0
                                             ? QSize(width, card_->layout()->totalHeightForWidth(width))
                                             : card_->sizeHint()
                                       : card_->sizeHint();
    return std::max(hint.height(), card_->minimumSizeHint().height());
  }

 protected:
  // The card asks for another height (its texts laid out at a new scale): the editor measures again.
  bool event(QEvent* e) override {
    childAskedForSize(this, e);
    return QWidget::event(e);
  }
  void resizeEvent(QResizeEvent*) override {
    card_->setGeometry(0, 0, width(), full_ > 0 ? full_ : height());
    if (remove_) {
      // In the card's top end corner, inside the frame so it is never cut.
      remove_->move(width() - remove_->width() - 2, 2);
      // Card and button are siblings; the button must lie on top to be seen and clicked.
      remove_->raise();
    }
  }

 private:
  QWidget* card_;
  QWidget* remove_;
  int full_ = 0;
  std::unique_ptr<orvia::FocusRingRule> ring_;  // last: it goes first
};

// Qt paints a widget's effect source afresh on every draw; while the cards move that is each
// card's whole content every frame. An effect of this kind keeps the card's picture for a short
// while instead, so what changes inside a moving card shows at most that much later. The
// pictures of different cards are renewed on different frames.
class KeptSourceEffect : public QGraphicsEffect {
 protected:
  static constexpr qint64 kFreshForMs = 100;
  // Gives the picture and, through `offset`, where its top left lies in logical coordinates. It is
  // taken afresh when there is none, when the source's size differs or when it is 100 ms old. A
  // failed capture stays null and is tried again on the next draw, so callers test for null.
  QPixmap keptSource(QPoint* offset) {
    const qint64 now = sinceStart().elapsed();
    const QSize size = sourceBoundingRect(Qt::LogicalCoordinates).size().toSize();
    if (cache_.isNull() || cacheSize_ != size || now - cachedAt_ >= kFreshForMs) {
      cache_ = sourcePixmap(Qt::LogicalCoordinates, &cacheOffset_, QGraphicsEffect::NoPad);
      cacheSize_ = size;
      // The first picture is dated back by this effect's phase. With a phase of 37 it counts as 37
      // ms old at once and is renewed after 63 ms, later ones after the full 100 ms, which keeps
      // cards that started together on different frames.
      cachedAt_ = cache_.isNull() ? 0 : now - (cachedAt_ == kNever ? phase_ : 0);
    }
    *offset = cacheOffset_;
    return cache_;
  }
  // A change that Qt reports, such as a new bounding rectangle, drops the picture at once instead
  // of waiting for its age.
  void sourceChanged(ChangeFlags flags) override {
    cache_ = QPixmap();
    QGraphicsEffect::sourceChanged(flags);
  }

 private:
  // One clock shared by all these effects, started on first use.
  static QElapsedTimer& sinceStart() {
    static QElapsedTimer timer = [] {
      QElapsedTimer t;
      t.start();
      return t;
    }();
    return timer;
  }
  // Gives 0, 37, 74, 11, 48 and so on. As 37 and 100 share no factor, the first hundred effects
  // get a hundred different phases. The counter is a plain static, which suits effects created on
  // the GUI thread.
  static qint64 nextPhase() {
    static qint64 n = 0;
    return (n++ * 37) % kFreshForMs;
  }
  // Half of the minimum, because `now - cachedAt_` with the minimum itself would overflow.
  static constexpr qint64 kNever = std::numeric_limits<qint64>::min() / 2;
  QPixmap cache_;
  QPoint cacheOffset_;
  QSize cacheSize_;
  qint64 cachedAt_ = kNever;
  const qint64 phase_ = nextPhase();
};

// A card's motion while editing, drawn from its painted pixmap: the sway (moved down, rotated
// about its centre) and the entry (faded in, scaled from 0.92). At rest it draws the card as is.
class CardMotionEffect : public KeptSourceEffect {
 public:
  void set(double down, double degrees, double opacity, double scale) {
    // Setting the same values again asks for no repaint.
    if (down == down_ && degrees == degrees_ && opacity == opacity_ && scale == scale_) return;
    down_ = down;
    degrees_ = degrees;
    opacity_ = opacity;
    scale_ = scale;
    update();
  }

 protected:
  // The margin has to hold the sway, or the card's edges would be cut. On a card 560 wide, 0.7
  // degrees moves the ends by about 280 × sin 0.7° = 3.4 pixels, and the shift adds 1.25, which
  // stays within 8. Larger amplitudes in swayAt() need a larger margin.
  QRectF boundingRectFor(const QRectF& rect) const override { return rect.adjusted(-kMargin, -kMargin, kMargin, kMargin); }
  void draw(QPainter* painter) override {
    // At rest the source is painted directly, so the card is sharp and up to date rather than a
    // kept picture.
    if (down_ == 0 && degrees_ == 0 && opacity_ == 1 && scale_ == 1) {
      drawSource(painter);
      return;
    }
    if (opacity_ <= 0) return;
    QPoint offset;
    const QPixmap card = keptSource(&offset);
    if (card.isNull()) return;
    const double dpr = card.devicePixelRatio();
    // The pixmap is measured in device pixels: 1120 across at a ratio of 2 is a box 560 wide.
    const QRectF box(QPointF(offset), QSizeF(card.width() / dpr, card.height() / dpr));
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * opacity_);
    // QPainter applies the last transform first: the centre goes to the origin, the card is scaled
    // and rotated there, then moved back together with the shift. In another order it would turn
    // about its corner.
    painter->translate(box.center() + QPointF(0, down_));
    painter->rotate(degrees_);
    painter->scale(scale_, scale_);
    painter->translate(-box.center());
    painter->drawPixmap(box.topLeft(), card);
    painter->restore();
  }

 private:
  static constexpr double kMargin = 8;
  double down_ = 0, degrees_ = 0, opacity_ = 1, scale_ = 1;
};

// Finds the nearest scroll area that holds the widget inside its viewport, so a widget that
// belongs to the area but lies beside the viewport does not count. Null when there is none; the
// callers then leave out scrolling.
QAbstractScrollArea* scrollAreaAbove(QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area && area->viewport()->isAncestorOf(w)) return area;
  }
  return nullptr;
}

// One "Available to add" row.
class AddRow : public QWidget {
 public:
  // 64 high; taller when its texts, laid out at a large scale, need more (8 above and below).
  static int heightOf(const QWidget* row) { return std::max(64, row->sizeHint().height() + 16); }
  AddRow(DashboardWidget kind, const QString& label, std::function<void()> onAdd, QWidget* parent = nullptr)
      : QWidget(parent), theme_(this, [this] { update(); }) {
    setObjectName(QStringLiteral("addRow-") + enumNameQ(kind));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(orvia::space::md, 0, orvia::space::sm, 0);
    row->setSpacing(orvia::space::md);
    row->addWidget(new RoundButton(AppGlyphs::plus(), AppLocalizations().add() + u' ' + label, false, std::move(onAdd)));
    auto* icon = new orvia::GlyphIcon(DashboardWidgetView::icon(kind));
    icon->setIconSize(20);
    auto* tile = new DashboardBlock({.radius = 14, .padding = QMarginsF(10, 10, 10, 10)}, icon);
    tile->setFixedSize(40, 40);
    tileKind_ = true;
    row->addWidget(tile);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // This stretch and the one after the texts centre them vertically, with or without a
    // description line.
    texts->addStretch(1);
    texts->addWidget(new DashboardLine(label, [](const orvia::ThemeData& th) {
      orvia::TextStyle s = orvia::themeTextStyle(th, orvia::AppTextStyle::subheadline, true);
      s.color = th.colorScheme().onSurface.toQColor();
      return s;
    }));
    if (const auto d = DashboardWidgetView::description(kind)) texts->addWidget(new DashboardLine(*d, DashboardText::label));
    texts->addStretch(1);
    row->addLayout(texts, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    QColor c = DashboardColors::of(theme->colorScheme()).card.toQColor();
    c.setAlphaF(0.55);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(orvia::AppShape::all(22).toPath(QRectF(rect())), c);
  }

 private:
  bool tileKind_ = false;
  orvia::WidgetThemeContext theme_;
};

// The dragged card, lifted: drawn over its shadow (alphas × t) on a rounded superellipse of
// radius 34 and scaled by 1 + 0.03 × t about its centre, t following the drag's lift. The card
// stays live underneath: the effect only transforms what it paints.
class LiftEffect : public KeptSourceEffect {
 public:
  explicit LiftEffect(orvia::Brightness brightness) : brightness_(brightness) {}
  void setLift(double t) {
    if (t == t_) return;
    t_ = t;
    update();
  }
  double lift() const { return t_; }

 protected:
  // As far as the shadow reaches, so that none of it is cut off.
  QRectF boundingRectFor(const QRectF& rect) const override { return rect.marginsAdded(reach()); }
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap card = keptSource(&offset);
    if (card.isNull()) return;
    const double dpr = card.devicePixelRatio();
    const QSizeF size(card.width() / dpr, card.height() / dpr);
    const QRectF box(QPointF(offset), size);
    const QSize whole = size.toSize();
    // The shadow depends on the card's size alone, since the brightness is fixed for the effect's
    // life. A card that changes height while lifted gets a new one.
    if (shadowFor_ != whole || shadow_.isNull()) {
      // Made once per card size; each frame only draws it.
      const QMargins m = reach();
      shadow_ = QPixmap((whole + QSize(m.left() + m.right(), m.top() + m.bottom())) * dpr);
      // Set before the painter is opened, so that the outline can be given in logical units.
      shadow_.setDevicePixelRatio(dpr);
      shadow_.fill(Qt::transparent);
      QPainter sp(&shadow_);
      sp.setRenderHint(QPainter::Antialiasing);
      paintDashboardShadows(sp, orvia::AppShape::all(34).toPath(QRectF(m.left(), m.top(), size.width(), size.height())),
                            DashboardShadows::e2(brightness_));
      shadowFor_ = whole;
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // At t = 1 a card 560 wide is drawn 576.8 wide. The shadow is drawn under the same transform
    // and therefore grows with it.
    const double scale = 1 + 0.03 * t_;
    painter->translate(box.center());
    painter->scale(scale, scale);
    painter->translate(-box.center());
    painter->setOpacity(std::clamp(t_, 0.0, 1.0));
    painter->drawPixmap(box.topLeft() - QPointF(reach().left(), reach().top()), shadow_);
    painter->setOpacity(1);
    painter->drawPixmap(box.topLeft(), card);
    painter->restore();
  }

 private:
  QMargins reach() const { return dashboardShadowReach(DashboardShadows::e2(brightness_)); }
  orvia::Brightness brightness_;
  double t_ = 0;
  QPixmap shadow_;
  QSize shadowFor_;
};

std::vector<DashboardWidget> offeredHere(state::Container& c) {
  return dashboardOfferedWidgets(c.read(state::unifiedProxyControlProvider));
}

}  // namespace

// ---- editor

DashboardEditor::DashboardEditor(state::Container& container, DashboardEditorConfig config, QWidget* parent)
    : QWidget(parent), container_(container), config_(std::move(config)), theme_(this, [this] { update(); }) {
  setObjectName(QStringLiteral("dashboardEditor"));
  // The editor has no layout, so QWidget answers hasHeightForWidth() from this policy; without it
  // a parent would not know to ask heightForWidth().
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  cards_ = config_.cards;
  rebuild();
  motionSwitch_ = orvia::AnimationSwitch::listen([this](bool) { followSway(); });
  // The editor is not visible yet, so this leaves the cards still; showEvent() starts the sway.
  followSway();
}

DashboardEditor::~DashboardEditor() {
  // Ends the watches held by delayed calls first, so that none of them acts on a dying editor. The
  // ticker and the controllers follow while the members their callbacks use still exist.
  lifetime_.end();
  edgeScroll_.reset();
  presence_.clear();
  swayTick_ = {};
  sway_.reset();
}

// A card that is leaving stays in `cards_` until its run ends but no longer counts here. With A,
// B, C and B leaving, this gives A, C, which is the list that is saved and compared.
std::vector<DashboardWidget> DashboardEditor::shown() const {
  std::vector<DashboardWidget> out;
  for (DashboardWidget w : cards_) {
    if (!removing_.count(w)) out.push_back(w);
  }
  return out;
}

// Built on shown(), so a leaving card is offered again at once and add() can turn it around. The
// result keeps the order of `config_.offered`.
std::vector<DashboardWidget> DashboardEditor::addable() const {
  std::vector<DashboardWidget> out;
  const auto now = shown();
  for (DashboardWidget w : config_.offered) {
    if (dashboardWidgetAvailable(w, config_.offered) && std::find(now.begin(), now.end(), w) == now.end()) out.push_back(w);
  }
  return out;
}

QWidget* DashboardEditor::cardWidget(DashboardWidget kind) const {
  for (const auto& s : slots_) {
    if (s.kind == kind) return static_cast<EditableFrame*>(s.frame)->card();
  }
  return nullptr;
}

void DashboardEditor::setCards(const std::vector<DashboardWidget>& cards) {
  // Compared with shown() and not with `cards_`: the editor's own save comes back while a removed
  // card is still shrinking, and must not cut that run short.
  if (cards == shown()) return;
  cards_ = cards;
  // A list that came from elsewhere ends all entries and exits; with no presence left, the cards
  // of the new list take their full room at once.
  removing_.clear();
  adding_.clear();
  presence_.clear();
  reveal_.reset();
  rebuild();
}

// A card without an entry has settled, which counts as fully present.
double DashboardEditor::presenceOf(DashboardWidget kind) const {
  const auto it = presence_.find(kind);
  return it == presence_.end() || !it->second.controller ? 1.0 : it->second.controller->value();
}

// The share of its height and gap that a card occupies, complete from 13/23 of the run on. A
// leaving card runs from 1 down to 0: for the first 200 ms it fades at full room, then its room
// closes in 260 ms.
double DashboardEditor::roomAt(double presence, bool leaving) {
  if (presence <= 0) return 0;
  if (presence >= kRoomShare) return 1;
  const double x = presence / kRoomShare;
  return leaving ? orvia::curves::easeInCubic().transform(x) : orvia::curves::easeOutCubic().transform(x);
}

// The rest of the run, stretched to 0..1 before easing. A presence of 0.8 gives (0.8 - 0.565) /
// 0.435, about 0.54, as the curve's input.
double DashboardEditor::appearAt(double presence) {
  if (presence <= kRoomShare) return 0;
  if (presence >= 1) return 1;
  return orvia::curves::easeOutCubic().transform((presence - kRoomShare) / (1 - kRoomShare));
}

std::pair<double, double> DashboardEditor::swayAt(int k, double v) {
  // Whole cycles per period, so the angle at v = 1 meets that at v = 0 and the repeat shows no
  // jump. Over 3600 ms the cards take 600, 514 or 720 ms per swing, and the offset of 1.7 per
  // index keeps neighbours out of step. The double modulo keeps the index in range for a negative
  // k: -1 gives 2.
  static constexpr double kFrequency[3] = {6, 7, 5};
  const double phi = 2 * M_PI * v * kFrequency[((k % 3) + 3) % 3] + 1.7 * k;
  // Cosine for the shift and sine for the turn put the two a quarter cycle apart: a card at its
  // lowest point is level.
  return {1.25 * std::cos(phi), 0.7 * std::sin(phi)};
}

bool DashboardEditor::swaying() const { return sway_ && sway_->isAnimating(); }

bool DashboardEditor::drawnLifted(DashboardWidget kind) const {
  for (const auto& s : slots_) {
    if (s.kind == kind) return dynamic_cast<LiftEffect*>(s.frame->graphicsEffect()) != nullptr;
  }
  return false;
}

// Brings the sway in line with the animation setting and the editor's visibility. Called from the
// constructor, on show and hide and when the setting changes; calling it again is harmless, as a
// running sway is not restarted.
void DashboardEditor::followSway() {
  const bool still = orvia::AnimationSwitch::animationsDisabled() || !isVisible();
  if (still) {
    if (sway_) {
      sway_->stop();
      sway_->setValue(0);
    }
  } else {
    if (!sway_) {
      sway_ = std::make_unique<orvia::AnimationController>(orvia::FrameClock::of(this), kSwayPeriod);
      swayTick_ = sway_->listen([this] { applyMotion(); });
    }
    if (!sway_->isAnimating()) sway_->repeat();
  }
  // A stopped controller gives no more ticks, so the effects are put right here.
  applyMotion();
}

void DashboardEditor::showEvent(QShowEvent*) { followSway(); }
void DashboardEditor::hideEvent(QHideEvent*) { followSway(); }

void DashboardEditor::applyMotion() {
  const bool sway = swaying();
  const double v = sway ? sway_->value() : 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    QWidget* frame = slots_[i].frame;
    // Qt deletes a widget's effect when another is set. Touching the dragged or key-held card here
    // would destroy its LiftEffect.
    if ((drag_ && int(i) == drag_->from) || keyHeld_ == slots_[i].kind) continue;  // drawn lifted
    const double t = presenceOf(slots_[i].kind);
    const double appear = appearAt(t);
    const auto [down, degrees] = sway ? swayAt(int(i), v) : std::pair<double, double>{0, 0};
    const bool still = !sway && appear >= 1;
    auto* effect = dynamic_cast<CardMotionEffect*>(frame->graphicsEffect());
    // A settled card without sway carries no effect at all and is painted the ordinary way.
    if (still) {
      if (effect) frame->setGraphicsEffect(nullptr);
      continue;
    }
    if (!effect) {
      effect = new CardMotionEffect;
      frame->setGraphicsEffect(effect);
    }
    // The scale follows the fade: 0.96 when the card is half faded in.
    effect->set(down, degrees, appear, 0.92 + 0.08 * appear);
  }
}

// Starts or turns around a card's entry or exit. An existing controller is kept with its value, so
// a card re-added halfway through leaving grows back from where it is.
void DashboardEditor::runPresence(DashboardWidget kind, bool entering) {
  Presence& p = presence_[kind];
  if (!p.controller) {
    p.controller = std::make_unique<orvia::AnimationController>(orvia::FrameClock::of(this), kPresenceRun);
    p.controller->setValue(entering ? 0.0 : 1.0);
    // Each tick changes the editor's own height too, hence updateGeometry() before placing. The
    // reveal comes last because it scrolls by the room just laid out.
    p.tick = p.controller->listen([this] {
      heights_.clear();
      updateGeometry();
      place();
      followReveal();
    });
  }
  p.leaving = !entering;
  const LifeWatch alive = lifetime_.watch();
  p.status = p.controller->listenStatus([this, alive, kind](orvia::AnimationStatus s) {
    if (s != orvia::AnimationStatus::completed && s != orvia::AnimationStatus::dismissed) return;
    // Settled after this tick: the controller is not dropped inside its own listener.
    QTimer::singleShot(0, this, [this, alive, kind] {
      if (alive) settle(kind);
    });
  });
  p.controller->setDuration(orvia::motionDuration(theme_, kPresenceRun));
  if (p.controller->duration().count() == 0) {
    p.controller->setValue(entering ? 1.0 : 0.0);
    // settle() erases this kind's entry, so `p` refers to nothing afterwards and the function must
    // return.
    settle(kind);
    return;
  }
  if (entering) p.controller->forward();
  else p.controller->reverse();
}

// Finishes a run: a leaving card now really goes out of `cards_` and its frame is dropped by
// rebuild(); an entering one just loses its entry, which means full presence from then on.
void DashboardEditor::settle(DashboardWidget kind) {
  adding_.erase(kind);
  const auto it = presence_.find(kind);
  const bool running = it != presence_.end() && it->second.controller && it->second.controller->isAnimating();
  if (running) return;  // turned around meanwhile
  if (reveal_ && reveal_->kind == kind) reveal_.reset();
  if (removing_.erase(kind)) {
    cards_.erase(std::remove(cards_.begin(), cards_.end(), kind), cards_.end());
    presence_.erase(kind);
    rebuild();
    return;
  }
  if (it != presence_.end()) presence_.erase(it);
  heights_.clear();
  place();
  applyMotion();
}

void DashboardEditor::remove(DashboardWidget kind) {
  // Ignores cards that may not be removed and a second press while the card is already leaving.
  if (!removable(kind) || removing_.count(kind)) return;
  if (std::find(cards_.begin(), cards_.end(), kind) == cards_.end()) return;
  if (keyboardTo_ == kind) keyboardTo_.reset();  // it never showed: nothing waits for it now
  removing_.insert(kind);
  rebuild();
  // The list is stored at once, without waiting for the animation; shown() already leaves this
  // card out.
  save();
  runPresence(kind, false);
}

void DashboardEditor::add(DashboardWidget kind) {
  // The add rows are made again, the pressed button with them: the keyboard that pressed it goes
  // on to the card it added, which is brought into view.
  const QWidget* focus = QApplication::focusWidget();
  // Has to be found out before rebuild(), which replaces the rows and the focused button with
  // them.
  const bool fromRows =
      focus && std::any_of(addRows_.begin(), addRows_.end(), [focus](const QWidget* row) { return row->isAncestorOf(focus); });
  const auto keyboardToCard = [this, fromRows, kind] {
    if (!fromRows) return;
    const auto slot = std::find_if(slots_.begin(), slots_.end(), [kind](const Slot& s) { return s.kind == kind; });
    if (slot == slots_.end()) return;
    // A card that starts without room is hidden until its first frame: it takes the keyboard then.
    if (slot->frame->isVisible()) slot->frame->setFocus(Qt::TabFocusReason);
    else keyboardTo_ = kind;
  };
  if (removing_.count(kind)) {
    // The leaving card turns around and stays where it was.
    removing_.erase(kind);
    rebuild();
    keyboardToCard();
    save();
    runPresence(kind, true);
    return;
  }
  if (std::find(cards_.begin(), cards_.end(), kind) != cards_.end()) return;
  adding_.insert(kind);
  cards_.push_back(kind);
  runPresence(kind, true);  // first: the new card starts without room
  rebuild();
  keyboardToCard();
  save();
  // With motion switched off runPresence() has already settled the card and taken it out of
  // `adding_`, so nothing is left to reveal. Otherwise the reveal waits for the next turn of the
  // event loop.
  if (adding_.count(kind)) {
    const LifeWatch alive = lifetime_.watch();
    QTimer::singleShot(0, this, [this, alive, kind] {
      if (alive) startReveal(kind);
    });
  }
}

// `to` is the index the card has afterwards, counted in the list without it: moving 0 to 2 in A,
// B, C, D gives B, C, A, D. An index past either end is clamped, and an unchanged position saves
// nothing.
void DashboardEditor::reorder(int from, int to) {
  if (from < 0 || from >= int(cards_.size())) return;
  to = std::clamp(to, 0, int(cards_.size()) - 1);
  if (from == to) return;
  const DashboardWidget moved = cards_[std::size_t(from)];
  cards_.erase(cards_.begin() + from);
  cards_.insert(cards_.begin() + to, moved);
  std::vector<Slot> next;
  for (DashboardWidget w : cards_) {
    for (const auto& s : slots_) {
      if (s.kind == w) next.push_back(s);
    }
  }
  // The slots are reordered rather than rebuilt, so the frames keep their state and the keyboard
  // focus. Slots and `cards_` must stay in the same order, since a drag uses one index for both.
  slots_ = next;
  place();
  applyMotion();
  save();
}

void DashboardEditor::save() {
  const std::vector<DashboardWidget> previous =
      config_.allWidgets ? *config_.allWidgets : container_.read(state::appSettingProvider).dashboardWidgets;
  const std::vector<DashboardWidget> list = keepingUnavailableWidgets(previous, shown(), config_.offered);
  // Kept for the next save, which takes this list as its `previous`. With `onChanged` set, the
  // result goes there and the app settings are left alone.
  if (config_.allWidgets) config_.allWidgets = list;
  if (config_.onChanged) {
    config_.onChanged(list);
    return;
  }
  container_.notifier(state::appSettingProvider).update([list](AppSettingProps s) {
    s.dashboardWidgets = list;
    return s;
  });
}

void DashboardEditor::rebuild() {
  // Cards already built keep their widget (and state); new kinds get one.
  std::vector<Slot> next;
  for (DashboardWidget w : cards_) {
    auto found = std::find_if(slots_.begin(), slots_.end(), [w](const Slot& s) { return s.kind == w; });
    if (found != slots_.end()) {
      next.push_back(*found);
      continue;
    }
    QWidget* card = config_.cardOf ? config_.cardOf(w) : nullptr;
    // Used when there is no `cardOf` or when it gives null for this kind.
    if (!card) card = dashboardDefaultCard(w, container_);
    QString label = DashboardWidgetView::label(w);
    if (config_.labelOf) {
      if (auto l = config_.labelOf(w)) label = *l;
    }
    QWidget* removeButton = nullptr;
    if (removable(w)) {
      removeButton = new RoundButton(DashboardGlyphs::minus(), AppLocalizations().remove() + u' ' + label, true, [this, w] { remove(w); });
      removeButton->setObjectName(QStringLiteral("remove-") + enumNameQ(w));
    }
    auto* frame = new EditableFrame(card, removeButton, this);
    frame->setObjectName(QStringLiteral("editable-") + enumNameQ(w));
    // Reached with Tab and moved with the keys; a click only starts a drag.
    frame->setFocusPolicy(Qt::TabFocus);
    frame->setAccessibleName(label);
    // Presses, moves and keys on the frame are handled in eventFilter().
    frame->installEventFilter(this);
    frame->show();
    next.push_back({w, frame});
  }
  for (const auto& s : slots_) {
    if (std::find_if(next.begin(), next.end(), [&](const Slot& n) { return n.frame == s.frame; }) == next.end()) {
      // Hidden at once but deleted later: with motion off, the click on a remove button leads
      // straight here, and its frame must outlive that click.
      s.frame->hide();
      s.frame->deleteLater();
    }
  }
  slots_ = next;
  // A leaving card ignores input, its remove button too.
  for (const auto& s : slots_) s.frame->setAttribute(Qt::WA_TransparentForMouseEvents, removing_.count(s.kind) != 0);
  // Later for the same reason: the add button being pressed sits in one of these rows.
  for (QWidget* row : addRows_) row->deleteLater();
  addRows_.clear();
  if (addLabel_) addLabel_->deleteLater();
  addLabel_ = nullptr;
  const auto more = addable();
  if (!more.empty()) {
    addLabel_ = new DashboardLine(AppLocalizations().dashboardAddableSection(), [](const orvia::ThemeData& th) {
      orvia::TextStyle s = orvia::themeTextStyle(th, orvia::AppTextStyle::footnote, true);
      s.color = th.colorScheme().onSurfaceVariant.toQColor();
      return s;
    }, this);
    addLabel_->show();
    for (DashboardWidget w : more) {
      QString label = DashboardWidgetView::label(w);
      if (config_.labelOf) {
        if (auto l = config_.labelOf(w)) label = *l;
      }
      auto* row = new AddRow(w, label, [this, w] { add(w); }, this);
      row->show();
      addRows_.push_back(row);
    }
  }
  // The heights are kept by frame pointer, so entries of dropped frames must not remain for a new
  // frame at the same address.
  heights_.clear();
  updateGeometry();
  place();
  applyMotion();
}

// Keeps measured heights for one width at a time; asking for another width empties the cache.
// Whatever changes a card's height must clear it, as event() and the presence tick do.
int DashboardEditor::cardHeight(QWidget* frame, int width) const {
  if (width != heightsWidth_) {
    heights_.clear();
    heightsWidth_ = width;
  }
  auto it = heights_.find(frame);
  if (it != heights_.end()) return it->second;
  const int h = static_cast<EditableFrame*>(frame)->heightFor(width);
  heights_[frame] = h;
  return h;
}

// The index the dragged card would take, in the sense of reorder(): how many other cards have
// their middle above its centre. With three cards of 100, a gap of 12 and the first one dragged to
// y = 130, its centre 180 lies past the middles 50 and 162, which gives 2. At y = 100 the centre
// is 150 and the result is 1. Gives -1 without a drag.
int DashboardEditor::dropIndex() const {
  if (!drag_) return -1;
  const int w = width();
  const double centre = drag_->y + cardHeight(slots_[std::size_t(drag_->from)].frame, w) / 2.0;
  double y = 0;
  int index = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (int(i) == drag_->from) continue;
    const int h = cardHeight(slots_[i].frame, w);
    // Counts the passed cards in the list without the dragged one: cards before it keep their
    // index, those after it move up by one.
    if (centre > y + h / 2.0) index = int(i < std::size_t(drag_->from) ? i + 1 : i);
    y += h + config_.cardGap;
  }
  return std::clamp(index, 0, int(slots_.size()) - 1);
}

void DashboardEditor::place() {
  const int w = width();
  // Without a width the cards cannot be measured; the resize that brings one places them.
  if (w <= 0) return;
  std::vector<int> order;
  for (int i = 0; i < int(slots_.size()); ++i) order.push_back(i);
  // While dragging, the others are laid out as if the card had been dropped; `cards_` itself does
  // not change until endDrag().
  if (drag_) {
    const int to = dropIndex();
    order.erase(order.begin() + drag_->from);
    order.insert(order.begin() + to, drag_->from);
  }
  double y = 0;
  for (int i : order) {
    const DashboardWidget kind = slots_[std::size_t(i)].kind;
    auto* frame = static_cast<EditableFrame*>(slots_[std::size_t(i)].frame);
    const int h = cardHeight(frame, w);
    const auto p = presence_.find(kind);
    const double room = p == presence_.end() ? 1.0 : roomAt(presenceOf(kind), p->second.leaving);
    frame->setFullHeight(h);
    if (drag_ && i == drag_->from) {
      // The dragged card follows the pointer, but its room is still added to y below, which leaves
      // the gap where it would land.
      frame->setGeometry(0, int(std::lround(drag_->y)), w, h);
      frame->raise();
    } else {
      // The card takes its room (with the gap under it), anchored at its top.
      frame->setGeometry(0, int(std::lround(y)), w, int(std::lround(h * room)));
      frame->setVisible(room > 0);
    }
    // A card shown from nothing takes the keyboard that added it once it has room.
    if (keyboardTo_ == kind && frame->isVisible()) {
      keyboardTo_.reset();
      frame->setFocus(Qt::TabFocusReason);
    }
    // The gap opens and closes with the card: a height of 100 and a gap of 12 at half room add 56.
    // y stays fractional and is rounded per card, so rounding errors do not add up down the
    // column.
    y += (h + config_.cardGap) * room;
  }
  if (addLabel_) {
    // These distances are repeated in heightForWidth(); both must change together or the last rows
    // are cut off.
    y += 14;
    addLabel_->setGeometry(8, int(y) + 4, w - 16, addLabel_->sizeHint().height());
    y += 4 + addLabel_->sizeHint().height() + 10;
    for (QWidget* row : addRows_) {
      const int h = AddRow::heightOf(row);
      row->setGeometry(0, int(y), w, h);
      y += h + 8;
    }
  }
  // The focus ring is painted by the editor itself and has to follow the moved frames.
  update();
}

// Adds up the same rooms as place(). A drag needs no special case, since changing the order does
// not change the sum.
int DashboardEditor::heightForWidth(int width) const {
  double y = 0;
  for (const auto& s : slots_) {
    const auto p = presence_.find(s.kind);
    const double room = p == presence_.end() ? 1.0 : roomAt(presenceOf(s.kind), p->second.leaving);
    y += (cardHeight(s.frame, width) + config_.cardGap) * room;
  }
  if (addLabel_) {
    y += 14 + 4 + addLabel_->sizeHint().height() + 10;
    for (const QWidget* row : addRows_) y += AddRow::heightOf(row) + 8;
  }
  return int(std::ceil(y));
}

QSize DashboardEditor::sizeHint() const { return QSize(kMaxColumn, heightForWidth(kMaxColumn)); }

void DashboardEditor::resizeEvent(QResizeEvent*) { place(); }

bool DashboardEditor::event(QEvent* e) {
  // A card or a row asks for another height (its texts laid out at a new scale).
  if (childAskedForSize(this, e)) {
    heights_.clear();
    place();
  }
  return QWidget::event(e);
}

void DashboardEditor::paintEvent(QPaintEvent*) {
  // The focus ring stands off the focused card, in the gap around it.
  for (const auto& s : slots_) {
    const auto* frame = dynamic_cast<const EditableFrame*>(s.frame);
    if (!frame || !frame->ringShown() || !s.frame->isVisible() || (drag_ && slots_[std::size_t(drag_->from)].frame == s.frame))
      continue;
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const orvia::BorderSide side = orvia::focusRingSide(theme->colorScheme(), true);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double out = side.strokeAlign + side.width / 2;
    const QRectF box = QRectF(s.frame->geometry()).adjusted(-out, -out, out, out);
    // Widened by the ring's distance, so the ring's corners run parallel to the card's.
    const double radius = dashboardCardRadius(DashboardDensityScope::of(this)) + out;
    p.setPen(QPen(side.color.toQColor(), side.width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(orvia::AppShape::all(radius).toPath(box));
    // One focused card at most shows a ring.
    return;
  }
}

// Returns true when the key is used up. An activation key picks the card up and a second press
// puts it down; the arrow keys work only while it is held.
bool DashboardEditor::keyPress(QWidget* frame, DashboardWidget kind, QKeyEvent* e) {
  const int key = e->key();
  const bool select = orvia::isActivationKey(key);
  if (select) {
    // Swallowed, or holding the key down would pick the card up and put it down in turn.
    if (e->isAutoRepeat()) return true;
    if (keyHeld_ == kind) {
      releaseKeyboardHold();
    } else if (!drag_ && !removing_.count(kind)) {
      releaseKeyboardHold();
      keyHeld_ = kind;
      lift(frame);
    }
    return true;
  }
  if (keyHeld_ != kind) return false;
  if (key == Qt::Key_Escape) {
    // Escape only lets go. Each step was saved by reorder() as it was made, so the card stays
    // where it is.
    releaseKeyboardHold();
    return true;
  }
  // Left and Right do nothing but are kept from moving the focus; other keys go on as usual, and
  // if they move the focus the hold ends with it.
  if (key != Qt::Key_Up && key != Qt::Key_Down) return key == Qt::Key_Left || key == Qt::Key_Right;
  const auto at = std::find(cards_.begin(), cards_.end(), kind);
  if (at == cards_.end()) return true;
  const int from = int(at - cards_.begin()), to = from + (key == Qt::Key_Down ? 1 : -1);
  if (to < 0 || to >= int(cards_.size())) return true;
  reorder(from, to);
  keepInView(frame);
  return true;
}

void DashboardEditor::releaseKeyboardHold() {
  if (!keyHeld_) return;
  const DashboardWidget kind = *keyHeld_;
  // Cleared before applyMotion(), which skips the held card and would leave it without its sway.
  keyHeld_.reset();
  for (const auto& s : slots_) {
    if (s.kind == kind) drop(s.frame);
  }
  applyMotion();
  update();
}

namespace {
// The page's visible bottom: above the floating bottom bar of the phone layout, which the page
// scrolls under.
int visibleBottomOf(const QAbstractScrollArea* area) {
  return area->viewport()->height() - int(std::lround(orvia::bottomInsetWithPaddingOf(area)));
}
}  // namespace

// Scrolls the page just far enough that the moved card shows whole.
void DashboardEditor::keepInView(QWidget* frame) {
  QAbstractScrollArea* area = scrollAreaAbove(this);
  if (!area || !area->verticalScrollBar()) return;
  QScrollBar* bar = area->verticalScrollBar();
  const int top = frame->mapTo(area->viewport(), QPoint(0, 0)).y();
  const int visibleTop = int(orvia::appBarInsetOf(area));
  // How far the card reaches below the visible part; zero or less when it does not.
  const int bottom = top + frame->height() - visibleBottomOf(area);
  if (top < visibleTop) {
    bar->setValue(bar->value() + top - visibleTop);
  } else if (bottom > 0) {
    // Limited so that a card taller than the view does not lose its top: with 80 hidden below and
    // 50 free above the card, the page scrolls by 50.
    bar->setValue(bar->value() + std::min(bottom, top - visibleTop));
  }
}

// A card added below the visible part of the page is scrolled into view while its room grows;
// one that is already visible does not move the page.
void DashboardEditor::startReveal(DashboardWidget kind) {
  QAbstractScrollArea* area = scrollAreaAbove(this);
  // The entry may have settled or been dropped since the call was queued.
  if (!area || !presence_.count(kind)) return;
  QScrollBar* bar = area->verticalScrollBar();
  QWidget* frame = nullptr;
  for (const auto& s : slots_) {
    if (s.kind == kind) frame = s.frame;
  }
  if (!frame || !bar) return;
  // The full height, not the frame's, which is still near zero at the start of the entry.
  const int h = cardHeight(frame, width());
  const double current = bar->value();
  const double topInView = frame->mapTo(area->viewport(), QPoint(0, 0)).y();
  const double visibleTop = orvia::appBarInsetOf(area);
  const double top = current + topInView - visibleTop;                        // the card at the top
  const double bottom = current + topInView + h - visibleBottomOf(area);  // the card at the bottom
  // Any position from `bottom` to `top` shows the whole card, and the nearest one is taken.
  // Scrolled to 200, with a view of 600 and a card of 100 starting at 700 in it, the range is 400
  // to 900 and the target 400. A card taller than the view gives `bottom` above `top` and is
  // aligned at its top.
  double target = bottom <= top ? std::clamp(current, bottom, top) : top;
  const double room = roomAt(presenceOf(kind), false);
  // The scroll range does not yet include the room still to open, so that part is added to its
  // maximum.
  target = std::clamp(target, double(bar->minimum()), bar->maximum() + h * (1 - room));
  if (std::abs(target - current) < 1e-10) return;
  reveal_ = Reveal{kind, bar->value(), target};
}

void DashboardEditor::followReveal() {
  if (!reveal_) return;
  QAbstractScrollArea* area = scrollAreaAbove(this);
  const auto p = presence_.find(reveal_->kind);
  if (!area || p == presence_.end()) {
    reveal_.reset();
    return;
  }
  const double room = roomAt(presenceOf(reveal_->kind), false);
  // Moves by the same eased share as the room, so the page arrives when the room is fully open and
  // the card then fades in within view.
  const int value = int(std::lround(reveal_->start + (reveal_->target - reveal_->start) * room));
  if (room >= 1) reveal_.reset();
  // After this frame's layout, when the column has grown to hold the room.
  QPointer<QAbstractScrollArea> guard(area);
  QTimer::singleShot(0, area, [guard, value] {
    if (guard) guard->verticalScrollBar()->setValue(value);
  });
}

void DashboardEditor::lift(QWidget* frame) {
  const auto theme = orvia::Theme::of(theme_);
  auto* effect = new LiftEffect(theme ? theme->brightness() : orvia::Brightness::light);
  // The frame takes ownership of the effect, and its sway effect is deleted with the change.
  frame->setGraphicsEffect(effect);
  lift_ = std::make_unique<orvia::AnimationController>(orvia::FrameClock::of(this), orvia::milliseconds(250));
  liftRepaint_ = lift_->listen([this, frame = QPointer<QWidget>(frame)] {
    if (!frame) return;
    // The effect is looked up on each tick, as the frame may have lost it meanwhile. The easing is
    // applied here, which is why the controller itself runs linearly.
    if (auto* e = dynamic_cast<LiftEffect*>(frame->graphicsEffect())) e->setLift(orvia::curves::easeOut().transform(lift_->value()));
  });
  // Lifted even when the platform asks for no motion: then at once.
  const auto d = orvia::motionDuration(theme_, orvia::milliseconds(250));
  if (d.count() == 0) {
    lift_->setValue(1);
    effect->setLift(1);
  } else {
    lift_->animateTo(1, d, orvia::curves::linear());
  }
}

void DashboardEditor::drop(QWidget* frame) {
  // The listener is let go before its controller. The effect goes without an animation; the
  // caller's applyMotion() brings the sway back.
  liftRepaint_ = {};
  lift_.reset();
  if (frame) frame->setGraphicsEffect(nullptr);
}

double DashboardEditor::liftShown() const {
  if (!drag_) return 0;
  auto* e = dynamic_cast<LiftEffect*>(slots_[std::size_t(drag_->from)].frame->graphicsEffect());
  return e ? e->lift() : 0;
}

void DashboardEditor::beginDrag(DashboardWidget kind, QPointF at) {
  if (removing_.count(kind)) return;  // a leaving card ignores input
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].kind != kind) continue;
    const QRect g = slots_[i].frame->geometry();
    // `grab` is the distance from the card's top to the pointer. A press at 250 on a card whose
    // top is 224 gives 26, and moving to 300 puts the top at 274.
    drag_ = Drag{int(i), at.y() - g.top(), double(g.top())};
    // Kept in screen coordinates, because edge scrolling moves the editor under a pointer that
    // sends no events.
    dragGlobal_ = mapToGlobal(at);
    lift(slots_[i].frame);
    place();
    if (!edgeScroll_) {
      edgeScroll_ = std::make_unique<orvia::Ticker>(orvia::FrameClock::of(this), [this](orvia::Duration elapsed) {
        edgeScrollTick(orvia::toSeconds(elapsed));
      });
    }
    // The last tick time and the carried part of a pixel start again with each drag.
    edgeLast_ = 0;
    edgeRest_ = 0;
    edgeScroll_->start();
    return;
  }
}

void DashboardEditor::moveDrag(QPointF at) {
  if (!drag_) return;
  dragGlobal_ = mapToGlobal(at);
  drag_->y = at.y() - drag_->grab;
  place();
}

void DashboardEditor::edgeScrollTick(double seconds) {
  const double dt = std::max(0.0, seconds - edgeLast_);
  edgeLast_ = seconds;
  if (!drag_ || dt == 0) return;
  QAbstractScrollArea* area = scrollAreaAbove(this);
  if (!area) return;
  QScrollBar* bar = area->verticalScrollBar();
  if (!bar || bar->maximum() <= bar->minimum()) return;
  const double top = orvia::appBarInsetOf(area);
  const double bottom = area->viewport()->height();
  const double y = area->viewport()->mapFromGlobal(dragGlobal_).y();
  double fraction = 0;
  // Speed grows linearly into the band: 24 pixels from the edge gives half speed, at the edge or
  // beyond it full speed. In a view so low that the bands overlap, the lower one wins.
  if (y < top + kEdge) fraction = -(top + kEdge - y) / kEdge;
  if (y > bottom - kEdge) fraction = (y - (bottom - kEdge)) / kEdge;
  fraction = std::clamp(fraction, -1.0, 1.0);
  if (fraction == 0) {
    edgeRest_ = 0;
    return;
  }
  // Full speed is 50 × 60 = 3000 pixels a second, whatever the frame rate. The scroll bar takes
  // whole pixels, so the fraction is carried over: at 0.5 pixels a frame the page moves on every
  // second one.
  const double wanted = edgeRest_ + fraction * kEdgeScalar * 60.0 * dt;
  const int step = int(std::trunc(wanted));
  edgeRest_ = wanted - step;
  const int before = bar->value();
  bar->setValue(std::clamp(before + step, bar->minimum(), bar->maximum()));
  // Either the end of the range is reached or less than a pixel has gathered; the cards did not
  // move.
  if (bar->value() == before) return;
  // The cards moved under a still pointer: the dragged one follows it.
  drag_->y = mapFromGlobal(dragGlobal_).y() - drag_->grab;
  place();
}

void DashboardEditor::endDrag() {
  if (!drag_) return;
  if (edgeScroll_) edgeScroll_->stop();
  // The order matters: dropIndex() needs the drag, and the lifted frame is found by its old index.
  // The drag is cleared before reorder(), whose place() and applyMotion() would otherwise still
  // treat the card as held.
  const int from = drag_->from, to = dropIndex();
  drop(slots_[std::size_t(from)].frame);
  drag_.reset();
  if (from != to) {
    reorder(from, to);
  } else {
    place();
    applyMotion();
  }
}

bool DashboardEditor::eventFilter(QObject* watched, QEvent* event) {
  auto* frame = qobject_cast<QWidget*>(watched);
  if (!frame) return false;
  auto kindOf = [this, frame]() -> std::optional<DashboardWidget> {
    for (const auto& s : slots_) {
      if (s.frame == frame) return s.kind;
    }
    return std::nullopt;
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      // One card at a time can be lifted, since both ways of holding share `lift_`.
      releaseKeyboardHold();
      if (auto k = kindOf()) beginDrag(*k, frame->mapTo(this, e->position()));
      // Qt sends the moves and the release to the widget that was pressed, so the drag goes on
      // outside the frame.
      return true;
    }
    case QEvent::MouseMove:
      if (!drag_) return false;
      moveDrag(frame->mapTo(this, static_cast<QMouseEvent*>(event)->position()));
      return true;
    case QEvent::MouseButtonRelease:
      if (!drag_) return false;
      endDrag();
      return true;
    case QEvent::KeyPress: {
      const auto k = kindOf();
      return k && keyPress(frame, *k, static_cast<QKeyEvent*>(event));
    }
    case QEvent::FocusOut:
      // Losing the focus puts the held card down, as its keys no longer arrive.
      if (const auto k = kindOf(); k && keyHeld_ == k) releaseKeyboardHold();
      update();
      return false;
    case QEvent::FocusIn:
      update();
      return false;
    default: return false;
  }
}

// ---- page

namespace {

// Centres its one child in a column at most 560 wide.
class CentredColumn : public QWidget {
 public:
  explicit CentredColumn(QWidget* child) : child_(child) {
    child_->setParent(this);
    // The cards' group, read as the dashboard.
    setAccessibleName(AppLocalizations().dashboard());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return child_->heightForWidth(columnWidth(w)); }
  QSize sizeHint() const override { return QSize(kMaxColumn, heightForWidth(kMaxColumn)); }

 protected:
  // The child asks for another height (its texts laid out at a new scale): placed again.
  bool event(QEvent* e) override {
    // Placed through the resize handler, which does not use its event, so null is fine.
    if (childAskedForSize(this, e)) resizeEvent(nullptr);
    return QWidget::event(e);
  }
  void resizeEvent(QResizeEvent*) override {
    const int w = columnWidth(width());
    child_->setGeometry((width() - w) / 2, 0, w, child_->heightForWidth(w));
  }

 private:
  // Leaves 16 on each side until the limit is reached: 400 gives 368, 1000 gives 560 and 20 gives
  // 0.
  static int columnWidth(int w) { return std::max(0, std::min(kMaxColumn, w - 32)); }
  QWidget* child_;
};

// The cards one under the other, 12 apart.
class CardStack : public QWidget {
 public:
  explicit CardStack(std::vector<QWidget*> cards) : cards_(std::move(cards)) {
    for (QWidget* c : cards_) c->setParent(this);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    int y = 0;
    // The 12 under the last card is counted as well, as in resizeEvent(); the two sums must stay
    // equal.
    for (QWidget* c : cards_) y += heightOf(c, w) + 12;
    return y;
  }

 protected:
  bool event(QEvent* e) override {
    if (childAskedForSize(this, e)) resizeEvent(nullptr);
    return QWidget::event(e);
  }
  void resizeEvent(QResizeEvent*) override {
    int y = 0;
    for (QWidget* c : cards_) {
      const int h = heightOf(c, width());
      c->setGeometry(0, y, width(), h);
      y += h + 12;
    }
  }

 private:
  static int heightOf(QWidget* c, int w) {
    if (c->hasHeightForWidth()) return c->heightForWidth(w);
    if (c->layout() && c->layout()->hasHeightForWidth()) return c->layout()->totalHeightForWidth(w);
    return std::max(c->sizeHint().height(), c->minimumSizeHint().height());
  }
  std::vector<QWidget*> cards_;
};

}  // namespace

DashboardView::DashboardView(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("dashboardView"));
  // The scaffold lives as long as the view; rebuild() just gives it a new configuration.
  scaffold_ = new Scaffold({}, this);
  lifetime_ += container_.listen(state::select(state::appSettingProvider, [](const AppSettingProps& s) { return s.dashboardWidgets; }),
                                 [this](const auto&, const auto&) {
                                   // The editor's own saves come back as the list it shows.
                                   if (editing_ && editor_) {
                                     // The editor is updated in place. A rebuild would replace it
                                     // and lose its running motion and the keyboard focus. The
                                     // list is filtered by availability first, because the editor
                                     // holds available cards only and compares against those.
                                     editor_->setCards([this] {
                                       std::vector<DashboardWidget> out;
                                       const auto offered = offeredHere(container_);
                                       for (DashboardWidget w : container_.read(state::appSettingProvider).dashboardWidgets) {
                                         if (dashboardWidgetAvailable(w, offered)) out.push_back(w);
                                       }
                                       return out;
                                     }());
                                     return;
                                   }
                                   rebuild();
                                 });
  // The labels and titles are fixed when the widgets are made, so another locale needs a whole new
  // page.
  lifetime_ += container_.listen(state::loadedLocaleProvider, [this](const auto&, const auto&) { rebuild(); });
  rebuild();
}

DashboardView::~DashboardView() { lifetime_.end(); }

void DashboardView::setEditing(bool editing) {
  if (editing == editing_) return;
  editing_ = editing;
  rebuild();
}

// In editing mode the card sits inside the editor's frame, so the editor is asked. Gives null for
// a kind that is not shown.
QWidget* DashboardView::cardWidget(DashboardWidget kind) const {
  if (editing_ && editor_) return editor_->cardWidget(kind);
  for (const auto& [k, w] : cards_) {
    if (k == kind) return w;
  }
  return nullptr;
}

void DashboardView::rebuild() {
  const AppLocalizations t;
  const auto offered = offeredHere(container_);
  shown_.clear();
  for (DashboardWidget w : container_.read(state::appSettingProvider).dashboardWidgets) {
    if (dashboardWidgetAvailable(w, offered)) shown_.push_back(w);
  }
  auto* list = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 32});
  list->setAccessibleName(editing_ ? t.editDashboard() : t.dashboard());
  // These pointers belong to the page about to be replaced and must not be used beyond this point.
  cards_.clear();
  editor_ = nullptr;
  QWidget* content = nullptr;
  if (editing_) {
    // Without `allWidgets` or `onChanged` the editor saves straight to the app settings, which
    // this view listens to.
    editor_ = new DashboardEditor(container_, {.cards = shown_, .offered = offered});
    content = editor_;
  } else {
    std::vector<QWidget*> widgets;
    for (DashboardWidget w : shown_) {
      QWidget* card = dashboardDefaultCard(w, container_);
      cards_.emplace_back(w, card);
      widgets.push_back(card);
    }
    content = new CardStack(widgets);
  }
  list->add(new CentredColumn(content), 0);
  ScaffoldConfig config{.body = list, .title = editing_ ? t.editDashboard() : t.dashboard()};
  if (editing_) {
    config.actions.push_back(orvia::IconButtonData{orvia::Glyphs::check(), [this] { setEditing(false); }, t.done()});
  } else {
    config.actions.push_back(orvia::IconButtonData{AppGlyphs::pencil(), [this] { setEditing(true); }, t.editDashboard()});
  }
  scaffold_->setConfig(config);
}

void DashboardView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

}  // namespace veldra
