#pragma once
// The texts failures are shown by: every layer's recogniser installed into the one
// userFacingErrorMessage (network failures, refused core launches, failed core calls,
// unverified updates, encrypted profiles without a key).
#include <exception>
#include <optional>

#include "system/error_texts.h"

namespace veldra::shell {

// What the application knows about a failure type that lower layers cannot name.
std::optional<RecognisedFailure> recogniseFailure(const std::exception& error);

// Installs every source into errorTextSources(); safe to call more than once.
void installFailureTexts();

}  // namespace veldra::shell
