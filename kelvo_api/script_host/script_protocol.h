#pragma once
// What the script host and the program that starts it agree on.

namespace kelvo {

inline constexpr const char* kScriptHostName = "VELDRAScript";
// Exit statuses of the host besides 0 (an answer was written).
inline constexpr int kScriptUsage = 2;
inline constexpr int kScriptOutOfMemory = 3;
inline constexpr int kScriptNoLimit = 4;
// The largest answer (the result's JSON text in UTF-8) the host passes back.
inline constexpr long long kScriptMaxAnswerBytes = 16LL * 1024 * 1024;

}  // namespace kelvo
