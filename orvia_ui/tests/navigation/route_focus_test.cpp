// Keyboard focus in modal routes, driven through real focus as a user's keys are: every kind of
// route takes the keyboard when it arrives, Escape through the focused control closes it, and
// focus goes back to the control that opened it; a covered page never gets focus meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/press/frame_delay.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/tests/popups/popups_test_support.h"
#include "orvia_ui/textinput/text_field.h"

namespace orvia {
namespace routefocus {

// A focusable stand-in for a button: takes Tab and click focus, ignores the keys it gets; its
// name is its id too.
QWidget* focusableBox(QWidget* parent, const QString& name) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  setFocusId(w, QStringLiteral("routefocus/") + name);
  w->setFocusPolicy(Qt::StrongFocus);
  w->setMinimumSize(80, 32);
  return w;
}

// The content every route shows: a text field, then a second control.
struct RouteContent {
  TextField* field = nullptr;
  QWidget* second = nullptr;
  QWidget* build(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    field = new TextField(TextFieldConfig{}, page);
    second = focusableBox(page, QStringLiteral("second"));
    column->addWidget(field);
    column->addWidget(second);
    column->addStretch();
    return page;
  }
};

struct FocusRig {
  FakeFrameClock clock;
  FrameClockOverride override_{clock};
  ScopedAnimationsDisabled animations{false};
  popuptest::PopupTestTexts texts;
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  OrviaApp* app = nullptr;
  QWidget* opener = nullptr;
  QWidget* elsewhere = nullptr;

  explicit FocusRig(QSize size) {
    setFrameClockOf(window.get(), &clock);
    setUiLocalizationsOf(window.get(), &texts);
    OrviaAppConfig config;
    config.title = QStringLiteral("focus");
    config.theme = ThemeData::create(ThemeDataParams{});
    config.home = [this](QWidget* parent) {
      auto* page = new QWidget(parent);
      auto* column = new QVBoxLayout(page);
      opener = focusableBox(page, QStringLiteral("opener"));
      elsewhere = focusableBox(page, QStringLiteral("elsewhere"));
      column->addWidget(opener);
      column->addWidget(elsewhere);
      column->addStretch();
      return page;
    };
    app = new OrviaApp(std::move(config), window.get());
    window->resize(size);
    app->setGeometry(window->rect());
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    (void)QTest::qWaitForWindowActive(window.get(), 2000);
    settle();
  }
  Navigator* navigator() const { return app->navigator(); }
  void settle() { clock.pumpUntilIdle(); }
  static QWidget* focused() { return QApplication::focusWidget(); }
  // The route whose box holds the focused control.
  static Route* focusedRoute() { return focused() ? Route::of(focused()) : nullptr; }
};

using Opener = std::function<void(QWidget* context, RouteContent& content)>;

struct RouteKind {
  const char* name;
  QSize window;
  Opener open;
};

const RouteKind kKinds[] = {
    {"dialog", QSize(1000, 700),
     [](QWidget* context, RouteContent& c) { showFloatingDialog(context, [&c](QWidget* parent) { return c.build(parent); }); }},
    {"snap sheet", QSize(400, 800),
     [](QWidget* context, RouteContent& c) {
       showSnapSheet(context, [&c](QWidget* parent, SheetScrollController*) { return c.build(parent); });
     }},
    {"side sheet", QSize(1000, 700),
     [](QWidget* context, RouteContent& c) { showSheet([&c](QWidget* parent) { return c.build(parent); }, context); }},
    {"form sheet", QSize(1000, 700),
     [](QWidget* context, RouteContent& c) { showFormSheet([&c](QWidget* parent) { return c.build(parent); }, context); }},
    {"pushed page", QSize(1000, 700),
     [](QWidget* context, RouteContent& c) {
       showExtend(context, [&c](QWidget* parent) { return c.build(parent); }, ExtendProps{true});
     }},
};

TEST(RouteFocusTest, EachModalRouteTakesTheKeysClosesOnEscapeAndGivesFocusBack) {
  for (const RouteKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    FocusRig rig(kind.window);
    rig.opener->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(FocusRig::focused(), rig.opener);

    RouteContent content;
    kind.open(rig.opener, content);
    rig.settle();
    ASSERT_EQ(rig.navigator()->depth(), 2);
    Route* top = rig.navigator()->current();
    ASSERT_NE(content.field, nullptr);
    // The first control of the route holds the keyboard: typed text lands in its field.
    EXPECT_EQ(FocusRig::focusedRoute(), top);
    EXPECT_TRUE(content.field->isAncestorOf(FocusRig::focused()));
    QTest::keyClicks(FocusRig::focused(), QStringLiteral("typed"));
    EXPECT_EQ(content.field->editor()->text(), QStringLiteral("typed"));

    // Tab runs through the route's controls and never into the covered page.
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(FocusRig::focused(), Qt::Key_Tab);
      EXPECT_EQ(FocusRig::focusedRoute(), top) << "after Tab " << i;
    }
    // Focus that something puts on the covered page comes back into the route.
    rig.elsewhere->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(FocusRig::focusedRoute(), top);

    // Escape, sent where a user's key goes: to the focused control.
    content.field->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(FocusRig::focused(), Qt::Key_Escape);
    rig.settle();
    EXPECT_EQ(rig.navigator()->depth(), 1);
    EXPECT_EQ(FocusRig::focused(), rig.opener);
  }
}

