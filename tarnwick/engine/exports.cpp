// Placeholder until the script engine lands.
#include "tarnwick.h"
