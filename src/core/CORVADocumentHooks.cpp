/*
 * Holds the one process-wide hook set, built on first use.
 */
#include "core/CORVADocumentHooks.h"

CORVADocumentHooks& CORVADocumentHooks::Get()
{
    static CORVADocumentHooks hooks;
    return hooks;
}
