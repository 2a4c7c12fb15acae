/*
 * Holds the one case-file loader of the process, built at first use and empty until one is set.
 */
#include "document/GlueCaseImport.h"

namespace orvena::document {

namespace {

GlueCaseLoader& Loader()
{
    static GlueCaseLoader loader;
    return loader;
}

}   // namespace

void SetGlueCaseLoader(GlueCaseLoader loader) { Loader() = std::move(loader); }

const GlueCaseLoader& GetGlueCaseLoader() { return Loader(); }

}   // namespace orvena::document
