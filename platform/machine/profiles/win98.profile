; Windows 98 SE: the 9x platform, no OSVERSIONINFOEXA, no Uxtheme.dll.
[machine]
name=win98
include=xp-admin

[os]
platform=1
major=4
minor=10
build=0x040A08AE
csd=A
servicepack=0
suite=0
versionex=0

[modules]
comctl32=5.81.0
uxtheme=0

; No ProductOptions value and no machine PATH value on the 9x platform.
[hklm]
SYSTEM\CurrentControlSet\Control\ProductOptions|ProductType=
SYSTEM\CurrentControlSet\Control\Session Manager\Environment|Path=
SOFTWARE\Microsoft\Internet Explorer|Version=sz:5.00.2614.3500
SOFTWARE\Microsoft\Windows\CurrentVersion|ProgramFilesDir=sz:C:\Program Files
SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders|Common Programs=
SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders|Common Administrative Tools=
SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders|Common Desktop=

[hkcu]
Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders|Programs=sz:C:\WINDOWS\Start Menu\Programs
Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders|Desktop=sz:C:\WINDOWS\Desktop

; One user for the whole machine: the shell folders live in the Windows folder.
[folders]
drive_c/WINDOWS/Start Menu/Programs=
drive_c/WINDOWS/Desktop=

[environment]
USERPROFILE=
ALLUSERSPROFILE=
TEMP=C:\WINDOWS\TEMP
TMP=C:\WINDOWS\TEMP

; The common folders are not the shell's on this platform.
[shellfolders]
2=C:\WINDOWS\Start Menu\Programs
16=C:\WINDOWS\Desktop
23=
25=
47=
