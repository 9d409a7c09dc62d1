#pragma once
// The section pages of the custom profile editor, as the overview opens them. Each page finds
// its profile through the id given here and publishes it to its own sub-pages.
#include <QWidget>

#include "state/container/provider.h"

namespace veldra {

QWidget* makeCustomRulesView(state::Container& container, qint64 profileId, QWidget* parent);
QWidget* makeCustomProvidersView(state::Container& container, qint64 profileId, QWidget* parent);
QWidget* makeCustomDialersView(state::Container& container, qint64 profileId, QWidget* parent);
QWidget* makeCustomDnsView(state::Container& container, qint64 profileId, QWidget* parent);
QWidget* makeCustomNtpView(state::Container& container, qint64 profileId, QWidget* parent);
QWidget* makeCustomSnifferView(state::Container& container, qint64 profileId, QWidget* parent);
QWidget* makeCustomTunView(state::Container& container, qint64 profileId, QWidget* parent);

}  // namespace veldra
