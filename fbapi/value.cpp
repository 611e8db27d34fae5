#include "fbapi/value.h"