TEST(RouteFocusTest, ClosingTheUpperOfTwoDialogsGivesFocusToTheLower) {
  FocusRig rig(QSize(1000, 700));
  rig.opener->setFocus(Qt::TabFocusReason);
  RouteContent lower, upper;
  showFloatingDialog(rig.opener, [&lower](QWidget* parent) { return lower.build(parent); });
  rig.settle();
  lower.second->setFocus(Qt::TabFocusReason);
  showFloatingDialog(lower.second, [&upper](QWidget* parent) { return upper.build(parent); });
  rig.settle();
  ASSERT_EQ(rig.navigator()->depth(), 3);
  EXPECT_TRUE(upper.field->isAncestorOf(FocusRig::focused()));
  // The lower dialog is covered now: its controls do not take focus.
  lower.field->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(FocusRig::focusedRoute(), rig.navigator()->current());

  QTest::keyClick(FocusRig::focused(), Qt::Key_Escape);
  rig.settle();
  ASSERT_EQ(rig.navigator()->depth(), 2);
  EXPECT_EQ(FocusRig::focused(), lower.second);
  QTest::keyClick(FocusRig::focused(), Qt::Key_Escape);
  rig.settle();
  EXPECT_EQ(rig.navigator()->depth(), 1);
  EXPECT_EQ(FocusRig::focused(), rig.opener);
}

TEST(RouteFocusTest, ARouteWithoutControlsTakesTheFocusItselfAndAFixedDialogIgnoresEscape) {
  FocusRig rig(QSize(1000, 700));
  rig.opener->setFocus(Qt::TabFocusReason);
  showFloatingDialog(rig.opener, [](QWidget* parent) { return new QWidget(parent); }, false);
  rig.settle();
  Route* dialog = rig.navigator()->current();
  ASSERT_EQ(rig.navigator()->depth(), 2);
  EXPECT_EQ(FocusRig::focusedRoute(), dialog);
  // Not dismissible: Escape neither closes it nor reaches the page below.
  QTest::keyClick(FocusRig::focused(), Qt::Key_Escape);
  rig.settle();
  EXPECT_EQ(rig.navigator()->depth(), 2);
  rig.navigator()->pop();
  rig.settle();
  EXPECT_EQ(FocusRig::focused(), rig.opener);
}

TEST(RouteFocusTest, TheOpenerGoneFocusGoesToTheRouteNowOnTop) {
  FocusRig rig(QSize(1000, 700));
  rig.opener->setFocus(Qt::TabFocusReason);
  RouteContent lower, upper;
  showFloatingDialog(rig.opener, [&lower](QWidget* parent) { return lower.build(parent); });
  rig.settle();
  lower.second->setFocus(Qt::TabFocusReason);
  showFloatingDialog(lower.second, [&upper](QWidget* parent) { return upper.build(parent); });
  rig.settle();
  delete lower.second;
  QTest::keyClick(FocusRig::focused(), Qt::Key_Escape);
  rig.settle();
  ASSERT_EQ(rig.navigator()->depth(), 2);
  EXPECT_TRUE(lower.field->isAncestorOf(FocusRig::focused()));
}

