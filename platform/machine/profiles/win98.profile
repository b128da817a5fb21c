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

; No ProductOptions value on the 9x platform.
[hklm]
SYSTEM\CurrentControlSet\Control\ProductOptions|ProductType=
