#include "fbapi/events.h"
