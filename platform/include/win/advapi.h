// advapi32: every area of it the system calls.
#pragma once

#include "win/advapi_crypt.h"
