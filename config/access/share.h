// Share: one network resource mapped to a local drive at login (the `shares` list of
// group and account entries), with optional credentials whose password is kept
// encrypted. The list orders shares by drive key, then by remote directory.
#pragma once

#include "VoRarEzu/containers/nocrt_sorted_list.h"
#include "evaluators/member_map.h"
#include "evaluators/password_evaluator.h"
#include "evaluators/sorted_list_evaluator.h"

class Share : public MemberMapEvaluator {
 public:
  // Empty texts, no password, every member at its default.
  Share();
  Share(const Share& other);
  // The six members in order; throws WException when the password code pages differ.
  Share& operator=(const Share& other);
  ~Share() override;

  void RegisterMembers(MemberMap& map) override;

  // 0 for an empty drive, else its first unit with A-Z lowered.
  static WCHAR DriveKey(const WString& drive);
  // Drive keys (difference), then remoteDir by unsigned units, shorter first.
  static int CompareSortOrder(const Share& a, const Share& b);

  // The values query of `localDrive`: a string literal of 25 CR LF lines, the empty
  // value, then "C:" to "Z:", each quoted.
  static const WString& DriveValuesQuery();

  WString localDrive;
  BYTE mustUseThisDrive = 0;
  WString remoteDir;
  BYTE specifyCredentials = 0;
  WString username;
  SharePasswordEvaluator password;

 private:
  uint32_t LocalDriveLength() const { return static_cast<uint32_t>(localDrive.size()); }
};

template <>
struct NoCrtSortOrder<Share> {
  static int Compare(const Share& a, const Share& b) { return Share::CompareSortOrder(a, b); }
};

// CheckEntryForSaving: a share must name its remote directory.
class ShareList : public SortedListEvaluator<Share> {
 public:
  bool CheckEntryForSaving(Evaluator& entry, WString& error) override;
};
