#pragma once
// The caption bar the application draws itself in its frameless window: a 32-pixel band over
// the top of every page with the drag area and the pin, minimise, maximise/restore and close
// buttons, and the controller that keeps the caption state in step with the window.
//
// Hosting: the innermost layer of the manager stack. The root wraps the navigator with
//   auto* page = new WindowHeaderContainer(container, navigator, {.handleClose = [&c] {
//       return c.notifier(actions::systemActionProvider).handleClose(); }});
// and puts `page` inside the other layers' widgets (a Theme host above it gives the colours).

#include <QIcon>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/notifier.h"
#include "lifetime/lifetime.h"
#include "manager/desktop_window.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/theme/theme.h"
#include "state/container/provider.h"

namespace orvia {
class AnimatedGlyph;
class CaptionIcon;
}  // namespace orvia

namespace veldra::manager {

inline constexpr double kWindowHeaderHeight = 32;
inline constexpr QSizeF kCaptionButtonSize{46, 32};

struct WindowCaptionState {
  bool isPinned = false;  // always on top
  bool isMaximized = false;
  bool isFullScreen = false;
  bool operator==(const WindowCaptionState&) const = default;
};

// Follows the window's maximise and full-screen events; the pin is read back from the window.
class WindowCaptionController : public AutoDisposeNotifierMixin<WindowCaptionState>, public WindowListener {
 public:
  // Registers with `window` and reads the three flags from it.
  explicit WindowCaptionController(DesktopWindow& window = desktopWindow());
  ~WindowCaptionController() override;
  WindowCaptionController(const WindowCaptionController&) = delete;
  WindowCaptionController& operator=(const WindowCaptionController&) = delete;

  const WindowCaptionState& value() const { return state(); }
  // Leaves full screen, else unmaximises or maximises; the value follows the window's events.
  QCoro::Task<void> toggleMaximized();
  // Flips always-on-top and stores what the window reports afterwards.
  QCoro::Task<void> togglePin();
  // Stops following the window; later answers change nothing.
  void dispose();
  bool disposed() const { return disposed_; }

  void onWindowMaximize() override;
  void onWindowUnmaximize() override;
  void onWindowEnterFullScreen() override;
  void onWindowLeaveFullScreen() override;

 private:
  QCoro::Task<void> syncFromWindow();
  void setCaption(const std::function<void(WindowCaptionState&)>& change);

  DesktopWindow& window_;
  bool disposed_ = false;
  Subscription listener_;
  Lifetime lifetime_;  // last: its watches end first
};

// The program's name and its icon (a bolt on the primary colour), as the caption bar and the
// window show them.
inline constexpr const char* kProgramName = "VELDRA";
// The program's logo image (null when the program's images are not linked in), decoded once.
const QImage& programLogo();
// The window's icon: the logo, the same picture.
QIcon programIcon();
void paintProgramIcon(QPainter& painter, const QRectF& box, const orvia::ColorScheme& scheme);

// One caption button: a rectangle 32 high whose glyph and highlight follow the scheme's
// on-surface colour (the close button turns to the error colours under the pointer).
class CaptionButton : public orvia::StyledButton {
 public:
  enum class Kind { plain, close };
  CaptionButton(Kind kind, QWidget* glyph, QSizeF size, QWidget* parent = nullptr);

  void setAction(std::function<void()> onPressed);
  void setTooltip(const QString& text);
  const QString& tooltipText() const { return tooltipText_; }
  // Takes the colours of the scheme the button sees now.
  void restyle();

  orvia::AccessibleNode accessibleNode() const override;

 private:
  orvia::StyledButtonConfig config() const;
  Kind kind_;
  QSizeF size_;
  std::function<void()> onPressed_;
  QString tooltipText_;
};

// The buttons, rebuilt whenever the controller's value changes.
class WindowHeaderActions : public QWidget {
 public:
  struct Callbacks {
    std::function<void()> onPin;
    std::function<void()> onMinimize;
    std::function<void()> onMaximize;
    std::function<void()> onClose;
  };
  WindowHeaderActions(WindowCaptionController& controller, Callbacks callbacks, QWidget* parent = nullptr);

