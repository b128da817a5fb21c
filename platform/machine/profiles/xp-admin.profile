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
; The default font's fixed cell in pixels: every character is this wide.
default_width=6
default_height=13

[folders]
drive_c=
drive_c/WINDOWS=
drive_c/WINDOWS/system32=
drive_c/WINDOWS/Temp=
drive_c/Program Files=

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

; Built-in modules: DllGetVersion of Comctl32.dll; Uxtheme.dll present or not.
[modules]
comctl32=6.0.2900
uxtheme=1
