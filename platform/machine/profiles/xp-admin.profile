; Windows XP SP2 workstation; the user is an administrator.
[machine]
name=xp-admin

[codepages]
ansi=1252
oem=437
console=65001

[time]
; Local time = UTC - bias, in minutes, as Windows keeps the time-zone bias; 0 is UTC.
bias=0

[fonts]
; The font model. "face|height" gives a face at a LOGFONT height as "cell height,ascent"
; in pixels; the default entry is the cell of a DC without a font (and of the stock
; system font). Faces and heights not listed are scaled from the default entry.
; Characters are as wide as Windows draws them: the faces of fixed_faces advance 0.6 em
; each, every other face has the advances of a proportional font (Liberation Sans,
; regular and bold) for the characters of code page 1252, measured at 11 and 16 pixels
; per em and scaled from the font's units at other sizes. The dialog faces at 8 points,
; 96 dpi (height -11, 11 pixels per em) make dialog base units of 6 x 13. Arial at -16
; (12 points) and Courier New at -11 and -12 are the settings window's title, path and
; query fonts.
default_height=13
default_ascent=11
fixed_faces=Courier New
MS Shell Dlg|-11=13,11
MS Shell Dlg 2|-11=13,11
MS Sans Serif|-11=13,11
Arial|-16=18,15
Courier New|-11=12,9
Courier New|-12=14,10

; The screen and the system metrics by SM_ name without its prefix, in pixels;
; workarea is left, top, right, bottom (the task bar takes the bottom 30 pixels).
[metrics]
cxscreen=1024
cyscreen=768
bitspixel=32
dpi=96
workarea=0 0 1024 738
cxvscroll=16
cyhscroll=16
cycaption=19
cxborder=1
cyborder=1
cxdlgframe=3
cydlgframe=3
cxframe=4
cyframe=4
cxedge=2
cyedge=2
cxicon=32
cyicon=32
cxsmicon=16
cysmicon=16
cxcursor=32
cycursor=32
cysmcaption=15
cxsize=18
cysize=18
cxsmsize=12
cysmsize=14
cxmenucheck=13
cymenucheck=13
cymenu=19
cxmintrack=112
cymintrack=27
cxvscrollthumb=16

; Fonts of SPI_GETNONCLIENTMETRICS: face, LOGFONT height, weight.
[nonclient]
captionfont=MS Sans Serif,-11,700
smcaptionfont=MS Sans Serif,-11,700
menufont=MS Sans Serif,-11,400
statusfont=MS Sans Serif,-11,400
messagefont=MS Sans Serif,-11,400

; System colours by COLOR_ name without its prefix: red green blue.
[colors]
scrollbar=212 208 200
background=58 110 165
activecaption=10 36 106
inactivecaption=128 128 128
menu=212 208 200
window=255 255 255
windowframe=0 0 0
menutext=0 0 0
windowtext=0 0 0
captiontext=255 255 255
activeborder=212 208 200
inactiveborder=212 208 200
appworkspace=128 128 128
highlight=10 36 106
highlighttext=255 255 255
btnface=212 208 200
btnshadow=128 128 128
graytext=128 128 128
btntext=0 0 0
inactivecaptiontext=212 208 200
btnhighlight=255 255 255
3ddkshadow=64 64 64
3dlight=212 208 200
infotext=0 0 0
infobk=255 255 225
hotlight=0 0 128
gradientactivecaption=166 202 240
gradientinactivecaption=192 192 192
menuhilight=49 106 197
menubar=236 233 216

[folders]
drive_c=
drive_c/WINDOWS=
drive_c/WINDOWS/system32=
drive_c/WINDOWS/system32/drivers/etc=
drive_c/WINDOWS/Temp=
drive_c/Program Files=
drive_c/Documents and Settings/All Users/Start Menu/Programs/Administrative Tools=
drive_c/Documents and Settings/All Users/Desktop=
drive_c/Documents and Settings/Administrator/Start Menu/Programs=
drive_c/Documents and Settings/Administrator/Desktop=
drive_c/Documents and Settings/Administrator/Local Settings/Temp=
drive_c/Documents and Settings/User/Start Menu/Programs=
drive_c/Documents and Settings/User/Desktop=
drive_c/Documents and Settings/User/Local Settings/Temp=

; Files written when the machine is made: path below the root = text, "\n" ending
; each line.
[seedfiles]
drive_c/WINDOWS/system32/drivers/etc/hosts=127.0.0.1       localhost\n

