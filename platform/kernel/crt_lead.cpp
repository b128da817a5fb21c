// isleadbyte: lead bytes of the ANSI code page.
#include "win/crt.h"
#include "win/kernel.h"

int isleadbyte(int c) {
  if (c < 0 || c > 0xFF) return 0;
  CPINFO info;
  if (!GetCPInfo(CP_ACP, &info)) return 0;
  for (int i = 0; i + 1 < MAX_LEADBYTES && (info.LeadByte[i] || info.LeadByte[i + 1]); i += 2) {
    if (c >= info.LeadByte[i] && c <= info.LeadByte[i + 1]) return 1;
  }
  return 0;
}
