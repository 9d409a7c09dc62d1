#include "orvia_ui/runtime/window_occlusion.h"

namespace orvia::platform {

// No occlusion report is read on Windows (see the header).
bool watchWindowOcclusion(void*, std::uintptr_t) { return false; }
std::optional<OcclusionReport> occlusionReportOf(const void*) { return std::nullopt; }
std::optional<MappingReport> mappingReportOf(const void*) { return std::nullopt; }

}  // namespace orvia::platform
