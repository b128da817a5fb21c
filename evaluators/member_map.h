// MemberMapEvaluator: the evaluator of a settings section, a fixed set of named
// members each described once by a MemberInfo in RegisterMembers. On that
// declaration the section gets SetDefaults, IsDefault, the instructions
// ("SetDefaults", "<member> <value>", "<member>.<instruction>") and the queries ("?",
// "*", "%", "<member>", "<member>.<query>"). Every error is EvaluationErr. The state
// of its editor page (rows, window maps, fonts) is the editor's and lives in the page
// attached to the evaluator.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "evaluators/evaluator.h"
#include "evaluators/member_info.h"
#include "win/types.h"

class ExpressionResult;
class ParseContext;
class RootEvaluator;

// One entry of the declaration order: a member (with its name) or a separator.
struct MemberOrderEntry {
  enum Kind : int32_t { kMember = 0, kSeparator = 1 };
  int32_t m_kind = kMember;
  WString m_name;
};

// The members of one evaluator object: the declaration order and the descriptors by
// name (ordinal UTF-16 order, unique names). Its storage pointers point into that
// object, so a map is never shared or copied.
class MemberMap {
 public:
  MemberMap() = default;
  MemberMap(const MemberMap&) = delete;
  MemberMap& operator=(const MemberMap&) = delete;

  std::vector<MemberOrderEntry> m_order;
  std::map<WString, MemberInfo> m_byName;
};

class MemberMapEvaluator : public Evaluator {
 public:
  MemberMapEvaluator();
  // Copies nothing of the source: the copy builds its own member map on first use,
  // pointing into the copy. A derived class copies its own data members.
  MemberMapEvaluator(const MemberMapEvaluator& other);
  // Leaves the Evaluator part and the member map as they are; a derived class assigns
  // its own data members.
  MemberMapEvaluator& operator=(const MemberMapEvaluator& other);
  ~MemberMapEvaluator() override;

  // "nested type".
  WString& GetTypeName(WString& out) override;
  // Empties the text; false.
  bool GetSummary(WString& out) override;
  // Every member to its default in name order; nested evaluators only when recursive.
  void SetDefaults(bool recursive) override;
  // False at the first member not at its default; true for an empty map.
  bool IsDefault() override;
  // One instruction; a failed line changes nothing (OnMembersChanged is not called);
  // errors carry the prefix "MemberMapEvaluator: Input '<line>': ".
  void Process(const WString& instruction, RootEvaluator& root) override;
  void Query(const WString& query, RootEvaluator& root, const WString& path, const WString& indent,
             ExpressionResult& result) override;

  // The base DestroyEditor (the page frees what it owns), then ResetEditor through the
  // slot.
  void DestroyEditor() override;
  bool IsMemberMap() override { return true; }

  // Called after every instruction that Process carried out; does nothing here.
  virtual void OnMembersChanged();
  // A rule between this section's own members, judged where its values are taken as a
  // whole (a list entry committed or changed, an entry dialog's OK) rather than member by
  // member: true, or false with a message and the member it is about. True here.
  virtual bool CheckMembers(WString& message, const MemberInfo*& member);
  // CheckMembers of this section, then of its nested sections in declaration order
  // (nested lists judge their own entries, or with `listed` are walked too, their
  // listed entries by id): false at the first failure, with its message and the
  // member's path from this section ("ipRule.ip", "hosts.ipRules.2.ipRule.ip").
  bool CheckMembersDeep(WString& message, WString& path, bool listed = false);
  // Declares the members with AddMember and AddSeparator.
  virtual void RegisterMembers(MemberMap& map) = 0;

  // The member map, created and filled by RegisterMembers on the first call.
  MemberMap& GetMemberMap();
  // Appends the name to the order and a copy of the descriptor to the names; a name
  // already present keeps its first descriptor (the order entry is still added).
  static void AddMember(MemberMap& map, const MemberInfo& info);
  static void AddSeparator(MemberMap& map);
  // The descriptor of a member; throws WException "MemberMapEvaluator::AccessMemberInfo():
  // no member named '<name>' could be found".
  MemberInfo& AccessMemberInfo(const WString& name);

  // --- The section's page ---
  // One help toggle of the page with its pane.
  struct HelpRow {
    HWND toggle = nullptr;
    bool expanded = false;
    HWND pane = nullptr;
  };
  // Scrolls the page until `control` is fully visible (the page's, when it has one).
  virtual void ScrollIntoView(HWND control);
  // The help row of the member's help toggle; null when it has none or there is no page.
  virtual const HelpRow* FindHelpRow(const MemberInfo* member);

 protected:
  MemberMap* m_memberMap = nullptr;

 private:
  // The "?" answer.
  WString DescribeMembers(const ParseContext& context);
  // The "*" and "%" answers.
  WString ListMembers(const ParseContext& context, bool changedOnly, RootEvaluator& root, const WString& path,
                      const WString& indent);
  // The descriptor of an order entry; "Member '<name>' is in order-vector but not in
  // member-map" through the context when the name is missing.
  const MemberInfo& OrderedMember(const ParseContext& context, const WString& name);
};

// The "*" or "%" listing of a nested evaluator reached as member `name` under `path`:
// a "With <name> {" block when its answer holds three or more line feeds, else one
// line indent + name + "." + line per line. Throws EvaluationErr when the answer is
// not a string.
WString DescribeEvaluatorMembers(const WString& query, Evaluator& evaluator, RootEvaluator& root, const WString& path,
                                 const WString& indent, const WString& name);

// What a member-map page offers its section beyond the slots; the section reaches it
// through the attached page.
class MemberMapPageOps {
 public:
  virtual ~MemberMapPageOps() = default;
  virtual void ScrollIntoView(HWND control) = 0;
  virtual const MemberMapEvaluator::HelpRow* FindHelpRow(const MemberInfo* member) = 0;
};
