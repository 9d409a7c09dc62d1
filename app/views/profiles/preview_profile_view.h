#pragma once
// A profile's runtime configuration, read-only: the profile compiled as a setup compiles it
// (settings patch, overrides, added rules or script), built once when the page opens.

#include <QWidget>

#include "models/profile.h"
#include "state/container/provider.h"

namespace veldra {

class EditorPage;

// The editor page showing the preview; `container` must outlive it.
EditorPage* makePreviewProfileView(state::Container& container, const Profile& profile, QWidget* parent = nullptr);

// Pushes the preview on the navigator around `context`.
void showPreviewProfile(QWidget* context, state::Container& container, const Profile& profile);

}  // namespace veldra
