// The demo section as the top of a settings window on a fresh machine: the section of
// every member kind, with a description on its embedded `inner` section and a list
// member, in the test host of the settings window.
#pragma once

#include <memory>
#include <string>

#include "config/sections/binding.h"
#include "editor/member_map_page.h"
#include "evaluators/root_evaluator.h"
#include "evaluators/tests/demo_section.h"
#include "settings_host.h"
#include "ui/window_geometry.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

class DemoPages : public demo::DemoSection {
 public:
  static constexpr const char16_t* kInnerHelp = u"The [B]inner[/B] part of the demo.";

  // The base constructor built the member map before this class existed (without the
  // members below): build it again with them.
  DemoPages() {
    delete m_memberMap;
    m_memberMap = nullptr;
    GetMemberMap();
  }

  void RegisterMembers(MemberMap& map) override {
    demo::DemoSection::RegisterMembers(map);
    map.m_byName.at(u"inner").SetHelp(kInnerHelp);
    AddMember(map, MemberInfo::MakeConstructed(u"bindings", &bindings));
  }
  BindingsList bindings;
};

// Opens the window at construction; closes it first at destruction.
class DemoWindow {
 public:
  explicit DemoWindow(const HostOptions& options = {}, const std::string& profile = "xp-admin")
      : m_machine(profile), m_root(section), m_host(std::make_unique<SettingsHost>(m_root)) {
    window = m_host->Open(options);
    winplat::Ui().PumpUntilIdle();
  }
  ~DemoWindow() { m_host.reset(); }
  DemoWindow(const DemoWindow&) = delete;
  DemoWindow& operator=(const DemoWindow&) = delete;

  // The page of a section of the window's tree (the demo's own by default).
  MemberMapPage& Page() { return Page(section); }
  static MemberMapPage& Page(Evaluator& evaluator) { return *MemberMapPage::Of(evaluator); }
  RootEvaluator& Root() { return m_root; }
  SettingsHost& Host() { return *m_host; }
  const SettingsWindowState& State() const { return m_root.Window(); }

 private:
  winplat::testing::FreshMachine m_machine;

 public:
  DemoPages section;
  HWND window = nullptr;

 private:
  RootEvaluator m_root;
  std::unique_ptr<SettingsHost> m_host;
};

// A window's rectangle in the page's client coordinates.
inline RECT InPage(HWND page, HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  RectScreenToClient(page, rect);
  return rect;
}
