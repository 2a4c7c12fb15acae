#pragma once
// Small helpers shared by the sources of the intraoral function class.

#include "core/CORVAApp.h"
#include "core/CORVABase.h"

namespace orvena::scanners::intraoral {

// The application of an algorithm object: its own, else the running one.
inline CORVAApp& AppOf(const CORVABase& owner) { return owner.m_pApp ? *owner.m_pApp : *CORVAApp::GetCurrent(); }

}   // namespace orvena::scanners::intraoral