  CaptionButton* pinButton() const { return pin_; }
  CaptionButton* minimizeButton() const { return minimize_; }
  CaptionButton* maximizeButton() const { return maximize_; }
  CaptionButton* closeButton() const { return close_; }
  orvia::AnimatedGlyph* pinGlyph() const { return pinGlyph_; }
  orvia::CaptionIcon* maximizeGlyph() const { return maximizeGlyph_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void place();

  WindowCaptionController& controller_;
  CaptionButton* pin_;
  CaptionButton* minimize_;
  CaptionButton* maximize_;
  CaptionButton* close_;
  orvia::AnimatedGlyph* pinGlyph_;
  orvia::CaptionIcon* maximizeGlyph_;
  orvia::WidgetThemeContext theme_;
  Subscription watch_;
};

// The band: its background (opaque, or see-through at the effect level), the divider along
// its bottom edge, the drag area behind the buttons and the buttons at the right edge.
class WindowHeaderBar : public QWidget {
 public:
  WindowHeaderBar(double height, std::function<void()> onDragStart, std::function<void()> onDoubleTap,
                  WindowHeaderActions* actions, QWidget* parent = nullptr);

  void setEffectLevel(std::optional<double> level);
  std::optional<double> effectLevel() const { return effectLevel_; }
  // The width the sidebar takes below the band (0 without one): over it the band takes the
  // sidebar's chrome colour and no divider, so the two meet without a seam.
  void setSideWidth(double width);
  double sideWidth() const { return sideWidth_; }
  // Where the program's icon and name are drawn.
  QRectF iconRect() const;
  QRectF titleRect() const;
  WindowHeaderActions* actions() const { return actions_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  double height_;
  std::function<void()> onDragStart_;
  std::function<void()> onDoubleTap_;
  WindowHeaderActions* actions_;
  std::optional<double> effectLevel_;
  double sideWidth_ = 0;
  std::optional<QPointF> pressAt_;  // a press on the background that may become a drag
  orvia::WidgetThemeContext theme_;
};

// The band with its controller; the effect level follows the published window effect (none
// in the mobile view).
class WindowHeader : public QWidget {
 public:
  struct Hooks {
    std::function<QCoro::Task<void>()> handleClose;  // hide or exit, by the close setting
  };
  WindowHeader(state::Container& container, Hooks hooks, DesktopWindow& window = desktopWindow(),
               QWidget* parent = nullptr);
  ~WindowHeader() override;

  WindowCaptionController& controller() { return *controller_; }
  WindowHeaderBar* bar() const { return bar_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateEffectLevel();

  state::Container& container_;
  DesktopWindow& window_;
  std::unique_ptr<WindowCaptionController> controller_;
  WindowHeaderBar* bar_;
  Lifetime lifetime_;  // last: its watches end first
};

// The page below a spacer of the header's height, the header over the top edge.
class WindowHeaderLayout : public QWidget {
 public:
  WindowHeaderLayout(double headerHeight, QWidget* header, QWidget* page, QWidget* parent = nullptr);
  QWidget* header() const { return header_; }
  QWidget* page() const { return page_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  double headerHeight_;
  QPointer<QWidget> header_;
  QPointer<QWidget> page_;
};

// The innermost manager layer: the page with the window header over it.
class WindowHeaderContainer : public WindowHeaderLayout {
 public:
  WindowHeaderContainer(state::Container& container, QWidget* page, WindowHeader::Hooks hooks,
                        DesktopWindow& window = desktopWindow(), QWidget* parent = nullptr);
  WindowHeader* windowHeader() const { return header_; }

 private:
  WindowHeader* header_;
};

}  // namespace veldra::manager
