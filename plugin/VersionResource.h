// The module's version resource: what the browser reads to learn which content the
// plug-in handles.
#pragma once

namespace VersionResource {
constexpr const char* MIMEType = "application/x-Kelmira";
constexpr const char* FileExtents = "cfg";
constexpr const char* FileOpenName = "Kelmira Configuration (*.cfg)";
constexpr const char* FileDescription = "Kelmira";
constexpr const char* InternalName = "Kelmira";
constexpr const char* OriginalFilename = "NPKelmira.dll";
constexpr const char* FileVersion = "1, 0, 0, 1";
constexpr const char* ProductVersion = "1, 0, 0, 1";
}  // namespace VersionResource
