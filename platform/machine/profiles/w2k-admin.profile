; Windows 2000 Professional SP4 with Internet Explorer 5.01 SP4; no Uxtheme.dll.
[machine]
name=w2k-admin
include=xp-admin

[os]
platform=2
major=5
minor=0
build=2195
csd=Service Pack 4
servicepack=4
suite=0
producttype=1
versionex=1

[modules]
comctl32=5.81.0
uxtheme=0
themes=0

[hklm]
SOFTWARE\Microsoft\Internet Explorer|Version=sz:5.00.3700.1000
