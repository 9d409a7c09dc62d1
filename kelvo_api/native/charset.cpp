/*
 * Converts bytes from a named charset to UTF-8 with two ICU converters, and answers nullopt for an
 * unknown label or a failed conversion.
 */
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>

#include "kelvo_api/native/rope.h"

namespace kelvo::native {

std::optional<std::string> transcodeCharset(std::string_view bytes, const std::string& label, bool lossy) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> from(ucnv_open(label.c_str(), &status), ucnv_close);
  if (U_FAILURE(status) || !from) return std::nullopt;
  if (!lossy) {
    // ICU substitutes malformed input by default, which is what lossy mode keeps; the stop
    // callback makes it an error instead.
    ucnv_setToUCallBack(from.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
  }
  std::unique_ptr<UConverter, decltype(&ucnv_close)> to(ucnv_open("UTF-8", &status), ucnv_close);
  if (U_FAILURE(status) || !to) return std::nullopt;
  // Room for four output bytes per input byte plus 16, so 10 bytes get 56; the unused rest is cut
  // off after the conversion.
  std::string out(bytes.size() * 4 + 16, '\0');
  char* target = out.data();
  const char* source = bytes.data();
  ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source, bytes.data() + bytes.size(),
                 nullptr, nullptr, nullptr, nullptr, true, true, &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<size_t>(target - out.data()));
  return out;
}

}  // namespace kelvo::native