// The opener built anew while its dialog was up (a bar made again for a new width): the keyboard
// goes to the one control standing in its place; with two alike there is no guessing.
TEST(RouteFocusTest, AnOpenerBuiltAgainGivesItsPlaceTheFocusBack) {
  for (const int alike : {1, 2}) {
    SCOPED_TRACE(alike);
    FocusRig rig(QSize(1000, 700));
    QWidget* page = rig.opener->parentWidget();
    rig.opener->setFocus(Qt::TabFocusReason);
    RouteContent content;
    showFloatingDialog(rig.opener, [&content](QWidget* parent) { return content.build(parent); });
    rig.settle();
    delete rig.opener;
    std::vector<QWidget*> built;
    for (int i = 0; i < alike; ++i) {
      built.push_back(focusableBox(page, QStringLiteral("opener")));
      page->layout()->addWidget(built.back());
      built.back()->show();
    }
    QTest::keyClick(FocusRig::focused(), Qt::Key_Escape);
    rig.settle();
    ASSERT_EQ(rig.navigator()->depth(), 1);
    if (alike == 1) {
      EXPECT_EQ(FocusRig::focused(), built.front());
    } else {
      EXPECT_TRUE(std::find(built.begin(), built.end(), FocusRig::focused()) == built.end());
    }
  }
}

// The focused control built anew and a question asked in the same turn (a check that ends at
// once and says so): the keyboard rests on the page meanwhile; closing the question gives it to
// the control now carrying the old one's id, not to the page.
TEST(RouteFocusTest, AQuestionAskedAsItsOpenerIsBuiltAgainGivesTheKeyboardToTheNewOne) {
  FocusRig rig(QSize(1000, 700));
  QWidget* page = rig.opener->parentWidget();
  rig.opener->setFocus(Qt::TabFocusReason);
  rig.opener->hide();
  rig.opener->deleteLater();
  QWidget* again = focusableBox(page, QStringLiteral("opener"));
  static_cast<QVBoxLayout*>(page->layout())->insertWidget(0, again);
  again->show();
  ASSERT_NE(FocusRig::focused(), again);
  RouteContent content;
  showFloatingDialog(FocusRig::focused(), [&content](QWidget* parent) { return content.build(parent); });
  rig.settle();
  ASSERT_EQ(rig.navigator()->depth(), 2);
  QTest::keyClick(FocusRig::focused(), Qt::Key_Escape);
  rig.settle();
  ASSERT_EQ(rig.navigator()->depth(), 1);
  EXPECT_EQ(FocusRig::focused(), again);
}

// A control that stays disabled while its question is open (a busy guard) is enabled again
// only after the dialog went: the keyboard still returns to it, not to the window's first
// control; also when its screen built it anew, busy, meanwhile (a check that runs: found by its
// id). Focus the user moved meanwhile stays where it is.
TEST(RouteFocusTest, AnOpenerEnabledAgainAfterItsDialogClosedGetsTheFocusBack) {
  struct Case {
    const char* name;
    bool rebuilt;
    bool userMoves;
  };
  for (const Case& c : {Case{"waiting for the opener", false, false}, Case{"the user moved on", false, true},
                        Case{"built anew, busy", true, false}}) {
    SCOPED_TRACE(c.name);
    FocusRig rig(QSize(1000, 700));
    rig.opener->setFocus(Qt::TabFocusReason);
    RouteContent content;
    showFloatingDialog(rig.opener, [&content](QWidget* parent) { return content.build(parent); });
    rig.settle();
    QWidget* opener = rig.opener;
    if (c.rebuilt) {
      QWidget* page = opener->parentWidget();
      delete opener;
      opener = focusableBox(page, QStringLiteral("opener"));
      static_cast<QVBoxLayout*>(page->layout())->insertWidget(0, opener);
      opener->show();
    }
    opener->setEnabled(false);
    QTest::keyClick(FocusRig::focused(), Qt::Key_Escape);
    rig.settle();
    ASSERT_EQ(rig.navigator()->depth(), 1);
    EXPECT_NE(FocusRig::focused(), opener) << "a disabled control takes no focus";
    if (c.userMoves) rig.elsewhere->setFocus(Qt::TabFocusReason);
    opener->setEnabled(true);
    rig.settle();
    EXPECT_EQ(FocusRig::focused(), c.userMoves ? rig.elsewhere : opener);
  }
}

