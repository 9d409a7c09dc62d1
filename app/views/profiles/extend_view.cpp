/*
 * Builds the page from container state and writes edits straight back to it, so the setters leave
 * the widgets alone. A write to the profiles collection comes back through the listeners to
 * onInputs(), which keeps the first complete inputs as the baseline and redraws. dirty() compares
 * the present inputs with that baseline to decide whether the bar offers the apply button, and
 * applyNow() moves the baseline forward when it succeeds. Coroutines check a LifeWatch after
 * waiting, and row callbacks hold a QPointer, because the page can be gone by then.
 */
#include "views/profiles/extend_view.h"

#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "actions/setup_action.h"
#include "base/clock.h"
#include "components/app_glyphs.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/theme/spacing.h"
#include "state/collections/profiles.h"
#include "state/collections/resources.h"
#include "state/collections/rules.h"
#include "state/guarded_run.h"
#include "state/providers/core_params.h"
#include "state/providers/settings.h"
#include "views/profiles/extend_standard.h"
#include "views/scripts_view.h"

namespace veldra {

ExtendView::ExtendView(state::Container& container, qint64 profileId, QWidget* parent)
    : QWidget(parent), container_(container), profileId_(profileId) {
  setObjectName(QStringLiteral("extendView"));
  const AppLocalizations t;
  scaffold_ = new Scaffold(ScaffoldConfig{.title = t.extend()}, this);
  // One reaction serves all the sources: inputs() needs several of them, and whichever loads last
  // is the one that completes it.
  auto react = [this](const auto&, const auto&) { onInputs(); };
  lifetime_ += container_.listen(state::profilesProvider, react, false);
  lifetime_ += container_.listen(state::profileRulesProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::profileDisabledRuleIdsProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::scriptsProvider, react, false);
  // The parsed configuration stays loaded while the page lives (the MATCH row reads it).
  lifetime_ += container_.listen(state::clashConfigProvider(profileId_), react, false);
  // dirty() is false for a profile that is not the current one, so the question is asked just for
  // the current one.
  if (container_.read(state::currentProfileIdProvider) == profileId_) {
    const LifeWatch alive = lifetime_.watch();
    // The lambda captures nothing and takes the page and its watch as parameters. Parameters are
    // copied into the coroutine frame, while captures would go with the lambda object when the
    // constructor returns.
    auto check = [](ExtendView* self, LifeWatch alive) -> QCoro::Task<void> {
      bool applied = false;
      try {
        applied = co_await self->container_.notifier(actions::setupActionProvider).inputsApplied();
      } catch (...) {
        // A check that fails counts as not applied, so the button is offered.
        applied = false;
      }
      if (!alive || applied) co_return;
      self->unappliedOnOpen_ = true;
      self->rebuild();
    };
    (void)check(this, alive);
  }
  onInputs();
}

// The lifetime ends first, so that changes set off by the automatic apply do not call back into a
// page being destroyed.
ExtendView::~ExtendView() {
  lifetime_.end();
  container_.notifier(actions::setupActionProvider).autoApplyProfile();
}

void ExtendView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

std::optional<Profile> ExtendView::profile() const {
  return getProfile(container_.read(state::profilesProvider), profileId_);
}

// Empty until the profile is found and both rule lists have loaded. A half-loaded state is
// therefore never taken as the baseline or compared with it.
std::optional<ExtendInputs> ExtendView::inputs() const {
  const auto p = profile();
  if (!p) return std::nullopt;
  const auto rules = container_.read(state::profileRulesProvider(profileId_)).valueOrNull();
  const auto disabled = container_.read(state::profileDisabledRuleIdsProvider(profileId_)).valueOrNull();
  if (!rules || !disabled) return std::nullopt;
  return ExtendInputs{p->extendType, p->scriptId, p->matchTarget, *rules, *disabled};
}

// The comparison is by value: switching from standard to script and back makes the page clean
// again, unless the profile was already unapplied when the page opened.
bool ExtendView::dirty() const {
  if (container_.read(state::currentProfileIdProvider) != profileId_) return false;
  const auto now = inputs();
  if (!now) return false;
  return unappliedOnOpen_ || (baseline_ && *now != *baseline_);
}

// The baseline is set once here, from the first complete inputs; later changes must not move it or
// they would never look dirty.
void ExtendView::onInputs() {
  if (!baseline_) baseline_ = inputs();
  rebuild();
}

ListItem* ExtendView::modeRow(ExtendType type) const { return type == ExtendType::standard ? modeStandard_ : modeScript_; }

// The badge and highlight are fixed when the rows are built, so a change of mode needs a new
// section.
QWidget* ExtendView::modeSection() {
  const AppLocalizations t;
  const ExtendType current = profile() ? profile()->extendType : ExtendType::standard;
  QPointer<ExtendView> self = this;
  auto row = [&](ExtendType type, const QString& title, const QString& subtitle) {
    const bool selected = type == current;
    return ListItem::plain(
        ListItemParts{.title = title,
                      .subtitle = subtitle,
                      .trailing = selected ? new orvia::SelectionBadge(24, orvia::Glyphs::check(), false) : nullptr,
                      .selected = selected},
        [self, type] {
          if (self) self->setExtendType(type);
        });
  };
  modeStandard_ = row(ExtendType::standard, t.standard(), t.standardModeDesc());
  modeScript_ = row(ExtendType::script, t.script(), t.scriptModeDesc());
  return orvia::generateSection({modeStandard_, modeScript_}, t.extendMode());
}

// Built anew on each call, since the chosen script is drawn into the rows. A scriptId that matches
// no script leaves all rows unselected.
QWidget* ExtendView::scriptSection() {
  const AppLocalizations t;
  QPointer<ExtendView> self = this;
  scriptRows_.clear();
  const auto p = profile();
  std::vector<QWidget*> rows;
  for (const Script& script : container_.notifier(state::scriptsProvider).value()) {
    const bool selected = p && p->scriptId == script.id;
    auto* item = ListItem::plain(
        ListItemParts{.title = script.label,
                      .trailing = selected ? new orvia::SelectionBadge(24, orvia::Glyphs::check(), false) : nullptr,
                      .selected = selected},
        [self, id = script.id] {
          if (self) self->chooseScript(id);
        });
    scriptRows_.push_back(item);
    rows.push_back(item);
  }
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(orvia::space::lg);
  if (!rows.empty()) layout->addWidget(orvia::generateSection(rows, t.extendScript()));
  auto* go = ListItem::plain(ListItemParts{.title = t.goToConfigureScript()}, [self] {
    if (self) self->openScripts();
  });
  // The heading belongs to the script section when there are scripts; with none, this section
  // carries it instead.
  layout->addWidget(orvia::generateSection({go}, rows.empty() ? std::optional<QString>(t.extendScript()) : std::nullopt));
  return box;
}

// Removes what the host's layout holds, then adds the content. The host must already have a
// layout.
void ExtendView::replaceIn(QWidget* host, QWidget* content) {
  QLayout* layout = host->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // deleteLater() leaves the old widget alive until the event loop runs, which lets a tap
      // handler inside it finish. Hiding it now keeps it from showing beside its replacement.
      w->hide();
      w->deleteLater();
    }
    // takeAt() passes ownership of the layout item to the caller; the widget is not deleted with
    // it.
    delete item;
  }
  layout->addWidget(content);
}

