#include <windows.h>

#include <vector>

#include "service/hub/core_process.h"
#include "text_win.h"

namespace veldra::helper {

const char* const kCoreExecutableName = "VELDRACore.exe";

namespace {

void closeHandle(void*& h) {
  if (h) CloseHandle(static_cast<HANDLE>(h));
  h = nullptr;
}

}  // namespace

CoreFile::CoreFile(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw HelperError::lastOs();
  handle_ = reinterpret_cast<intptr_t>(h);
}

CoreFile::~CoreFile() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

size_t CoreFile::read(char* buffer, size_t size) {
  DWORD n = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, static_cast<DWORD>(size), &n, nullptr)) {
    throw HelperError::lastOs();
  }
  return n;
}

StderrPipe::~StderrPipe() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

size_t StderrPipe::read(char* buffer, size_t size) {
  DWORD n = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, static_cast<DWORD>(size), &n, nullptr)) {
    const DWORD e = GetLastError();
    if (e == ERROR_BROKEN_PIPE) return 0;
    throw HelperError::fromOs(static_cast<int32_t>(e));
  }
  return n;
}

std::unique_ptr<CoreProcess> CoreProcess::launch(CoreFile&, const std::filesystem::path& corePath,
                                                 const std::filesystem::path& workDir, const std::string& argument,
                                                 std::unique_ptr<StderrPipe>& stderrOut) {
  // The verified file stays open with read-only sharing until the launch is done, so it
  // cannot be replaced between the digest check and the start.
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) throw LaunchFailure(HelperError::lastOs(), false);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  // Only the pipe's write end and the standard handles are inherited, whatever else the
  // helper holds (sockets included).
  std::vector<HANDLE> inherit{writeEnd};
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE}) {
    HANDLE h = GetStdHandle(which);
    if (h && h != INVALID_HANDLE_VALUE && h != writeEnd) inherit.push_back(h);
  }
  SIZE_T attrSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attrSize);
  std::vector<char> attrBuffer(attrSize);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrBuffer.data());
  if (!InitializeProcThreadAttributeList(attrs, 1, 0, &attrSize) ||
      !UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                 inherit.size() * sizeof(HANDLE), nullptr, nullptr)) {
    const DWORD e = GetLastError();
    CloseHandle(readEnd), CloseHandle(writeEnd);
    throw LaunchFailure(HelperError::fromOs(static_cast<int32_t>(e)), false);
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.StartupInfo.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.StartupInfo.hStdError = writeEnd;
  si.lpAttributeList = attrs;
  const std::wstring app = corePath.wstring();
  std::wstring cmd = L"\"" + app + L"\" " + toWide(argument);
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessW(app.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                                 CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT,
                                 nullptr, workDir.wstring().c_str(), &si.StartupInfo, &pi);
  const DWORD createError = GetLastError();
  DeleteProcThreadAttributeList(attrs);
  CloseHandle(writeEnd);
  if (!ok) {
    CloseHandle(readEnd);
    throw LaunchFailure(HelperError::fromOs(static_cast<int32_t>(createError)), false);
  }

  std::unique_ptr<CoreProcess> core(new CoreProcess());
  core->process_ = pi.hProcess;
  core->thread_ = pi.hThread;
  core->pid_ = GetProcessId(pi.hProcess);

  // Confined before its first instruction: job with kill-on-close, then resume. Any
  // failure ends the suspended process.
  auto fail = [&](DWORD e) -> LaunchFailure {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 1500);
    core->exitCode_ = 1;
    CloseHandle(readEnd);
    return LaunchFailure(HelperError::fromOs(static_cast<int32_t>(e)), true);
  };
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) throw fail(GetLastError());
  core->job_ = job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    throw fail(GetLastError());
  }
  if (!AssignProcessToJobObject(job, pi.hProcess)) throw fail(GetLastError());
  if (ResumeThread(pi.hThread) == static_cast<DWORD>(-1)) {
    const DWORD e = GetLastError();
    TerminateProcess(pi.hProcess, 1);
    core->exitCode_ = 1;
    CloseHandle(readEnd);
    throw LaunchFailure(HelperError::fromOs(static_cast<int32_t>(e)), false);
  }
  stderrOut = std::make_unique<StderrPipe>(reinterpret_cast<intptr_t>(readEnd));
  return core;
}

CoreProcess::~CoreProcess() {
  closeHandle(thread_);
  closeHandle(process_);
  closeHandle(job_);  // last: ends whatever is still in the job
}

void CoreProcess::terminate() {
  if (process_) TerminateProcess(static_cast<HANDLE>(process_), 1);
}

std::optional<uint32_t> CoreProcess::poll() {
  if (exitCode_) return exitCode_;
  const DWORD w = WaitForSingleObject(static_cast<HANDLE>(process_), 0);
  if (w == WAIT_TIMEOUT) return std::nullopt;
  if (w != WAIT_OBJECT_0) throw HelperError::lastOs();
  DWORD code = 0;
  if (!GetExitCodeProcess(static_cast<HANDLE>(process_), &code)) throw HelperError::lastOs();
  exitCode_ = code;
  return exitCode_;
}

}  // namespace veldra::helper
