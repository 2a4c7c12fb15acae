#include "document/FileHost.h"

namespace orvena::document {

namespace {
FileHost g_defaultHost;
FileHost* g_host = nullptr;
}   // namespace

FileHost& GetFileHost() { return g_host ? *g_host : g_defaultHost; }

FileHost* InstallFileHost(FileHost* host)
{
    FileHost* previous = g_host;
    g_host = host;
    return previous;
}

}   // namespace orvena::document
