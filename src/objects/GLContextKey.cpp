/*
 * Identifies the current GL context by a key and a generation number. The key comes from the
 * installed provider or else from EGL, then GLX; the generation counts how often that key was
 * forgotten. One mutex guards the provider and the counts.
 */
#include "objects/GLContextKey.h"

#include <dlfcn.h>

#include <mutex>
#include <unordered_map>

namespace orvena::objects {

namespace {

using GetCurrentContextFn = void* (*)();

std::mutex g_mutex;
std::function<const void*()> g_provider;
std::unordered_map<const void*, uint64_t> g_generations;

// Looked up once: linking EGL or GLX is the program's choice, not this library's.
struct DefaultContextQueries {
    GetCurrentContextFn egl = nullptr;
    GetCurrentContextFn glx = nullptr;
    DefaultContextQueries()
    {
        egl = reinterpret_cast<GetCurrentContextFn>(dlsym(RTLD_DEFAULT, "eglGetCurrentContext"));
        glx = reinterpret_cast<GetCurrentContextFn>(dlsym(RTLD_DEFAULT, "glXGetCurrentContext"));
    }
};

const void* DefaultContextKey()
{
    static const DefaultContextQueries queries;
    // EGL may be loaded without a current context; GLX is then asked.
    if (queries.egl)
        if (const void* context = queries.egl())
            return context;
    if (queries.glx)
        if (const void* context = queries.glx())
            return context;
    return nullptr;
}

}   // namespace

GLContextId CurrentGLContextId()
{
    // Copied under the lock but called outside it, since a provider that calls back into these
    // functions would deadlock on the non-recursive mutex.
    std::function<const void*()> provider;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        provider = g_provider;
    }
    GLContextId id;
    id.key = provider ? provider() : DefaultContextKey();
    if (id.key) {
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto it = g_generations.find(id.key);
        if (it != g_generations.end())
            id.generation = it->second;
    }
    return id;
}

void SetGLContextKeyProvider(std::function<const void*()> provider)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_provider = std::move(provider);
}

void ForgetGLContext(const void* key)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // The first call creates the entry at 0 and raises it to 1, so ids holding generation 0 stop
    // matching. Erasing entries would restart the count.
    ++g_generations[key];
}

}   // namespace orvena::objects
