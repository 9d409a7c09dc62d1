/*
 * Applies a text scale to a style; unset sizes stay unset.
 */
#include "orvia_ui/runtime/text_scale.h"

namespace orvia {

TextStyle scaledTextStyle(TextStyle style, double factor) {
  if (factor != 1.0 && style.fontSize) style.fontSize = *style.fontSize * factor;
  return style;
}

}  // namespace orvia
