#include "viewer/FetchingRequester.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "plugin/EntryPoints.h"

namespace {

// The browser's side of the fetches: accepts them all, or refuses them all.
NPError fetchResult = NPERR_NO_ERROR;
void* lastNotifyData = nullptr;
NPError getUrlNotify(NPP, const char* url, const char* target, void* notifyData) {
    if (!url || target || fetchResult != NPERR_NO_ERROR) return fetchResult;
    lastNotifyData = notifyData;
    return NPERR_NO_ERROR;
}

class FetchingRequesterTest : public testing::Test {
protected:
    void SetUp() override {
        browser.version = NPVERS_HAS_NOTIFICATION;
        browser.geturlnotify = getUrlNotify;
        NP_Initialize(&browser);
        std::strcpy(record.textureName, "brick.jpg");
    }
    void TearDown() override {
        fetchResult = NPERR_NO_ERROR;
        lastNotifyData = nullptr;
        freeTextureRequests();
        NP_Shutdown();
    }

    NPNetscapeFuncs browser{};
    NPP_t instance{};
    TextureRequest record;
};

}  // namespace

// The record the browser carries is listed until its arrival takes it back.
TEST_F(FetchingRequesterTest, AnAcceptedFetchIsListedAndCounted) {
    const int requestedBefore = texturesRequested;
    FetchingRequester requester(&instance);
    ASSERT_TRUE(requester.request(record));
    EXPECT_EQ(texturesRequested, requestedBefore + 1);
    EXPECT_EQ(outstandingTextureRequests(), 1u);
    std::unique_ptr<TextureRequest> taken = takeTextureRequest(lastNotifyData);
    ASSERT_NE(taken, nullptr);
    EXPECT_STREQ(taken->textureName, "brick.jpg");
}

// A browser too old for notifications fetches nothing: no record is kept or counted, and
// the reading goes on.
TEST_F(FetchingRequesterTest, ARefusedFetchIsNeitherKeptNorCounted) {
    fetchResult = NPERR_INCOMPATIBLE_VERSION_ERROR;
    const int requestedBefore = texturesRequested;
    FetchingRequester requester(&instance);
    EXPECT_TRUE(requester.request(record));
    EXPECT_EQ(texturesRequested, requestedBefore);
    EXPECT_EQ(outstandingTextureRequests(), 0u);
}
