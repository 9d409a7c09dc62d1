#pragma once
// The ways into the custom profile editor, for pages that only open it (a light header: the
// editor's own header pulls in the profile models and state).

#include <QtGlobal>

class QWidget;

namespace veldra {

namespace state {
class Container;
}

// Opens the editor for an existing custom profile in a sheet and returns at once.
void showCustomProfileSheet(QWidget* context, state::Container& container, qint64 profileId);

// Pushes the editor for the profile on the context's navigator (as a page of the page that
// opens it).
void pushCustomProfileEditor(QWidget* context, state::Container& container, qint64 profileId, bool isNew = false);

// The profiles page's "Custom" entry: creates an empty custom profile ("Unnamed") and opens
// the editor on it as a new profile. Answers the new id.
qint64 addCustomProfileAndEdit(QWidget* context, state::Container& container);

}  // namespace veldra
