#include "fbapi/statement.h"
