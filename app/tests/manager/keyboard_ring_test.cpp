// The kit's one rule for focus rings, across the controls a user meets first: whatever put the
// focus there (a click, Tab, Shift+Tab, code handing it back after a dialog, a click elsewhere
// later), a control shows its ring exactly when focus last moved by keyboard. Real input only:
// clicks and keys go through the window as the platform delivers them, and dialogs open and
// close on the real navigator, which gives the focus back by code.
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "manager/window_header.h"
#include "orvia_ui/dock/navigation_dock.h"
#include "orvia_ui/dock/navigation_sidebar.h"
#include "orvia_ui/focus/roving_focus.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/press/press_surface.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "orvia_ui/widgets/glyph_icon.h"

namespace orvia::ringtest {

QWidget* stopBox(QWidget* parent, const QString& name) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  w->setFocusPolicy(Qt::StrongFocus);
  w->setFixedSize(80, 28);
  return w;
}

// One control under test: what it is built as, the widget that takes its focus, its ring.
struct Subject {
  QWidget* control = nullptr;
  QWidget* target = nullptr;
  std::function<bool()> ring;
};

struct Kind {
  const char* name;
  std::function<Subject(QWidget* page)> make;
};

const Kind kKinds[] = {
    {"press surface",
     [](QWidget* page) {
       auto* s = new PressSurface(PressSurfaceConfig{.color = Color::fromArgb(0xFFDDE3F0), .shape = AppShape::all(12),
                                                     .minimum = BoxConstraints{120, 120, 40, 40}, .onPressed = [] {}},
                                  nullptr, page);
       return Subject{s, s, [s] { return s->focusRingShown(); }};
     }},
    {"list row card",
     [](QWidget* page) {
       auto* title = new QWidget;
       title->setFixedSize(120, 20);
       auto* item = new DecorationListItem(title, DecorationListItemConfig{.onTap = [] {}}, page);
       item->setFixedWidth(320);
       return Subject{item, item->card(), [item] { return item->keyboardFocused(); }};
     }},
    {"search field",
     [](QWidget* page) {
       auto* field = new SearchField(SearchFieldConfig{}, page);
       field->setFixedWidth(260);
       return Subject{field, field->field()->editor(), [field] { return field->ringShown(); }};
     }},
    {"dock item",
     [](QWidget* page) {
       auto* dock = new NavigationDock({{nullptr, QStringLiteral("Home")}, {nullptr, QStringLiteral("Nodes")}}, 0, page);
       dock->setFixedSize(360, int(NavigationDock::heightOf(1.0)) + 24);
       return Subject{dock, dock->focusGroup()->items().front().data(), [dock] { return dock->slotRingShown(0); }};
     }},
    {"sidebar row",
     [](QWidget* page) {
       auto* sidebar = new NavigationSidebar({{nullptr, QStringLiteral("Home")}, {nullptr, QStringLiteral("Nodes")}}, 0, true, page);
       sidebar->setFixedSize(240, 160);
       sidebar->setRailWidth(240);
       SidebarPane* pane = sidebar->pane();
       return Subject{sidebar, pane->row(0), [pane] { return pane->rowRingShown(0); }};
     }},
    {"caption button",
     [](QWidget* page) {
       auto* button = new veldra::manager::CaptionButton(veldra::manager::CaptionButton::Kind::plain,
                                                         new CaptionIcon(CaptionGlyph::minimize), veldra::manager::kCaptionButtonSize, page);
       button->setAction([] {});
       return Subject{button, button, [button] { return button->focusRingShown(); }};
     }},
};

// A window of the kit's frame (its navigator shows the dialogs) whose home holds a stop before
// the control, the control, a stop after it, and a plain area that takes no focus.
struct RingRig {
  FakeFrameClock clock;
  FrameClockOverride override_{clock};
  ScopedAnimationsDisabled animations{false};
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  OrviaApp* app = nullptr;
  QWidget* before = nullptr;
  QWidget* after = nullptr;
  QWidget* plain = nullptr;
  Subject subject;

