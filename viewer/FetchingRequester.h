// The polygon loader's texture requests as fetches: each record is listed as outstanding
// and handed to the browser as the notification data of its texture's fetch, for the
// arrival path to take back.
#pragma once

#include "models/ModelLoading.h"
#include "plugin/NPAPI.h"

// Texture fetches the browser accepted since the module was loaded (never reset); the
// arrival path counts the textures that came back against it.
extern int texturesRequested;

class FetchingRequester final : public TextureRequester {
public:
    explicit FetchingRequester(NPP instance) : m_instance(instance) {}
    // False only when memory for the record runs out. A fetch the browser refuses never
    // comes back: its record is neither waited for nor left behind.
    bool request(const TextureRequest& record) override;

private:
    NPP m_instance;
};