// Return presses the dialog's default (last) action from the dialog's content (its message
// text holds the focus); a disabled default does nothing.
TEST(RouteFocusTest, ReturnInAnAlertDialogPressesItsDefaultAction) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    FocusRig rig(QSize(1000, 700));
    rig.opener->setFocus(Qt::TabFocusReason);
    QStringList pressed;
    AlertDialog* alert = nullptr;
    QWidget* message = nullptr;
    showFloatingDialog(rig.opener, [&](QWidget* parent) {
      AlertDialogConfig config;
      config.title = QStringLiteral("Sign out");
      message = focusableBox(nullptr, QStringLiteral("message"));
      config.content = message;
      config.actions = {{QStringLiteral("Cancel"), [&] { pressed << QStringLiteral("Cancel"); }},
                        {QStringLiteral("Confirm"), enabled ? std::function<void()>([&] { pressed << QStringLiteral("Confirm"); })
                                                            : std::function<void()>()}};
      alert = new AlertDialog(std::move(config), parent);
      return alert;
    });
    rig.settle();
    ASSERT_NE(alert, nullptr);
    message->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(FocusRig::focused(), message);
    QTest::keyClick(message, Qt::Key_Return);
    EXPECT_EQ(pressed, enabled ? QStringList{QStringLiteral("Confirm")} : QStringList{});
  }
}

