/*
 * Gives both polymorphic viewpoint types their virtual destructors, which release nothing.
 */
#include "objects/document/CStorableVP.h"

CStorableVP::~CStorableVP() {}

CViewpointAccess::~CViewpointAccess() {}
