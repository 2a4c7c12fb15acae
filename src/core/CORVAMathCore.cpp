#include "core/CORVAMathCore.h"
