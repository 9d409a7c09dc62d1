#pragma once
// Share links and proxy lists as proxy definitions of the configuration's "proxies" form
// ({"name", "type", "server", "port", ...}). Decoders follow the schemes' public URI forms.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

#include "core_error.h"

namespace veldra::devcore {

// Standard or URL-safe Base64, with or without padding, whitespace ignored; none when the
// text is not Base64.
std::optional<QByteArray> decodeLooseBase64(const QByteArray& text);

// The proxies of one line: a share link gives one, a Base64 block of links gives each of its
// links; anything undecodable gives an empty list. Names are the links' own (maybe empty).
Json decodeShareLine(const QString& line);

// The proxies a file holds: a YAML/JSON document with a "proxies" list, a bare list of proxy
// maps, or share links one a line (plain or as one Base64 block). Every proxy gets a
// non-empty name, unique within the answer.
Json convertProxies(const QByteArray& bytes);

}  // namespace veldra::devcore
