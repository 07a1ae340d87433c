// Texture requests handed to the browser with NPN_GetURLNotify.
#include "viewer/FetchingRequester.h"

#include "plugin/Plugin.h"

int texturesRequested = 0;

bool FetchingRequester::request(const TextureRequest& record) {
    TextureRequest* request = newTextureRequest(record);
    if (!request) return false;
    // Counted first: a browser may notify before NPN_GetURLNotify returns.
    ++texturesRequested;
    if (NPN_GetURLNotify(m_instance, request->textureName, nullptr, request) != NPERR_NO_ERROR) {
        --texturesRequested;
        takeTextureRequest(request);
    }
    return true;
}
