// The DNS section's page, apart from its table of fields: the page's template and the field
// rows each cost about as much to compile.
#include "views/profiles/custom_override_fields.h"
#include "views/profiles/custom_sections.h"

namespace veldra {

QWidget* makeCustomDnsView(state::Container& container, qint64 profileId, QWidget* parent) {
  auto* view = new OverrideView<DnsOverrideKey, Dns>(container, customDnsSpec(profileId), parent);
  view->setObjectName(QStringLiteral("customDnsView"));
  return view;
}

}  // namespace veldra
