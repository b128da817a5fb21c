// Every area's built-in modules: one line per area, run once on first use of the
// module table (see winplat/modules.h).
namespace winplat {

void RegisterKernelModules();
void RegisterSystemModules();
void RegisterAdvapiSecurityModule();
void RegisterAdvapiKeySecurityModule();
void RegisterShellModules();
void RegisterComctlModules();
void RegisterRicheditModules();
void RegisterUxthemeModule();
void RegisterStandins();

void RunModuleProviders() {
  RegisterKernelModules();
  RegisterSystemModules();
  RegisterAdvapiSecurityModule();
  RegisterAdvapiKeySecurityModule();
  RegisterShellModules();
  RegisterComctlModules();
  RegisterRicheditModules();
  RegisterUxthemeModule();
  RegisterStandins();
}

}  // namespace winplat
