#pragma once
// One failed item of a batch update, for the summary shown afterwards.

#include <QString>

#include "base/text_form.h"

namespace veldra {

struct UpdatingMessage {
  QString label;
  QString message;
  bool operator==(const UpdatingMessage&) const = default;
  QString toString() const { return TextForm("UpdatingMessage").field("label", label).field("message", message).str(); }
};

}  // namespace veldra
