#pragma once
// The labels screens show for enumerations, read from the current language (no screen needed),
// and the column rules of the profiles and proxies grids.

#include <QString>

#include <optional>

#include "enum/page_label.h"
#include "enum/proxies_layout.h"
#include "enum/proxies_type.h"
#include "enum/proxy_card_type.h"
#include "l10n/locale.h"
#include "models/record_kit.h"
#include "models/theme_props.h"

namespace veldra {

QString label(PageLabel page);
QString label(ProxyCardType type);
QString label(ProxiesType type);
QString label(ColorStyle style);
// "en", "zh_CN" … by the locale's text form; any other locale is its own text form.
QString label(const Locale& locale);
// Only the network, rule and level facets have a title.
std::optional<QString> title(RecordFacetKind kind);

// (width + spacing) / (minItemWidth + spacing), rounded down, within 1 to 3.
int getProfilesColumns(double width, double minItemWidth, double spacing);
// ceil(width / 250), at least 2, one less for loose and one more for tight.
int getProxiesColumns(ProxiesLayout layout, double width);

}  // namespace veldra
