#pragma once
// Which OpenGL context is current on this thread, for caches of GL objects
// that live in one context only (the meshes' display lists). Each view has its
// own context, so a cache keeps one entry per context.

#include <cstdint>
#include <functional>

namespace orvena::objects {

struct GLContextId {
    // Opaque identity of the context; null when none is current or none can
    // be identified (callers then draw without caching).
    const void* key = nullptr;
    // Raised by ForgetGLContext, so that a later context created at the same
    // address is not taken for the destroyed one.
    uint64_t generation = 0;
    bool operator==(const GLContextId&) const = default;
};

// Without an installed provider, the EGL and then the GLX current context of
// the process are asked, when those libraries are loaded.
GLContextId CurrentGLContextId();

// Installs how the views name their current context (for example the
// toolkit's context object); an empty function restores the default.
void SetGLContextKeyProvider(std::function<const void*()> provider);

// To be called by whoever destroys a context: GL objects cached under its
// key are then never used again, even if a new context gets the same key.
void ForgetGLContext(const void* key);

}   // namespace orvena::objects
