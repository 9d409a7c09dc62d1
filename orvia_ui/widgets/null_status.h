#pragma once
// Empty states and the switcher between a page's loading, empty, no-results and content views.
// EmptyIllustration plays its entrance once (skipped while animations are disabled or while the
// route carrying it is still arriving); NullStatus stacks the picture, a title, a description and
// an action in a narrow scrolling column whose elements enter one after another;
// NullStatusSwitcher cross-fades between the slots with a small scale.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/indicators/empty_illustration.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/scroll_position.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/fade_box.h"

namespace orvia {

// The subject of an empty-state picture (the app's empty-state kinds provide these).
struct Illustration {
  GlyphPtr glyph;
  bool isError = false;
  bool operator==(const Illustration& other) const {
    return glyph.get() == other.glyph.get() && isError == other.isError;
  }
  // The kit's own: a magnifier, for searches without results.
  static Illustration search() { return Illustration{searchIllustrationGlyph(), false}; }
};

class SheetScrollController;

class EmptyIllustration : public QWidget {
 public:
  static constexpr Duration kEntrance = milliseconds(900);

  EmptyIllustration(Illustration illustration, double dimension, QWidget* parent = nullptr);
  ~EmptyIllustration() override;

  // A different illustration gets new picks and a new entrance.
  void setIllustration(Illustration illustration);
  const Illustration& subject() const { return illustration_; }
  // Fixes the random picks (screenshots, tests).
  void setPicks(int shape, int accents, IllustrationEntrance entrance);
  int shapeIndex() const { return shape_; }
  int accentSetIndex() const { return accents_; }
  IllustrationEntrance entrance() const { return entrance_; }
  double progress() const { return controller_->value(); }
  QColor effectiveColor() const;
  // Content that arrives with its page (a route still coming in) shows at rest, without its
  // own entrance; call before the first show.
  void skipEntrance() { entranceDecided_ = true; }
  // The fade and offset of NullStatus's own entrance of this element.
  void setEnterPose(double opacity, double offsetY);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void pick();
  Illustration illustration_;
  double dimension_;
  int shape_ = 0;
  int accents_ = 0;
  IllustrationEntrance entrance_ = IllustrationEntrance::spin;
  bool entranceDecided_ = false;
  double enterOpacity_ = 1.0;
  double enterOffset_ = 0.0;
  std::unique_ptr<AnimationController> controller_;
  Subscription listening_;
  WidgetThemeContext theme_;
};

class NullStatus : public QWidget, public AccessibleSource {
 public:
  static constexpr Duration kEnterDuration = milliseconds(300);
  // Its painted title and description are read as one text.
  AccessibleNode accessibleNode() const override;

  NullStatus(Illustration illustration, QWidget* parent = nullptr);
  ~NullStatus() override;

  void setTitle(std::optional<QString> title);
  void setDescription(std::optional<QString> description);
  // The action widget (a button, typically); re-parented here.
  void setAction(QWidget* action);

  EmptyIllustration* illustration() const { return picture_; }
  const std::optional<QString>& title() const { return title_; }
  // The delays at which the present elements enter, top to bottom.
  std::vector<Duration> enterDelays() const;
  // The gap under the picture: 16, or 12 on a screen less than 560 high.
  double titleGap() const;
  bool isEntering() const { return controller_->isAnimating(); }
  // Shows at rest without the element entrances (content arriving with its page).
  void skipEntrance() {
    entranceDecided_ = true;
    picture_->skipEntrance();
  }
  // The column scrolls when taller than the box. Its controller comes from the enclosing sheet
  // once first shown (inside a snap sheet, drags and wheel turns move the sheet first).
  ScrollPosition& scrollPosition() { return *position_; }
  SheetScrollController* scrollController() const { return scroll_.get(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct Layout;
  Layout layout() const;
  double columnTop(const Layout& l) const;
  double enterValue(Duration delay) const;
  // Places the parts now when shown; a hidden status (most wait hidden behind their page's
  // content) is placed when it shows.
  void relayout();
  void place();
  void resolveFonts();

  std::optional<QString> title_;
  std::optional<QString> description_;
  QWidget* action_ = nullptr;
  EmptyIllustration* picture_;
  std::unique_ptr<AnimationController> controller_;
  Subscription listening_;
  std::unique_ptr<ScrollPosition> position_;
  std::unique_ptr<WheelScrollInput> wheel_;
  std::unique_ptr<SheetScrollController> scroll_;
  Subscription scrolling_;
  double extentViewport_ = -1, extentMax_ = -1;
  bool entranceDecided_ = false;
  bool placePending_ = false;
  QFont titleFont_, descriptionFont_;
  const ThemeData* fontsOf_ = nullptr;
  double fontsScale_ = 1;
  WidgetThemeContext theme_;
};

enum class NullStatusSlot { loading, empty, noResults, content };

class ArrivalHold;

class NullStatusSwitcher : public QWidget {
 public:
  static constexpr Duration kInDuration = milliseconds(300);
  static constexpr Duration kOutDuration = milliseconds(150);
  static constexpr Duration kLoadingDelay = milliseconds(400);

  struct Views {
    QWidget* loadingState = nullptr;
    QWidget* emptyState = nullptr;
    QWidget* content = nullptr;
  };

  // The views are re-parented into the switcher, which owns them from then on.
  struct State {
    bool isLoading = false;
    bool isEmpty = false;
    bool isFiltered = false;
  };
  NullStatusSwitcher(State state, bool holdsArrival, Views views, QWidget* parent = nullptr);
  ~NullStatusSwitcher() override;

  void setState(bool isLoading, bool isEmpty, bool isFiltered);
  // A new view for a slot; shown without a transition when that slot is current.
  void setContent(QWidget* content);

  // None while nothing is shown yet (a held arrival before 400 ms).
  std::optional<NullStatusSlot> slot() const { return shown_; }
  bool loaded() const { return loaded_; }
  bool holdsArrival() const { return holdsArrival_; }
  // Released once the first load is done (a page holding its arrival waits for this).
  Subscription onLoaded(std::function<void()> callback);
  QWidget* viewOf(NullStatusSlot slot) const;
  FadeSwitcher* fader() const { return fader_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::optional<NullStatusSlot> chooseSlot() const;
  void apply();

  bool isLoading_, isEmpty_ = false, isFiltered_ = false;
  bool holdsArrival_;
  bool loaded_;
  bool showsLoadingStatus_;
  Views views_;
  NullStatus* noResults_ = nullptr;
  FadeSwitcher* fader_;
  std::optional<NullStatusSlot> shown_;
  std::unique_ptr<Ticker> loadingTimer_;
  ChangeNotifier loadedListeners_;
  ArrivalHold* arrivalHold_ = nullptr;  // a child: holds the page's route until the first load
};

}  // namespace orvia
