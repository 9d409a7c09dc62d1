#include "base/process_identity.h"

#include <unistd.h>

namespace veldra::platform {

bool runsAsSuperuserOrWithMixedIds() {
  uid_t ruid = 0, euid = 0, suid = 0;
  gid_t rgid = 0, egid = 0, sgid = 0;
  if (::getresuid(&ruid, &euid, &suid) != 0 || ::getresgid(&rgid, &egid, &sgid) != 0) return true;
  return ruid != euid || ruid != suid || rgid != egid || rgid != sgid || ruid == 0;
}

}  // namespace veldra::platform
