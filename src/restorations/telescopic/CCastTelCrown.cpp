/*
 * Defines the defaulted constructor and destructor; scalar members start from their in-class
 * initialisers.
 */
#include "restorations/telescopic/CCastTelCrown.h"

CCastTelCrown::CCastTelCrown() = default;

CCastTelCrown::~CCastTelCrown() = default;
