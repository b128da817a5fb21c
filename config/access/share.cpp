/*
 * Defines one network share to map. It registers the share's members, including a local drive
 * offered from a list of drive values built once, and members that apply only under conditions. It
 * copies all six fields together with the base state. It orders shares by drive letter, ignoring
 * case, and then by remote directory.
 */
#include "config/access/share.h"

#include "config/sections/settings_singleton.h"
#include "evaluators/language_text.h"
#include "evaluators/member_conditions.h"
#include "evaluators/validators.h"

namespace {

// The drive list, built once.
struct DriveValues {
  // Builds the drive values text once: an opening literal, then one entry per drive, then a
  // closing quote.
  DriveValues() {
    text = u"\"\\\"\\\"\\r\\n";
    WString drive = u"C:";
    // The first unit of "C:" is advanced in place from 'C' through 'Z', giving 24 entries from C:
    // to Z:. Each entry is appended between escaped quotes and followed by an escaped line break.
    for (; drive[0] <= u'Z'; ++drive[0]) text += u"\\\"" + drive + u"\\\"\\r\\n";
    text += u"\"";
  }
  WString text;
};

}  // namespace

Share::Share() { SetDefaults(false); }

Share::Share(const Share& other)
    : MemberMapEvaluator(other),
      localDrive(other.localDrive),
      mustUseThisDrive(other.mustUseThisDrive),
      remoteDir(other.remoteDir),
      specifyCredentials(other.specifyCredentials),
      username(other.username),
      password(other.password) {}

Share& Share::operator=(const Share& other) {
  if (this == &other) return *this;
  MemberMapEvaluator::operator=(other);
  localDrive = other.localDrive;
  mustUseThisDrive = other.mustUseThisDrive;
  remoteDir = other.remoteDir;
  specifyCredentials = other.specifyCredentials;
  username = other.username;
  password = other.password;
  return *this;
}

Share::~Share() = default;

// All shares receive a reference to the same text, which is built on the first call.
const WString& Share::DriveValuesQuery() { return SettingsSingleton<DriveValues>().text; }

void Share::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeUnicodeString(u"localDrive", &localDrive, u"")
                     .SetCaption(u"Local drive")
                     .SetSortKey()
                     .SetValuesQuery(DriveValuesQuery())
                     .SetHelp(u"The local drive letter (C:, D:, E:, etc) that should be used to map the network "
                              u"resource. If empty, one of the free drive letters will be used."));
  // This member applies only while LocalDriveLength gives more than 0, that is, while a local
  // drive has been entered.
  AddMember(
      map, MemberInfo::MakeBoolean(u"mustUseThisDrive", &mustUseThisDrive, 0)
               .SetCaption(u"Must use this drive")
               .SetCondition(MakeGreaterThanCondition(this, &Share::LocalDriveLength, IntConditionOperands(0), nullptr))
               .SetHelp(u"Whether mapping the network resource should fail if the preferred local drive "
                        u"letter is already used. If not set, Halvern will use another free drive letter if "
                        u"the configured one is unavailable."));
  AddMember(map, MemberInfo::MakeUnicodeString(u"remoteDir", &remoteDir, u"")
                     .SetCaption(u"Remote directory")
                     .SetValidator(NameRule(true))
                     .SetSortKey()
                     .SetHelp(u"The full UNC path of the network resource to map, such as \\\\Server\\Share. "
                              u"Environment strings such as %USERNAME%, %USERDOMAIN%, %HALVERNGROUP%, %VIRTUSER% "
                              u"and %VIRTGROUP% are expanded in the context of the logged-on user."));
  AddMember(map, MemberInfo::MakeBoolean(u"specifyCredentials", &specifyCredentials, 0)
                     .SetCaption(u"Specify credentials")
                     .SetHelp(u"If enabled, connect to the network resource using the specified account and "
                              u"password. If disabled, use the logged on user's credentials. Credentials need to be "
                              u"specified here for users logged in via SSPI/GSSAPI."));
  // The username applies only while specifyCredentials is 1. The password member below has no
  // condition.
  AddMember(map, MemberInfo::MakeUnicodeString(u"username", &username, u"")
                     .SetCaption(u"Username")
                     .SetCondition(MakeByteEqualCondition(&specifyCredentials, ByteConditionOperands(1), nullptr))
                     .SetHelp(u"The user name to supply to the server that hosts the network resource, in any "
                              u"form that server accepts (user, or domain\\user). Environment strings are expanded "
                              u"as for the remote directory."));
  AddMember(map, MemberInfo::MakeConstructed(u"password", &password)
                     .SetCaption(u"Password")
                     .SetHelp(u"The password that should be supplied to the remote server when connecting to the "
                              u"network resource."));
}

// Only the first unit counts. Upper-case A-Z is lowered by adding 0x20 and every other unit is
// kept, so "D:" and "d:" give the same key. An empty drive gives 0.
WCHAR Share::DriveKey(const WString& drive) {
  if (drive.empty()) return 0;
  const WCHAR unit = drive[0];
  return unit >= u'A' && unit <= u'Z' ? static_cast<WCHAR>(unit + 0x20) : unit;
}

// The keys are WCHAR values widened to int, so their difference cannot overflow. An empty drive
// (key 0) sorts before any letter; for example, "" against "C:" gives 0 minus 'c', which is
// negative. Equal keys, including two empty drives, fall back to the remote directory.
int Share::CompareSortOrder(const Share& a, const Share& b) {
  const int keyA = DriveKey(a.localDrive);
  const int keyB = DriveKey(b.localDrive);
  if (keyA != keyB) return keyA - keyB;
  return CompareUnitsFoldingAZ(a.remoteDir, b.remoteDir, false);
}
