/*
 * Defines the destructors of two classes, both with empty bodies.
 */
#include "objects/CStorableVP.h"

CStorableVP::~CStorableVP() {}

CViewpointAccess::~CViewpointAccess() {}
