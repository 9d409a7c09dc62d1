/*
 * Supplies the parts of the list editor that do not depend on its item type: the add action, the
 * glyphs and texts of the selection bar, and the delete question. builder() turns the add action
 * into a widget factory, taking the look from button() and, when isMenu() holds, the popup's
 * entries from menuItems().
 */
#include "components/list_editor_page.h"

#include "components/app_glyphs.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/controls/styled_button.h"

namespace veldra {

namespace {

// The plus is a detail: cut out of the body when the glyph is filled (as lines it thickened
// into the filled circle, which showed as a plain dot).
const orvia::GlyphPtr& plusInCircle() {
  // Built once and shared. The strokes run from 8 to 16 around the centre at 12, so they end 5
  // units inside the circle of radius 9.
  static const orvia::GlyphPtr glyph = std::make_shared<const orvia::Glyph>(orvia::Glyph{
      {orvia::glyph::circle(orvia::GlyphRole::body, 12, 12, 9), orvia::glyph::polyline(orvia::GlyphRole::detail, {{12, 8}, {12, 16}}),
       orvia::glyph::polyline(orvia::GlyphRole::detail, {{8, 12}, {16, 12}})},
      false});
  return glyph;
}

}  // namespace

std::vector<orvia::PopupMenuItemPtr> ListEditorAddAction::menuItems() const {
  const AppLocalizations t;
  std::vector<orvia::PopupMenuItemPtr> items{orvia::PopupMenuItem::make({.label = t.add(), .glyph = AppGlyphs::plus(), .onSelected = onAdd})};
  for (const auto& item : extraItems) items.push_back(item);
  if (onQuickEdit) items.push_back(orvia::PopupMenuItem::make({.label = t.quickEdit(), .glyph = AppGlyphs::pencil(), .onSelected = onQuickEdit}));
  return items;
}

orvia::IconButtonData ListEditorAddAction::button() const {
  return orvia::IconButtonData{.glyph = plusInCircle(), .onPressed = onAdd, .tooltip = AppLocalizations().add()};
}

std::function<QWidget*(QWidget*)> ListEditorAddAction::builder() const {
  // The returned functions capture copies, not this object: the page calls builder() on a
  // temporary that is gone once the bar is configured.
  const auto data = button();
  if (!isMenu()) {
    return [data](QWidget* parent) -> QWidget* {
      return new orvia::IconButton(orvia::IconButtonConfig{.onPressed = data.onPressed, .icon = data.glyph, .tooltip = data.tooltip}, parent);
    };
  }
  const auto items = menuItems();
  return [data, items](QWidget* parent) -> QWidget* {
    return new orvia::PopupAnchor(
        [data](std::function<void()> open, QWidget* host) -> QWidget* {
          // A press opens the menu here instead of calling onAdd, which the menu offers as its
          // first item.
          return new orvia::IconButton(orvia::IconButtonConfig{.onPressed = open, .icon = data.glyph, .tooltip = data.tooltip}, host);
        },
        [items](QWidget* host) -> QWidget* { return new orvia::PopupMenu(items, std::nullopt, host); },
        orvia::PopupPlacement::overAnchorEnd, false, parent);
  };
}

orvia::GlyphPtr listEditorBinGlyph() { return AppGlyphs::bin(); }
orvia::GlyphPtr listEditorCheckGlyph() { return orvia::Glyphs::check(); }
QString listEditorDeleteText() { return AppLocalizations().delete_(); }
QString listEditorSelectAllText() { return AppLocalizations().selectAll(); }

// The title is taken by value because the coroutine may still be waiting for the answer after the
// caller's string is gone.
QCoro::Task<bool> confirmListEditorDelete(QString title) {
  const AppLocalizations t;
  const auto answer = co_await manager::dialogs().showMessage(t.deleteMultipTip(title),
                                                              manager::MessageOptions{.confirmText = t.delete_(), .destructive = true});
  // An answer of none counts as no, just like false.
  co_return answer == std::optional<bool>(true);
}

}  // namespace veldra
