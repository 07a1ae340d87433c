// 32-bit handles for objects that records name in 4 bytes.
//
// Some records keep an object in a 4-byte field (the owner of a textured camera polygon,
// the pixmap table of an image billboard or a textured rectangle). A pointer does not fit
// there on 64-bit systems, so the object gets a handle instead: registered when it is
// constructed, withdrawn when it is destroyed. Handles come from a counter and are never
// reused, so a record that outlives its object resolves to null instead of to whatever
// lives at the old address now. Handle 0 means none.
#pragma once

#include <cstdint>

// What a handle stands for; resolving under another kind gives null. Register the pointer
// as the interface type that the resolver casts back to (see camera/TextureSources.h).
enum class HandleKind : uint8_t {
    PolygonOwner = 1,  // a TextureRecordSource
    PixmapTable = 2,   // a PixmapSource
};

// Returns the new handle, or 0 when object is null or the registry cannot grow.
uint32_t registerHandle(HandleKind kind, void* object);
// The object registered under handle with that kind, or null (0, withdrawn, other kind).
void* resolveHandle(uint32_t handle, HandleKind kind);
// Withdrawing 0 or an unknown handle does nothing.
void withdrawHandle(uint32_t handle);

// A handle held for the lifetime of its owner: make it a member, constructed with the
// owner's interface pointer.
class HandleRegistration {
public:
    HandleRegistration(HandleKind kind, void* object) : m_handle(registerHandle(kind, object)) {}
    ~HandleRegistration() { withdrawHandle(m_handle); }
    HandleRegistration(const HandleRegistration&) = delete;
    HandleRegistration& operator=(const HandleRegistration&) = delete;
    uint32_t handle() const { return m_handle; }

private:
    uint32_t m_handle;
};
