/*
 * Digs the system error code out of a launch failure by looking at its dynamic type, and compares
 * it with the codes of a policy refusal. The exception_ptr overload rethrows to reach the typed
 * one, and installation plugs that one into the error texts.
 */
#include "core/core_launch_policy.h"

#include <QRegularExpression>

#include "core/core_launchers.h"
#include "core/core_lifecycle.h"
#include "core/helper_client.h"
#include "system/error_texts.h"

namespace veldra {

std::optional<qint64> launchOsError(const std::exception& error) {
  // A lifecycle failure is only a wrapper, so the search repeats on its cause, through further
  // wrappers if there are any.
  if (const auto* failure = dynamic_cast<const DesktopCoreFailure*>(&error)) return launchOsError(failure->cause());
  if (const auto* start = dynamic_cast<const ProcessStartError*>(&error)) {
    if (start->osError() != 0) return start->osError();
    return std::nullopt;
  }
  if (const auto* helper = dynamic_cast<const HelperException*>(&error)) {
    if (helper->code() != QStringLiteral("processLaunchFailed")) return std::nullopt;
    const auto& details = helper->details();
    if (details && details->is_object()) {
      const auto os = details->find("osError");
      if (os != details->end() && os->is_number_integer()) return os->get<qint64>();
    }
    // Used when details hold no integer code: "os error 1260" in the message gives 1260.
    static const QRegularExpression pattern(QStringLiteral("os error (\\d+)"));
    const auto match = pattern.match(helper->message());
    if (match.hasMatch()) return match.captured(1).toLongLong();
  }
  return std::nullopt;
}

std::optional<qint64> launchOsError(std::exception_ptr error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return launchOsError(e);
  } catch (...) {
  }
  return std::nullopt;
}

bool isPolicyBlockedLaunch(std::exception_ptr error) {
  const auto code = launchOsError(error);
  // No code at all counts as not blocked, and so does an ordinary one such as 2.
  return code && (*code == 225 || *code == 577 || *code == 1260);
}

void installCoreLaunchPolicy() {
  errorTextSources().launchOsError = [](const std::exception& e) { return launchOsError(e); };
}

}  // namespace veldra
