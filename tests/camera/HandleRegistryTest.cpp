/*
 * Checks that a handle resolves to its object only while registered and only under its own kind,
 * using scoped HandleRegistration objects alongside the free functions.
 */
#include "camera/HandleRegistry.h"

#include <gtest/gtest.h>

TEST(HandleRegistry, ResolvesOnlyUnderItsOwnKind) {
    int owner = 0, table = 0;
    HandleRegistration ownerHandle(HandleKind::PolygonOwner, &owner);
    HandleRegistration tableHandle(HandleKind::PixmapTable, &table);
    // 0 is what registerHandle returns for a null object, so a live handle must differ from it.
    ASSERT_NE(ownerHandle.handle(), 0u);
    ASSERT_NE(tableHandle.handle(), ownerHandle.handle());
    EXPECT_EQ(resolveHandle(ownerHandle.handle(), HandleKind::PolygonOwner), &owner);
    EXPECT_EQ(resolveHandle(tableHandle.handle(), HandleKind::PixmapTable), &table);
    EXPECT_EQ(resolveHandle(ownerHandle.handle(), HandleKind::PixmapTable), nullptr);
    EXPECT_EQ(resolveHandle(0, HandleKind::PolygonOwner), nullptr);
    EXPECT_EQ(registerHandle(HandleKind::PolygonOwner, nullptr), 0u);
}

// A record that outlives its object must not reach a newer object at the same address.
TEST(HandleRegistry, WithdrawnHandlesNeverResolveOrReturn) {
    int object = 0;
    uint32_t first;
    {
        HandleRegistration registration(HandleKind::PolygonOwner, &object);
        // Copied out because the registration's destructor withdraws the handle at the closing
        // brace.
        first = registration.handle();
    }
    EXPECT_EQ(resolveHandle(first, HandleKind::PolygonOwner), nullptr);
    // Same address and kind as before, so only the handle value tells the two registrations apart.
    HandleRegistration again(HandleKind::PolygonOwner, &object);
    EXPECT_NE(again.handle(), first);
    EXPECT_EQ(resolveHandle(first, HandleKind::PolygonOwner), nullptr);
    EXPECT_EQ(resolveHandle(again.handle(), HandleKind::PolygonOwner), &object);
    withdrawHandle(first);  // twice, and 0: harmless
    withdrawHandle(0);
    // Withdrawing the stale handle again must not disturb the live registration of the same
    // object.
    EXPECT_EQ(resolveHandle(again.handle(), HandleKind::PolygonOwner), &object);
}
