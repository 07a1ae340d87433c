// What the module tells a browser before it is started, where no version resource exists:
// the Unix entry points NP_GetMIMEDescription and NP_GetValue, from the same strings.
#include "plugin/EntryPoints.h"
#include "plugin/VersionResource.h"

#include <string>

// "type:extensions:description", the Unix form of the version resource's three values.
const char* NP_GetMIMEDescription() {
    static const std::string description = std::string(VersionResource::MIMEType) + ":" +
                                           VersionResource::FileExtents + ":" + VersionResource::FileOpenName;
    return description.c_str();
}

NPError NP_GetValue(void*, NPPVariable variable, void* value) {
    if (!value) return NPERR_INVALID_PARAM;
    switch (variable) {
    case NPPVpluginNameString:
        *static_cast<const char**>(value) = VersionResource::InternalName;
        return NPERR_NO_ERROR;
    case NPPVpluginDescriptionString:
        static const std::string description =
            std::string(VersionResource::FileDescription) + " " + VersionResource::FileVersion;
        *static_cast<const char**>(value) = description.c_str();
        return NPERR_NO_ERROR;
    default:  // an instance's values are the instance's to give
        break;
    }
    return NPERR_INVALID_PARAM;
}
