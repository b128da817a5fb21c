; Windows NT 4.0 SP5 workstation with the browser of its time (3.0, older than
; 4.71): no OSVERSIONINFOEXA, no Uxtheme.dll, profiles below the Windows folder.
[machine]
name=nt4-sp5-admin
include=xp-admin

[os]
platform=2
major=4
minor=0
build=1381
csd=Service Pack 5
servicepack=5
suite=0
versionex=0

[modules]
comctl32=4.70.0
uxtheme=0

[folders]
drive_c/TEMP=
drive_c/WINDOWS/Profiles/All Users/Start Menu/Programs/Administrative Tools (Common)=
drive_c/WINDOWS/Profiles/All Users/Desktop=
drive_c/WINDOWS/Profiles/Administrator/Start Menu/Programs=
drive_c/WINDOWS/Profiles/Administrator/Desktop=
drive_c/WINDOWS/Profiles/User/Start Menu/Programs=
drive_c/WINDOWS/Profiles/User/Desktop=

[environment]
ALLUSERSPROFILE=%SystemRoot%\Profiles\All Users
USERPROFILE=%SystemRoot%\Profiles\%USERNAME%
TEMP=C:\TEMP
TMP=C:\TEMP

; The common Administrative Tools folder is "Administrative Tools (Common)" among the
; common programs; neither the shell nor the registry names it before Windows 2000.
[shellfolders]
47=

[hklm]
SOFTWARE\Microsoft\Internet Explorer|Version=sz:4.70.1155
SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders|Common Administrative Tools=