  explicit RingRig(const Kind& kind) {
    setFrameClockOf(window.get(), &clock);
    setUiLocalizationsOf(window.get(), &fallbackUiLocalizations());
    OrviaAppConfig config;
    config.title = QStringLiteral("rings");
    config.theme = ThemeData::create(ThemeDataParams{});
    config.home = [this, &kind](QWidget* parent) {
      auto* page = new QWidget(parent);
      auto* column = new QVBoxLayout(page);
      before = stopBox(page, QStringLiteral("before"));
      column->addWidget(before);
      subject = kind.make(page);
      column->addWidget(subject.control);
      after = stopBox(page, QStringLiteral("after"));
      column->addWidget(after);
      plain = new QWidget(page);
      plain->setFixedHeight(60);
      column->addWidget(plain);
      column->addStretch();
      return page;
    };
    app = new OrviaApp(std::move(config), window.get());
    window->resize(480, 640);
    app->setGeometry(window->rect());
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    (void)QTest::qWaitForWindowActive(window.get(), 2000);
    settle();
  }
  void settle() {
    clock.pumpUntilIdle(milliseconds(10));
    QCoreApplication::processEvents();
  }
  static QWidget* focused() { return QApplication::focusWidget(); }
  QPoint centreOf(QWidget* w) const { return w->mapTo(window.get(), w->rect().center()); }
  void click(QWidget* w) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, centreOf(w));
    settle();
  }
  void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(window->windowHandle(), k, mods);
    settle();
  }
  // Tab (or Shift+Tab) from a stop beside the control until the control has the focus.
  bool tabInto(bool forward) {
    (forward ? before : after)->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 8 && focused() != subject.target; ++i) key(Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    return focused() == subject.target;
  }
  // The control's owner puts the focus there by code (a row it selected, a field it opened).
  void focusByOwner() {
    subject.target->setFocus(Qt::OtherFocusReason);
    settle();
  }
  // A question opened from the control; it gives the focus back to the control when it goes.
  AlertDialog* openDialog() {
    auto alert = std::make_shared<QPointer<AlertDialog>>();
    auto close = [alert] {
      if (Route* route = *alert ? Route::of(*alert) : nullptr) route->navigator()->pop();
    };
    showFloatingDialog(subject.target, [alert, close](QWidget* parent) {
      AlertDialogConfig config;
      config.title = QStringLiteral("Question");
      config.text = QStringLiteral("Go on?");
      config.actions = {{QStringLiteral("Cancel"), close}, {QStringLiteral("Confirm"), close}};
      *alert = new AlertDialog(std::move(config), parent);
      return alert->data();
    });
    settle();
    return *alert;
  }
  bool dialogOpen() const { return app->navigator()->depth() > 1; }
};

TEST(KeyboardRing, ShowsExactlyWhenFocusLastMovedByKeyboard) {
  struct Reason {
    const char* name;
    bool ring;
    std::function<bool(RingRig&)> arrive;  // false when the focus could not be brought there
  };
  const Reason reasons[] = {
      {"mouse", false,
       [](RingRig& r) {
         r.click(r.subject.target);
         if (RingRig::focused() != r.subject.target) r.focusByOwner();  // a control a click does not focus
         return true;
       }},
      {"Tab", true, [](RingRig& r) { return r.tabInto(true); }},
      {"Shift+Tab", true, [](RingRig& r) { return r.tabInto(false); }},
      {"code after a pointer-opened dialog", false,
       [](RingRig& r) {
         r.click(r.plain);
         r.focusByOwner();
         AlertDialog* alert = r.openDialog();

         if (!alert) return false;
         r.click(alert->actions()->buttons().front());  // Cancel
         return !r.dialogOpen();
       }},
      {"code after a key-opened dialog", true,
       [](RingRig& r) {
         if (!r.tabInto(true)) return false;
         r.key(Qt::Key_Return);
         if (!r.openDialog()) return false;
         r.key(Qt::Key_Escape);
         return !r.dialogOpen();
       }},
      {"a later click elsewhere", false,
       [](RingRig& r) {
         if (!r.tabInto(true) || !r.subject.ring()) return false;
         r.click(r.plain);
         return true;
       }},
  };
  for (const Kind& kind : kKinds) {
    for (const Reason& reason : reasons) {
      SCOPED_TRACE(std::string(kind.name) + " / " + reason.name);
      RingRig rig(kind);
      ASSERT_TRUE(reason.arrive(rig));
      ASSERT_EQ(RingRig::focused(), rig.subject.target)
          << (RingRig::focused() ? RingRig::focused()->metaObject()->className() : "nothing");
      EXPECT_EQ(rig.subject.ring(), reason.ring);
    }
  }
}

}  // namespace orvia::ringtest