// A question opens with the keyboard on its default action, so Return at once confirms; an
// input dialog leaves the keyboard to its field, and a disabled default to the first action. A
// destructive question has no default: it opens on Cancel, so Return, Return never confirms it.
TEST(RouteFocusTest, AnAlertDialogOpensWithTheKeyboardOnItsDefaultAction) {
  struct Case {
    const char* name;
    bool inputLayout;
    bool defaultEnabled;
    bool destructive;
    int focusedAction;  // -1: none of the actions
    QStringList afterReturn;
  };
  const Case cases[] = {
      {"question", false, true, false, 1, {QStringLiteral("Confirm")}},
      {"disabled default", false, false, false, 0, {QStringLiteral("Cancel")}},
      {"input dialog", true, true, false, -1, {QStringLiteral("Confirm")}},
      {"destructive question", false, true, true, 0, {QStringLiteral("Cancel")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusRig rig(QSize(1000, 700));
    rig.opener->setFocus(Qt::TabFocusReason);
    QStringList pressed;
    AlertDialog* alert = nullptr;
    showFloatingDialog(rig.opener, [&](QWidget* parent) {
      AlertDialogConfig config;
      config.title = QStringLiteral("Sign out");
      config.inputLayout = c.inputLayout;
      config.destructive = c.destructive;
      if (c.inputLayout) config.content = focusableBox(nullptr, QStringLiteral("field"));
      else config.text = QStringLiteral("You will need to sign in again.");
      config.actions = {{QStringLiteral("Cancel"), [&] { pressed << QStringLiteral("Cancel"); }},
                        {QStringLiteral("Confirm"), c.defaultEnabled ? std::function<void()>([&] { pressed << QStringLiteral("Confirm"); })
                                                                     : std::function<void()>()}};
      alert = new AlertDialog(std::move(config), parent);
      return alert;
    });
    rig.settle();
    ASSERT_NE(alert, nullptr);
    QWidget* focused = FocusRig::focused();
    ASSERT_NE(focused, nullptr);
    const auto& buttons = alert->actions()->buttons();
    if (c.focusedAction >= 0) {
      EXPECT_EQ(focused, buttons[c.focusedAction]) << focused->objectName().toStdString();
    } else {
      EXPECT_EQ(focused->objectName(), QStringLiteral("field"));
    }
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_EQ(pressed, c.afterReturn);
    // Return where no action has the keyboard presses the default, and nothing in a
    // destructive question.
    pressed.clear();
    EXPECT_EQ(alert->actions()->pressDefault(), !c.destructive && c.defaultEnabled);
  }
}

// Tab in a question visits its actions and nothing else: its message and the frame around it
// are no stops, so no stop goes by without a ring.
TEST(RouteFocusTest, TabInAnAlertDialogVisitsOnlyItsActionsEachWithItsRing) {
  FocusRig rig(QSize(1000, 700));
  rig.opener->setFocus(Qt::TabFocusReason);
  AlertDialog* alert = nullptr;
  showFloatingDialog(rig.opener, [&](QWidget* parent) {
    AlertDialogConfig config;
    config.title = QStringLiteral("Sign out");
    config.text = QStringLiteral("Are you sure you want to sign out? You will need to sign in again to use the service.");
    config.actions = {{QStringLiteral("Cancel"), [] {}}, {QStringLiteral("Confirm"), [] {}}};
    alert = new AlertDialog(std::move(config), parent);
    return alert;
  });
  rig.settle();
  ASSERT_NE(alert, nullptr);
  const auto& buttons = alert->actions()->buttons();
  for (const auto key : {Qt::Key_Tab, Qt::Key_Backtab}) {
    QSet<QWidget*> stops;
    for (int i = 0; i < 6; ++i) {
      QTest::keyClick(FocusRig::focused(), key);
      rig.settle();
      QWidget* now = FocusRig::focused();
      stops.insert(now);
      auto* button = dynamic_cast<AlertActionButton*>(now);
      ASSERT_NE(button, nullptr) << "a stop that is no action, after " << i + 1 << " presses";
      EXPECT_TRUE(button->focusRingShown());
    }
    EXPECT_EQ(stops, (QSet<QWidget*>{buttons[0], buttons[1]}));
  }
}

// A control a page builds after the push (a row rebuilt on a setting's change) joins Qt's
// focus chain at its end; Tab still visits it where it is shown, and wraps inside the route.
TEST(RouteFocusTest, TabFollowsTheShownOrderAfterAControlIsBuiltAgain) {
  FocusRig rig(QSize(1000, 700));
  rig.opener->setFocus(Qt::TabFocusReason);
  RouteContent content;
  showExtend(rig.opener, [&content](QWidget* parent) { return content.build(parent); }, ExtendProps{true});
  rig.settle();
  auto* column = static_cast<QVBoxLayout*>(content.second->parentWidget()->layout());
  QWidget* late = focusableBox(nullptr, QStringLiteral("late"));
  column->insertWidget(1, late);  // between the field and the second control
  late->show();
  rig.settle();
  ASSERT_TRUE(content.field->isAncestorOf(FocusRig::focused()));
  QTest::keyClick(FocusRig::focused(), Qt::Key_Tab);
  EXPECT_EQ(FocusRig::focused(), late);
  QTest::keyClick(FocusRig::focused(), Qt::Key_Tab);
  EXPECT_EQ(FocusRig::focused(), content.second);
  QTest::keyClick(FocusRig::focused(), Qt::Key_Backtab);
  EXPECT_EQ(FocusRig::focused(), late);
  QTest::keyClick(FocusRig::focused(), Qt::Key_Tab);
  QTest::keyClick(FocusRig::focused(), Qt::Key_Tab);
  EXPECT_TRUE(content.field->isAncestorOf(FocusRig::focused()) || FocusRig::focused() == content.field) << "wraps to the first";
}

// Tab in a page that scrolls follows where its controls are laid out: a control scrolled
// above the viewport still comes after the bar's button, and the scroll area around the rows
// does not pull the controls beside it out of their order.
TEST(RouteFocusTest, TabFollowsTheLaidOutOrderWhileThePageIsScrolled) {
  FocusRig rig(QSize(1000, 700));
  rig.opener->setFocus(Qt::TabFocusReason);
  QWidget* back = nullptr;
  QScrollArea* area = nullptr;
  std::vector<QWidget*> rows;
  showExtend(rig.opener, [&](QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    back = focusableBox(page, QStringLiteral("back"));
    column->addWidget(back);
    area = new QScrollArea(page);
    area->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    for (int i = 0; i < 12; ++i) rows.push_back(focusableBox(content, QStringLiteral("row%1").arg(i)));
    for (QWidget* r : rows) list->addWidget(r);
    area->setWidget(content);
    area->setFixedHeight(200);
    column->addWidget(area);
    column->addStretch();
    return page;
  }, ExtendProps{true});
  rig.settle();
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  back->setFocus(Qt::TabFocusReason);
  std::vector<QString> visited;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(FocusRig::focused(), Qt::Key_Tab);
    visited.push_back(FocusRig::focused()->objectName());
  }
  // The scroll area around the rows is no stop of its own: the rows from the first.
  EXPECT_EQ(visited, (std::vector<QString>{"row0", "row1", "row2", "row3"}));
  EXPECT_EQ(FocusRig::focused(), rows[3]);
  EXPECT_EQ(area->verticalScrollBar()->value(), 0) << "the focused row was scrolled into view";
}

// A form sheet whose page is a scroll column filled while the form loads (at once, on the
// first frame, or 200 ms later): the keyboard goes to the form's first field once it is there,
// not to the scroll column that stood empty meanwhile; a field that asks for focus keeps it,
// also when the ask is on a widget around the control that takes the keys (a web view's render
// widget inside the view).
TEST(RouteFocusTest, AFormSheetFocusesItsFirstFieldOnceTheFormHasLoaded) {
  struct Case {
    const char* name;
    std::optional<Duration> loadAfter;  // none: built with the page
    bool secondAutofocus;
    bool askAroundSecond = false;
  };
  const Case cases[] = {
      {"built with the page", std::nullopt, false},
      {"filled on the first frame", milliseconds(0), false},
      {"filled 200 ms later", milliseconds(200), false},
      {"the second field asks for focus", milliseconds(200), true},
      {"the widget around the second field asks for focus", std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusRig rig(QSize(1000, 700));
    rig.opener->setFocus(Qt::TabFocusReason);
    TextField* first = nullptr;
    TextField* second = nullptr;
    std::unique_ptr<FrameDelay> load;
    showFormSheet(
        [&](QWidget* parent) -> QWidget* {
          return new NestedPagedSheet(
              [&](QWidget* pageParent) -> QWidget* {
                auto* column = new ScrollColumn(ScrollColumn::Padding{.top = 16.0}, pageParent);
                QPointer<ScrollColumn> guard = column;
                auto fill = [&, guard] {
                  if (!guard) return;
                  first = new TextField(TextFieldConfig{});
                  TextFieldConfig config;
                  config.autofocus = c.secondAutofocus;
                  second = new TextField(config);
                  if (c.askAroundSecond) markAutofocus(second);
                  guard->add(first, 8);
                  guard->add(second);
                };
                if (!c.loadAfter) fill();
                else load = std::make_unique<FrameDelay>(rig.clock, *c.loadAfter, fill);
                return column;
              },
              std::function<void()>(), std::function<RouteFuture<bool>(bool)>(), parent);
        },
        rig.opener);
    // Fields added to a shown column are shown by the event loop.
    for (int i = 0; i < 3; ++i) {
      rig.settle();
      QCoreApplication::processEvents();
    }
    ASSERT_EQ(rig.navigator()->depth(), 2);
    ASSERT_NE(first, nullptr);
    TextField* expected = c.secondAutofocus || c.askAroundSecond ? second : first;
    EXPECT_TRUE(expected->isAncestorOf(FocusRig::focused()))
        << (FocusRig::focused() ? FocusRig::focused()->metaObject()->className() : "nothing");
    QTest::keyClicks(FocusRig::focused(), QStringLiteral("typed"));
    EXPECT_EQ(expected->editor()->text(), QStringLiteral("typed"));
  }
}

TEST(AlertRouteMotionTest, OpacityFollowsTheSpringInAndTheMirroredSpringOut) {
  FocusRig rig(QSize(1000, 700));
  showFloatingDialog(rig.opener, [](QWidget* parent) { return new QWidget(parent); });
  auto* route = static_cast<AlertRoute*>(rig.navigator()->current());
  // A quarter of the way in by time: the spring is well ahead of the linear value.
  rig.clock.pump(Duration(0));
  rig.clock.pump(milliseconds(101));
  const double v = route->animation().value();
  ASSERT_GT(v, 0.1);
  ASSERT_LT(v, 0.5);
  EXPECT_NEAR(route->box()->contentOpacity(), alertSpringCurve(v), 1e-9);
  EXPECT_GT(route->box()->contentOpacity(), v);
  rig.settle();
  rig.navigator()->pop();
  rig.clock.pump(Duration(0));
  rig.clock.pump(milliseconds(101));
  const double w = route->animation().value();
  ASSERT_GT(w, 0.5);
  ASSERT_LT(w, 0.9);
  // Out: the curve mirrored in time and value, so the fade drops fast from the start.
  EXPECT_NEAR(route->box()->contentOpacity(), 1.0 - alertSpringCurve(1.0 - w), 1e-9);
  EXPECT_LT(route->box()->contentOpacity(), w);
  EXPECT_NEAR(route->contentScale(), 1.0, 1e-9);
}

}  // namespace routefocus
}  // namespace orvia
