#include "views/profiles/add_profile_menu.h"
#include "views/profiles/custom_profile_sheet.h"

#include <QPointer>

#include "actions/profiles_action.h"
#include "base/text_utils.h"
#include "components/app_glyphs.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "state/collections/profiles.h"

namespace veldra {

std::optional<QString> profileLinkIssue(const QString& text, const AppLocalizations& l10n) {
  if (text.isEmpty()) return l10n.emptyTip(l10n.link());
  if (!isUrl(text) && !isShareLink(text)) return l10n.invalidLinkTip();
  return std::nullopt;
}

QSet<QString> existingProfileUrls(const QList<Profile>& profiles) {
  QSet<QString> urls;
  for (const Profile& p : profiles)
    if (!p.url.isEmpty()) urls.insert(p.url);
  return urls;
}

QCoro::Task<void> addNamedUrls(state::Container& container, std::vector<NamedUrl> entries) {
  if (entries.empty()) co_return;
  auto& action = container.notifier(actions::profilesActionProvider);
  if (entries.size() == 1) {
    const NamedUrl& one = entries.front();
    co_await action.addProfileFromLink(one.url, one.label, one.ageSecretKey);
    co_return;
  }
  QStringList links;
  for (const NamedUrl& e : entries) links << e.url;
  co_await action.addProfilesFromLinks(links);
}

namespace {

QCoro::Task<void> toAdd(state::Container* container, QPointer<QWidget> context) {
  const AppLocalizations t;
  const QSet<QString> existing = existingProfileUrls(container->read(state::profilesProvider));
  auto entries = co_await showNamedUrlsForm(
      context, existing, t.importFromLink(),
      [t](const QString& text) { return profileLinkIssue(text, t); }, t.batchLinkInputTip(), {}, t.link(), true);
  if (!entries) co_return;
  co_await addNamedUrls(*container, std::move(*entries));
}

}  // namespace

std::vector<orvia::PopupMenuItemPtr> addProfileMenuItems(state::Container& container, QWidget* context) {
  const AppLocalizations t;
  state::Container* c = &container;
  QPointer<QWidget> where = context;
  return {
      orvia::PopupMenuItem::make({.label = t.qrcode(),
                                  .glyph = AppGlyphs::dotGrid(),
                                  .onSelected = [c] { (void)c->notifier(actions::profilesActionProvider).addProfileFormQrCode(); }}),
      orvia::PopupMenuItem::make({.label = t.file(),
                                  .glyph = orvia::Glyphs::inbox(),
                                  .onSelected = [c] { (void)c->notifier(actions::profilesActionProvider).addProfileFormFile(); }}),
      orvia::PopupMenuItem::make({.label = t.link(), .glyph = orvia::Glyphs::globe(), .onSelected = [c, where] {
                                    (void)toAdd(c, where);
                                  }}),
      orvia::PopupMenuItem::make({.label = t.customProfile(),
                                  .glyph = AppGlyphs::pencil(),
                                  .onSelected = [c, where] {
                                    if (where) (void)addCustomProfileAndEdit(where, *c);
                                  },
                                  .section = orvia::PopupMenuSection{}}),
  };
}

orvia::PopupAnchor* makeAddProfileMenu(state::Container& container,
                                       std::function<QWidget*(std::function<void()> open, QWidget* parent)> control,
                                       QWidget* parent) {
  state::Container* c = &container;
  // The link form opens from the anchor, which outlives the closed menu.
  auto anchorOf = std::make_shared<QPointer<QWidget>>();
  auto* anchor = new orvia::PopupAnchor(
      std::move(control),
      [c, anchorOf](QWidget* host) -> QWidget* {
        return new orvia::PopupMenu(addProfileMenuItems(*c, *anchorOf ? anchorOf->data() : host), std::nullopt, host);
      },
      orvia::PopupPlacement::overAnchorEnd, false, parent);
  *anchorOf = anchor;
  anchor->setObjectName(QStringLiteral("addProfileMenu"));
  return anchor;
}

}  // namespace veldra
