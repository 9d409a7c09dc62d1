/*
 * Reads and writes a hotkey record, which must have an action but may lack modifiers.
 */
#include "models/hot_key_action.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringDecoder>

#include "base/text_form.h"


namespace veldra {

HotKeyAction HotKeyAction::fromJson(const Json& json) {
  JsonIn in(json);
  HotKeyAction h;
  const Json* action = in.find("action");
  // Checked ahead of the required read, so that a missing and a null action both give an error
  // listing the supported names.
  if (action == nullptr || action->is_null()) {
    throw JsonError(QStringLiteral("action"), "A value must be provided. Supported values: " +
                                                  enumWireNames<HotAction>().join(QStringLiteral(", ")));
  }
  h.action = in.req<HotAction>("action");
  h.key = maybeNumberInt(in, "key");
  // Absent or null modifiers leave the set empty.
  if (const Json* mods = in.find("modifiers"); mods != nullptr && !mods->is_null()) {
    for (KeyboardModifier m : readMember("modifiers", *mods, JsonValue<std::vector<KeyboardModifier>>::read)) {
      h.modifiers.insert(m);
    }
  }
  return h;
}

Json HotKeyAction::toJson() const {
  Json j = Json::object();
  j["action"] = toJsonValue(action);
  // A hotkey without a key writes an explicit null, so the member is present in either case.
  j["key"] = key ? Json(*key) : Json();
  j["modifiers"] = keySetJson(modifiers);
  return j;
}

QString HotKeyAction::toString() const {
  return TextForm("HotKeyAction").field("action", action).field("key", key).field("modifiers", modifiers).str();
}

}  // namespace veldra