; Windows Sockets: name lookups go to the hosts file alone unless networklookups=1
; (then to the host's resolver as well). "catalogue" replaces the protocol catalogue:
; records separated by ";", each "{provider id} family type protocol name".
[winsock]
networklookups=0

; The Windows environment block; USERNAME is the current user.
[environment]
SystemDrive=C:
SystemRoot=C:\WINDOWS
windir=C:\WINDOWS
ALLUSERSPROFILE=C:\Documents and Settings\All Users
USERPROFILE=C:\Documents and Settings\%USERNAME%
TEMP=%USERPROFILE%\Local Settings\Temp
TMP=%USERPROFILE%\Local Settings\Temp

; Drives of the machine (C: is ROOT/drive_c ...): file system, flags, serial, label.
; The host drive (default Z:) maps the Linux file system; "host=none" maps none.
[drives]
C=NTFS, 0x000700FF, 0x2A5C1E44,
unc=NTFS, 0x000700FF, 0x5C3D0A11,

; SHGetSpecialFolderPathA by CSIDL; an empty folder makes the call fail. Programs (2),
; desktop (0x10), common programs (23), common desktop (0x19), Program Files (38),
; common Administrative Tools (47).
[shellfolders]
2=%USERPROFILE%\Start Menu\Programs
16=%USERPROFILE%\Desktop
23=%ALLUSERSPROFILE%\Start Menu\Programs
25=%ALLUSERSPROFILE%\Desktop
38=C:\Program Files
47=%ALLUSERSPROFILE%\Start Menu\Programs\Administrative Tools

; GetVersionExA; versionex=0 refuses OSVERSIONINFOEXA as systems before NT 4.0 SP6 do.
[os]
platform=2
major=5
minor=1
build=2600
csd=Service Pack 2
servicepack=2
servicepackminor=0
suite=0x100
producttype=1
versionex=1
systemdir=C:\WINDOWS\system32

; Built-in modules: DllGetVersion of Comctl32.dll; Uxtheme.dll present or not, and
; whether its themes are active.
[modules]
comctl32=6.0.2900
uxtheme=1
themes=1

; The computer, its accounts (name:rid:type below machinesid), the current user and
; each user's token: groups by account name (enabled), privileges with their
; attributes. A test may add "denyonly=" with groups of the list that the token holds
; for deny entries only (SE_GROUP_USE_FOR_DENY_ONLY, not enabled).
[identity]
computer=XP-WORKSTATION
machinesid=S-1-5-21-1957994488-492894223-1801674531
accounts=Administrator:500:user, Guest:501:user, User:1003:user, None:513:group
user=Administrator

[user.Administrator]
groups=None, Everyone, Administrators, Users, INTERACTIVE, Authenticated Users
privileges=SeChangeNotifyPrivilege:3, SeSecurityPrivilege:0, SeBackupPrivilege:0, SeRestorePrivilege:0, SeTakeOwnershipPrivilege:0, SeShutdownPrivilege:0, SeDebugPrivilege:0, SeSystemtimePrivilege:0, SeUndockPrivilege:0

[user.User]
groups=None, Everyone, Users, INTERACTIVE, Authenticated Users
privileges=SeChangeNotifyPrivilege:3, SeShutdownPrivilege:0, SeUndockPrivilege:0

; Registry seeds, written when a hive is first used: "key path|value name" = "key",
; "sz:text" (environment references expanded for the hive's user), "expand:text"
; (REG_EXPAND_SZ as written) or "dword:number".
[hklm]
SOFTWARE\Classes=key
SOFTWARE\Classes\CLSID=key
SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall=key
SOFTWARE\Microsoft\Internet Explorer|Version=sz:6.0.2900.2180
SOFTWARE\Microsoft\Windows\CurrentVersion|ProgramFilesDir=sz:C:\Program Files
SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders|Common Programs=sz:%ALLUSERSPROFILE%\Start Menu\Programs
SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders|Common Administrative Tools=sz:%ALLUSERSPROFILE%\Start Menu\Programs\Administrative Tools
SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders|Common Desktop=sz:%ALLUSERSPROFILE%\Desktop
SYSTEM\CurrentControlSet\Control\ProductOptions|ProductType=sz:WinNT
SYSTEM\CurrentControlSet\Control\Session Manager\Environment|Path=expand:%SystemRoot%\system32;%SystemRoot%;%SystemRoot%\System32\Wbem

[hkcu]
Software=key
Environment=key
Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders|Programs=sz:%USERPROFILE%\Start Menu\Programs
Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders|Desktop=sz:%USERPROFILE%\Desktop
