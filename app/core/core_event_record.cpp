/*
 * Turns the event envelope into JSON, back, and into short text; "type" is required, "data" may be
 * missing, and the text keeps at most 200 payload characters.
 */
#include "core/core_event_record.h"

namespace veldra {

CoreEvent CoreEvent::fromJson(const Json& j) {
  JsonIn in(j);
  CoreEvent e;
  e.type = in.req<CoreEventType>("type");
  if (const Json* data = in.find("data")) e.data = *data;
  return e;
}

Json CoreEvent::toJson() const {
  Json j = Json::object();
  j["type"] = toJsonValue(type);
  j["data"] = data;
  return j;
}

QString CoreEvent::toString() const {
  return "CoreEvent(type: " + wireNameQ(type) + ", data: " + dumpJsonText(data).left(200) + ")";
}

}  // namespace veldra