void ExtendView::rebuild() {
  const AppLocalizations t;
  QPointer<ExtendView> self = this;
  if (!column_) {
    // One column for the page's life: the mode and content parts are swapped inside it, so
    // the scroll position and the rule list survive edits.
    column_ = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.top = std::nullopt, .bottom = 16, .sides = 16}, this);
    for (QWidget** host : {&modeHost_, &contentHost_}) {
      *host = new QWidget;
      auto* layout = new QVBoxLayout(*host);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    column_->add(modeHost_, 16);
    column_->add(contentHost_);
  }
  const auto p = profile();
  const ExtendType mode = p ? p->extendType : ExtendType::standard;
  // shownMode_ is empty on the first pass, so both parts are built then. Later passes in the same
  // mode keep the standard content as it is.
  if (shownMode_ != mode) {
    replaceIn(modeHost_, modeSection());
    // Cleared before the swap, because replaceIn() disposes of the widgets these pointers name.
    standard_ = nullptr;
    scriptRows_.clear();
    if (mode == ExtendType::standard) {
      standard_ = new StandardContent(container_, profileId_, contentHost_);
      replaceIn(contentHost_, standard_);
    }
    shownMode_ = mode;
  }
  if (mode == ExtendType::script) replaceIn(contentHost_, scriptSection());
  ScaffoldConfig config{.body = column_, .title = t.extend(), .isLoading = applying_};
  // The button stays in the bar while applying, even if an edit meanwhile brings the inputs back
  // to the baseline.
  const bool wanted = dirty() || applying_;
  const bool enabled = !applying_ && inputs().has_value();
  if (wanted) {
    config.extraActions.push_back([self, enabled](QWidget* parent) -> QWidget* {
      auto* button = orvia::makeFilledButton(orvia::LabelButtonConfig{.label = AppLocalizations().applyNow(),
                                                                      .onPressed = enabled ? std::function<void()>([self] {
                                                                        if (self) (void)self->applyNow();
                                                                      })
                                                                                           : std::function<void()>()},
                                             parent);
      button->setObjectName(QStringLiteral("applyNow"));
      return button;
    });
  }
  // The bar is set again only when what it shows changes.
  const int bar = (wanted ? 1 : 0) | (enabled ? 2 : 0) | (applying_ ? 4 : 0);
  if (shownBar_ == bar) return;
  shownBar_ = bar;
  scaffold_->setConfig(std::move(config));
}

