#include "fbapi/service.h"
