#pragma once
// The current profile and a profile by id, without the profile collection's storage and
// the core's parameters: the header a screen that only shows a profile includes.

#include <QList>

#include <optional>

#include "models/profile.h"
#include "state/container/provider.h"

namespace veldra::state {

using ProfileList = QList<Profile>;

// The first profile of the list with that id; none for none or an unknown id.
std::optional<Profile> findProfile(const ProfileList& profiles, std::optional<qint64> id);

extern const Provider<std::optional<Profile>> currentProfileProvider;
extern const Family<std::optional<qint64>, Provider<std::optional<Profile>>> profileProvider;

}  // namespace veldra::state
