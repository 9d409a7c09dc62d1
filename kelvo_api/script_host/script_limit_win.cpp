#include "kelvo_api/script_host/script_limit.h"

#include <windows.h>

namespace kelvo {
namespace {

int g_exhaustedStatus = 0;

LONG WINAPI onFault(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2 &&
      record->ExceptionInformation[1] == kEngineOutOfMemoryAddress) {
    ExitProcess(UINT(g_exhaustedStatus));
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool limitOwnMemory(std::size_t bytes, int exhaustedStatus) {
  g_exhaustedStatus = exhaustedStatus;
  SetUnhandledExceptionFilter(onFault);
  // A job of its own whose committed-memory limit holds this process; the handle stays
  // open for the process's life, so the job does too.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return false;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
  info.ProcessMemoryLimit = bytes;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof(info)) ||
      !AssignProcessToJobObject(job, GetCurrentProcess())) {
    CloseHandle(job);
    return false;
  }
  return true;
}

}  // namespace kelvo
