/*
 * Builds the formatter lists that text fields apply to typed or pasted text, and gives the shared
 * spacing and caption-button size.
 */
#include "manager/text_input_limits.h"

#include "manager/window_header.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/runtime/typography.h"

namespace veldra {

std::vector<orvia::TextInputFormatter> TextInputLimits::limit(int n) { return {orvia::lengthLimitingFormatter(n)}; }

// The filter stands before the limit so that dropped characters use up no room: with n = 3,
// "1a2b3" becomes "123", while the reverse order would leave "1".
std::vector<orvia::TextInputFormatter> TextInputLimits::digitsOnly(int n) {
  return {orvia::filteringFormatter([](QChar c) { return c >= u'0' && c <= u'9'; }), orvia::lengthLimitingFormatter(n)};
}

std::vector<orvia::TextInputFormatter> TextInputLimits::policyName(int n) {
  return {orvia::filteringFormatter([](QChar c) { return c != u','; }), orvia::lengthLimitingFormatter(n)};
}

double cardSpacingOf(const QWidget* context, ViewMode viewMode) {
  const double base = viewMode == ViewMode::mobile ? 8.0 : viewMode == ViewMode::laptop ? 12.0 : 16.0;
  return orvia::mAp(base, orvia::textScaleOf(context));
}

QSizeF getCaptionButtonSize() { return manager::kCaptionButtonSize; }

}  // namespace veldra
