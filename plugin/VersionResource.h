// The module's version resource: what the browser reads to learn which content the
// plug-in handles. One source for both builds: the Windows resource script includes the
// macros (the resource compiler reads no C++), the module's code uses the constants.
#pragma once

#define KELMIRA_MIME_TYPE "application/x-Kelmira"
#define KELMIRA_FILE_EXTENTS "cfg"
#define KELMIRA_FILE_OPEN_NAME "Kelmira Configuration (*.cfg)"
#define KELMIRA_FILE_DESCRIPTION "Kelmira"
#define KELMIRA_INTERNAL_NAME "Kelmira"
#define KELMIRA_ORIGINAL_FILENAME "NPKelmira.dll"
#define KELMIRA_VERSION_NUMBERS 1, 0, 0, 1  // the fixed file and product version 1.0.0.1
#define KELMIRA_VERSION_TEXT "1, 0, 0, 1"

#ifndef RC_INVOKED
namespace VersionResource {
constexpr const char* MIMEType = KELMIRA_MIME_TYPE;
constexpr const char* FileExtents = KELMIRA_FILE_EXTENTS;
constexpr const char* FileOpenName = KELMIRA_FILE_OPEN_NAME;
constexpr const char* FileDescription = KELMIRA_FILE_DESCRIPTION;
constexpr const char* InternalName = KELMIRA_INTERNAL_NAME;
constexpr const char* OriginalFilename = KELMIRA_ORIGINAL_FILENAME;
constexpr const char* FileVersion = KELMIRA_VERSION_TEXT;
constexpr const char* ProductVersion = KELMIRA_VERSION_TEXT;
}  // namespace VersionResource
#endif
