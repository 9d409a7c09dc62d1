#pragma once
// The one entry through which the user adds a profile: from a QR code image, a file, or one or
// more links given in the named URL form. The menu only collects the choice; the profile
// actions fetch, validate and store.

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "components/named_url_form.h"
#include "models/profile.h"
#include "orvia_ui/popups/popup_menu.h"
#include "state/container/provider.h"

namespace orvia {
class PopupAnchor;
}

namespace veldra {

class AppLocalizations;

// None for a web address (http, https, ftp with a host) or a proxy share link; else the text.
std::optional<QString> profileLinkIssue(const QString& text, const AppLocalizations& l10n);
// The non-empty URLs of the stored profiles.
QSet<QString> existingProfileUrls(const QList<Profile>& profiles);

// What the link form's entries become: one entry is a single link with its label and key,
// several are added together (share links into one profile) without labels or keys.
QCoro::Task<void> addNamedUrls(state::Container& container, std::vector<NamedUrl> entries);

// The menu's items: "QR code", "File", "Link".
std::vector<orvia::PopupMenuItemPtr> addProfileMenuItems(state::Container& container, QWidget* context);

// The anchor around the caller's control (an icon or tonal button) that opens the menu over its end.
orvia::PopupAnchor* makeAddProfileMenu(state::Container& container,
                                       std::function<QWidget*(std::function<void()> open, QWidget* parent)> control,
                                       QWidget* parent = nullptr);

}  // namespace veldra