void ExtendView::setExtendType(ExtendType type) {
  container_.notifier(state::profilesProvider).updateProfile(profileId_, [type](const Profile& p) {
    Profile next = p;
    next.extendType = type;
    return next;
  });
}

void ExtendView::chooseScript(qint64 scriptId) {
  container_.notifier(state::profilesProvider).updateProfile(profileId_, [scriptId](const Profile& p) {
    Profile next = p;
    next.scriptId = p.scriptId == scriptId ? std::nullopt : std::optional<qint64>(scriptId);
    return next;
  });
}

void ExtendView::openScripts() {
  state::Container* c = &container_;
  (void)orvia::showInSheet([c](QWidget* parent) -> QWidget* { return new ScriptsView(*c, parent); }, this);
}

QCoro::Task<void> ExtendView::applyNow() {
  // The inputs are taken at the press and become the baseline on success. An edit made while the
  // apply runs thus still differs from it and keeps the page dirty.
  const auto pressed = inputs();
  if (!pressed || applying_) co_return;
  const LifeWatch alive = lifetime_.watch();
  applying_ = true;
  rebuild();
  // The apply uses the container and not the page, which may be closed before it ends.
  state::Container* c = &container_;
  // The button stays busy for at least 600 ms.
  const qint64 started = appClock().monotonicMs();
  const auto result = co_await state::GlobalState::instance().safeRun<bool>(
      [c]() { return c->notifier(actions::setupActionProvider).applyProfile(); });
  // An apply that took 250 ms waits another 350; one that took 900 ms gives -300 and does not
  // wait.
  const qint64 rest = 600 - (appClock().monotonicMs() - started);
  if (rest > 0) co_await appClock().sleep(Millis(rest));
  if (!alive) co_return;
  // An empty or false result keeps the old baseline, so the button comes back for another try.
  if (result == true) {
    baseline_ = pressed;
    unappliedOnOpen_ = false;
    manager::dialogs().showBanner(AppLocalizations().applied(), manager::BannerLevel::success);
  }
  // Reset before the redraw, so the bar goes from 5 to 2 after a success without new edits, or to
  // 3 if changes remain.
  applying_ = false;
  rebuild();
}

}  // namespace veldra
