/*
 * Sorts a caught exception by its dynamic type into a failure kind, and registers that sorting,
 * together with the network, core-launch and core-call readers, where error messages are produced.
 */
#include "shell/failure_texts.h"

#include "core/core_controller.h"
#include "core/core_launch_policy.h"
#include "core/core_method.h"
#include "net/network_error_texts.h"
#include "net/update_package.h"

namespace veldra::shell {

std::optional<RecognisedFailure> recogniseFailure(const std::exception& error) {
  using Kind = RecognisedFailure::Kind;
  // Casting a pointer gives null on a mismatch instead of throwing, and classes derived from these
  // types match too; the first match wins.
  if (dynamic_cast<const AgeSecretKeyRequiredException*>(&error)) return RecognisedFailure{Kind::ageSecretKeyRequired};
  if (dynamic_cast<const ReleaseNotVerifiedException*>(&error)) return RecognisedFailure{Kind::releaseNotVerified};
  if (const auto* core = dynamic_cast<const CoreMethodException*>(&error)) {
    return RecognisedFailure{Kind::coreMethod, core->code(), core->coreMessage()};
  }
  return std::nullopt;
}

void installFailureTexts() {
  installNetworkErrorTexts();
  installCoreLaunchPolicy();
  // A core call that failed on the network side reads as that network failure.
  setCoreFailureReader([](const std::exception& error) -> std::optional<CoreFailureFacts> {
    if (const auto* core = dynamic_cast<const CoreMethodException*>(&error)) {
      // Carries the details as well, which recogniseFailure leaves out.
      return CoreFailureFacts{core->code(), core->coreMessage(), core->details()};
    }
    return std::nullopt;
  });
  // Assigned rather than appended, so a repeated call leaves the same function in place.
  errorTextSources().recognise = recogniseFailure;
}

}  // namespace veldra::shell
