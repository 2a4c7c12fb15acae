/*
 * Empty constructor and destructor; the header's member initialisers supply the starting values.
 */
#include "cam/CORVACAMObject.h"

CORVACAMObject::CORVACAMObject() {}

CORVACAMObject::~CORVACAMObject() {}
