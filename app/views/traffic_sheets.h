#pragma once
// Openers of the traffic pages in the sheet the dashboard's connection statistics use.
#include "enum/request_feed.h"
#include "state/container/provider.h"

class QWidget;

namespace veldra {

void showRequestsSheet(QWidget* context, state::Container& container, RequestFeed feed);
void showDnsQueriesSheet(QWidget* context, state::Container& container);

}  // namespace veldra
