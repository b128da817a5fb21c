// advapi32: every area of it the system calls.
#pragma once

#include "win/advapi_crypt.h"
#include "win/advapi_identity.h"
#include "win/advapi_registry.h"
#include "win/advapi_security.h"
