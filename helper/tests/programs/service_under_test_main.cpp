// The helper's service form for tests: the same service, built with the stand-in core's
// digest, publishing its port in a given file. Arguments: --owner-sid SID --port-file PATH.

#include <iostream>
#include <string>

#include "core_digest.h"
#include "helper_error.h"
#include "service/service_entry.h"

int main(int argc, char** argv) {
  using namespace veldra::helper;
  if (argc != 5 || std::string(argv[1]) != "--owner-sid" || std::string(argv[3]) != "--port-file") {
    std::cerr << "usage: VELDRAHelperService --owner-sid SID --port-file PATH\n";
    return 2;
  }
  try {
    return runHelperService(argv[2], HelperServiceConfig{VELDRA_CORE_SHA256, argv[4]});
  } catch (const HelperError& e) {
    std::cerr << commandLineFailureText(e.context(), e.osError());
    return 1;
  }
}
