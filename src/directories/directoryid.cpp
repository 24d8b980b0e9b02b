#include "directories/directoryid.h"
