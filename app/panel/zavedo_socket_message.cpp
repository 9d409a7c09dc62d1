/*
 * Sorts one message into a ping, a task or nothing, checking size, shape, id and time in turn.
 * Failures, parse errors included, give the empty variant, so callers need no error path.
 */
#include "panel/zavedo_socket_message.h"

#include "base/json.h"

namespace veldra {

ZAvedoSocketMessage readZAvedoSocketMessage(const QString& text, qint64 nowSeconds) {
  if (text.size() > kZAvedoMaxTaskText) return {};
  try {
    const Json m = parseJson(text);
    if (!m.is_object() || !m.contains("event")) return {};
    if (m["event"] == "ping") return ZAvedoSocketPing{};
    if (m["event"] != "task") return {};
    const Json payload = m.contains("payload") ? m["payload"] : Json();
    if (!payload.is_object() || !payload.contains("id") || !payload["id"].is_string()) return {};
    const QString id = fromStd(payload["id"].get<std::string>());
    if (id.size() > 128 || !payload.contains("timestamp")) return {};
    const Json ts = payload["timestamp"];
    // The time may be a number or a string: 1700000000 and "1700000000" read alike, while 1.5
    // fails the integer conversion and drops the task.
    const QString tsText = ts.is_string() ? fromStd(ts.get<std::string>()) : fromStd(ts.dump());
    bool ok = false;
    const qint64 seconds = tsText.toLongLong(&ok);
    // Compared without a difference: a stated time near the ends of the range must not overflow.
    if (!ok || seconds < nowSeconds - kZAvedoTaskClockSkewSeconds || seconds > nowSeconds + kZAvedoTaskClockSkewSeconds) return {};
    // A missing action does not drop the task: it stays empty, and the services answer it as
    // unsupported.
    const QString action = payload.contains("action") && payload["action"].is_string() ? fromStd(payload["action"].get<std::string>())
                                                                                       : QString();
    return ZAvedoSocketTask{id, action};
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace veldra
