/*
 * Fetches the X resource string from the first screen's root window and picks the Xft.dpi value
 * out of it; each step that fails on the way gives nullopt.
 */
#include "orvia_ui/runtime/text_scale_platform.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <xcb/xcb.h>

#include <cstdlib>

namespace orvia::platform {

std::optional<double> x11ResourceDpi() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return std::nullopt;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return std::nullopt;
  // The resources as xrdb leaves them: "name:\tvalue" lines on the first screen's root window.
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(connection, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  if (!reply) return std::nullopt;
  // QByteArray copies the bytes, so the reply can be freed before the lines are read.
  const QByteArray resources(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
  std::free(reply);
  for (const QByteArray& line : resources.split('\n')) {
    if (!line.startsWith("Xft.dpi:")) continue;
    bool ok = false;
    // The prefix is 8 characters long: "Xft.dpi:", a tab and 120 leave 120. A value that does not
    // parse or is not positive is passed over and the search goes on.
    const double dpi = line.mid(8).trimmed().toDouble(&ok);
    if (ok && dpi > 0) return dpi;
  }
  return std::nullopt;
}

}  // namespace orvia::platform
